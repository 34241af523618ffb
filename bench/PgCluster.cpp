/*
 * Drives a PostgreSQL server through an outside shell script: the constructor starts it and reads
 * the port and user from its output, the destructor calls the script again to stop it. Databases
 * are created and dropped with the psql client using that port and user, so check ok() first.
 */
#include "PgCluster.h"

#include "Bench.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace kenby::bench {

PgCluster::PgCluster(bool keep)
    : m_dir(scratch(QStringLiteral("pg-cluster")))
{
    const QString cache = qEnvironmentVariable("KENBY_BENCH_CACHE");
    // The folder is created only when keeping is wanted and a cache is named; if that fails, the
    // cluster stays in the scratch folder and is not kept.
    m_keep = keep && !cache.isEmpty() && QDir().mkpath(cache);
    if (m_keep)
        m_dir = QDir(cache).filePath(QStringLiteral("pg-cluster"));
    QStringList args{QStringLiteral(KENBY_PG_CLUSTER_SCRIPT), QStringLiteral("start"), m_dir,
                     QStringLiteral("--tcp")};
    if (m_keep)
        args << QStringLiteral("--keep");
    QProcess p;
    p.start(QStringLiteral("sh"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (m_error.isEmpty())
            m_error = QStringLiteral("the cluster did not start");
        return;
    }
    const QStringList words = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u' ');
    // The second and third words are port and user; trimming drops the final newline. With fewer
    // words the port stays empty, so ok() is false although error() is empty.
    if (words.size() >= 3) {
        m_port = words[1].trimmed();
        m_user = words[2].trimmed();
    }
}

PgCluster::~PgCluster()
{
    QStringList args{QStringLiteral(KENBY_PG_CLUSTER_SCRIPT), QStringLiteral("stop"), m_dir};
    if (m_keep)
        args << QStringLiteral("--keep");
    QProcess p;
    p.start(QStringLiteral("sh"), args);
    p.waitForFinished(60000);
}

bool PgCluster::psql(const QString& command)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), m_port,
                QStringLiteral("-U"), m_user, QStringLiteral("-d"), QStringLiteral("postgres"),
                QStringLiteral("-qc"), command});
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        std::printf("  psql: %s\n", psql.readAllStandardError().constData());
        return false;
    }
    return true;
}

std::optional<StoreLocation> PgCluster::database(const QString& name)
{
    // The name goes into the SQL unquoted and PostgreSQL folds it to lower case, while existing()
    // returns it as given: use plain lower-case names. A name already present on a kept cluster
    // fails here unless dropped first.
    if (!psql(QStringLiteral("CREATE DATABASE %1").arg(name)))
        return std::nullopt;
    return existing(name);
}

bool PgCluster::drop(const QString& name)
{
    return psql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

StoreLocation PgCluster::existing(const QString& name) const
{
    StoreLocation spec;
    spec.driver = StoreLocation::Driver::PostgreSQL;
    spec.host = QStringLiteral("127.0.0.1");
    spec.port = m_port;
    spec.name = name;
    spec.user = m_user;
    return spec;
}

} // namespace kenby::bench
