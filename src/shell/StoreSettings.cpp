/*
 * Decides from the settings which store holds the cards and opens it. read() turns the section
 * into a StoreSettings, using server() for the PostgreSQL values, and spec() translates that into
 * what the data layer takes. Problems are not reported here but kept as text in error, which
 * open() hands back in place of a database.
 */
#include "shell/StoreSettings.h"

#include "platform/ProfileFile.h"

#include <QDir>

namespace kenby {

namespace {

const QString kSection = QStringLiteral("Database");

} // namespace

QString StoreSettings::describe() const
{
    return spec(QString()).describe();
}

StoreLocation StoreSettings::spec(const QString& dataPath) const
{
    StoreLocation s;
    s.path = dataPath;
    if (postgres) {
        s.driver = StoreLocation::Driver::PostgreSQL;
        s.host = host;
        s.port = port;
        s.name = name;
        s.user = user;
        s.service = service;
    }
    return s;
}

QString StoreSettings::label(const QString& dataPath) const
{
    return postgres ? describe() : QDir::toNativeSeparators(dataPath);
}

Database::OpenResult StoreSettings::open(const QString& dataPath, Database::Access access) const
{
    // A bad section comes back in the same form as a failed open, a null database with a reason,
    // so Session::start() needs one check for both.
    if (!ok())
        return {nullptr, error};
    return Database::open(spec(dataPath), access);
}

StoreSettings StoreSettings::read(const ProfileFile& ini)
{
    StoreSettings s;
    const QString driver = ini.read(kSection, QStringLiteral("Driver"));
    if (driver.isEmpty() || driver.compare(QLatin1String("Embedded"), Qt::CaseInsensitive) == 0)
        return s;
    // postgres stays false here, so label() still names the data file, but the error keeps open()
    // from falling back to it.
    if (driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0) {
        s.error = QStringLiteral("Driver=%1 in the [Database] section of Kenby.INI is not a store "
                                 "Kenby knows (PostgreSQL, or no Driver for Kenby.tps)")
                      .arg(driver);
        return s;
    }
    // Replaces the whole struct, a port error included; the password check has to follow or its
    // error would be wiped out.
    s = server(
        ini.read(kSection, QStringLiteral("Host")), ini.read(kSection, QStringLiteral("Port")),
        ini.read(kSection, QStringLiteral("Name")), ini.read(kSection, QStringLiteral("User")),
        ini.read(kSection, QStringLiteral("Service")),
        QStringLiteral("the [Database] section of Kenby.INI"));
    // Anyone who can read the settings file would read the password too: it is not used, and
    // the user is told where it belongs.
    if (ini.contains(kSection, QStringLiteral("Password"))) {
        // Takes the place of a port error, so the password is reported first. The key's presence
        // is enough, even with no value.
        s.error = QStringLiteral("Kenby.INI holds a Password in its [Database] section, and Kenby "
                                 "does not read passwords from its settings file. Remove the key "
                                 "and keep the password in ~/.pgpass (mode 600) or in the "
                                 "PostgreSQL service file");
    }
    return s;
}

StoreSettings StoreSettings::server(const QString& host, const QString& port, const QString& name,
                                    const QString& user, const QString& service,
                                    const QString& source)
{
    StoreSettings s;
    s.postgres = true;
    s.host = host;
    s.port = port;
    s.name = name;
    s.user = user;
    s.service = service;
    // An empty port is accepted and passed on empty. "0", "70000" and "54a" all set the error,
    // while the other values stay filled in.
    if (!port.isEmpty()) {
        bool number = false;
        const int n = port.toInt(&number);
        if (!number || n < 1 || n > 65535)
            s.error = QStringLiteral("Port=%1 in %2 is not a port number").arg(port, source);
    }
    return s;
}

} // namespace kenby
