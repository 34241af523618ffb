/*
 * Formats bare digits by looking up a display picture for their count and the kind of entry that
 * asks. The path is one way: apply drops trailing blanks, insists on digits, gets the layout from
 * picture and hands both to Picture::format. Text that fails a step on the way comes back as
 * typed.
 */
#include "names/PhoneRule.h"

#include "platform/Picture.h"

#include <QVariant>

namespace kenby::PhoneRule {

namespace {

struct Rule {
    int digits;
    const char* picture;
    bool form;
    bool list;
    bool zip;
};

// Each digit count has one row at most, so a refused row ends the search: 8 digits under List give
// no picture.
constexpr Rule kRules[] = {
    {5, "@P#####P", false, false, true},
    {7, "@P###-####P", true, true, false},
    {8, "@P# ###-####P", true, false, false},
    {9, "@P#####-####P", false, false, true},
    {10, "@P(###) ###-####P", true, true, false},
    {11, "@P# (###) ###-####P", true, true, false},
    {12, "@P## (###) ###-####P", true, true, false},
    {13, "@P### (###) ###-####P", true, true, false},
    {14, "@P# ### (###) ###-####P", true, true, false},
    {15, "@P### ## (###) ###-####P", true, true, false},
};

bool accepts(const Rule& rule, Variant variant)
{
    switch (variant) {
    case Variant::Form:
        return rule.form;
    case Variant::List:
        return rule.list;
    case Variant::Zip:
        return rule.zip;
    }
    return false;
}

bool digitsOnly(const QString& text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // An empty text passes the loop untouched and has to be refused here.
    return !text.isEmpty();
}

} // namespace

QString picture(int digits, Variant variant)
{
    for (const Rule& rule : kRules) {
        if (rule.digits == digits && accepts(rule, variant))
            return QString::fromLatin1(rule.picture);
    }
    return {};
}

QString apply(const QString& text, Variant variant)
{
    QString digits = text;
    while (digits.endsWith(u' '))
        digits.chop(1);
    // Only bare digits: a sign or a decimal point is something the user typed on purpose, and
    // "+5551234" must not come out as "0 555-1234".
    if (!digitsOnly(digits))
        return text;
    // Counted without the trailing blanks: "5551234 " has 7 digits.
    const QString pic = picture(int(digits.size()), variant);
    if (pic.isEmpty())
        return text;
    return Picture::format(QVariant(digits), pic);
}

} // namespace kenby::PhoneRule
