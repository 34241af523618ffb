/*
 * Edits the typed text one character at a time: Step replaces it with the new character,
 * Incremental and Substring append until kMaxLength is reached, and a refused key leaves it
 * untouched.
 */
#include "widgets/Locator.h"

namespace kenby {

bool Locator::type(const QString& typed)
{
    if (m_kind == Kind::None || typed.size() != 1 || !typed.at(0).isPrint())
        return false;
    if (m_kind == Kind::Step) {
        if (typed.at(0).isSpace())
            return false;
        m_text = typed; // a step locator looks at the last character only
        return true;
    }
    if (m_text.size() >= kMaxLength)
        return false;
    m_text += typed;
    return true;
}

bool Locator::backspace()
{
    if (m_kind == Kind::None || m_text.isEmpty())
        return false;
    m_text.chop(1);
    return true;
}

} // namespace kenby
