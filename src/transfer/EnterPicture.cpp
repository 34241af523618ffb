/*
 * Runs a modal dialog for one display picture and hands back the accepted text. call() shows the
 * dialog and then reads m_result, which accept() fills and reject() empties. check() serves both
 * OK and leaving a changed entry, and the entry's modified flag together with m_checking keeps one
 * bad text from being reported twice.
 */
#include "transfer/EnterPicture.h"

#include "platform/Prompter.h"
#include "platform/Text.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kenby {

EnterPicture::EnterPicture(Prompter& prompter, const QString& picture, QWidget* parent)
    : QDialog(parent)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("EnterPicture"));
    setWindowTitle(QStringLiteral("Enter Picture..."));
    setFont(Fonts::font(QStringLiteral("Arial"), 8));
    setModal(true);
    const DialogUnits du(this);
    setFixedSize(du.size(176, 44));
    auto* layout = new FormLayout(this, du);

    auto* prompt = new QLabel(QStringLiteral("&Picture:"), this);
    layout->add(prompt, {6, 9, 32, 10});
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("L_Picture"));
    m_entry->setMaxLength(30);
    m_entry->setText(fitText(picture, 30));
    m_entry->setToolTip(QStringLiteral("A display picture, such as @s25, @n14 or @d2."));
    prompt->setBuddy(m_entry);
    layout->add(m_entry, {40, 8, 130, 11});

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    layout->add(ok, {78, 25, 44, 14});
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    layout->add(cancel, {126, 25, 44, 14});
    connect(ok, &QPushButton::clicked, this, &EnterPicture::accept);
    connect(cancel, &QPushButton::clicked, this, &EnterPicture::reject);

    // Leaving the entry after a change checks it, as Enter does.
    connect(m_entry, &QLineEdit::editingFinished, this, [this] {
        // The signal also comes when the focus leaves an untouched entry, so the flag limits the
        // check to typed changes. It is cleared before check() because the message takes the focus
        // away and can raise the signal again.
        if (m_entry->isModified()) {
            m_entry->setModified(false);
            check();
        }
    });
    m_entry->selectAll();
    m_entry->setFocus();
}

bool EnterPicture::check()
{
    if (m_entry->text().startsWith(QLatin1Char('@')))
        return true;
    // The message is still open further up the call stack, so a nested check fails quietly instead
    // of asking a second time.
    if (m_checking)
        return false;
    m_checking = true;
    m_prompter.ask({QStringLiteral("Invalid Picture!"),
                    QStringLiteral("Pictures must begin with \"@\""),
                    MessageIcon::Information,
                    ButtonOk,
                    {},
                    ButtonOk});
    m_checking = false;
    m_entry->setFocus();
    return false;
}

void EnterPicture::accept()
{
    // Cleared first, so the focus loss caused by the message or by closing does not check the same
    // text again.
    m_entry->setModified(false);
    if (!check())
        return;
    m_result = fitText(m_entry->text(), 30);
    QDialog::accept();
}

void EnterPicture::reject()
{
    m_entry->clear();
    m_result.clear();
    QDialog::reject();
}

QString EnterPicture::call(Prompter& prompter, const QString& picture, QWidget* parent)
{
    EnterPicture dialog(prompter, picture, parent);
    // The code exec() returns is not needed, as m_result already holds the outcome.
    dialog.exec();
    return dialog.result();
}

} // namespace kenby
