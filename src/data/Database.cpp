#include "data/Database.h"

#include "data/Collation.h"
#include "platform/StandardMessages.h"

#include "data/SearchTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kenby {

namespace {

using Schema::quoted;

QString engineText(sqlite3* h)
{
    return QString::fromUtf8(sqlite3_errmsg(h));
}

// Looks at an existing file before SQLite touches it: anything but an SQLite file is refused
// unread. Whose file it is can only be told through SQLite itself, since the newest header of a
// file left by a crash may still be in its write-ahead log.
QString checkFileFormat(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("it is not a Kenby data file");
    return {};
}

QString columnType(const FieldInfo& f)
{
    return f.isText() ? QStringLiteral("TEXT NOT NULL DEFAULT ''")
                      : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
}

// A row id is never given twice (AUTOINCREMENT), so a version read with a row can never be taken
// for that of a later record. Text key components keep their sort keys beside them, computed by
// the file itself on every write, whoever writes.
QString createTableSql(const TableDef& t, const QString& name)
{
    QStringList cols{QStringLiteral("_id INTEGER PRIMARY KEY AUTOINCREMENT"),
                     QStringLiteral("_version INTEGER NOT NULL DEFAULT 1")};
    for (const FieldInfo& f : t.fields)
        cols << quoted(f.name) + QLatin1Char(' ') + columnType(f);
    for (const FieldInfo& f : t.fields)
        if (Schema::hasSortKey(t, f.name))
            cols << QStringLiteral("%1 TEXT GENERATED ALWAYS AS (kenby_key(%2)) STORED")
                        .arg(quoted(Schema::sortKeyColumn(f.name)), quoted(f.name));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(name), cols.join(u", "));
}

QString createIndexSql(const KeyDef& k)
{
    QStringList parts;
    for (int i = 0; i < k.components.size(); ++i)
        parts << k.term(i) + (k.components[i].descending ? QStringLiteral(" DESC") : QString());
    QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                      .arg(k.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(k.indexName()),
                           quoted(k.table), parts.join(u", "));
    if (k.optional)
        sql += QStringLiteral(" WHERE ") + k.presentCondition();
    return sql;
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::QString: {
        // The file holds UTF-8: binding UTF-8 spares SQLite a translation of every text.
        const QByteArray utf8 = static_cast<const QString*>(v.constData())->toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(p, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default:
        return {};
    }
}

Row readRow(sqlite3_stmt* stmt, const TableDef& t)
{
    Row row;
    row.pos.id = sqlite3_column_int64(stmt, 0);
    row.pos.version = sqlite3_column_int64(stmt, 1);
    row.values.reserve(t.fields.size());
    for (int i = 0; i < t.fields.size(); ++i) {
        QVariant v = columnValue(stmt, i + 2);
        if (!v.isValid())
            v = Schema::emptyValue(t.fields[i]);
        row.values.append(v);
    }
    return row;
}

// The statements of a table's record I/O, built once.
struct TableSql {
    QString insert;
    QString update;
    QString updateChecked;
    QString remove;
    QString fetch;
};

const TableSql& sqlFor(const TableDef& t)
{
    static QHash<const TableDef*, TableSql> all;
    auto it = all.find(&t);
    if (it != all.end())
        return *it;
    TableSql s;
    QStringList marks, sets;
    for (const FieldInfo& f : t.fields) {
        marks << QStringLiteral("?");
        sets << quoted(f.name) + QStringLiteral(" = ?");
    }
    sets << QStringLiteral("_version = _version + 1");
    s.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(quoted(t.name), t.columnList(), marks.join(u','));
    s.update =
        QStringLiteral("UPDATE %1 SET %2 WHERE _id = ?").arg(quoted(t.name), sets.join(u", "));
    s.updateChecked = s.update + QStringLiteral(" AND _version = ? RETURNING _version");
    s.update += QStringLiteral(" RETURNING _version");
    s.remove = QStringLiteral("DELETE FROM %1 WHERE _id = ? AND _version = ?").arg(quoted(t.name));
    s.fetch = QStringLiteral("SELECT _id, _version, %1 FROM %2 WHERE _id = ?")
                  .arg(t.columnList(), quoted(t.name));
    return *all.insert(&t, s);
}

} // namespace

// ---------------------------------------------------------------- Query

