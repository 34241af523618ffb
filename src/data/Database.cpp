#include "data/Database.h"

#include "data/Collation.h"
#include "platform/StandardMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#include <sqlite3.h>

namespace kenby {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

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

QString createTableSql(const TableDef& t)
{
    QStringList cols{QStringLiteral("_id INTEGER PRIMARY KEY"),
                     QStringLiteral("_version INTEGER NOT NULL DEFAULT 1")};
    for (const FieldInfo& f : t.fields)
        cols << quoted(f.name) + QLatin1Char(' ') + columnType(f);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quoted(t.name), cols.join(u", "));
}

QString createIndexSql(const KeyDef& k)
{
    const TableDef* t = Schema::table(k.table);
    QStringList parts;
    for (const KeyComponent& c : k.components) {
        const FieldInfo* f = t->field(c.field);
        QString part = quoted(c.field);
        if (f->isText())
            part += QStringLiteral(" COLLATE ") + QLatin1String(Schema::kCollation);
        if (c.descending)
            part += QStringLiteral(" DESC");
        parts << part;
    }
    QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                      .arg(k.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(k.indexName()),
                           quoted(k.table), parts.join(u", "));
    if (k.optional)
        sql += QStringLiteral(" WHERE ") + k.presentCondition();
    return sql;
}

// A narrow copy of the searched names, folded, so that a substring search over every person
// reads a few bytes per person instead of whole records.
const char* const kSearchSchema[] = {
    "CREATE TABLE IF NOT EXISTS PeopleSearch (_id INTEGER PRIMARY KEY, LastName TEXT NOT NULL, "
    "CompanyName TEXT NOT NULL, Title TEXT NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS PeopleSearchInsert AFTER INSERT ON People BEGIN "
    "INSERT INTO PeopleSearch VALUES (new._id, kenby_fold(new.LastName), "
    "kenby_fold(new.CompanyName), kenby_fold(new.Title)); END",
    "CREATE TRIGGER IF NOT EXISTS PeopleSearchUpdate AFTER UPDATE OF LastName, CompanyName, Title "
    "ON People BEGIN UPDATE PeopleSearch SET LastName = kenby_fold(new.LastName), "
    "CompanyName = kenby_fold(new.CompanyName), Title = kenby_fold(new.Title) "
    "WHERE _id = new._id; END",
    "CREATE TRIGGER IF NOT EXISTS PeopleSearchDelete AFTER DELETE ON People BEGIN "
    "DELETE FROM PeopleSearch WHERE _id = old._id; END",
};

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::QString: {
        const QString s = v.toString();
        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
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
        const QString s = v.toString();
        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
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
        const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
        return QString::fromUtf16(p, sqlite3_column_bytes16(stmt, column) / 2);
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
    s.remove = QStringLiteral("DELETE FROM %1 WHERE _id = ?").arg(quoted(t.name));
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

Database::Database(const QString& path)
    : m_path(path)
    , m_connection(QStringLiteral("kenby-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Database::~Database()
{
    close();
}

Database::OpenResult Database::open(const QString& path)
{
    OpenResult result;
    const QFileInfo info(path);
    bool created = !info.exists();
    if (info.exists()) {
        if (!info.isFile()) {
            result.error = QStringLiteral("it is not a file");
            return result;
        }
        if (info.size() > 0) {
            result.error = checkFileFormat(path);
            if (!result.error.isEmpty())
                return result;
        } else {
            created = true; // an empty file holds nothing to lose
        }
    }

    std::unique_ptr<Database> db(new Database(path));
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_connection);
        sql.setDatabaseName(path);
        sql.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!sql.open()) {
            result.error = sql.lastError().driverText();
            if (result.error.isEmpty())
                result.error = sql.lastError().text();
            return result;
        }
        const QVariant handle = sql.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            db->m_handle = *static_cast<sqlite3* const*>(handle.constData());
    }
    if (!db->m_handle || !Collation::install(db->m_handle)) {
        result.error = QStringLiteral("the record engine could not be started");
        return result;
    }
    if (!created && !db->checkOwner(&created, &result.error)) {
        db->close();
        return result;
    }
    if (!db->setUp(created, &result.error)) {
        db->close();
        if (created && !info.exists())
            QFile::remove(path);
        return result;
    }
    result.db = std::move(db);
    return result;
}

// Reads, without writing anything, whether the file is a Kenby data file this version can keep.
// A database that holds no table at all is taken as a new one: there is nothing in it to lose.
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
    if (owner != Schema::kApplicationId) {
        if (objects == 0) {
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

bool Database::setUp(bool created, QString* error)
{
    sqlite3_busy_timeout(m_handle, 2000);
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
            Query cols(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table->name)));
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
    } else {
        if (!execute(QStringLiteral("PRAGMA application_id=%1").arg(Schema::kApplicationId),
                     error) ||
            !execute(QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion), error))
            return false;
    }
    for (const TableDef* table : Schema::tables())
        if (!execute(createTableSql(*table), error))
            return false;
    for (const KeyDef& key : Schema::keys())
        if (!execute(createIndexSql(key), error))
            return false;
    for (const char* sql : kSearchSchema)
        if (!execute(QString::fromLatin1(sql), error))
            return false;
    if (!t.commit()) {
        if (error)
            *error = t.error();
        return false;
    }
    // The header that names the file as ours belongs in the file itself at once, not only in
    // the log, so that a crash right after creation leaves a file that opens again.
    if (created)
        execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return true;
}

QSqlDatabase Database::sql() const
{
    return QSqlDatabase::database(m_connection, false);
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

bool Database::insertRow(const TableDef& table, Row& row, DbError* error)
{
    sqlite3_stmt* stmt = cached(sqlFor(table).insert);
    if (!stmt) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    for (int i = 0; i < table.fields.size(); ++i)
        bindValue(stmt, i + 1,
                  i < row.values.size() ? row.values[i] : Schema::emptyValue(table.fields[i]));
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    row.pos.id = sqlite3_last_insert_rowid(m_handle);
    row.pos.version = 1;
    return true;
}

bool Database::updateRow(const TableDef& table, Row& row, bool checkVersion, DbError* error)
{
    sqlite3_stmt* stmt = cached(checkVersion ? sqlFor(table).updateChecked : sqlFor(table).update);
    if (!stmt) {
        fill(error, table, sqlite3_extended_errcode(m_handle), lastEngineError());
        return false;
    }
    const int n = int(table.fields.size());
    for (int i = 0; i < n; ++i)
        bindValue(stmt, i + 1,
                  i < row.values.size() ? row.values[i] : Schema::emptyValue(table.fields[i]));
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
    const int rc = sqlite3_step(stmt);
    const int code = sqlite3_extended_errcode(m_handle);
    const QString text = lastEngineError();
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        fill(error, table, code, text);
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
    const TableDef* t = Schema::table(key.table);
    QStringList parts;
    for (int i = 0; i < components && i < key.components.size(); ++i) {
        const FieldInfo* f = t->field(key.components[i].field);
        parts << quoted(key.components[i].field) +
                     (f->isText()
                          ? QStringLiteral(" = ? COLLATE ") + QLatin1String(Schema::kCollation)
                          : QStringLiteral(" = ?"));
    }
    return parts.join(QStringLiteral(" AND "));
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

void Database::close()
{
    for (sqlite3_stmt* stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_handle) {
        m_handle = nullptr;
        {
            QSqlDatabase sql = QSqlDatabase::database(m_connection, false);
            sql.close();
        }
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

} // namespace kenby
