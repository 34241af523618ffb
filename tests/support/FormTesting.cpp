/*
 * Drives entry fields and windows with simulated keys and activation.
 */
#include "FormTesting.h"

#include <QApplication>

namespace kenby::test {

void typeAndLeave(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // With everything selected, the first key typed replaces the old text instead of adding to it.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

bool showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace kenby::test
