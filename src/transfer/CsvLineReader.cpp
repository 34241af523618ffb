/*
 * Reads a text file from a device one line at a time and turns each line into a QString, whatever
 * mix of line ends and encodings the file has. readLine() searches the buffered bytes for the end
 * of a line, refilling as needed, rejects what is too long or holds a NUL, and hands the bytes to
 * decodeInto(). The encoding is chosen per line: valid UTF-8 is read as such, and one bad byte
 * makes the whole line Windows-1252. The read position and the line count advance only for a line
 * that is returned.
 */
#include "transfer/CsvLineReader.h"

#include <QIODevice>
#include <QStringDecoder>

#include <cstring>

namespace kenby {

namespace {

// Windows-1252 at 0x80..0x9F; the rest of the range is Latin-1. Unassigned bytes map to the C1
// control of the same value, as the decoders of other systems do.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Tab stops lie every 8 UTF-16 units of the output, so text must be appended from the start of its
// line: "ab\tc" gets 6 spaces and puts c at index 8, and a tab already on a stop gives 8.
void appendExpanded(QString& out, QStringView text)
{
    if (!text.contains(QLatin1Char('\t'))) {
        out += text;
        return;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            const qsizetype spaces = 8 - out.size() % 8;
            out.append(QString(spaces, QLatin1Char(' ')));
        } else {
            out += c;
        }
    }
}

} // namespace

CsvLineReader::CsvLineReader(QIODevice* device)
{
    setDevice(device);
}

void CsvLineReader::setDevice(QIODevice* device)
{
    m_in.reset(device);
    m_lines = 0;
}

bool CsvLineReader::isValidUtf8(const char* data, qsizetype size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. The payload
        // bits gather in cp: E2 82 AC goes 0x2, 0x82, 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= size || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString CsvLineReader::decode(const char* data, qsizetype size)
{
    QString out;
    out.reserve(size);
    if (isValidUtf8(data, size)) {
        appendExpanded(out, QString::fromUtf8(data, size));
        return out;
    }
    appendExpanded(out, decodeLatin(QByteArray::fromRawData(data, size)));
    return out;
}

QString CsvLineReader::decodeLatin(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* d = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and miss the table range
        // without this cast.
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252[b - 0x80]) : QChar(b);
    }
    return text;
}

void CsvLineReader::decodeInto(QString& line, const char* data, qsizetype size)
{
    // A line of plain ASCII without tabs, as most are, is widened into the line's own buffer,
    // which keeps its capacity from line to line.
    // Other UTF-8 without tabs is decoded into it too.
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        if (s[i] == '\t') {
            line = decode(data, size);
            return;
        }
        ascii = ascii && s[i] < 0x80;
    }
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so this size is enough for the
    // decoder to write into; the surplus is cut off at the end.
    line.resize(size);
    char16_t* d = reinterpret_cast<char16_t*>(line.data());
    if (ascii) {
        for (qsizetype k = 0; k < size; ++k)
            d[k] = s[k];
        return;
    }
    if (!isValidUtf8(data, size)) {
        line = decodeLatin(QByteArray::fromRawData(data, size));
        return;
    }
    // As QString::fromUtf8(): a byte-order mark inside the file is a character of the line.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QChar* end = utf8.appendToBuffer(line.data(), QByteArrayView(data, size));
    line.resize(end - line.constData());
}

CsvLineReader::Status CsvLineReader::readLine(QString& line, qint64* bytes)
{
    line.resize(0);
    if (bytes)
        *bytes = 0;
    m_in.skipByteOrderMark(bytes);
    // Kept relative to the line's start, so it stays right when a refill changes the buffer; start
    // itself is fetched anew on each pass.
    qsizetype scanned = 0; // bytes of the current line already searched
    qsizetype len = 0;
    bool hasEnd = false;
    for (;;) {
        const char* start = m_in.buffer.constData() + m_in.pos;
        const qsizetype avail = m_in.buffer.size() - m_in.pos;
        const auto* lf =
            static_cast<const char*>(std::memchr(start + scanned, '\n', size_t(avail - scanned)));
        // The Ctrl-Z search stops at the line feed, so a mark in a later line does not cut this
        // one short.
        const qsizetype until = lf ? lf - start : avail;
        // A Ctrl-Z ends the file, even inside a line.
        if (const auto* mark = static_cast<const char*>(
                std::memchr(start + scanned, 0x1A, size_t(until - scanned)))) {
            len = mark - start;
            // With eof set and the buffer cut at the mark, the next call finds no bytes and
            // returns End.
            m_in.eof = true;
            m_in.buffer.truncate(m_in.pos + len);
            break;
        }
        if (lf) {
            len = until;
            hasEnd = true;
            break;
        }
        if (m_in.eof) {
            len = avail;
            break;
        }
        // The extra byte leaves room for a carriage return whose line feed has not been read yet.
        if (avail > kMaxLineBytes + 1)
            return Status::TooLong;
        scanned = avail;
        if (!m_in.fill() && m_in.error)
            return Status::ReadError;
    }
    // An empty line that has its line feed is still a Line.
    if (!hasEnd && len == 0)
        return Status::End;
    const char* start = m_in.buffer.constData() + m_in.pos;
    qsizetype content = len;
    if (content > 0 && start[content - 1] == '\r')
        --content;
    if (content > kMaxLineBytes)
        return Status::TooLong;
    if (std::memchr(start, 0, size_t(content)))
        return Status::NotText;
    decodeInto(line, start, content);
    // Counts the carriage return and line feed too: "a\r\n" yields one character but takes 3
    // bytes.
    const qsizetype taken = hasEnd ? len + 1 : len;
    m_in.pos += taken;
    ++m_lines;
    if (bytes)
        *bytes += taken;
    return Status::Line;
}

bool CsvLineReader::rewind()
{
    m_lines = 0;
    return m_in.rewind();
}

QString CsvLineReader::errorString() const
{
    return m_in.errorString();
}

} // namespace kenby
