#pragma once

#include <QString>

namespace kenby {

// Where the card file lives: the embedded data file, or a PostgreSQL database shared by a team.
// A password is never part of it: libpq's password file (~/.pgpass) or service file supplies it.
struct StoreLocation {
    enum class Driver { Embedded, PostgreSQL };
    Driver driver = Driver::Embedded;
    QString path; // the embedded data file

    // PostgreSQL: any left empty falls to libpq's own defaults (its PG* environment variables).
    QString host; // a host name, or a folder holding the server's socket
    QString port;
    QString name; // the database
    QString user;
    QString service; // a libpq service name, instead of the four above
    QString schema;  // the schema holding the card file's tables; empty: the user's default

    bool isPostgres() const { return driver == Driver::PostgreSQL; }
    // "host:port/name" as a message names the card file.
    QString describe() const;
};

} // namespace kenby
