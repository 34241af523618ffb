#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace kenby {

// One column of a list box format string such as "80L(2)|M~Category~L(2)@s25@#3#".
struct ListColumn {
    int width = 0;      // dialog units
    QChar align = u'L'; // 'L', 'R', 'C' or 'D'
    int indent = 0;
    bool rightBorder = false; // '|'
    bool resizable = false;   // 'M'
    bool fixed = false;       // 'F': stays in place when the list scrolls sideways
    bool icon = false;        // 'J' or 'I': shows the icon whose number is the next row field
    bool colours = false;     // '*': colours set per row
    bool tree = false;        // 'T': tree lines
    QString flags;            // every flag character as written, known or not, in order
    QString heading;
    QChar headingAlign = u'L'; // the column's alignment unless the heading gives its own
    int headingIndent = 0;     // likewise
    int scrollWidth = 0;       // "S(n)": the column scrolls within n units; 0 when not given
    QString picture;           // with its leading '@', ready for Picture::format
    int field = 0;             // row field shown, counted from 1
    int iconField = 0;         // row field holding the icon number when icon is set, else 0
};

// Parses list box column format strings. Per column:
//   [flags] width align[(indent)] [flags] [~heading~[align[(indent)]]] [S(n)] @picture@ [#field#]
// Flags may stand before the width too ("?50L(2)|*..."): they belong to the column that follows.
//
// Row fields are counted from 1. A column with "#n#" shows field n; a column without it shows
// the field after the previous column's last field, the first column field 1. An icon column
// also takes the field after its own as its icon number, so "12L(7)|FJ@d2@80L(2)..." shows
// field 1 with the icon of field 2, and the next column shows field 3.
class ListFormat {
public:
    // nullopt (with error, when given, set to a message naming the column and the position)
    // for a string that does not follow the form above.
    static std::optional<QList<ListColumn>> parse(const QString& format, QString* error = nullptr);
};

} // namespace kenby
