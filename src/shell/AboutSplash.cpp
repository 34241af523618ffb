/*
 * Builds the splash with a focused "OK" button and sends both ways of dismissing it, click and
 * Escape, through closeSoon().
 */
#include "shell/AboutSplash.h"

#include "widgets/DialogUnits.h"

#include <QKeyEvent>
#include <QPushButton>

namespace kenby {

AboutSplash::AboutSplash(QWidget* parent)
    : SplashWindow(QStringLiteral("AboutSplash"), 6000, parent)
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setFont(Fonts::font(QStringLiteral("Arial"), 10, true));
    m_ok->setGeometry(DialogUnits(font()).rect(235, 10, 34, 15));
    m_ok->setFocus();
    connect(m_ok, &QPushButton::clicked, this, &AboutSplash::closeSoon);
}

// "OK" is the window's cancel button: Escape presses it.
void AboutSplash::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The animated click emits clicked, so Escape takes the button's path. Escape with a
        // modifier goes to the base class.
        m_ok->animateClick();
        return;
    }
    SplashWindow::keyPressEvent(event);
}

} // namespace kenby
