/*
 * Turns one form row into a widget standing in its page's FormLayout. make() picks the widget from
 * the row's entry kind, flags and icon, then names and places it; an entry also gets a buddy label
 * and an accessible name. The page must have its FormLayout before the first row is made. Binding
 * to the record is left to the caller, which relies on the widget type matching the entry kind.
 */
#include "widgets/FormBuilder.h"

#include "widgets/FormLayout.h"
#include "widgets/MemoEdit.h"
#include "widgets/Resources.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace kenby::FormBuilder {

namespace {

using Entry = FormEntry;

FormLayout* layoutOf(QWidget* page)
{
    FormLayout* layout = FormLayout::of(page);
    Q_ASSERT_X(layout, "FormBuilder", "the page has no FormLayout");
    return layout;
}

QWidget* makeEntry(QWidget* page, Entry entry, unsigned flags)
{
    switch (entry) {
    case Entry::Memo: {
        auto* memo = new MemoEdit(page);
        // Without this, Tab would type a tab character into the memo instead of moving to the next
        // control.
        memo->setTabChangesFocus(true);
        return memo;
    }
    case Entry::Check:
        return new QCheckBox(page);
    case Entry::Line:
    case Entry::None:
        break;
    }
    auto* line = new QLineEdit(page);
    if (flags & Centered)
        line->setAlignment(Qt::AlignCenter);
    return line;
}

} // namespace

QString spokenName(const QString& prompt)
{
    QString name;
    for (qsizetype i = 0; i < prompt.size(); ++i) {
        // Drops the ampersand and keeps the character after it, so "&&" gives one "&" and "&Extn:"
        // ends as "Extn"; a lone ampersand at the end stays.
        if (prompt.at(i) == u'&' && i + 1 < prompt.size())
            ++i;
        name += prompt.at(i);
    }
    name = name.simplified();
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

QWidget* make(QWidget* page, const Row& row, const PromptColumn& column)
{
    FormLayout* layout = layoutOf(page);
    const Entry entry = row.entry;
    QWidget* w = nullptr;
    if (entry != Entry::None) {
        w = makeEntry(page, entry, row.flags);
    } else if (row.flags & Radio) {
        w = new QRadioButton(row.prompt, page);
    } else if (!row.icon.isEmpty() || (row.flags & Button)) {
        auto* b = new QPushButton(row.prompt, page);
        if (!row.icon.isEmpty())
            b->setIcon(Resources::icon(row.icon));
        // In a dialog, push buttons are auto-default, so Enter could press this one.
        b->setAutoDefault(false);
        if (row.flags & TabFocus)
            b->setFocusPolicy(Qt::TabFocus);
        w = b;
    } else {
        auto* text = new QLabel(row.prompt, page);
        if (row.flags & Bold) {
            QFont bold = text->font();
            bold.setBold(true);
            text->setFont(bold);
        }
        w = text;
    }
    w->setObjectName(QString::fromLatin1(row.name));
    if (!row.tip.isEmpty())
        w->setToolTip(row.tip);
    layout->add(w, row.at);
    if (row.flags & Hidden) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->setReadOnly(true);
        w->setVisible(false);
    }
    if (entry == Entry::None)
        return w;

    // The prompt names the entry for the keyboard (its access key) and for a screen reader.
    if (!row.prompt.isEmpty()) {
        QRect at = row.promptAt;
        if (at.isNull()) {
            Q_ASSERT_X(column.width > 0, "FormBuilder", "a prompt with no place to stand");
            // For example, an entry at {66, 4, 112, 11} with column x 8, width 56, dy 1, height 10
            // puts its prompt at {8, 5, 56, 10}.
            at = QRect(column.x, row.at.y() + column.dy, column.width,
                       column.height > 0 ? column.height : row.at.height());
        }
        auto* label = new QLabel(row.prompt, page);
        label->setBuddy(w);
        layout->add(label, at);
    }
    // The row's own spoken name is used verbatim; a prompt, or failing that the tip, first loses
    // its access key and colon.
    const QString spoken = !row.spoken.isEmpty()   ? row.spoken
                           : !row.prompt.isEmpty() ? spokenName(row.prompt)
                                                   : spokenName(row.tip);
    w->setAccessibleName(spoken);
    return w;
}

} // namespace kenby::FormBuilder
