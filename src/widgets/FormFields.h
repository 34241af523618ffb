#pragma once

#include "platform/Text.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kenby {

// Binds a form's entries to the members of its record buffer: load() shows the buffer, store()
// writes back what the user typed, through the entry's display picture. An entry whose text is
// what its member shows leaves the member as it is, so that a value the picture cannot show
// exactly is never changed by merely opening and saving a form. An entry left as it was since
// it was last shown or stored leaves its member to the code that changed it (a rule, a lookup,
// another entry of the same field) and shows the new value; an entry typed in is stored, even
// when the text typed back is the one first shown (after a refused save).
//
// Ditto: entries bound with ditto = true remember, per history name (the form's procedure), the
// value they had in the last record saved during the run; ditto(entry) puts it back.
class FormFields {
public:
    // A text field in an entry (as long as the field at most).
    template <int N> void bind(QLineEdit* edit, Text<N>& member, bool ditto = false)
    {
        setMaxLength(edit, N);
        add(
            edit, Kind::Line, [&member] { return member.str(); },
            [&member](const QString& t, bool* ok) {
                *ok = true;
                member = t;
            },
            ditto, &member, {});
    }
    // A memo in a multi-line entry.
    template <int N> void bind(QPlainTextEdit* edit, MemoText<N>& member, bool ditto = false)
    {
        limitMemo(edit, N);
        add(
            edit, Kind::Plain, [&member] { return member.str(); },
            [&member](const QString& t, bool* ok) {
                *ok = true;
                member = t;
            },
            ditto, &member, {});
    }
    // A number, date or time shown and typed through a picture ("@D17B", "@n-7", "@t7B").
    template <class I>
    void bind(QLineEdit* edit, I& member, const QString& picture, bool ditto = false)
    {
        add(
            edit, Kind::Line, [&member, picture] { return format(qint64(member), picture); },
            [&member, picture](const QString& t, bool* ok) {
                const qint64 v = parse(t, picture, ok);
                if (*ok)
                    member = I(v);
            },
            ditto, &member, picture);
    }
    // A text field shown as a check box: ticked stores on, cleared stores off.
    template <int N>
    void bind(QCheckBox* box, Text<N>& member, const QString& on, const QString& off,
              bool ditto = false)
    {
        add(
            box, Kind::Check, [&member, on] { return member == on ? kTicked : QString(); },
            [&member, on, off](const QString& t, bool* ok) {
                *ok = true;
                member = t == kTicked ? on : off;
            },
            ditto, &member, {});
    }

    // Shows every bound member; the texts shown become the "untouched" ones.
    void load();
    // Shows one entry's member again (after the form changed it).
    void load(QWidget* widget);
    // Writes back every entry typed in since it was last shown or stored. On an entry that does not
    // fit its picture returns false, with error set to a message and failed to the entry; the
    // members before it are written.
    bool store(QString* error = nullptr, QWidget** failed = nullptr);
    // True when an entry's text differs from what load() showed.
    bool edited() const;
    // View mode; an entry that was read-only when it was bound stays read-only.
    void setReadOnly(bool readOnly);

    // After a save: every ditto entry remembers its member's value under history.
    void remember(const QString& history) const;
    // Puts back the remembered value of the entry (and its twins bound to the same member);
    // false when the entry has none or is not a ditto entry.
    bool ditto(QWidget* widget, const QString& history);
    // Forgets every history (tests start from a fresh run).
    static void forgetHistories();

    // Typing and pasting into the memo stop at its size, as a single-line entry stops at its
    // field's width: what the user sees is what is stored. Never splits a character.
    static void limitMemo(QPlainTextEdit* edit, int size);
    // Drops the half of a surrogate pair an entry's length limit left behind.
    static void dropLoneSurrogates(QString& text);

private:
    enum class Kind { Line, Plain, Check };
    struct Binding {
        QWidget* widget = nullptr;
        Kind kind = Kind::Line;
        std::function<QString()> format;
        std::function<void(const QString&, bool*)> parse;
        bool ditto = false;
        const void* member = nullptr;
        QString picture;
        QString loaded;
        QString written;    // the text shown by load() or last stored: the member took it
        QString key;        // under which ditto remembers it: the first entry's name for the member
        bool fixed = false; // read-only when bound (a field shown, never typed): stays so
    };
    static inline const QString kTicked = QStringLiteral("1");

    static void setMaxLength(QLineEdit* edit, int length);
    static QString format(qint64 value, const QString& picture);
    static qint64 parse(const QString& text, const QString& picture, bool* ok);
    static QString textOf(const Binding& b);
    static void show(const Binding& b, const QString& text);
    void add(QWidget* widget, Kind kind, std::function<QString()> format,
             std::function<void(const QString&, bool*)> parse, bool ditto, const void* member,
             const QString& picture);

    QList<Binding> m_bindings;
};

} // namespace kenby
