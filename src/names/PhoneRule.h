#pragma once

#include <QString>

namespace kenby {

// Turns a phone number or zip code typed as bare digits into its formatted text, by the number of
// digits. Anything else (dashes, brackets, blanks, a sign or a decimal point) stays as typed.
namespace PhoneRule {

enum class Variant {
    Form, // the name form's own phone entries: 7, 8 and 10 to 15 digits
    List, // the extra phones: 7 and 10 to 15 digits; 8 digits are left alone
    Zip,  // zip codes: 5 and 9 digits
};

// The display picture for that many digits, or an empty text when the variant leaves them alone.
QString picture(int digits, Variant variant);

// The formatted text, or `text` unchanged. Trailing spaces are ignored; leading zeros are kept.
QString apply(const QString& text, Variant variant);

} // namespace PhoneRule

} // namespace kenby
