/*
 * Builds one comma-separated line in a byte buffer. startLine() empties the buffer, each append
 * call adds the separating comma and then writes its value by the rule the picture selects, and
 * appendLineTo() or line() hands out the result with its CR LF, while text() gives it without.
 * Reading does not change the buffer, so the same line can be taken more than once.
 */
#include "transfer/CsvWriter.h"

#include "platform/Picture.h"

namespace kenby {

namespace {

QString cutPicture(const QString& picture)
{
    qsizetype n = picture.size();
    while (n > 0 && picture.at(n - 1) == QLatin1Char(' '))
        --n;
    return picture.left(n);
}

// Stops at from, which writeQuoted() sets just behind its opening quote, so nothing written before
// the value is ever cut.
void cutTrailingSpaces(QByteArray& s, qsizetype from)
{
    qsizetype n = s.size();
    while (n > from && s.at(n - 1) == ' ')
        --n;
    s.truncate(n);
}

void writeQuoted(QByteArray& out, QByteArrayView text, bool header)
{
    out += '"';
    const qsizetype start = out.size();
    if (header) {
        out += text;
    } else {
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            // Copy the run up to the next character that needs a change in one go.
            const char* q = p;
            while (q < end && *q != '"' && *q != '\n' && *q != '\r')
                ++q;
            out.append(p, q - p);
            if (q == end)
                break;
            // A CR matches neither branch and is skipped, so a CR LF pair becomes a single "|",
            // and a"b becomes a""b.
            if (*q == '"')
                out += "\"\"";
            else if (*q == '\n')
                out += '|';
            p = q + 1;
        }
    }
    // Done after the replacements, so spaces in front of a dropped carriage return go as well.
    cutTrailingSpaces(out, start);
    out += '"';
}

bool breaksLine(QByteArrayView text)
{
    for (const char c : text) {
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

void writeNumber(QByteArray& out, QByteArrayView text)
{
    if (breaksLine(text)) {
        writeQuoted(out, text, false);
        return;
    }
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    out += text.sliced(b, e - b);
}

} // namespace

CsvWriter::Rule CsvWriter::ruleOf(const QString& picture)
{
    const QString p = cutPicture(picture);
    // "@n14" gives Number and "@d2" Formatted; an empty picture, or one without "@", is Formatted
    // too.
    if (p.size() < 2 || p.at(0) != QLatin1Char('@'))
        return Rule::Formatted;
    const QChar type = p.at(1).toUpper();
    if (type == QLatin1Char('S'))
        return Rule::Text;
    if (type == QLatin1Char('N'))
        return Rule::Number;
    return Rule::Formatted;
}

void CsvWriter::startLine()
{
    m_line.clear();
    m_firstField = true;
}

void CsvWriter::separate()
{
    // The flag is needed because an empty number adds no bytes: the buffer is then still empty
    // after the first field, yet a following 5 must give ",5".
    if (!m_firstField)
        m_line += ',';
    m_firstField = false;
}

void CsvWriter::appendField(const QVariant& value, const QString& picture, bool header)
{
    separate();
    switch (ruleOf(picture)) {
    case Rule::Text:
        writeQuoted(m_line, value.toString().toUtf8(), header);
        break;
    case Rule::Number:
        writeNumber(m_line, value.toString().toUtf8());
        break;
    case Rule::Formatted:
        m_line += '"';
        m_line += Picture::format(value, cutPicture(picture)).toUtf8();
        m_line += '"';
        break;
    }
}

// There is no picture here to format with, so a rule other than Number is written as quoted text.
void CsvWriter::appendUtf8(QByteArrayView utf8, Rule rule)
{
    separate();
    if (rule == Rule::Number)
        writeNumber(m_line, utf8);
    else
        writeQuoted(m_line, utf8, false);
}

QString CsvWriter::text() const
{
    QByteArray s = m_line;
    cutTrailingSpaces(s, 0);
    return QString::fromUtf8(s);
}

void CsvWriter::appendLineTo(QByteArray& out) const
{
    qsizetype n = m_line.size();
    while (n > 0 && m_line.at(n - 1) == ' ')
        --n;
    out.append(m_line.constData(), n);
    out += "\r\n";
}

QByteArray CsvWriter::line() const
{
    QByteArray out;
    appendLineTo(out);
    return out;
}

QString CsvWriter::field(const QVariant& value, const QString& picture, bool header)
{
    CsvWriter w;
    w.startLine();
    w.appendField(value, picture, header);
    return QString::fromUtf8(w.m_line);
}

} // namespace kenby
