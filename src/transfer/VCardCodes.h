#pragma once

#include <QString>

namespace kenby::VCardCodes {

// The two-letter postal code of a US state or territory or a Canadian province or territory
// written out in full ("New York", "ontario", "Québec"); empty when the name is none of them.
QString regionCode(const QString& name);

} // namespace kenby::VCardCodes
