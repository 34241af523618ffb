#include "transfer/CsvFieldReader.h"

namespace kenby {

CsvFieldReader::CsvFieldReader(const QString& line)
{
    reset(line);
}

void CsvFieldReader::reset(const QString& line)
{
    m_line = line;
    m_pos = 0;
}

CsvFieldReader::Kind CsvFieldReader::next(QString& value)
{
    QStringView view;
    const Kind kind = next(view, value);
    // Undone quotes are in value already.
    if (view.constData() != value.constData() || view.size() != value.size())
        value = view.toString();
    return kind;
}

CsvFieldReader::Kind CsvFieldReader::next(QStringView& value, QString& scratch)
{
    value = {};
    const qsizetype n = m_line.size();
    if (m_pos < 0)
        return NoField;
    qsizetype p = m_pos;
    while (p < n && m_line.at(p) == QLatin1Char(' '))
        ++p;
    if (p >= n) {
        m_pos = -1;
        return NoField;
    }
    p = m_pos;
    const QChar* s = m_line.constData();
    const QStringView line(m_line);
    if (s[p] == QLatin1Char('"')) {
        qsizetype q = p + 1;
        bool doubled = false;
        for (;;) {
            while (q < n && s[q] != QLatin1Char('"'))
                ++q;
            if (q >= n)
                break;
            if (q + 1 < n && s[q + 1] == QLatin1Char('"')) {
                doubled = true;
                q += 2;
                continue;
            }
            break;
        }
        if (q >= n) {
            value = line.sliced(p + 1);
            m_pos = -1;
        } else {
            value = line.sliced(p + 1, q - p - 1);
            // What follows the closing quote is passed over only when it is the comma or a space
            // before it: any other character (a line with a quote out of place) starts the next
            // field, instead of being lost.
            const bool passed =
                q + 1 < n && (s[q + 1] == QLatin1Char(',') || s[q + 1] == QLatin1Char(' '));
            m_pos = passed ? q + 2 : q + 1;
        }
        if (doubled) {
            scratch.resize(0);
            scratch.append(value);
            scratch.replace(QLatin1String("\"\""), QLatin1String("\""));
            value = scratch;
        }
        return Quoted;
    }
    const qsizetype k = m_line.indexOf(QLatin1Char(','), p);
    if (k < 0) {
        value = line.sliced(p);
        m_pos = -1;
    } else {
        value = line.sliced(p, k - p);
        m_pos = k + 1;
    }
    return Unquoted;
}

} // namespace kenby
