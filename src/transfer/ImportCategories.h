#pragma once

#include "data/Database.h"
#include "data/Records.h"

#include <QHash>
#include <QString>

namespace kenby {

// The categories the people of one import name. A category not yet in the Category file is added,
// so the pick lists, the reports by category and the export by category offer it; one already
// there under another case is taken as it is spelled there. Each name is looked up once a run.
class ImportCategories {
public:
    explicit ImportCategories(Database& db);

    void keep(People& p);
    // The categories this run added to the Category file.
    int added() const { return m_added; }

private:
    Database& m_db;
    QHash<QString, QString> m_known; // lower case to the spelling in the Category file
    int m_added = 0;
};

} // namespace kenby
