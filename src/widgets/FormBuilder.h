#pragma once

#include "platform/Text.h"
#include "widgets/FormFields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>

#include <functional>
#include <span>

namespace kenby {

// A form's tab as data: one row per control, in tab order. The builder makes each control, puts
// it at its rectangle (dialog units) in the page's FormLayout, binds its record field through
// FormFields and gives every entry its prompt as buddy label and accessible name.
//
//     const FormControl<Phones> kPhoneData[] = {
//         {.name = "PHO:PhoneDescription", .prompt = "&Description:", .at = {66, 4, 112, 11},
//          .tip = "Description of Phone Number", .field = Field::text(&Phones::PhoneDescription),
//          .flags = Ditto},
//         {.name = "PHO:Extn", .prompt = "&Extn:", .at = {66, 30, 60, 11},
//          .field = Field::number(&Phones::Extn, "@N_20B"), .flags = Ditto},
//     };
//     // in the form's constructor (a FormDialog):
//     QTabWidget* sheet = addSheet({3, 3, 194, 60});
//     QWidget* page = addPage(sheet, "Phone Data");
//     addControls(page, buffer(), kPhoneData, {.x = 8, .width = 56, .dy = 1, .height = 10});
//     addOkCancel({100, 67, 45, 13}, {150, 67, 45, 13});
//     fields().load();
//     auto* number = control<QLineEdit>("PHO:PhoneNumber"); // the rules that are the form's own
//
// A row with a field is an entry (a line, a memo or a check box, after the field's type); a row
// with an icon, or flagged Button, is a push button whose caption is the prompt; a row flagged
// Radio is a radio button captioned so; any other row is a text shown at its rectangle. Rows
// flagged Cleared are what FormBuilder::clear empties.
enum FormFlag : unsigned {
    Ditto = 1u << 0,    // Ctrl+' puts back the value of the last record saved on the form
    Cleared = 1u << 1,  // emptied for a new record even when the caller's buffer is kept
    Hidden = 1u << 2,   // travels with the record, read-only and never shown
    Centered = 1u << 3, // the text stands in the middle of the entry
    TabFocus = 1u << 4, // a button reached by Tab, not focused by a click (the calendar buttons)
    Button = 1u << 5,   // a push button with the prompt as its caption
    Bold = 1u << 6,     // a text in the bold face of the window's font
    Radio = 1u << 7,    // a radio button with the prompt as its caption
};

// The kind of entry that shows a field.
enum class FormEntry { None, Line, Memo, Check };

// The record field a row binds, and what kind of entry shows it.
template <class R> struct FormField {
    FormEntry entry = FormEntry::None;
    std::function<void(FormFields&, QWidget*, R&, bool ditto)> bind;
    std::function<void(R&)> clear;
};

namespace Field {

// A text field in a single-line entry, as long as the field at most.
template <class R, int N> FormField<R> text(Text<N> R::*member)
{
    return {FormEntry::Line,
            [member](FormFields& f, QWidget* w, R& r, bool ditto) {
                f.bind(static_cast<QLineEdit*>(w), r.*member, ditto);
            },
            [member](R& r) { (r.*member).clear(); }};
}
// A memo in a multi-line entry that stops at the memo's size.
template <class R, int N> FormField<R> memo(MemoText<N> R::*member)
{
    return {FormEntry::Memo,
            [member](FormFields& f, QWidget* w, R& r, bool ditto) {
                f.bind(static_cast<QPlainTextEdit*>(w), r.*member, ditto);
            },
            [member](R& r) { (r.*member).clear(); }};
}
// A number, date or time shown and typed through a picture ("@D17B", "@n-7").
template <class R, class I> FormField<R> number(I R::*member, const QString& picture)
{
    return {FormEntry::Line,
            [member, picture](FormFields& f, QWidget* w, R& r, bool ditto) {
                f.bind(static_cast<QLineEdit*>(w), r.*member, picture, ditto);
            },
            [member](R& r) { r.*member = I{}; }};
}
// A text field shown as a check box: ticked stores on, cleared stores off.
template <class R, int N>
FormField<R> check(Text<N> R::*member, const QString& on, const QString& off)
{
    return {FormEntry::Check,
            [member, on, off](FormFields& f, QWidget* w, R& r, bool ditto) {
                f.bind(static_cast<QCheckBox*>(w), r.*member, on, off, ditto);
            },
            [member](R& r) { (r.*member).clear(); }};
}

} // namespace Field

template <class R> struct FormControl {
    const char* name = ""; // the object name, as the windows name the control ("PEO:Title")
    QString prompt = {};   // with its access key ("&Title:"); a button's caption; a text shown
    QRect at = {};         // x, y, width, height in dialog units
    QString tip = {};      // tool tip
    FormField<R> field = {};
    unsigned flags = 0;  // FormFlag values
    QRect promptAt = {}; // where the prompt stands; empty: in the tab's prompt column
    QString spoken = {}; // the accessible name of an entry without a prompt of its own
    QString icon = {};   // a button's icon, by its Resources name ("calendar")
};

// Where the prompts of a tab stand when a row does not say: from x, width wide, dy below the
// entry's top, as high as the entry unless height is given.
struct PromptColumn {
    int x = 0;
    int width = 0;
    int dy = 0;
    int height = 0;
};

namespace FormBuilder {

// What one row is, for the untyped part of the builder.
struct Row {
    const char* name;
    const QString& prompt;
    QRect at;
    const QString& tip;
    FormEntry entry;
    unsigned flags;
    QRect promptAt;
    const QString& spoken;
    const QString& icon;
};

// Makes the row's control on the page (in its FormLayout), with its prompt; returns it.
QWidget* make(QWidget* page, const Row& row, const PromptColumn& column);

// Builds the rows on the page, in order, and binds their fields to the buffer.
template <class R>
void build(QWidget* page, FormFields& fields, R& buffer, std::span<const FormControl<R>> rows,
           const PromptColumn& column = {})
{
    for (const FormControl<R>& c : rows) {
        QWidget* w = make(
            page,
            {c.name, c.prompt, c.at, c.tip, c.field.entry, c.flags, c.promptAt, c.spoken, c.icon},
            column);
        if (c.field.bind)
            c.field.bind(fields, w, buffer, (c.flags & Ditto) != 0);
    }
}

// Empties every field whose row carries the flag (a new record's own fields).
template <class R>
void clear(R& buffer, std::span<const FormControl<R>> rows, unsigned flag = Cleared)
{
    for (const FormControl<R>& c : rows)
        if ((c.flags & flag) && c.field.clear)
            c.field.clear(buffer);
}

// The accessible name a prompt gives its entry: without the access key and the closing colon.
QString spokenName(const QString& prompt);

} // namespace FormBuilder

} // namespace kenby