Query::Query(Database& db, const QString& sql)
    : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    m_code = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (m_code != SQLITE_OK) {
        m_error = engineText(db.handle());
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Query::~Query()
{
    sqlite3_finalize(m_stmt);
}

Query& Query::bind(int index, const QVariant& value)
{
    if (m_stmt)
        bindValue(m_stmt, index, value);
    return *this;
}

Query& Query::bindAll(const QVariantList& values, int first)
{
    for (int i = 0; i < values.size(); ++i)
        bind(first + i, values[i]);
    return *this;
}

bool Query::next()
{
    if (!m_stmt)
        return false;
    m_code = sqlite3_step(m_stmt);
    if (m_code == SQLITE_ROW)
        return true;
    if (m_code != SQLITE_DONE)
        m_error = engineText(m_db.handle());
    return false;
}

bool Query::exec()
{
    if (!m_stmt)
        return false;
    while (next()) {
    }
    return m_code == SQLITE_DONE;
}

void Query::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        m_code = 0;
    }
}

QVariant Query::value(int column) const
{
    return m_stmt ? columnValue(m_stmt, column) : QVariant();
}
qint64 Query::integer(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}
QString Query::text(int column) const
{
    return value(column).toString();
}
QByteArrayView Query::utf8(int column) const
{
    if (!m_stmt)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}
int Query::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db)
    : m_db(db)
    , m_depth(db.m_depth)
{
    const QString sql = m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                     : QStringLiteral("SAVEPOINT kenby_%1").arg(m_depth);
    m_active = db.execute(sql, &m_error);
    if (m_active)
        ++db.m_depth;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    const QString sql =
        m_depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kenby_%1").arg(m_depth);
    if (!m_db.execute(sql, &m_error)) {
        rollback();
        return false;
    }
    m_active = false;
    --m_db.m_depth;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    if (m_depth == 0) {
        m_db.execute(QStringLiteral("ROLLBACK"));
    } else {
        m_db.execute(QStringLiteral("ROLLBACK TO kenby_%1").arg(m_depth));
        m_db.execute(QStringLiteral("RELEASE kenby_%1").arg(m_depth));
    }
    m_active = false;
    --m_db.m_depth;
}

// ---------------------------------------------------------------- Database

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why a new file cannot be made in the folder, or "" when it can.
QString folderProblem(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(dir).constData(), W_OK) == 0)
        return {};
    return QStringLiteral("the folder %1 cannot be written to: %2")
        .arg(QDir::toNativeSeparators(dir), systemError(errno));
}

qint64 logSize(const QString& path)
{
    const QFileInfo log(path + QStringLiteral("-wal"));
    return log.exists() ? log.size() : 0;
}

QString uriFor(const QString& path, bool immutable)
{
    QString uri = QStringLiteral("file:") +
                  QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(),
                                                              QByteArrayLiteral("/")));
    uri += immutable ? QStringLiteral("?mode=ro&immutable=1") : QStringLiteral("?mode=ro");
    return uri;
}

// Opens the file through the C API. A read-only connection never writes the file and, closed,
// never folds a write-ahead log into it.
sqlite3* openHandle(const QString& path, bool readOnly, bool immutable, QString* error)
{
    // The engine's memory statistics take a global lock on every allocation, and nothing reads
    // them. Only possible before the engine's first use; refused harmlessly after it.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    sqlite3* handle = nullptr;
    int rc;
    if (readOnly)
        rc = sqlite3_open_v2(uriFor(path, immutable).toUtf8().constData(), &handle,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    else
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = handle ? engineText(handle) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, 2000);
    if (readOnly)
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (!Collation::install(handle)) {
        if (error)
            *error = QStringLiteral("the record engine could not be started");
        sqlite3_close(handle);
        return nullptr;
    }
    return handle;
}

// "" when the engine finds the file sound; otherwise the first problems it names.
QString integrityProblems(sqlite3* handle)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check(5)", -1, &stmt, nullptr) != SQLITE_OK) {
        const QString text = engineText(handle);
        sqlite3_finalize(stmt);
        return text;
    }
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_DONE)
        problems << engineText(handle);
    sqlite3_finalize(stmt);
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return problems.join(QStringLiteral("; "));
}

} // namespace

Database::Database(const QString& path)
    : m_path(path)
{
}

Database::~Database()
{
    close();
}

QString Database::checkIntegrity(const QString& path)
{
    QString error;
    sqlite3* handle = openHandle(path, true, false, &error);
    if (!handle)
        return error;
    error = integrityProblems(handle);
    sqlite3_close(handle);
    return error;
}

