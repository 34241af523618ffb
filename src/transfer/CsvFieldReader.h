#pragma once

#include <QString>

namespace kenby {

// Takes one line of a transfer file apart, field by field, as leniently as files from other
// programs need:
//
//   - a field that starts with a quote runs to the next quote not doubled; the character after
//     that closing quote (normally the comma) is skipped unlooked-at, so `"ab" ,"cd"` gives ab,
//     an empty field and cd; doubled quotes inside give one; with no closing quote the field is
//     the rest of the line;
//   - any other field (one starting with a space and a quote included) runs to the next comma;
//   - nothing but spaces left gives no field, so a trailing comma adds no empty field.
//
// Values are not trimmed and "|" stays "|".
class CsvFieldReader {
public:
    enum Kind { NoField = 0, Quoted = 1, Unquoted = 2 };

    explicit CsvFieldReader(const QString& line = {});
    void reset(const QString& line);
    // ReadCsvField: the next field into value.
    Kind next(QString& value);
    // The same field without a copy: a view into the line, or into scratch where doubled quotes
    // had to be undone; valid while the line and scratch are left alone.
    Kind next(QStringView& value, QString& scratch);
    bool atEnd() const { return m_pos < 0; }

private:
    QString m_line;
    qsizetype m_pos = 0; // -1 when the line is used up
};

} // namespace kenby
