#pragma once

#include "data/Records.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kenby {

// Reads the cards of a vCard file (2.1, 3.0 or 4.0) into people, one person per card. Values
// with no field of their own, and values longer than their field, are added whole to the
// person's general notes under their label, so nothing of a card is lost; phones beyond the
// person's own four fields become extra phones, described by their type; pictures, sounds and keys
// (binary values) are left out. Derived fields (full name, address blocks) are not set.
class VCardReader {
public:
    struct Outcome {
        QList<People> people;
        // The extra phones of each person, in the same order (their customer numbers unset).
        QList<QList<Phones>> phones;
        // For each person: its notes held more than a memo keeps, and were cut to what fits.
        QList<bool> notesCut;
        // Lines that could not be read ("line 12: no colon"); the cards around them are kept.
        QStringList problems;
        // The last line of a last card that has no END:VCARD (0: none); the card is kept.
        int unendedAt = 0;
    };

    static Outcome read(const QByteArray& data);
};

} // namespace kenby
