#include "names/MassChgProcess.h"

#include "context/AppContext.h"
#include "data/Collation.h"
#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Relations.h"
#include "data/Schema.h"
#include "data/SearchTable.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"
#include "widgets/ProgressWindow.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>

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

namespace {

// No row has this id: it fills the places of a chunk shorter than the statement's.
constexpr qint64 kNoRow = -1;

// The first row id's parameter: after the names and the sort key.
constexpr int kFirstIdParameter = 5;

// Binds: the new name (?1, and ?2 as the company line's), the old name (?3), the new name's sort
// key (?4), then the row ids. No function is called: a statement that calls one keeps a journal to
// undo itself alone.
QString changeSql(int n, bool undoable)
{
    QString ids;
    ids.reserve(n * 7);
    for (int i = 0; i < n; ++i)
        ids += (i ? QStringLiteral(",?") : QStringLiteral("?")) +
               QString::number(i + kFirstIdParameter);
    return QStringLiteral(
               "UPDATE %1People SET CompanyName = ?1, %2 = ?4, CompanyLine1 = ?2, DefaultLine1 = "
               "CASE WHEN DefaultAddress = 'Home' THEN DefaultLine1 ELSE ?2 END, "
               "_version = _version + 1 WHERE CompanyName = ?3 AND _id IN (%3) "
               "RETURNING _id")
        .arg(undoable ? QString() : QStringLiteral("OR FAIL "),
             Schema::sortKeyColumn(QStringLiteral("CompanyName")), ids);
}

} // namespace

MassChgProcess::~MassChgProcess() = default;

qint64 MassChgProcess::writeChunk(qint64 from, int n, bool undoable, QString* error)
{
    Database& db = m_ctx.db;
    // Undoable, the people and their search rows stand or fall together in a savepoint. Otherwise
    // no statement keeps a journal: in a long change every chunk would copy each page it touches
    // once more, a third of the whole change's time.
    std::optional<Transaction> t;
    if (undoable) {
        t.emplace(db);
        if (!t->isActive()) {
            *error = t->error();
            return -1;
        }
    }
    // On PostgreSQL every writing statement undoes itself alone (a savepoint of its own).
    const bool embedded = !db.isPostgres();
    const bool journal = undoable || !embedded;
    if (m_newKey.isNull()) {
        // The key as the store's own function makes it from the text as bound.
        Query key(db, QStringLiteral("SELECT kenby_key(?1)"));
        key.bind(1, Text<40>(m_new).str());
        if (!key.next()) {
            *error = key.error();
            return -1;
        }
        m_newKey = key.utf8(0).toByteArray();
        if (m_newKey.isNull())
            m_newKey = QByteArray("");
    }
    std::unique_ptr<Query> once;
    Query* change = nullptr;
    int places = n;
    if (!journal && n <= kChunk) {
        if (!m_change)
            m_change = std::make_unique<Query>(db, changeSql(kChunk, false));
        change = m_change.get();
        places = kChunk;
    } else {
        once = std::make_unique<Query>(db, changeSql(n, journal));
        change = once.get();
    }
    change->bind(1, Text<40>(m_new).str()).bind(2, Text<50>(m_new).str()).bind(3, m_old);
    // A text on the embedded file, a byte string on the server.
    if (embedded)
        change->bindText(4, m_newKey);
    else
        change->bind(4, m_newKey);
    for (int i = 0; i < places; ++i)
        change->bind(i + kFirstIdParameter, i < n ? m_ids[from + i] : kNoRow);
    QVariantList changed;
    while (change->next())
        changed << change->integer(0);
    const bool changeOk = change->ok();
    if (!changeOk)
        *error = change->error();
    change->reset(); // a statement kept prepared holds nothing of the file between chunks
    if (!changeOk)
        return -1;
    if (!changed.isEmpty()) {
        const QString field = QStringLiteral("CompanyName");
        const QString folded = Collation::fold(Text<40>(m_new).str());
        if (!journal && changed.size() <= kChunk) {
            if (!m_search)
                m_search = std::make_unique<Query>(db, SearchTable::setField(field, kChunk, false));
            m_search->bind(1, folded).bindAll(changed, 2);
            for (int i = int(changed.size()); i < kChunk; ++i)
                m_search->bind(i + 2, kNoRow);
            const bool searchOk = m_search->exec();
            if (!searchOk)
                *error = m_search->error();
            m_search->reset();
            if (!searchOk)
                return -1;
        } else {
            Query search(db, SearchTable::setField(field, int(changed.size())));
            search.bind(1, folded).bindAll(changed, 2);
            if (!search.exec()) {
                *error = search.error();
                return -1;
            }
        }
    }
    if (t && !t->commit()) {
        *error = t->error();
        return -1;
    }
    return changed.size();
}

