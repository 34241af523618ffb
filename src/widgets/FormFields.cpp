/*
 * Moves text between a form's entries and the members of its record buffer. Each binding holds an
 * entry with two functions, one formatting the member and one parsing text into it, and two texts:
 * edited() compares with the loaded one, store() with the written one. Bindings with the same
 * member address are twins and are shown together. The functions refer to the members directly, so
 * the buffer must outlive their use. Ditto values are kept outside the bindings, in a table shared
 * by all forms.
 */
#include "widgets/FormFields.h"

#include "platform/Picture.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <memory>

namespace kenby {

namespace {

// history name -> entry name -> the text it had in the last record saved.
QHash<QString, QHash<QString, QString>>& histories()
{
    // Made on first use and kept until the program ends, so a form opened later finds what an
    // earlier one saved.
    static QHash<QString, QHash<QString, QString>> all;
    return all;
}

QString kindName(const QString& picture)
{
    // Used in store's message. Text and check box entries do not get that far, because their
    // parsers accept whatever they are given.
    switch (Picture::kind(picture)) {
    case 'd':
        return QStringLiteral("date");
    case 't':
        return QStringLiteral("time");
    default:
        return QStringLiteral("number");
    }
}

} // namespace

// An entry's length limit cuts what is typed or pasted in UTF-16 units and can leave half of a
// character behind, which the data file could not store as UTF-8: this takes it out again.
class WholeCharacters final : public QValidator {
public:
    using QValidator::QValidator;
    // The validator refuses nothing. It is used because QLineEdit lets validate() change the input
    // before taking it.
    State validate(QString& input, int& pos) const override
    {
        const qsizetype before = input.size();
        FormFields::dropLoneSurrogates(input);
        // Taking out a unit can leave the cursor past the end: with five units cut to four,
        // position 5 becomes 4.
        if (input.size() != before)
            pos = int(qMin<qsizetype>(pos, input.size()));
        return Acceptable;
    }
};

void FormFields::dropLoneSurrogates(QString& text)
{
    // After a removal i stays put, since the next unit has moved into its place. For high, high,
    // low the first is removed, and the other two are then found at 0 as a pair and skipped
    // together.
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const bool paired =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (paired)
            i += 2;
        else if (c.isSurrogate())
            text.remove(i, 1);
        else
            ++i;
    }
}

void FormFields::setMaxLength(QLineEdit* edit, int length)
{
    edit->setMaxLength(length);
    // An entry that already has a validator keeps it. The new one is a child of the entry and is
    // deleted with it.
    if (!edit->validator())
        edit->setValidator(new WholeCharacters(edit));
}

void FormFields::limitMemo(QPlainTextEdit* edit, int size)
{
    // Where the last change put text: the excess is taken from its end, so the text before the
    // cursor stays as typed.
    auto added = std::make_shared<std::pair<int, int>>(0, 0);
    // The document emits contentsChange before the editor's textChanged, so the position is
    // already noted when the handler below runs. Both handlers share the pair.
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [added](int position, int, int charsAdded) {
                         *added = {position, charsAdded};
                     });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, size, added] {
        const QString text = edit->toPlainText();
        if (text.size() <= size)
            return;
        const auto [position, count] = *added;
        *added = {0, 0};
        const qsizetype excess = text.size() - size;
        // With size 10, pasting 5 units at position 3 into 8 gives 13: the excess is 3, end is 8
        // and start is 5. Units 5 to 7 go, and the first two pasted ones stay.
        qsizetype end = qMin<qsizetype>(position + qMax(count, 0), text.size());
        qsizetype start = end - excess;
        const bool typed = start >= position;
        if (!typed) {
            // Not a change that brought the whole excess (the text was put there whole): keep
            // its first part.
            start = size;
            end = text.size();
        }
        // The cut could fall between the halves of a surrogate pair, so it is moved to a character
        // boundary.
        start = characterBoundary(text, start);
        QTextCursor cursor(edit->document());
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        // This fires textChanged again; the nested call returns at the length test once the text
        // fits.
        cursor.removeSelectedText();
        if (typed) {
            QTextCursor at = edit->textCursor();
            at.setPosition(int(start));
            edit->setTextCursor(at);
        }
    });
}

QString FormFields::format(qint64 value, const QString& picture)
{
    return Picture::format(QVariant(value), picture).trimmed();
}

qint64 FormFields::parse(const QString& text, const QString& picture, bool* ok)
{
    // ok must not be null here. The 0 returned on failure is no value, so callers test *ok before
    // using it.
    const QVariant v = Picture::parse(text.trimmed(), picture, ok);
    return *ok ? v.toLongLong() : 0;
}

QString FormFields::textOf(const Binding& b)
{
    // Reducing each kind to a string lets store and edited compare them alike; a cleared check box
    // is the empty string. The casts are unchecked, so kind must match the widget's class.
    switch (b.kind) {
    case Kind::Line:
        return static_cast<QLineEdit*>(b.widget)->text();
    case Kind::Plain:
        return static_cast<QPlainTextEdit*>(b.widget)->toPlainText();
    case Kind::Check:
        return static_cast<QCheckBox*>(b.widget)->isChecked() ? kTicked : QString();
    }
    return {};
}

