/*
 * Shows a message as a modal box and returns the number of the button pressed. Custom buttons
 * replace the standard ones and are numbered from 1; standard buttons are picked by bit mask and
 * return their own flag. Each button is listed with its value as it is added, and that list turns
 * the click back into a number.
 */
#include "widgets/GuiPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace kenby {

namespace {

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
    case MessageIcon::Application:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
    case MessageIcon::Asterisk:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Hand:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

struct StandardButton {
    int button;
    const char* text;
    QMessageBox::ButtonRole role;
};

// Buttons are added in this order, and the choice of the escape button in ask() depends on it.
const StandardButton kButtons[] = {
    {ButtonOk, "&OK", QMessageBox::AcceptRole},
    {ButtonYes, "&Yes", QMessageBox::YesRole},
    {ButtonNo, "&No", QMessageBox::NoRole},
    {ButtonAbort, "&Abort", QMessageBox::RejectRole},
    {ButtonRetry, "&Retry", QMessageBox::AcceptRole},
    {ButtonIgnore, "&Ignore", QMessageBox::AcceptRole},
    {ButtonCancel, "&Cancel", QMessageBox::RejectRole},
};

} // namespace

int GuiPrompter::ask(const Message& message)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(message.title);
    box.setText(message.displayText());
    box.setIcon(iconOf(message.icon));
    if (message.icon == MessageIcon::Application)
        box.setIconPixmap(QApplication::windowIcon().pixmap(48, 48));
    // Set last, so a picture named by the message replaces whichever icon was chosen above.
    if (!message.iconPicture.isEmpty())
        box.setIconPixmap(QPixmap(message.iconPicture));

    QList<QPair<QAbstractButton*, int>> buttons;
    if (!message.customButtons.isEmpty()) {
        for (int i = 0; i < message.customButtons.size(); ++i) {
            QPushButton* b = box.addButton(message.customButtons[i], QMessageBox::AcceptRole);
            buttons.append({b, i + 1});
            // A default of 0 means none was named, and the first button takes it.
            if (message.defaultButton == i + 1 || (message.defaultButton == 0 && i == 0))
                box.setDefaultButton(b);
        }
        box.setEscapeButton(buttons.last().first);
    } else {
        QAbstractButton* escape = nullptr;
        for (const StandardButton& s : kButtons) {
            if (!(message.buttons & s.button))
                continue;
            QPushButton* b = box.addButton(QString::fromLatin1(s.text), s.role);
            buttons.append({b, s.button});
            if (message.defaultButton == s.button)
                box.setDefaultButton(b);
            // Cancel wins whenever present: with OK and Cancel, OK is taken first and then
            // replaced. With Yes and No it is No. Abort, Retry and Ignore alone set none, which
            // leaves the choice to Qt.
            if (s.button == ButtonCancel || (s.button == ButtonNo && !escape) ||
                (s.button == ButtonOk && !escape))
                escape = b;
        }
        if (escape)
            box.setEscapeButton(escape);
    }
    box.exec();
    for (const auto& [button, value] : buttons)
        if (box.clickedButton() == button)
            return value;
    // Reached when no listed button was clicked: custom messages then give the last button's
    // number, for example 3 of 3, the same one Escape stands for.
    return message.customButtons.isEmpty() ? ButtonCancel : int(buttons.size());
}

} // namespace kenby
