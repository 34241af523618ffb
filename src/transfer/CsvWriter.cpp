#include "transfer/CsvWriter.h"

#include "platform/Picture.h"

namespace kenby {

namespace {

// The picture's type letter in upper case, trailing spaces of the picture ignored; 0 when the
// picture is too short to have one.
QChar typeLetter(const QString& picture, QString* trimmed)
{
    qsizetype n = picture.size();
    while (n > 0 && picture.at(n - 1) == QLatin1Char(' '))
        --n;
    *trimmed = picture.left(n);
    if (n < 2 || picture.at(0) != QLatin1Char('@'))
        return QChar();
    return picture.at(1).toUpper();
}

void cutTrailingSpaces(QString& s, qsizetype from)
{
    qsizetype n = s.size();
    while (n > from && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
}

void writeQuotedText(QString& out, const QString& text, bool header)
{
    out += QLatin1Char('"');
    const qsizetype start = out.size();
    if (header) {
        out += text;
    } else {
        out.reserve(out.size() + text.size() + 8);
        for (const QChar c : text) {
            switch (c.unicode()) {
            case '"':
                out += QLatin1String("\"\"");
                break;
            case '\n':
                out += QLatin1Char('|');
                break;
            case '\r':
                break;
            default:
                out += c;
            }
        }
    }
    cutTrailingSpaces(out, start);
    out += QLatin1Char('"');
}

bool breaksLine(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ',' || u == '"' || u == '\n' || u == '\r')
            return true;
    }
    return false;
}

} // namespace

void CsvWriter::writeField(QString& out, const QVariant& value, const QString& picture, bool header)
{
    QString trimmed;
    const QChar type = typeLetter(picture, &trimmed);
    if (type == QLatin1Char('S')) {
        writeQuotedText(out, value.toString(), header);
    } else if (type == QLatin1Char('N')) {
        const QString text = value.toString();
        if (breaksLine(text)) {
            writeQuotedText(out, text, header);
            return;
        }
        qsizetype b = 0;
        qsizetype e = text.size();
        while (b < e && text.at(b) == QLatin1Char(' '))
            ++b;
        while (e > b && text.at(e - 1) == QLatin1Char(' '))
            --e;
        out += QStringView(text).mid(b, e - b);
    } else {
        out += QLatin1Char('"');
        out += Picture::format(value, trimmed);
        out += QLatin1Char('"');
    }
}

void CsvWriter::startLine()
{
    m_line.clear();
    m_firstField = true;
}

void CsvWriter::appendField(const QVariant& value, const QString& picture, bool header)
{
    if (!m_firstField)
        m_line += QLatin1Char(',');
    writeField(m_line, value, picture, header);
    m_firstField = false;
}

QString CsvWriter::text() const
{
    QString s = m_line;
    cutTrailingSpaces(s, 0);
    return s;
}

void CsvWriter::appendLineTo(QByteArray& out) const
{
    qsizetype n = m_line.size();
    while (n > 0 && m_line.at(n - 1) == QLatin1Char(' '))
        --n;
    out += QStringView(m_line).left(n).toUtf8();
    out += "\r\n";
}

QByteArray CsvWriter::line() const
{
    QByteArray out;
    appendLineTo(out);
    return out;
}

} // namespace kenby
