/*
 * Applies clicks, toggles and ranges to the marks of two lists and copies marked fields from the
 * available list to the export list. Rows are 1-based while entries is 0-based, so an access by
 * row subtracts one, and a current or anchor of 0 means none. add() and remove() work on the
 * marks; shifting and pictures work on the export list's current row.
 */
#include "transfer/FieldChooser.h"

#include "transfer/TransferFields.h"

namespace kenby {

void MarkedList::click(int row)
{
    if (row < 1 || row > size())
        return;
    for (auto& e : entries)
        e.Marked = false;
    current = row;
    anchor = row;
    entries[row - 1].Marked = true;
}

void MarkedList::toggle()
{
    if (current < 1 || current > size())
        return;
    anchor = current;
    entries[current - 1].Marked = !entries[current - 1].Marked;
}

void MarkedList::toggleAt(int row)
{
    if (row < 1 || row > size())
        return;
    current = row;
    toggle();
}

void MarkedList::extendTo(int row)
{
    if (row < 1 || row > size())
        return;
    if (anchor < 1 || anchor > size()) {
        click(row);
        return;
    }
    current = row;
    // The anchor stays put, so successive calls pivot on it: with anchor 5, row 2 marks 2 to 5,
    // and a following row 7 marks 5 to 7.
    const int lo = qMin(anchor, row);
    const int hi = qMax(anchor, row);
    for (int i = 1; i <= size(); ++i)
        entries[i - 1].Marked = i >= lo && i <= hi;
}

QList<int> MarkedList::markedRows() const
{
    QList<int> out;
    for (int i = 0; i < size(); ++i) {
        if (entries[i].Marked)
            out << i + 1;
    }
    return out;
}

FieldChooser::FieldChooser()
{
    for (const auto& f : TransferFields::all())
        available.entries.append({f.title, f.picture, false});
    available.current = 1;
}

// Marks in the available list stay set, and an entry already exported keeps its place and any
// picture chosen for it.
void FieldChooser::add()
{
    for (const auto& entry : available.entries) {
        if (!entry.Marked)
            continue;
        bool found = false;
        for (auto& e : exported.entries) {
            if (e.FieldTitle == entry.FieldTitle) {
                e.Marked = true;
                found = true;
            }
        }
        if (found)
            continue;
        exported.entries.append({entry.FieldTitle, entry.FieldPicture, true});
        if (exported.size() == 1)
            exported.current = 1;
    }
}

void FieldChooser::remove()
{
    if (exported.size() > 0 && exported.current == 0)
        exported.current = 1;
    // Runs from the end so that a removal does not shift rows still to be checked. With rows 2 and
    // 4 of four marked and current 4, current drops to 3 and then 2, which is the former row 3.
    for (int i = exported.size(); i >= 1; --i) {
        if (!exported.entries[i - 1].Marked)
            continue;
        exported.entries.removeAt(i - 1);
        if (i <= exported.current)
            --exported.current;
    }
    if (exported.size() == 0) {
        exported.current = 0;
        exported.anchor = 0;
        return;
    }
    exported.current = qBound(1, exported.current, exported.size());
    // Without an anchor the next extendTo() acts as a click, rather than ranging from a row that
    // no longer exists.
    if (exported.anchor > exported.size())
        exported.anchor = 0;
}

void FieldChooser::shiftUp()
{
    const int c = exported.current;
    if (c > 1 && c <= exported.size()) {
        exported.entries.swapItemsAt(c - 1, c - 2);
        exported.current = c - 1;
    }
}

void FieldChooser::shiftDown()
{
    const int c = exported.current;
    if (c >= 1 && c < exported.size()) {
        exported.entries.swapItemsAt(c - 1, c);
        exported.current = c + 1;
    }
}

const ExportFieldEntry* FieldChooser::currentExport() const
{
    const int c = exported.current;
    return c >= 1 && c <= exported.size() ? &exported.entries[c - 1] : nullptr;
}

QString FieldChooser::pictureText() const
{
    const ExportFieldEntry* e = currentExport();
    if (!e)
        return {};
    const QString& p = e->FieldPicture;
    // The second character decides: "@s50" has s there and gives "Alpha-numeric". The size test
    // guards at(1) against shorter pictures.
    if (p.size() >= 2 && p.at(1).toUpper() == QLatin1Char('S'))
        return QStringLiteral("Alpha-numeric");
    if (p.size() >= 2 && p.at(1).toUpper() == QLatin1Char('N'))
        return QStringLiteral("Numeric");
    return p;
}

void FieldChooser::setPicture(const QString& picture)
{
    const int c = exported.current;
    if (picture.trimmed().isEmpty() || c < 1 || c > exported.size())
        return;
    exported.entries[c - 1].FieldPicture = picture;
}

} // namespace kenby