Database::OpenResult Database::open(const QString& path, Access access)
{
    OpenResult result;
    const QFileInfo info(path);
    bool created = !info.exists();
    bool readOnly = access == Access::ReadOnly;
    const qint64 log = logSize(path);
    if (info.exists()) {
        if (!info.isFile()) {
            result.error = QStringLiteral("it is not a file");
            return result;
        }
        if (info.size() > 0) {
            result.error = checkFileFormat(path);
            if (!result.error.isEmpty())
                return result;
        } else if (log > 0) {
            // Not an empty file with nothing to lose: its content may be in the log.
            result.error = QStringLiteral("it is empty, but a write-ahead log of %1 bytes lies "
                                          "beside it")
                               .arg(log);
            return result;
        } else {
            created = true; // an empty file holds nothing to lose
        }
        if (!readOnly && ::access(QFile::encodeName(path).constData(), W_OK) != 0) {
            if (created) {
                result.error =
                    QStringLiteral("it cannot be written to: %1").arg(systemError(errno));
                return result;
            }
            readOnly = true; // still good for reading
        }
    } else if (readOnly) {
        result.error = QStringLiteral("it does not exist");
        return result;
    }
    if (!readOnly) {
        if (const QString problem = folderProblem(path); !problem.isEmpty()) {
            if (created) {
                result.error = problem;
                return result;
            }
            readOnly = true; // the log cannot be kept beside it: read it as it is
        }
    }

    // A log left beside the file is applied when it is opened: it may come from another card file
    // or from before a backup was copied back. Looked at first on a connection that can never
    // write, so that a bad one is named and nothing is touched.
    if (!created && log > 0) {
        QString error;
        sqlite3* check = openHandle(path, true, false, &error);
        if (check) {
            error = integrityProblems(check);
            sqlite3_close(check);
        }
        if (!error.isEmpty()) {
            result.error = QStringLiteral("it does not agree with its write-ahead log %1 (%2)")
                               .arg(QDir::toNativeSeparators(path + QStringLiteral("-wal")), error);
            return result;
        }
    }

    std::unique_ptr<Database> db(new Database(path));
    db->m_readOnly = readOnly;
    db->m_handle = openHandle(path, readOnly, false, &result.error);
    if (db->m_handle && readOnly && !db->readable()) {
        // A file in a folder we cannot write to has no room for the log's index: as nobody can
        // write it through us, read it as it stands.
        sqlite3_close(db->m_handle);
        db->m_handle = openHandle(path, true, true, &result.error);
    }
    if (!db->m_handle)
        return result;
    if (!created && !db->checkOwner(&created, &result.error)) {
        db->close();
        return result;
    }
    if (readOnly) {
        if (created) {
            result.error = QStringLiteral("it cannot be written to");
            db->close();
            return result;
        }
        if (db->m_fileVersion < Schema::kVersion && access != Access::ReadOnly) {
            result.error = QStringLiteral("it was written by an older version of Kenby and "
                                          "cannot be brought up to date, as it cannot be written "
                                          "to");
            db->close();
            return result;
        }
    } else if (!db->setUp(created, &result.error)) {
        db->close();
        if (created && !info.exists())
            QFile::remove(path);
        return result;
    }
    result.db = std::move(db);
    return result;
}

bool Database::readable()
{
    Query q(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return q.next();
}

// Reads, without writing anything, whether the file is a Kenby data file this version can keep.
// A database that holds nothing at all, and names no other program as its owner, is taken as a
// new one: there is nothing in it to lose.
bool Database::checkOwner(bool* created, QString* error)
{
    Query q(*this, QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id), "
                                  "(SELECT user_version FROM pragma_user_version), "
                                  "(SELECT count(*) FROM sqlite_master)"));
    if (!q.next()) {
        *error = q.error();
        return false;
    }
    const quint32 owner = quint32(q.integer(0));
    const qint64 version = q.integer(1);
    const qint64 objects = q.integer(2);
    m_fileVersion = int(version);
    if (owner != Schema::kApplicationId) {
        if (objects == 0 && owner == 0) {
            *created = true;
            return true;
        }
        *error = QStringLiteral("it is not a Kenby data file");
        return false;
    }
    if (version > Schema::kVersion) {
        *error = QStringLiteral("it was written by a newer version of Kenby");
        return false;
    }
    return true;
}

