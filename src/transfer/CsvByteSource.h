#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kenby {

// The bytes of a transfer file, read in chunks into one buffer that the line and record readers
// scan in place: what lies before pos is consumed, and fill() drops it before reading on.
struct CsvByteSource {
    QIODevice* device = nullptr;
    QByteArray buffer;
    qsizetype pos = 0;
    bool eof = false;
    bool error = false;

    // Starts over on another device (or none).
    void reset(QIODevice* to);
    // Reads the next chunk after what the buffer holds; false at the end or on an error.
    bool fill();
    // Once, before the first line: skips a UTF-8 byte-order mark, adding its bytes to *bytes.
    void skipByteOrderMark(qint64* bytes);
    // Back to the start of the device.
    bool rewind();
    QString errorString() const;

private:
    bool m_atStart = true;
};

} // namespace kenby
