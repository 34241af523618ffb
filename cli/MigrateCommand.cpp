/*
 * Copies a whole card store from a data file to a PostgreSQL server or from the server into a new
 * file. run() checks the options, works out folder, server and file, and passes them to toServer()
 * or fromServer(). Each of these opens its source, has the copy made, and prints the number of
 * records per table as read from the result. ReadFile wraps the reading of a data file so that it
 * leaves no extra files beside it.
 */
#include "cli/Cli.h"

#include "data/StoreCopy.h"
#include "platform/StandardMessages.h"
#include "shell/Backup.h"
#include "shell/StoreSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kenby::cli {

namespace {

// Used in two places: in serverFrom() any one of them means that the options name the server, and
// in run() none of them may stand beside --service.
const QString kServerOptions[] = {QStringLiteral("--host"), QStringLiteral("--port"),
                                  QStringLiteral("--name"), QStringLiteral("--user")};

// Returns the exit code, so a check in run() can report and leave in one statement.
int usage(const QString& text)
{
    error(QStringLiteral("Usage"), text + QStringLiteral(" (see kenby-cli migrate --help)."));
    return kUsage;
}

// The server from the options, or else from the [Database] section of Kenby.INI in the folder.
bool serverFrom(const Arguments& args, const QDir& folder, StoreSettings* out)
{
    // A single option is enough to leave Kenby.INI out altogether. With --host alone, port, name
    // and user are not filled in from the file.
    bool named = args.has(QStringLiteral("--service"));
    for (const QString& o : kServerOptions)
        named = named || args.has(o);
    if (named) {
        *out = StoreSettings::server(
            args.value(QStringLiteral("--host")), args.value(QStringLiteral("--port")),
            args.value(QStringLiteral("--name")), args.value(QStringLiteral("--user")),
            args.value(QStringLiteral("--service")), QStringLiteral("the options"));
        // True says only that a server was named, not that the settings are usable; run() asks
        // ok() about that next.
        return true;
    }
    ProfileFile ini(folder.filePath(QStringLiteral("Kenby.INI")));
    ini.load();
    *out = StoreSettings::read(ini);
    // False means that the file names no server and shows no error either. A faulty section gives
    // true, so that run() prints its error instead of the general advice to name a server.
    return out->postgres || !out->ok();
}

// A data file opened only to be read: a read-only connection leaves an empty log and its index
// beside it, which a writable one, opened and closed once the file is known to be ours, folds
// away again.
class ReadFile {
public:
    // Members are initialised in the order they are declared, so m_hadLog must stay above
    // m_opened: it has to record whether the log existed before this object opened the file.
    explicit ReadFile(const QString& path)
        : m_path(path)
        , m_hadLog(QFileInfo::exists(path + QStringLiteral("-wal")))
        , m_opened(Database::open(path, Database::Access::ReadOnly))
    {
    }
    // Closes its own connection first, then folds the log away with a writable open whose result
    // is dropped at the end of the statement. A log that was there beforehand is left alone, and
    // after a failed open there is nothing to do.
    ~ReadFile()
    {
        if (!m_opened.db)
            return;
        m_opened.db->close();
        if (!m_hadLog)
            Database::open(m_path, Database::Access::ReadWrite);
    }
    // A copy would go through the closing and reopening in the destructor a second time for the
    // same file.
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    // Null when the file could not be opened, in which case error() has the reason. The pointer
    // must not outlive this object.
    Database* db() const { return m_opened.db.get(); }
    const QString& error() const { return m_opened.error; }

private:
    QString m_path;
    bool m_hadLog;
    Database::OpenResult m_opened;
};

// Counts and tables are matched by position, so both must be in the same order. Counts of 3 and 5
// print as 3 with the first table's name, then 5 with the second's. The loop stops at the shorter
// list.
void report(const QString& what, Database& db)
{
    const QList<qint64> counts = StoreCopy::counts(db);
    QStringList parts;
    const auto& tables = Schema::tables();
    for (qsizetype i = 0; i < counts.size() && i < tables.size(); ++i)
        parts << QStringLiteral("%1 %2").arg(counts[i]).arg(tables[i]->name);
    print(what + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.'));
}

int toServer(const StoreSettings& server, const QString& file)
{
    // Tested first, so that a mistyped name ends here and never reaches the writable open below.
    if (!QFileInfo::exists(file)) {
        error(StandardMessages::fileAccessError(QDir::toNativeSeparators(file),
                                                QStringLiteral("it does not exist")));
        return kFailed;
    }
    // A file of an older layout is brought up to date first, in one transaction, as any opening
    // by this version does: the copy reads today's tables.
    if (auto current = Database::open(file, Database::Access::ReadWrite); !current.db) {
        error(StandardMessages::fileAccessError(QDir::toNativeSeparators(file), current.error));
        return kFailed;
    }
    // The writable connection lived only as long as the if statement above, so the copy works on a
    // fresh, read-only one. Its destructor tidies up on each return from here on.
    ReadFile source(file);
    if (!source.db()) {
        error(StandardMessages::fileAccessError(QDir::toNativeSeparators(file), source.error()));
        return kFailed;
    }
    // The tables are made in the copy's own transaction: a copy that fails leaves none behind.
    auto target = server.open(QString(), Database::Access::Fill);
    if (!target.db) {
        error(StandardMessages::fileAccessError(server.describe(), target.error));
        return kFailed;
    }
    QString why;
    if (!StoreCopy::copy(*source.db(), *target.db, &why)) {
        error(QStringLiteral("Migrate"),
              QStringLiteral("%1 was not copied to %2: %3. Nothing was "
                             "stored there.")
                  .arg(QDir::toNativeSeparators(file), server.describe(), why));
        return kFailed;
    }
    // Counted in the target, so the figures show what the server now holds; this has to come
    // before the target is closed.
    report(QStringLiteral("Copied %1 to %2").arg(QDir::toNativeSeparators(file), server.describe()),
           *target.db);
    target.db->close();
    return kOk;
}

// The test for a link stands beside exists() because exists() follows links and is false for one
// that points nowhere. Such a name is refused too.
int fromServer(const StoreSettings& server, const QString& file)
{
    // Whatever is at FILE stays as it is, an empty card file too: the copy makes a new file.
    if (QFileInfo(file).exists() || QFileInfo(file).isSymLink()) {
        error(QStringLiteral("Migrate"),
              QStringLiteral("%1 already exists: it is left as it is. Name a new file.")
                  .arg(QDir::toNativeSeparators(file)));
        return kFailed;
    }
    auto source = server.open(QString(), Database::Access::ReadOnly);
    if (!source.db) {
        error(StandardMessages::fileAccessError(server.describe(), source.error));
        return kFailed;
    }
    QString why;
    if (!Backup::writeNewEmbeddedCopy(*source.db, file, &why)) {
        error(QStringLiteral("Migrate"),
              QStringLiteral("%1 was not copied to %2: %3.")
                  .arg(server.describe(), QDir::toNativeSeparators(file), why));
        return kFailed;
    }
    source.db->close();
    // The copy is complete at this point. If the new file cannot be opened for counting, only the
    // line with the counts is missing and the result is still kOk.
    ReadFile written(file);
    if (written.db())
        report(QStringLiteral("Copied %1 to %2")
                   .arg(server.describe(), QDir::toNativeSeparators(file)),
               *written.db());
    return kOk;
}

int run(Session& session, const Arguments& args)
{
    const bool to = args.has(QStringLiteral("--to"));
    const bool from = args.has(QStringLiteral("--from"));
    // Equal means both or neither, and both cases are refused. After this, one of the two is set
    // and the value of to alone gives the direction.
    if (to == from)
        return usage(QStringLiteral("migrate needs one of --to postgresql and --from postgresql"));
    const QString engine = args.value(to ? QStringLiteral("--to") : QStringLiteral("--from"));
    // Case is ignored, so "PostgreSQL" is accepted as well.
    if (engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) != 0)
        return usage(
            QStringLiteral("%1 is not a store migrate knows: name postgresql").arg(engine));
    // The first of the four options found beside --service is the one named in the message.
    if (args.has(QStringLiteral("--service"))) {
        for (const QString& o : kServerOptions)
            if (args.has(o))
                return usage(
                    QStringLiteral("--service names the whole connection: it takes no %1").arg(o));
    }
    if (args.positional.size() > 1)
        return usage(QStringLiteral("migrate takes one FILE"));
    // Only --to can do without FILE, because it falls back to Kenby.tps in the folder; a file to
    // be written has to be named.
    if (from && args.positional.isEmpty())
        return usage(QStringLiteral("migrate --from postgresql needs the FILE to write"));

    // This folder serves twice: Kenby.INI is looked for in it, and a relative FILE is resolved
    // against it.
    const QDir folder = session.workDir.isEmpty() ? QDir::current() : QDir(session.workDir);
    if (!folder.exists()) {
        error(QStringLiteral("Cannot open folder"),
              QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(session.workDir)));
        return kFailed;
    }
    StoreSettings server;
    // No server named at all is a mistake in usage. One that is named but has faulty settings
    // passes here and ends with kFailed at the next check.
    if (!serverFrom(args, folder, &server))
        return usage(QStringLiteral("name the server with --service or --host, --port, --name "
                                    "and --user, or in the [Database] section of Kenby.INI"));
    if (!server.ok()) {
        error(StandardMessages::fileAccessError(server.describe(), server.error));
        return kFailed;
    }
    // filePath() leaves an absolute name as it is and places a relative one in the folder: with
    // /data as the folder, cards.tps becomes /data/cards.tps.
    const QString file = args.positional.isEmpty() ? folder.filePath(QStringLiteral("Kenby.tps"))
                                                   : folder.filePath(args.positional.first());
    return to ? toServer(server, file) : fromServer(server, file);
}

