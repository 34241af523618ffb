#include "transfer/CsvRecordReader.h"

#include "transfer/CsvLineReader.h"

#include <QIODevice>

#include <cstring>

namespace kenby {

namespace {

} // namespace

CsvRecordReader::CsvRecordReader(QIODevice* device, char delimiter)
    : m_delimiter(delimiter)
{
    setDevice(device);
}

void CsvRecordReader::setDevice(QIODevice* device)
{
    m_in.reset(device);
    m_records = 0;
}

char CsvRecordReader::detectDelimiter(const QByteArray& line)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
    }
    if (tabs > commas && tabs >= semicolons)
        return '\t';
    if (semicolons > commas)
        return ';';
    return ',';
}

CsvRecordReader::Status CsvRecordReader::read(QStringList& cells, QList<bool>* quoted,
                                              qint64* bytes)
{
    cells.clear();
    if (quoted)
        quoted->clear();
    if (bytes)
        *bytes = 0;
    m_in.skipByteOrderMark(bytes);
    // Find where the record ends, reading on while it runs past the buffer; a quoted cell may
    // hold line breaks.
    qsizetype end = -1; // the record's line break, or its last byte + 1 at the end of the file
    bool hasBreak = false;
    for (;;) {
        const char* s = m_in.buffer.constData() + m_in.pos;
        const qsizetype avail = m_in.buffer.size() - m_in.pos;
        bool inQuotes = false;
        bool cellStart = true;
        for (qsizetype i = 0; i < avail; ++i) {
            const char c = s[i];
            if (inQuotes) {
                if (c == '"') {
                    if (i + 1 < avail && s[i + 1] == '"')
                        ++i;
                    else if (i + 1 < avail || m_in.eof)
                        inQuotes = false;
                    else
                        break; // the next chunk says whether the quote is doubled
                }
                continue;
            }
            if (c == '\n') {
                end = i;
                hasBreak = true;
                break;
            }
            if (c == '"' && cellStart)
                inQuotes = true;
            cellStart = c == m_delimiter;
        }
        if (end >= 0)
            break;
        if (avail > CsvLineReader::kMaxLineBytes + 1)
            return Status::TooLong;
        if (m_in.eof) {
            if (avail == 0)
                return Status::End;
            end = avail; // the last record, without a line break (or an unclosed quote)
            break;
        }
        if (!m_in.fill() && m_in.error)
            return Status::ReadError;
    }
    const char* s = m_in.buffer.constData() + m_in.pos;
    qsizetype content = end;
    if (content > 0 && s[content - 1] == '\r')
        --content;
    if (content > CsvLineReader::kMaxLineBytes)
        return Status::TooLong;
    if (std::memchr(s, 0, size_t(content)))
        return Status::NotText;
    const bool utf8 = CsvLineReader::isValidUtf8(s, content);
    QByteArray cell;
    qsizetype i = 0;
    for (;;) {
        cell.clear();
        bool isQuoted = false;
        if (i < content && s[i] == '"') {
            isQuoted = true;
            ++i;
            while (i < content) {
                const auto* q =
                    static_cast<const char*>(std::memchr(s + i, '"', size_t(content - i)));
                if (!q) {
                    cell.append(s + i, content - i);
                    i = content;
                    break;
                }
                cell.append(s + i, q - (s + i));
                i = q - s;
                if (i + 1 < content && s[i + 1] == '"') {
                    cell += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
        }
        // Up to the delimiter (after a closing quote: what follows it belongs to the cell).
        const auto* d =
            static_cast<const char*>(std::memchr(s + i, m_delimiter, size_t(content - i)));
        const qsizetype until = d ? d - s : content;
        cell.append(s + i, until - i);
        i = until;
        QString text = utf8 ? QString::fromUtf8(cell) : CsvLineReader::decodeLatin(cell);
        // A line break kept inside a quoted cell is a line break, whichever end the file uses.
        if (isQuoted)
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        cells.append(text);
        if (quoted)
            quoted->append(isQuoted);
        if (i >= content)
            break;
        ++i; // the delimiter
    }
    const qsizetype taken = hasBreak ? end + 1 : end;
    m_in.pos += taken;
    ++m_records;
    if (bytes)
        *bytes += taken;
    return Status::Record;
}

bool CsvRecordReader::rewind()
{
    m_records = 0;
    return m_in.rewind();
}

QString CsvRecordReader::errorString() const
{
    return m_in.errorString();
}

} // namespace kenby