// Brings a file of the first layout to this one, inside the caller's transaction: each table is
// rebuilt with row ids that are never given twice and the sort keys of its text key components;
// the keys and the search table follow.
bool Database::upgrade(QString* error)
{
    // The third layout differs from the second only in its search table's triggers, which
    // setUp() brings up to date.
    if (m_fileVersion >= 2)
        return true;
    for (const TableDef* table : Schema::tables()) {
        const QString temp = QStringLiteral("_upgrade_") + table->name;
        const QString cols = QStringLiteral("_id, _version, ") + table->columnList();
        if (!execute(createTableSql(*table, temp), error) ||
            !execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                         .arg(quoted(temp), cols, quoted(table->name)),
                     error) ||
            !execute(QStringLiteral("DROP TABLE %1").arg(quoted(table->name)), error) ||
            !execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                         .arg(quoted(temp), quoted(table->name)),
                     error))
            return false;
    }
    return execute(QStringLiteral("DROP TABLE IF EXISTS PeopleSearch"), error);
}

bool Database::setUp(bool created, QString* error)
{
    // Committed writes survive a crash or power loss; the log is folded back on a clean close.
    if (!execute(QStringLiteral("PRAGMA journal_mode=WAL"), error) ||
        !execute(QStringLiteral("PRAGMA synchronous=FULL"), error))
        return false;
    // Nine keys on People touch many pages per insert: a cache that holds the keys of a large
    // card file keeps bulk writes and key scans off the disk.
    execute(QStringLiteral("PRAGMA cache_size=-131072"));
    execute(QStringLiteral("PRAGMA temp_store=MEMORY"));

    Transaction t(*this);
    if (!t.isActive()) {
        if (error)
            *error = t.error();
        return false;
    }
    bool rebuildSearch = created;
    if (!created) {
        // Names the problem before anything is written, should the file be damaged.
        Query check(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
        QStringList present;
        while (check.next())
            present << check.text(0);
        if (!check.ok()) {
            if (error)
                *error = check.error();
            return false;
        }
        for (const TableDef* table : Schema::tables()) {
            if (!present.contains(table->name))
                continue; // created below
            Query cols(*this, QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoted(table->name)));
            QStringList names;
            while (cols.next())
                names << cols.text(1);
            for (const FieldInfo& f : table->fields) {
                if (!names.contains(f.name)) {
                    if (error)
                        *error = QStringLiteral("it is damaged: table %1 has no field %2")
                                     .arg(table->name, f.name);
                    return false;
                }
            }
        }
        if (m_fileVersion < Schema::kVersion) {
            rebuildSearch = m_fileVersion < 2;
            if (!upgrade(error))
                return false;
        }
    } else {
        if (!execute(QStringLiteral("PRAGMA application_id=%1").arg(Schema::kApplicationId), error))
            return false;
    }
    if (m_fileVersion != Schema::kVersion &&
        !execute(QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion), error))
        return false;
    m_fileVersion = Schema::kVersion;
    for (const TableDef* table : Schema::tables())
        if (!execute(createTableSql(*table, table->name), error))
            return false;
    for (const KeyDef& key : Schema::keys())
        if (!execute(createIndexSql(key), error))
            return false;
    // Lists that read a few rows by a field that is no key: the calls due and the reminders of
    // the coming days, reread every few seconds, would otherwise scan the whole card file.
    for (const char* sql :
         {"CREATE INDEX IF NOT EXISTS PEO_NextCallDue ON People (NextCall) WHERE NextCall <> 0",
          "CREATE INDEX IF NOT EXISTS PEO_BDayDayOfYear ON People (BDayDayOfYear)",
          "CREATE INDEX IF NOT EXISTS PEO_AnnivDayOfYear ON People (AnnivDayOfYear)"})
        if (!execute(QString::fromLatin1(sql), error))
            return false;
    for (const QString& sql : SearchTable::schema())
        if (!execute(sql, error))
            return false;
    if (rebuildSearch && !created && !execute(SearchTable::rebuild(), error))
        return false;
    if (!t.commit()) {
        if (error)
            *error = t.error();
        return false;
    }
    // The header that names the file as ours belongs in the file itself at once, not only in
    // the log, so that a crash right after creation leaves a file that opens again.
    if (created || rebuildSearch)
        execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return true;
}

QString Database::lastEngineError() const
{
    return m_handle ? engineText(m_handle) : QString();
}