// run() takes nothing but workDir from the session and opens both stores itself. The option names
// are repeated here as plain strings, so a change must be made in kServerOptions and serverFrom()
// too.
const Command command(
    QStringLiteral("migrate"),
    QStringLiteral("migrate --to postgresql|--from postgresql [--service NAME | --host H "
                   "--port P --name N --user U] [FILE]"),
    QStringLiteral("copy a card file to a PostgreSQL server or back"),
    QStringLiteral(
        "--to postgresql copies the data file FILE (Kenby.tps when none is named) into an\n"
        "empty card file on the server; --from postgresql copies the server's card file into\n"
        "FILE, a new file (an existing one is left as it is). Every record keeps its id,\n"
        "version and fields, the counts are checked at the end, and a copy that fails leaves\n"
        "nothing behind. The source is only read (a file of an older version of Kenby is\n"
        "first brought up to date, as opening it in Kenby would).\n"
        "\n"
        "The server is named by --service (a libpq service name) or by --host (a host name or\n"
        "a socket folder), --port, --name (the database) and --user; without them, by the\n"
        "[Database] section of Kenby.INI. The password comes from ~/.pgpass or the service\n"
        "file, never from the command line.\n"),
    {{QStringLiteral("--to")},
     {QStringLiteral("--from")},
     {QStringLiteral("--service")},
     {QStringLiteral("--host")},
     {QStringLiteral("--port")},
     {QStringLiteral("--name")},
     {QStringLiteral("--user")}},
    run, false);

} // namespace

} // namespace kenby::cli
