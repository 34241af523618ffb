#pragma once

#include "data/StoreLocation.h"

#include <QString>

#include <optional>

namespace kenby::bench {

// A throwaway PostgreSQL server for the run (tests/support/pg-cluster, listening on loopback TCP
// as a team's server would), stopped when the object goes.
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool ok() const { return m_error.isEmpty() && !m_port.isEmpty(); }
    const QString& error() const { return m_error; }

    // A new, empty database on the server, as a store.
    std::optional<StoreLocation> database(const QString& name);

private:
    QString m_dir;
    QString m_port;
    QString m_user;
    QString m_error;
};

} // namespace kenby::bench
