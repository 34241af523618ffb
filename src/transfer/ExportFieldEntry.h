#pragma once

#include <QList>
#include <QString>

namespace kenby {

// One row of the export chooser's lists: a field by its title, the picture it is written with.
struct ExportFieldEntry {
    QString FieldTitle;
    QString FieldPicture;
    bool Marked = false;

    bool operator==(const ExportFieldEntry& other) const = default;
};

using ExportFieldList = QList<ExportFieldEntry>;

} // namespace kenby
