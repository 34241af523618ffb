/*
 * Keeps a moving window over a device's bytes: readers advance pos, fill() adds up to 256 KiB, and
 * after eof or error nothing more is read until reset().
 */
#include "transfer/CsvByteSource.h"

#include <QIODevice>

#include <cstring>

namespace kenby {

namespace {

constexpr qsizetype kChunk = 256 * 1024;

} // namespace

void CsvByteSource::reset(QIODevice* to)
{
    device = to;
    buffer.clear();
    pos = 0;
    eof = false;
    error = false;
    m_atStart = true;
}

bool CsvByteSource::fill()
{
    if (eof || error || !device)
        return false;
    // Moves the unread bytes to the front, so offsets and pointers into buffer taken before a
    // fill() no longer hold after it.
    if (pos > 0) {
        buffer.remove(0, pos);
        pos = 0;
    }
    const qsizetype old = buffer.size();
    buffer.resize(old + kChunk);
    const qint64 got = device->read(buffer.data() + old, kChunk);
    if (got < 0) {
        buffer.resize(old);
        error = true;
        return false;
    }
    buffer.resize(old + got);
    if (got == 0)
        eof = true;
    return got > 0;
}

void CsvByteSource::skipByteOrderMark(qint64* bytes)
{
    if (!m_atStart)
        return;
    // One read may give fewer than three bytes; a file shorter than that ends the loop through
    // fill().
    while (buffer.size() - pos < 3 && fill()) {
    }
    if (buffer.size() - pos >= 3 && std::memcmp(buffer.constData() + pos, "\xEF\xBB\xBF", 3) == 0) {
        pos += 3;
        if (bytes)
            *bytes = 3;
    }
    m_atStart = false;
}

bool CsvByteSource::rewind()
{
    QIODevice* const d = device;
    reset(d);
    return d && d->seek(0);
}

QString CsvByteSource::errorString() const
{
    return device ? device->errorString() : QString();
}

} // namespace kenby
