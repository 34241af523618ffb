#pragma once

#include "data/Database.h"

#include <QString>

namespace kenby {

class ProfileFile;

// Which store holds the card file, from the [Database] section of Kenby.INI: "Driver=PostgreSQL"
// with "Host" (a host name or a socket folder), "Port", "Name" and "User", or "Service" (a libpq
// service name) instead; without the section the data file Kenby.tps beside the settings.
// A password is never taken from the settings file: libpq's ~/.pgpass or service file holds it.
struct StoreSettings {
    bool postgres = false;
    QString host;
    QString port;
    QString name;
    QString user;
    QString service;
    // Why the section cannot be used (a password in it, an unknown driver, a port that is no
    // number); nothing is opened then.
    QString error;

    bool ok() const { return error.isEmpty(); }
    // How a message names the card file on the server: "service NAME" or "HOST:PORT/NAME".
    QString describe() const;

    // The store as the data layer opens it.
    StoreLocation spec(const QString& dataPath) const;
    // The card file as a message names it: the server's, or the data file at dataPath.
    QString label(const QString& dataPath) const;

    static StoreSettings read(const ProfileFile& ini);
    // A server's card file named directly (kenby-cli's options); source names where the values
    // came from in an error ("the [Database] section of Kenby.INI").
    static StoreSettings server(const QString& host, const QString& port, const QString& name,
                                const QString& user, const QString& service, const QString& source);
    // Opens the store chosen: the server's card file, or the data file at dataPath. A server that
    // cannot be reached or refuses the login gives its reason, and nothing is written anywhere.
    Database::OpenResult open(const QString& dataPath,
                              Database::Access access = Database::Access::ReadWrite) const;
};

} // namespace kenby
