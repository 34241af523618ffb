#pragma once

#include <QString>

namespace kenby {

// The text a list collects from the keys typed while it has the focus, and how the list uses it:
//   Step         each character moves to the first row whose field begins with it;
//   Incremental  the text so far moves to the first row whose field sorts at or after it;
//   Substring    the text so far keeps only the rows whose field contains it.
// Letter case never matters. The text holds at most kMaxLength characters.
class Locator {
public:
    enum class Kind { None, Step, Incremental, Substring };
    static constexpr int kMaxLength = 40;

    Locator() = default;
    Locator(Kind kind, const QString& field)
        : m_kind(kind)
        , m_field(field)
    {
    }

    Kind kind() const { return m_kind; }
    // The locator field, a column of the list's table.
    const QString& field() const { return m_field; }
    const QString& text() const { return m_text; }

    // A key's text. False (nothing changes) when this locator does not take it: no locator, not
    // one printable character, a space for the step locator, or the text is full.
    bool type(const QString& typed);
    // Removes the last character; false when there was none.
    bool backspace();
    void clear() { m_text.clear(); }

private:
    Kind m_kind = Kind::None;
    QString m_field;
    QString m_text;
};

} // namespace kenby