bool Database::execute(const QString& sql, QString* error)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = message ? QString::fromUtf8(message) : engineText(m_handle);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

sqlite3_stmt* Database::cached(const QString& sql)
{
    sqlite3_stmt* stmt = m_cache.value(sql);
    if (stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_cache.insert(sql, stmt);
    return stmt;
}

void Database::fill(DbError* error, const TableDef& table, int code, const QString& text)
{
    if (!error)
        return;
    *error = DbError{};
    error->table = table.label();
    error->code = code;
    error->text = text;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        error->duplicate = true;
        error->text = QString::fromLatin1(StandardMessages::kCreatesDuplicateKey);
        if (const KeyDef* key = table.uniqueKey())
            error->keyDescription = key->description;
    }
    error->busy = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

namespace {

// UTF-8 of a text appended to out; plain ASCII, most of a card file, without a detour.
void appendUtf8(QByteArray& out, const QString& s)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n) {
        const qsizetype at = out.size();
        out.resize(at + n);
        char* d = out.data() + at;
        for (qsizetype k = 0; k < n; ++k)
            d[k] = char(p[k]);
        return;
    }
    out += s.toUtf8();
}

} // namespace

// Binds a row's values, its texts as UTF-8 from one buffer that outlives the step, so that
// neither side copies or allocates per field.
void Database::bindRow(sqlite3_stmt* stmt, const TableDef& table, const Row& row)
{
    const int n = int(table.fields.size());
    m_bindBuffer.clear();
    m_bindOffsets.resize(n + 1);
    for (int i = 0; i < n; ++i) {
        m_bindOffsets[i] = m_bindBuffer.size();
        if (i < row.values.size() && row.values[i].typeId() == QMetaType::QString)
            appendUtf8(m_bindBuffer, *static_cast<const QString*>(row.values[i].constData()));
    }
    m_bindOffsets[n] = m_bindBuffer.size();
    for (int i = 0; i < n; ++i) {
        if (i < row.values.size() && row.values[i].typeId() == QMetaType::QString) {
            sqlite3_bind_text(stmt, i + 1, m_bindBuffer.constData() + m_bindOffsets[i],
                              int(m_bindOffsets[i + 1] - m_bindOffsets[i]), SQLITE_STATIC);
        } else if (i < row.values.size()) {
            bindValue(stmt, i + 1, row.values[i]);
        } else {
            bindValue(stmt, i + 1, Schema::emptyValue(table.fields[i]));
        }
    }
}

bool Database::insertRow(const TableDef& table, Row& row, DbError* error)
{
    if (SearchTable::follows(table) && !inTransaction()) {
        // The record and its search row stand or fall together.
        Transaction t(*this);
        if (!t.isActive()) {
            fill(error, table, sqlite3_extended_errcode(m_handle), t.error());
            return false;
        }
        if (!insertRow(table, row, error))
            return false;
        if (!t.commit()) {
            fill(error, table, sqlite3_extended_errcode(m_handle), t.error());
            row.pos = {};
            return false;
        }
        return true;
    }
    sqlite3_stmt* stmt = cached(sqlFor(table).insert);
    if (!stmt) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    bindRow(stmt, table, row);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    const qint64 id = sqlite3_last_insert_rowid(m_handle);
    if (SearchTable::follows(table) && !insertSearchRow(id)) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        // Inside the caller's transaction: the record goes again, so that it does not stay
        // without its search row.
        if (sqlite3_stmt* undo = cached(sqlFor(table).remove)) {
            sqlite3_bind_int64(undo, 1, id);
            sqlite3_bind_int64(undo, 2, 1);
            sqlite3_step(undo);
            sqlite3_reset(undo);
        }
        return false;
    }
    row.pos.id = id;
    row.pos.version = 1;
    return true;
}

