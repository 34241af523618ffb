/*
 * Passes left and right clicks on the splash to closeSoon(), and marks each press or double click
 * as handled, whichever button it came from.
 */
#include "shell/BramwellSplash.h"

#include <QMouseEvent>

namespace kenby {

BramwellSplash::BramwellSplash(QWidget* parent)
    : SplashWindow(QStringLiteral("BramwellSplash"), 200, parent)
{
}

void BramwellSplash::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        closeSoon();
    event->accept();
}

void BramwellSplash::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        closeSoon();
    event->accept();
}

} // namespace kenby
