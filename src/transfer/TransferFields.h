#pragma once

#include "data/Records.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace kenby {

// The 32 People fields that transfer files carry, in the order the export chooser and the
// import's target list show them.
struct TransferField {
    QString title;   // "Last Name": shown in the lists and written in the header line
    QString picture; // the export picture a field gets when it is added ("@s35", "@d2")
    QString target;  // "PEO:LastName": the import's target name
    int field = -1;  // index into People::fields()

    const FieldInfo& info() const;
    bool isDate() const { return info().type == FieldType::DateType; }
    // The value the export writes: text for strings and memos, the day number for dates.
    QVariant value(const People& p) const;
    // Stores an imported text (trailing spaces cut): strings cut to their width, memos to their
    // size, dates take the text as a whole number.
    void store(People& p, const QVariant& value) const;
    // As store() for a text or memo field, from the text itself.
    void storeText(People& p, QStringView text) const;
};

namespace TransferFields {

const QList<TransferField>& all();
// By title, case-sensitive, trailing spaces ignored.
const TransferField* byTitle(const QString& title);
// By target name ("PEO:LastName"), case-insensitive.
const TransferField* byTarget(const QString& target);

} // namespace TransferFields

} // namespace kenby
