#include "names/MassChgProcess.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "data/Relations.h"
#include "data/Schema.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"
#include "widgets/ProgressWindow.h"

#include <QElapsedTimer>

#include <algorithm>

namespace kenby {

namespace {

// The people of one company, by its exact name: the key finds the name without regard to case,
// the second test keeps the exact one.
QString exactCompany()
{
    return Schema::equalTerm(People::table(), QStringLiteral("CompanyName")) +
           QStringLiteral(" AND \"CompanyName\" = ?1");
}

// Whether changing these fields is a plain write: no relation carries them into other records.
bool noRelationCarries(const QStringList& fields)
{
    for (const Relation& r : Relations::all())
        if (r.parent == People::table().name)
            for (const auto& link : r.links)
                if (fields.contains(link.first))
                    return false;
    return true;
}

} // namespace

bool MassChgProcess::anyWith(Database& db, const QString& company)
{
    Query q(db, QStringLiteral("SELECT 1 FROM People WHERE ") + exactCompany() +
                    QStringLiteral(" LIMIT 1"));
    q.bind(1, company);
    return q.next();
}

MassChgProcess::MassChgProcess(AppContext& ctx)
    : m_ctx(ctx)
    , m_old(ctx.globals.GloMassChangeComp.str())
    , m_new(ctx.globals.GlobalMassChangeValue.str())
{
}

void MassChgProcess::select()
{
    const KeyDef* key = Schema::key(QStringLiteral("PEO:KeyCompanyName"));
    Query q(m_ctx.db, QStringLiteral("SELECT _id FROM People WHERE ") + exactCompany() +
                          QStringLiteral(" ORDER BY ") + key->orderBy());
    q.bind(1, m_old);
    m_ids.clear();
    while (q.next())
        m_ids.append(q.integer(0));
    // Chosen once, the people may be changed in any order: in the order they are stored, a batch
    // finds them side by side in the file instead of all over it.
    std::sort(m_ids.begin(), m_ids.end());
    m_next = 0;
    m_changed = 0;

    m_direct = noRelationCarries({QStringLiteral("CompanyName"), QStringLiteral("CompanyLine1"),
                                  QStringLiteral("DefaultLine1")});
}

bool MassChgProcess::changeDirectly(int count)
{
    // One statement per person, each all or nothing by itself: a failing one leaves the people
    // before it changed, as the relation layer would. (No savepoint around the batch: a large one
    // costs far more than the writes.)
    const Text<40> name(m_new);
    const Text<50> line(m_new);
    Query q(m_ctx.db,
            QStringLiteral("UPDATE People SET CompanyName = ?1, CompanyLine1 = ?2, "
                           "DefaultLine1 = CASE WHEN DefaultAddress = 'Home' THEN DefaultLine1 "
                           "ELSE ?2 END, _version = _version + 1 "
                           "WHERE _id = ?3 AND CompanyName = ?4"));
    for (int i = 0; i < count && !atEnd(); ++i) {
        q.reset();
        q.bind(1, name.str()).bind(2, line.str()).bind(3, m_ids[m_next]).bind(4, m_old);
        if (!q.exec()) {
            m_ctx.prompter.ask(
                StandardMessages::recordNotUpdated(q.error(), People::table().label()));
            reportStop();
            return false;
        }
        // A person renamed meanwhile is no longer ours: no change, and no error either.
        m_changed += q.changes();
        ++m_next;
    }
    return true;
}

void MassChgProcess::apply(People& p, const QString& newName)
{
    p.CompanyName = newName;
    p.CompanyLine1 = newName;
    // The default block repeats the company block for "Office" and for people never saved from
    // the name form (blank): its first line is the company's name as well.
    if (p.DefaultAddress != "Home")
        p.DefaultLine1 = newName;
}

bool MassChgProcess::changeOne(qint64 id)
{
    auto read = m_ctx.db.fetch<People>(id);
    if (!read)
        return true; // deleted meanwhile: nothing left to change
    if (read->CompanyName.str() != m_old)
        return true; // renamed meanwhile by someone else: not ours to change
    People edited = *read;
    apply(edited, m_new);
    const Relations::UpdateResult r = Relations::update(m_ctx.db, edited, *read);
    if (r.ok()) {
        ++m_changed;
        return true;
    }
    if (r.status == Relations::UpdateStatus::ChangedElsewhere)
        m_ctx.prompter.ask(StandardMessages::changedByAnotherStation());
    else if (r.status == Relations::UpdateStatus::TransactionFailed)
        m_ctx.prompter.ask(StandardMessages::transactionCancelled(r.error.text, r.error.table));
    else
        m_ctx.prompter.ask(StandardMessages::recordNotUpdated(r.error.text, r.error.table));
    return false;
}

bool MassChgProcess::changeNext(int count)
{
    if (m_direct)
        return changeDirectly(count);
    for (int i = 0; i < count && !atEnd(); ++i) {
        if (!changeOne(m_ids[m_next])) {
            reportStop();
            return false;
        }
        ++m_next;
    }
    return true;
}

void MassChgProcess::reportStop()
{
    const auto n = [](qint64 v) { return Picture::format(QVariant(v), "@n14").trimmed(); };
    m_ctx.prompter.inform(
        QStringLiteral("Mass Change Stopped"),
        QStringLiteral("%1 of %2 people were changed from \"%3\" to \"%4\" before the change "
                       "stopped.|The others still have \"%3\".")
            .arg(n(m_changed), n(total()), m_old, m_new));
}

qint64 MassChgProcess::run(AppContext& ctx, QWidget* parent)
{
    MassChgProcess process(ctx);
    process.select();
    ProgressWindow progress(parent);
    progress.setTitle(QStringLiteral("Processing Records"));
    progress.setUserText(QStringLiteral("Mass Update of Company Names"));
    progress.setPercentText(QStringLiteral("0% Completed"));
    progress.setTransactions(&ctx.db);
    progress.setPlacement(&ctx.ini, QStringLiteral("MassChgProcess"));
    qint64 committed = 0; // the people changed by the batches committed so far
    bool failed = false;
    const ProgressWindow::Result result = progress.run([&] {
        committed = process.changed(); // the batch before this one was committed
        // A batch runs for a slice of time: long enough that its commit is a small part of it,
        // short enough that the window answers between two batches.
        QElapsedTimer slice;
        slice.start();
        bool ok = true;
        do
            ok = process.changeNext(kChunk);
        while (ok && !process.atEnd() && slice.elapsed() < kSliceMs);
        if (!ok) {
            // The people of this batch before the failure are committed with it.
            failed = true;
            progress.cancel();
            return ProgressWindow::Step::Done;
        }
        if (process.total() > 0)
            progress.setPercent(int(process.m_next * 100 / process.total()));
        return process.atEnd() ? ProgressWindow::Step::Done : ProgressWindow::Step::More;
    });
    if (result == ProgressWindow::Result::Failed) {
        // The last batch was rolled back as a whole.
        process.m_changed = committed;
        ctx.prompter.ask(
            StandardMessages::transactionCancelled(progress.error(), People::table().label()));
        process.reportStop();
    } else if (result == ProgressWindow::Result::Cancelled && !failed && !process.atEnd()) {
        process.reportStop();
    }
    return process.changed();
}

} // namespace kenby