bool MassChgProcess::changeDirectly(int count)
{
    // The chunk's people in one statement: a statement per person costs several times the
    // writes. The exact old name is tested again, so that a person renamed meanwhile is left
    // alone (no change, and no error either).
    const int n = int(qMin<qint64>(count, m_ids.size() - m_next));
    if (n <= 0)
        return true;
    Database& db = m_ctx.db;
    QString error;
    // Outside a group's transaction, or while a failed group is done again, each chunk stands
    // alone.
    const bool undoable = !db.inTransaction() || m_next < m_undoableUntil;
    const qint64 written = writeChunk(m_next, n, undoable, &error);
    if (written >= 0) {
        m_changed += written;
        m_next += n;
        return true;
    }
    if (!undoable) {
        // What the chunk left is not known: the group goes again, undoable, up to this chunk.
        m_undoableUntil = m_next + n;
        m_redo = true;
        return true;
    }
    // The failed chunk changed nobody: person by person, so that the people before the one
    // that fails stay changed, as the relation layer would leave them.
    for (int i = 0; i < n; ++i) {
        const qint64 one = writeChunk(m_next, 1, true, &error);
        if (one < 0) {
            m_ctx.prompter.ask(StandardMessages::recordNotUpdated(error, People::table().label()));
            reportStop();
            return false;
        }
        m_changed += one;
        ++m_next;
    }
    return true;
}

void MassChgProcess::startGroup()
{
    m_groupStart = m_next;
    m_groupChanged = m_changed;
}

void MassChgProcess::rewindGroup()
{
    m_next = m_groupStart;
    m_changed = m_groupChanged;
    m_redo = false;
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
    progress.setPlacement(&ctx.ini, QStringLiteral("MassChgProcess"));
    // The slices' changes are committed together in the bulk run's groups: a commit rewrites
    // every index page the changes touched, a few hundred milliseconds for a group of a second.
    BulkRun bulk(ctx.db);
    qint64 committed = 0; // the people changed by the groups committed so far
    bool failed = false;
    bool groupFailed = false;
    const ProgressWindow::Result result = progress.run([&] {
        const bool fresh = !bulk.groupOpen();
        if (!bulk.begin()) {
            groupFailed = true;
            progress.cancel();
            return ProgressWindow::Step::Done;
        }
        if (fresh)
            process.startGroup();
        // A batch runs for a slice of time: long enough that the window's tick is a small part
        // of it, short enough that the window answers between two batches.
        QElapsedTimer slice;
        slice.start();
        bool ok = true;
        do
            ok = process.changeNext(kChunk);
        while (ok && !process.groupToRedo() && !process.atEnd() && slice.elapsed() < kSliceMs);
        if (process.groupToRedo()) {
            bulk.rollback();
            process.rewindGroup();
            return ProgressWindow::Step::More;
        }
        // The people before a failure are committed with their group.
        if (!bulk.commitIfDue(!ok || process.atEnd())) {
            groupFailed = true;
            progress.cancel();
            return ProgressWindow::Step::Done;
        }
        if (!bulk.groupOpen())
            committed = process.changed();
        if (!ok) {
            failed = true;
            progress.cancel();
            return ProgressWindow::Step::Done;
        }
        if (process.total() > 0)
            progress.setPercent(int(process.m_next * 100 / process.total()));
        return process.atEnd() ? ProgressWindow::Step::Done : ProgressWindow::Step::More;
    });
    // Cancelled: the people changed so far stay.
    if (!bulk.finish())
        groupFailed = true;
    else if (!groupFailed)
        committed = process.changed();
    if (groupFailed) {
        // The last group was rolled back as a whole.
        process.m_changed = committed;
        ctx.prompter.ask(
            StandardMessages::transactionCancelled(bulk.error(), People::table().label()));
        process.reportStop();
    } else if (result == ProgressWindow::Result::Cancelled && !failed && !process.atEnd()) {
        process.reportStop();
    }
    return process.changed();
}

} // namespace kenby
