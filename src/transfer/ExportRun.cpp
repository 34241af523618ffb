/*
 * Writes a selection of people from the database as lines of a text file, working on a temporary
 * file that is renamed to the requested name at the end. create() must come first: it opens that
 * file, counts the rows and prepares the query; writeHeader() then precedes the repeated step()
 * calls, and close() or discard() ends the run. Lines gather in m_pending and reach the file only
 * through flush(), which keeps m_good at the end of the last complete batch so that a failed batch
 * can be cut off again.
 */
#include "transfer/ExportRun.h"

#include "data/Database.h"
#include "data/Records.h"
#include "data/Schema.h"
#include "platform/Text.h"
#include "transfer/CsvWriter.h"
#include "transfer/TransferError.h"
#include "transfer/TransferFields.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include <cerrno>

namespace kenby {

namespace {

constexpr qsizetype kFlushBytes = 1024 * 1024;

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

ExportRun::ExportRun(Database& db, ExportSelection selection, ExportFieldList fields, bool header)
    : m_db(db)
    , m_selection(std::move(selection))
    , m_fields(std::move(fields))
    , m_header(header)
{
}

ExportRun::~ExportRun()
{
    discard();
}

// Columns come out one per field in list order, because step() reads them by index. The count form
// keeps the same WHERE clause, and so the same ?1 and ?2, but drops the ordering, which means
// nothing for a single row.
QString ExportRun::selectSql(const ExportSelection& selection, const ExportFieldList& fields,
                             bool countOnly)
{
    const bool members = selection.variant == ExportVariant::ByMailingList;
    const QString p = members ? QStringLiteral("p.") : QString();
    QStringList columns;
    for (const auto& entry : fields) {
        const TransferField* f = TransferFields::byTitle(entry.FieldTitle);
        // An unknown title still takes its place as NULL; skipping it would shift each later field
        // by one column.
        columns << (f ? p + quoted(f->info().name) : QStringLiteral("NULL"));
    }
    if (columns.isEmpty() || countOnly)
        columns = {QStringLiteral("count(*)")};
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
    switch (selection.variant) {
    case ExportVariant::All:
        sql += QStringLiteral(" FROM People");
        if (!countOnly)
            sql += QStringLiteral(" ORDER BY _id");
        break;
    case ExportVariant::ByCategory:
        sql += QStringLiteral(" FROM People WHERE \"Category\" = ?1");
        if (!countOnly)
            sql += QStringLiteral(" ORDER BY ") +
                   Schema::key(QStringLiteral("PEO:KeyLastName"))->orderBy();
        break;
    case ExportVariant::ByUpdateTime:
        sql += QStringLiteral(" FROM People WHERE \"UpdateDate\" > ?1");
        if (!countOnly)
            sql += QStringLiteral(" ORDER BY ") +
                   Schema::key(QStringLiteral("PEO:KeyLastName"))->orderBy();
        break;
    case ExportVariant::ByMailingList: {
        // The filter compares exactly; the key's equality (bound as ?2) and its present condition
        // beside it let the engine read the list's members from the key's index, in its order.
        const KeyDef* key = Schema::key(QStringLiteral("MEM:KeyListLastName"));
        const QString m = QStringLiteral("m");
        sql += QStringLiteral(" FROM Members m JOIN People p ON p.\"CustomerNumber\" = "
                              "m.\"CustomerNum\" WHERE m.\"ListName\" = ?1 AND ") +
               Schema::compareTerm(Members::table(), QStringLiteral("ListName"), m) +
               QStringLiteral(" = ") +
               Schema::compareParam(*Members::table().field(QStringLiteral("ListName"))) +
               QStringLiteral(" AND ") + key->presentCondition(m);
        if (!countOnly)
            sql += QStringLiteral(" ORDER BY ") + key->orderBy(false, m);
        break;
    }
    }
    return sql;
}

// Has to run before anything else can change errno. Callers clear errno ahead of the operation, so
// that a stale value is not taken for its cause.
QString ExportRun::fileError()
{
    // Qt reports some failures without an errno; the last one seen stands for them.
    if (errno != 0)
        m_lastErrno = errno;
    if (m_lastErrno != 0)
        return TransferError::text(m_lastErrno, qt_error_string(m_lastErrno));
    return TransferError::text(0, m_file ? m_file->errorString() : QString());
}

bool ExportRun::create(const QString& path)
{
    m_path = path;
    // For /data/people.csv the template is /data/.people.csv.XXXXXX, whose X's Qt replaces;
    // staying in the target's directory keeps the final rename within one file system.
    const QFileInfo target(path);
    // The lines go to a file beside the target, renamed over it when the run is closed.
    m_file = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") +
                                              target.fileName() + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (target.isDir() || !m_file->open()) {
        // The directory test short-circuits open(), so no system call has set errno; it is set by
        // hand for fileError() to read.
        if (target.isDir())
            errno = EISDIR;
        m_failure = {Stage::Create, fileError()};
        m_file.reset();
        return false;
    }
    // QTemporaryFile creates its file for the owner alone, and the rename would carry that over. A
    // replaced file's permissions are kept instead, and a new file gets 0644.
    m_file->setPermissions(target.exists() ? target.permissions()
                                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return start();
}

bool ExportRun::start()
{
    const auto bindSelection = [this](Query& q) {
        switch (m_selection.variant) {
        case ExportVariant::All:
            break;
        case ExportVariant::ByCategory:
            q.bind(1, QString(fitText(m_selection.name, int(m_selection.name.size())) +
                              QLatin1String("")));
            break;
        case ExportVariant::ByMailingList: {
            const QString name = fitText(m_selection.name, int(m_selection.name.size()));
            // ?1 takes part in the exact comparison and ?2 in the key's, so both get the same
            // name.
            q.bind(1, name).bind(2, name);
            break;
        }
        case ExportVariant::ByUpdateTime:
            q.bind(1, qint64(m_selection.updateDate));
            break;
        }
    };
    // The count only feeds the progress figures: if it yields no row the total is 0 and the run
    // goes on, as the second query is the one checked.
    Query count(m_db, selectSql(m_selection, m_fields, true));
    bindSelection(count);
    m_total = count.next() ? count.integer(0) : 0;
    m_query = std::make_unique<Query>(m_db, selectSql(m_selection, m_fields));
    if (!m_query->isValid()) {
        m_failure = {Stage::Create, TransferError::text(m_query->code(), m_query->error())};
        return false;
    }
    m_query->readInPages();
    bindSelection(*m_query);
    return true;
}

bool ExportRun::flush()
{
    qsizetype done = 0;
    // A write may take only part of the buffer, and a retry resumes after that part: if 600 of
    // 1000 bytes went in before the failure, true from the handler leads to a write of the last
    // 400.
    while (done < m_pending.size()) {
        errno = 0;
        const qint64 n = m_file->write(m_pending.constData() + done, m_pending.size() - done);
        if (n > 0) {
            done += n;
            continue;
        }
        const Failure failure{Stage::Add, fileError()};
        // Stays set even when a retry succeeds, so linesLost(), not failure(), tells whether lines
        // were given up.
        m_failure = failure;
        if (onWriteFailure && onWriteFailure(failure))
            continue;
        // Given up: whatever of these lines reached the file goes again, so no half line stays.
        m_file->resize(m_good);
        // Puts the write position back at the cut, so that the next batch does not leave a gap
        // after the last whole line.
        m_file->seek(m_good);
        m_lost += m_pendingLines;
        m_pending.clear();
        m_pendingLines = 0;
        return false;
    }
    m_good += m_pending.size();
    m_pending.clear();
    m_pendingLines = 0;
    return true;
}

bool ExportRun::writeHeader()
{
    if (!m_header || !m_file)
        return true;
    CsvWriter w;
    w.startLine();
    for (const auto& entry : m_fields)
        w.appendField(entry.FieldTitle, QStringLiteral("@s50"), true);
    w.appendLineTo(m_pending);
    m_pendingLines = 1;
    return flush();
}

bool ExportRun::step(int maxPeople)
{
    if (m_done || !m_file || !m_query)
        return false;
    struct Column {
        CsvWriter::Rule rule;
        bool text;
        QString picture;
    };
    QList<Column> columns;
    for (const auto& entry : m_fields) {
        const TransferField* f = TransferFields::byTitle(entry.FieldTitle);
        // An unknown title counts as text, since its column is NULL and there is no field type to
        // follow.
        columns.append(
            {CsvWriter::ruleOf(entry.FieldPicture), !f || f->info().isText(), entry.FieldPicture});
    }
    CsvWriter w;
    for (int n = 0; n < maxPeople; ++n) {
        if (!m_query->next()) {
            m_done = true;
            break;
        }
        ++m_read;
        w.startLine();
        for (int c = 0; c < columns.size(); ++c) {
            const Column& col = columns[c];
            if (col.rule != CsvWriter::Rule::Formatted)
                w.appendUtf8(m_query->utf8(c), col.rule);
            else if (col.text)
                w.appendField(m_query->text(c), col.picture);
            else
                w.appendField(m_query->integer(c), col.picture);
        }
        w.appendLineTo(m_pending);
        ++m_pendingLines;
        if (m_pending.size() >= kFlushBytes)
            flush();
    }
    flush();
    return !m_done;
}

bool ExportRun::close()
{
    m_query.reset();
    if (!m_file)
        return false;
    flush();
    errno = 0;
    // A file that replaces an earlier one reaches the disk before it takes the name, so that a
    // crash leaves the old file or the new one, never an empty one. A new name has nothing to
    // lose and is left to the system's own write-back.
    const bool replacing = QFileInfo::exists(m_path);
    bool ok = m_file->flush() && (!replacing || ::fsync(int(m_file->handle())) == 0);
    if (ok) {
        const QByteArray from = QFile::encodeName(m_file->fileName());
        const QByteArray to = QFile::encodeName(m_path);
        ok = std::rename(from.constData(), to.constData()) == 0;
        // The temporary name is gone only now. Until then auto-removal stays on, so that a failed
        // close deletes the temporary file when m_file is reset.
        if (ok)
            m_file->setAutoRemove(false);
    }
    if (!ok)
        m_failure = {Stage::Close, fileError()};
    m_file.reset();
    return ok;
}

void ExportRun::discard()
{
    m_query.reset();
    m_file.reset(); // the temporary file goes with it
}

int ExportRun::percent() const
{
    if (m_total <= 0)
        return m_done ? 100 : 0;
    // 45 of 120 people give 4500 / 120 = 37. The cap matters if more rows are read than were
    // counted beforehand.
    return int(qMin<qint64>(100, m_read * 100 / m_total));
}

} // namespace kenby
