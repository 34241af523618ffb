#pragma once

#include "data/StoreLocation.h"

#include <QString>

#include <optional>

namespace kenby::bench {

// A throwaway PostgreSQL server for the run (tests/support/pg-cluster, listening on loopback TCP
// as a team's server would), stopped when the object goes. A kept one (keep, and a folder named by
// KENBY_BENCH_CACHE) is started again as it was left, with the card files copied to it: a million
// people take long to copy.
class PgCluster {
public:
    explicit PgCluster(bool keep = false);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool ok() const { return m_error.isEmpty() && !m_port.isEmpty(); }
    const QString& error() const { return m_error; }

    bool kept() const { return m_keep; }

    // A new, empty database on the server, as a store.
    std::optional<StoreLocation> database(const QString& name);
    // A database of the server as a store, as it is.
    StoreLocation existing(const QString& name) const;
    bool drop(const QString& name);

private:
    bool psql(const QString& command);

    QString m_dir;
    bool m_keep = false;
    QString m_port;
    QString m_user;
    QString m_error;
};

} // namespace kenby::bench
