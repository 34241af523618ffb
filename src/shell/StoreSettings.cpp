#include "shell/StoreSettings.h"

#include "platform/ProfileFile.h"

#include <QDir>

namespace kenby {

namespace {

const QString kSection = QStringLiteral("Database");

} // namespace

QString StoreSettings::describe() const
{
    if (!service.isEmpty())
        return QStringLiteral("service ") + service;
    QString out = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty())
        out += QLatin1Char(':') + port;
    if (!name.isEmpty())
        out += QLatin1Char('/') + name;
    return out;
}

QString StoreSettings::label(const QString& dataPath) const
{
    return postgres ? describe() : QDir::toNativeSeparators(dataPath);
}

Database::OpenResult StoreSettings::open(const QString& dataPath, Database::Access access) const
{
    if (!ok())
        return {nullptr, error};
    if (!postgres)
        return Database::open(dataPath, access);
    return {nullptr, QStringLiteral("this Kenby cannot reach a PostgreSQL server")};
}

StoreSettings StoreSettings::read(const ProfileFile& ini)
{
    StoreSettings s;
    const QString driver = ini.read(kSection, QStringLiteral("Driver"));
    if (driver.isEmpty() || driver.compare(QLatin1String("Embedded"), Qt::CaseInsensitive) == 0)
        return s;
    if (driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0) {
        s.error = QStringLiteral("Driver=%1 in the [Database] section of Kenby.INI is not a store "
                                 "Kenby knows (PostgreSQL, or no Driver for Kenby.tps)")
                      .arg(driver);
        return s;
    }
    s.postgres = true;
    s.host = ini.read(kSection, QStringLiteral("Host"));
    s.port = ini.read(kSection, QStringLiteral("Port"));
    s.name = ini.read(kSection, QStringLiteral("Name"));
    s.user = ini.read(kSection, QStringLiteral("User"));
    s.service = ini.read(kSection, QStringLiteral("Service"));
    // Anyone who can read the settings file would read the password too: it is not used, and
    // the user is told where it belongs.
    if (ini.contains(kSection, QStringLiteral("Password"))) {
        s.error = QStringLiteral("Kenby.INI holds a Password in its [Database] section, and Kenby "
                                 "does not read passwords from its settings file. Remove the key "
                                 "and keep the password in ~/.pgpass (mode 600) or in the "
                                 "PostgreSQL service file");
        return s;
    }
    if (!s.port.isEmpty()) {
        bool number = false;
        const int port = s.port.toInt(&number);
        if (!number || port < 1 || port > 65535)
            s.error = QStringLiteral("Port=%1 in the [Database] section of Kenby.INI is not a "
                                     "port number")
                          .arg(s.port);
    }
    return s;
}

} // namespace kenby
