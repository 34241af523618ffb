#pragma once

#include "transfer/ExportFieldEntry.h"

namespace kenby {

// One list of the export chooser with its marks: the current row (1-based, 0 for none) and the
// anchor where a range of marks starts (0 until the first click or toggle).
struct MarkedList {
    ExportFieldList entries;
    int current = 0;
    int anchor = 0;

    int size() const { return int(entries.size()); }
    // A click: the row becomes current and the anchor, and the only one marked.
    void click(int row);
    // Ctrl+click, Space or Ctrl: the current row becomes the anchor and its mark flips.
    void toggle();
    // Ctrl+click on a row.
    void toggleAt(int row);
    // Shift with a click or a movement to row: anchor to row marked, the rest not; without an
    // anchor, a click.
    void extendTo(int row);
    QList<int> markedRows() const; // 1-based
};

// The field chooser's rules without its window: the 32 available fields and the export list.
class FieldChooser {
public:
    FieldChooser();

    MarkedList available;
    MarkedList exported;

    // "&Add ->": the marked available fields that are not in the export list yet go to its end,
    // marked; the ones already there are marked there.
    void add();
    // "&Remove": the marked export entries go.
    void remove();
    // "Shift &Up"/"Shift &Down": the current export entry moves by one place.
    void shiftUp();
    void shiftDown();
    // The current export entry's picture in words: "Alpha-numeric", "Numeric" or the picture.
    QString pictureText() const;
    // Replaces the current export entry's picture (a blank picture changes nothing).
    void setPicture(const QString& picture);
    const ExportFieldEntry* currentExport() const;
};

} // namespace kenby
