/*
 * Settles each imported person's category on one spelling, adding the category to the database
 * when it is missing and caching the answer by lower-case name.
 */
#include "transfer/ImportCategories.h"

#include "data/Schema.h"

namespace kenby {

ImportCategories::ImportCategories(Database& db)
    : m_db(db)
{
}

void ImportCategories::keep(People& p)
{
    if (p.Category.isEmpty())
        return;
    const QString key = p.Category.str().toLower();
    const auto it = m_known.constFind(key);
    if (it != m_known.constEnd()) {
        p.Category = *it;
        return;
    }
    const auto found = m_db.fetchByKey<Category>(*Schema::key(QStringLiteral("CAT:KeyCategory")),
                                                 {p.Category.str()});
    if (found) {
        p.Category = found->Category.str();
    } else {
        Category c;
        c.Category = p.Category.str();
        if (m_db.insert(c))
            ++m_added;
    }
    // Stores the spelling settled above, so later people whose category differs only in case need
    // no database access.
    m_known.insert(key, p.Category.str());
}

} // namespace kenby