// The search row of the record bindRow() bound last: its texts are still in the bind buffer.
bool Database::insertSearchRow(qint64 id)
{
    sqlite3_stmt* stmt = cached(SearchTable::insertOne());
    int rc = SQLITE_ERROR;
    if (stmt) {
        sqlite3_bind_int64(stmt, 1, id);
        int param = 2;
        for (int i : SearchTable::sourceIndexes()) {
            sqlite3_bind_text(stmt, param++, m_bindBuffer.constData() + m_bindOffsets[i],
                              int(m_bindOffsets[i + 1] - m_bindOffsets[i]), SQLITE_STATIC);
        }
        rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    return rc == SQLITE_DONE;
}

bool Database::updateRow(const TableDef& table, Row& row, bool checkVersion, DbError* error)
{
    sqlite3_stmt* stmt = cached(checkVersion ? sqlFor(table).updateChecked : sqlFor(table).update);
    if (!stmt) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    const int n = int(table.fields.size());
    bindRow(stmt, table, row);
    sqlite3_bind_int64(stmt, n + 1, row.pos.id);
    if (checkVersion)
        sqlite3_bind_int64(stmt, n + 2, row.pos.version);
    int rc = sqlite3_step(stmt);
    qint64 version = -1;
    if (rc == SQLITE_ROW) {
        version = sqlite3_column_int64(stmt, 0);
        rc = sqlite3_step(stmt);
    }
    const int code = sqlite3_extended_errcode(m_handle);
    const QString text = lastEngineError();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        fill(error, table, code, text);
        return false;
    }
    if (version < 0) {
        const bool exists = fetchRow(table, row.pos.id).has_value();
        fill(error, table, 0,
             exists ? QStringLiteral("Record Changed by Another Station")
                    : QStringLiteral("Record Not Found"));
        if (error) {
            error->changedElsewhere = exists;
            error->notFound = !exists;
        }
        return false;
    }
    row.pos.version = version;
    return true;
}

bool Database::deleteRow(const TableDef& table, const Row& row, DbError* error)
{
    sqlite3_stmt* stmt = cached(sqlFor(table).remove);
    if (!stmt) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    sqlite3_bind_int64(stmt, 1, row.pos.id);
    sqlite3_bind_int64(stmt, 2, row.pos.version);
    const int rc = sqlite3_step(stmt);
    const int code = sqlite3_extended_errcode(m_handle);
    const QString text = lastEngineError();
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        fill(error, table, code, text);
        return false;
    }
    if (sqlite3_changes(m_handle) == 0) {
        // Only the record as it was read is deleted, never what stands there now.
        const bool exists = fetchRow(table, row.pos.id).has_value();
        fill(error, table, 0,
             exists ? QStringLiteral("Record Changed by Another Station")
                    : QStringLiteral("Record Not Found"));
        if (error) {
            error->changedElsewhere = exists;
            error->notFound = !exists;
        }
        return false;
    }
    return true;
}

std::optional<Row> Database::fetchRow(const TableDef& table, qint64 id)
{
    sqlite3_stmt* stmt = cached(sqlFor(table).fetch);
    if (!stmt)
        return std::nullopt;
    sqlite3_bind_int64(stmt, 1, id);
    std::optional<Row> out;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        out = readRow(stmt, table);
    sqlite3_reset(stmt);
    return out;
}

QList<Row> Database::selectRows(const TableDef& table, const QString& where,
                                const QVariantList& values, const KeyDef* order, int limit)
{
    QStringList conditions;
    if (!where.isEmpty())
        conditions << QLatin1Char('(') + where + QLatin1Char(')');
    if (order && order->optional)
        conditions << order->presentCondition();
    QString sql = QStringLiteral("SELECT _id, _version, %1 FROM %2")
                      .arg(table.columnList(), quoted(table.name));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + (order ? order->orderBy() : QStringLiteral("_id"));
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    Query q(*this, sql);
    q.bindAll(values);
    QList<Row> rows;
    while (q.next())
        rows.append(readRow(q.m_stmt, table));
    return rows;
}

qint64 Database::count(const TableDef& table, const QString& where, const QVariantList& values)
{
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table.name));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    Query q(*this, sql);
    q.bindAll(values);
    return q.next() ? q.integer(0) : 0;
}

QString Database::keyCondition(const KeyDef& key, int components)
{
    return key.condition(components);
}

bool Database::copyTo(const QString& path, QString* error)
{
    Query q(*this, QStringLiteral("VACUUM INTO ?"));
    q.bind(1, path);
    if (!q.exec()) {
        if (error)
            *error = q.error();
        return false;
    }
    return true;
}

bool Database::inTransaction() const
{
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

void Database::setAutoCheckpoint(bool on)
{
    if (m_handle)
        sqlite3_wal_autocheckpoint(m_handle, on ? 1000 : 0);
}

bool Database::checkpoint(QString* error)
{
    if (m_readOnly)
        return true;
    return execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), error);
}

void Database::close()
{
    for (sqlite3_stmt* stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
}

} // namespace kenby
