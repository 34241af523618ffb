#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace kenby::test {

// A form's control by its name; warns when there is none, so a renamed control shows at once.
template <class W = QLineEdit> W* control(QWidget* form, const QString& name)
{
    W* w = form->findChild<W*>(name);
    if (!w)
        qWarning("no control %s", qPrintable(name));
    return w;
}

// Types into an entry and leaves it with Tab, as the user would; empty text clears it.
void typeAndLeave(QLineEdit* edit, const QString& text);

// Shows a window and waits until it is the active one.
bool showActive(QWidget* window);

} // namespace kenby::test
