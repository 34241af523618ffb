#pragma once

#include "data/Records.h"

#include <QByteArray>

namespace kenby {

// Writes people as vCards, UTF-8, lines ending in CRLF and folded at 75 octets.
class VCardWriter {
public:
    enum class Version { V3, V4 };

    // The extra phones go out as phones with their type and their description.
    static QByteArray card(const People& p, Version version = Version::V3,
                           const QList<Phones>& phones = {});
    // Folds one content line (without its line end) at 75 octets, never inside a character.
    static QByteArray fold(const QByteArray& line);
    // Escapes a text value: backslash, comma, semicolon and line breaks.
    static QString escape(const QString& value);
};

} // namespace kenby
