#include "PgCluster.h"

#include "Bench.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace kenby::bench {

PgCluster::PgCluster()
    : m_dir(scratch(QStringLiteral("pg-cluster")))
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral(KENBY_PG_CLUSTER_SCRIPT), QStringLiteral("start"),
                                   m_dir, QStringLiteral("--tcp")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (m_error.isEmpty())
            m_error = QStringLiteral("the cluster did not start");
        return;
    }
    const QStringList words = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u' ');
    if (words.size() >= 3) {
        m_port = words[1].trimmed();
        m_user = words[2].trimmed();
    }
}

PgCluster::~PgCluster()
{
    QProcess p;
    p.start(QStringLiteral("sh"),
            {QStringLiteral(KENBY_PG_CLUSTER_SCRIPT), QStringLiteral("stop"), m_dir});
    p.waitForFinished(60000);
}

std::optional<StoreLocation> PgCluster::database(const QString& name)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), m_port,
                QStringLiteral("-U"), m_user, QStringLiteral("-d"), QStringLiteral("postgres"),
                QStringLiteral("-qc"), QStringLiteral("CREATE DATABASE %1").arg(name)});
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        std::printf("  psql: %s\n", psql.readAllStandardError().constData());
        return std::nullopt;
    }
    StoreLocation spec;
    spec.driver = StoreLocation::Driver::PostgreSQL;
    spec.host = QStringLiteral("127.0.0.1");
    spec.port = m_port;
    spec.name = name;
    spec.user = m_user;
    return spec;
}

} // namespace kenby::bench