void FormFields::show(const Binding& b, const QString& text)
{
    // Setting text from code does not emit textEdited, so twins are not updated by this; callers
    // show each one themselves.
    switch (b.kind) {
    case Kind::Line:
        static_cast<QLineEdit*>(b.widget)->setText(text);
        break;
    case Kind::Plain:
        static_cast<QPlainTextEdit*>(b.widget)->setPlainText(text);
        break;
    case Kind::Check:
        static_cast<QCheckBox*>(b.widget)->setChecked(text == kTicked);
        break;
    }
}

void FormFields::add(QWidget* widget, Kind kind, std::function<QString()> formatter,
                     std::function<void(const QString&, bool*)> parser, bool ditto,
                     const void* member, const QString& picture)
{
    // The object name is copied now as the ditto key, so an entry must be named before it is
    // bound.
    Binding b{widget, kind, std::move(formatter), std::move(parser), ditto, member, picture,
              {},     {},   widget->objectName()};
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        b.fixed = line->isReadOnly();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        b.fixed = plain->isReadOnly();
    // Two entries for one field (the same company name on two tabs) show the same text.
    for (const Binding& other : m_bindings) {
        if (other.member != member)
            continue;
        // Sharing the first entry's key gives twins one remembered value. The links below cannot
        // loop, since textEdited comes from the user's typing and not from setText.
        b.key = other.key;
        if (kind == Kind::Line && other.kind == Kind::Line) {
            auto* a = static_cast<QLineEdit*>(widget);
            auto* c = static_cast<QLineEdit*>(other.widget);
            QObject::connect(a, &QLineEdit::textEdited, c, &QLineEdit::setText);
            QObject::connect(c, &QLineEdit::textEdited, a, &QLineEdit::setText);
        }
        break;
    }
    m_bindings.append(std::move(b));
}

void FormFields::load()
{
    for (Binding& b : m_bindings) {
        b.loaded = b.written = b.format();
        show(b, b.loaded);
    }
}

void FormFields::load(QWidget* widget)
{
    const void* member = nullptr;
    // An entry that was not bound leaves member null, and nothing is shown. Resetting loaded also
    // means that the reloaded value no longer counts as an edit.
    for (const Binding& b : m_bindings)
        if (b.widget == widget)
            member = b.member;
    for (Binding& b : m_bindings) {
        if (member && b.member == member) {
            b.loaded = b.written = b.format();
            show(b, b.loaded);
        }
    }
}

bool FormFields::store(QString* error, QWidget** failed)
{
    for (Binding& b : m_bindings) {
        // Suppose an entry was shown as "5". If code has since set the member to 7 and nothing was
        // typed, the entry changes to "7". If the user typed "9", it differs from both texts and
        // is parsed.
        const QString text = textOf(b);
        const QString shown = b.format();
        if (text == b.written) {
            // Not typed in: the member keeps what code gave it since, and the entry shows that.
            if (text != shown) {
                show(b, shown);
                b.written = shown;
            }
            continue;
        }
        // The member already shows this text, as when a twin earlier in the list has just stored
        // it. Skipping the parse keeps any part of the value that the picture does not show.
        if (text == shown) {
            b.written = text;
            continue;
        }
        bool ok = true;
        b.parse(text, &ok);
        if (ok)
            b.written = text;
        if (!ok) {
            if (error)
                *error = QStringLiteral("\"%1\" is not a valid %2.").arg(text, kindName(b.picture));
            if (failed)
                *failed = b.widget;
            // Entries stored before this one have their written text updated, so the next attempt
            // passes over them unless they are typed in again.
            return false;
        }
    }
    return true;
}

bool FormFields::edited() const
{
    // Compared with loaded, which store leaves alone: after a save that was refused, the form
    // still counts as changed and Cancel still asks.
    for (const Binding& b : m_bindings)
        if (textOf(b) != b.loaded)
            return true;
    return false;
}

void FormFields::setReadOnly(bool readOnly)
{
    for (const Binding& b : m_bindings) {
        if (b.fixed)
            continue;
        switch (b.kind) {
        case Kind::Line:
            static_cast<QLineEdit*>(b.widget)->setReadOnly(readOnly);
            break;
        case Kind::Plain:
            static_cast<QPlainTextEdit*>(b.widget)->setReadOnly(readOnly);
            break;
        case Kind::Check:
            // QCheckBox has no read-only state, so it is disabled instead.
            b.widget->setEnabled(!readOnly);
            break;
        }
    }
}

void FormFields::remember(const QString& history) const
{
    QHash<QString, QString>& h = histories()[history];
    // Entries without a name are left out, as they would all share the empty key. The value comes
    // from the member, not from the text in the entry.
    for (const Binding& b : m_bindings)
        if (b.ditto && !b.key.isEmpty())
            h.insert(b.key, b.format());
}

bool FormFields::ditto(QWidget* widget, const QString& history)
{
    const auto h = histories().constFind(history);
    if (h == histories().constEnd())
        return false;
    for (const Binding& b : m_bindings) {
        if (b.widget != widget || !b.ditto)
            continue;
        const auto value = h->constFind(b.key);
        if (value == h->constEnd())
            return false;
        // Neither loaded nor written is touched, so a value that differs from them counts as typed
        // in, and the next store writes it to the member.
        for (const Binding& twin : m_bindings)
            if (twin.member == b.member)
                show(twin, *value);
        return true;
    }
    return false;
}

void FormFields::forgetHistories()
{
    histories().clear();
}

} // namespace kenby
