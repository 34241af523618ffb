#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace kenby {

// Builds one line of a transfer file: fields separated by single commas, each written by the
// type letter of its picture (the first two characters, after trailing spaces, in any case):
//
//   "@S..."  quoted; quotes doubled, line feeds written as "|", carriage returns dropped,
//            trailing spaces cut; the whole value, whatever the picture's width.
//   "@N..."  the plain text, spaces cut at both ends, unquoted; a value that holds a comma, a
//            quote or a line break would break the line, so it is written by the "@S" rule.
//   other    quoted, the value formatted by the picture exactly as the formatter returns it.
//
// A line is UTF-8 without its trailing spaces and ends with CR LF.
class CsvWriter {
public:
    // How a picture writes its field.
    enum class Rule { Text, Number, Formatted };
    static Rule ruleOf(const QString& picture);

    // StartCsvLine.
    void startLine();
    // AppendCsvField. With header set the value is a title: quoted, no replacements.
    void appendField(const QVariant& value, const QString& picture, bool header = false);
    // The same for a text value already in UTF-8 under a "@S" or "@N" rule (the export's fast
    // path: the data file hands out UTF-8).
    void appendUtf8(QByteArrayView utf8, Rule rule);
    // The line without its end.
    QString text() const;
    // Adds the line as written (trailing spaces cut, CR LF) to out.
    void appendLineTo(QByteArray& out) const;
    QByteArray line() const;

    // One field as it is written (no separator).
    static QString field(const QVariant& value, const QString& picture, bool header = false);

private:
    void separate();

    QByteArray m_line;
    bool m_firstField = true;
};

} // namespace kenby
