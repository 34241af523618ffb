#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace kenby {

// A report's layout, in thousandths of an inch (1000 = 1 in) throughout.

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;

    // The installed font that stands for it (Arial → Liberation Sans), sized in points.
    QFont toQFont() const;
    bool operator==(const ReportFont&) const = default;
};

enum class ReportItemKind { Text, Line, Box };
enum class ReportAlign { Left, Right, Center };

struct ReportItem {
    ReportItemKind kind = ReportItemKind::Text;
    // Top-left corner relative to its band. A text box with width 0 takes the width its text
    // needs (up to the band's right edge); height 0 takes the font's height. A line runs from
    // (x, y) to (x + width, y + height).
    int x = 0, y = 0, width = 0, height = 0;
    QString field;   // the value shown; empty for a caption
    QString text;    // a caption's text
    QString picture; // display picture for the value; empty shows it as it stands
    ReportFont font;
    ReportAlign align = ReportAlign::Left;
    bool grows = false;  // a memo: wraps and lengthens its band to hold all of its text
    QColor fill;         // box: fill colour (invalid: none)
    bool outline = true; // box: black outline
};

struct ReportBand {
    int width = 0;  // 0: the report area's width
    int height = 0; // the space the band takes on the page
    QList<ReportItem> items;
    bool isEmpty() const { return height == 0 && items.isEmpty(); }
};

// Bands with a fixed place on every page.
struct ReportPageBand {
    QPoint pos; // on the page
    ReportBand band;
};

struct ReportDefinition {
    QString title; // the print job's name
    int pageWidth = 8500;
    int pageHeight = 11000;
    QRect area; // where detail and group bands go, on the page
    ReportFont baseFont;
    ReportPageBand pageHeader;
    ReportPageBand pageFooter;
    ReportBand detail;
    int across = 1;     // detail cells side by side before a new row starts (labels)
    QString groupField; // a group break whenever this value changes; empty: no groups
    ReportBand groupHeader;
    ReportBand groupFooter;
};

// A finished page: items at their place on the page with their final texts.
struct PlacedItem {
    ReportItemKind kind = ReportItemKind::Text;
    QRect rect; // on the page
    QString text;
    ReportFont font;
    ReportAlign align = ReportAlign::Left;
    QColor fill;
    bool outline = true;
};

struct ReportPage {
    int number = 0; // from 1
    QList<PlacedItem> items;
};

// Value names every report can show besides its records' fields.
namespace ReportValue {
inline constexpr const char* kPage = "#Page";   // the page's number
inline constexpr const char* kToday = "#Today"; // the date the report was opened
} // namespace ReportValue

} // namespace kenby
