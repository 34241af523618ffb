/*
 * Imports a vCard file into the database in two stages. open() reads the whole file into memory
 * and has VCardReader turn it into people, extra phones and notes-cut flags, three lists that
 * share one index per card. step() is then called until it returns Done or Failed; each call
 * stores the next slice of people, then the phones belonging to them, and moves m_next on.
 * Failures and cut notes gather along the way for summary(). open() resets none of these counters,
 * so an object serves one file.
 */
#include "transfer/VCardImport.h"

#include "data/Derived.h"
#include "data/PeopleBatch.h"
#include "platform/Clock.h"
#include "transfer/TransferError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace kenby {

VCardImport::VCardImport(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
    , m_categories(db)
{
}

bool VCardImport::isVCardFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard"))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 4096 bytes are looked at. A UTF-8 byte order mark is cut off, since it would
    // otherwise stand before BEGIN and spoil the comparison.
    QByteArray head = file.read(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        // The first line with content decides; later lines are not searched for a card.
        if (!l.isEmpty())
            return l.toUpper() == "BEGIN:VCARD";
    }
    return false;
}

VCardImport::OpenResult VCardImport::open(const QString& path)
{
    m_path = path;
    QFile file(path);
    // Cleared first so that a value left by an earlier call is not reported as the reason for this
    // one.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = TransferError::text(errno, file.errorString());
        return OpenResult::CannotOpen;
    }
    if (file.size() == 0)
        return OpenResult::Empty;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = TransferError::text(errno ? errno : 5, file.errorString());
        return OpenResult::CannotOpen;
    }
    m_cards = VCardReader::read(data);
    if (m_cards.people.isEmpty()) {
        m_error = QStringLiteral("The file holds no card (BEGIN:VCARD ... END:VCARD).");
        return OpenResult::NoCard;
    }
    return OpenResult::Opened;
}

VCardImport::Step VCardImport::step(int maxPeople)
{
    const qsizetype from = m_next;
    if (from >= m_cards.people.size())
        return Step::Done;
    QList<People> batch = m_cards.people.mid(from, maxPeople);
    const Date today = m_clock.today();
    for (People& p : batch) {
        m_categories.keep(p);
        Derived::stamp(p, today, m_clock.now());
    }
    const BatchOutcome outcome =
        PeopleBatch::insert(m_db, batch, Dates::fromMdy(1, 1, Dates::year(today)));
    // m_next has not moved yet, so the people of a failed batch are neither counted nor passed
    // over.
    if (!outcome.fatal.isEmpty()) {
        m_error = outcome.fatal;
        return Step::Failed;
    }
    m_inserted += outcome.stored;
    m_next = from + batch.size();
    for (qsizetype i = 0; i < outcome.failed.size(); ++i) {
        DbError e = outcome.errors.value(i);
        // Card numbers count from 1 over the whole file: with from = 25 and failed index 3 the
        // message says card 29.
        e.text = QStringLiteral("card %1: %2").arg(from + outcome.failed[i] + 1).arg(e.text);
        m_failures.append(e);
    }
    // The batch's extra phones in one transaction of their own, not one each.
    Transaction phones(m_db);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        // A person who was not stored has no record for phones to belong to.
        if (outcome.failed.contains(int(i)))
            continue;
        if (m_cards.notesCut.value(from + i))
            m_cutNotes.append(batch[i].FullName.str());
        for (Phones ph : m_cards.phones.at(from + i)) {
            // The customer number is read from the batch after the insert, which is why the phones
            // cannot be stored before their person.
            ph.CustomerNumber = batch[i].CustomerNumber;
            DbError e;
            if (!m_db.insert(ph, &e)) {
                // Phone number and error text go in through one arg() call, so a "%3" inside the
                // number is not taken for a placeholder.
                e.text = QStringLiteral("card %1, phone %2: %3")
                             .arg(from + i + 1)
                             .arg(ph.PhoneNumber.str(), e.text);
                // Phones share the list with people, so the summary's count of what could not be
                // stored includes both.
                m_failures.append(e);
            }
        }
    }
    if (phones.isActive() && !phones.commit()) {
        m_error = phones.error();
        return Step::Failed;
    }
    return m_next < m_cards.people.size() ? Step::More : Step::Done;
}

int VCardImport::percent() const
{
    const qsizetype total = m_cards.people.size();
    // An empty list counts as finished, which also avoids dividing by zero. With 25 of 60 cards
    // done the result is 41, rounded down.
    return total == 0 ? 100 : int(m_next * 100 / total);
}

QString VCardImport::summary() const
{
    QStringList lines;
    lines.append(m_inserted == 1 ? QStringLiteral("1 person added.")
                                 : QStringLiteral("%1 people added.").arg(m_inserted));
    if (!m_cards.problems.isEmpty())
        lines.append(QStringLiteral("%1 line(s) could not be read and were passed over (%2).")
                         .arg(m_cards.problems.size())
                         .arg(m_cards.problems.first()));
    if (m_cards.unendedAt > 0)
        lines.append(QStringLiteral("The last card has no END:VCARD (line %1): it was read up to "
                                    "the end of the file.")
                         .arg(m_cards.unendedAt));
    if (!m_failures.isEmpty())
        lines.append(QStringLiteral("%1 could not be stored (%2).")
                         .arg(m_failures.size())
                         .arg(m_failures.first().text));
    if (!m_cutNotes.isEmpty()) {
        // At most five names are shown; with seven people the list is five names and "...".
        QStringList names = m_cutNotes.mid(0, 5);
        if (m_cutNotes.size() > 5)
            names.append(QStringLiteral("..."));
        lines.append(QStringLiteral("The notes of %1 person(s) were longer than 5,000 characters "
                                    "and were cut to what fits: %2.")
                         .arg(m_cutNotes.size())
                         .arg(names.join(QStringLiteral(", "))));
    }
    return lines.join(QLatin1Char('|'));
}

} // namespace kenby
