#pragma once

#include "data/Database.h"
#include "data/Records.h"
#include "transfer/ImportCategories.h"
#include "transfer/VCardReader.h"

#include <QString>
#include <QStringList>

namespace kenby {

class Clock;

// One vCard import, without windows: every card of the file becomes a new person, with its
// extra phones, in batches that each commit on their own. The import window and kenby-cli both
// drive it. A person that cannot be stored is reported and passed over; a batch whose
// transaction fails stops the run, the batches before it staying.
class VCardImport {
public:
    enum class OpenResult { Opened, CannotOpen, Empty, NoCard };
    enum class Step { More, Done, Failed };

    VCardImport(Database& db, const Clock& clock);

    // A file of cards: named .vcf or .vcard, or whose first line that is not blank opens a card.
    static bool isVCardFile(const QString& path);

    // Reads and takes apart the whole file; error() tells why it did not open.
    OpenResult open(const QString& path);
    const QString& path() const { return m_path; }
    qsizetype cardCount() const { return m_cards.people.size(); }
    // Lines of the file that could not be read ("line 12: no colon"); their cards are kept.
    const QStringList& problems() const { return m_cards.problems; }
    // The last card had no END:VCARD: what it held up to the file's end is taken as the card.
    bool lastCardUnended() const { return m_cards.unendedAt > 0; }

    // Stores up to maxPeople of the cards not yet stored.
    Step step(int maxPeople = 25);
    int percent() const;
    qint64 inserted() const { return m_inserted; }
    // The cards passed over, with why ("card 12: ..."), and the failure that stopped the run.
    const QList<DbError>& failures() const { return m_failures; }
    const QString& error() const { return m_error; }
    // The people whose notes held more than a memo keeps: their full names, in card order.
    const QStringList& cutNotes() const { return m_cutNotes; }
    // What the run came to, for the summary: the people added and, line by line, what needs the
    // user's eye (lines passed over, people not stored, notes cut).
    QString summary() const;

private:
    Database& m_db;
    const Clock& m_clock;
    QString m_path;
    VCardReader::Outcome m_cards;
    ImportCategories m_categories;
    qsizetype m_next = 0;
    qint64 m_inserted = 0;
    QList<DbError> m_failures;
    QStringList m_cutNotes;
    QString m_error;
};

} // namespace kenby
