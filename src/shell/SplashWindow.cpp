/*
 * Shows a picture in a frameless window for a limited time. The constructor sets up size and
 * timer, the first show centres the window and starts the timer, and from then on a timeout or a
 * loss of activation leads to closeSoon(), which posts a single close. Closing also deletes the
 * window, so it has to be created with new and no plain pointer to it may be used afterwards.
 */
#include "shell/SplashWindow.h"

#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace kenby {

QString SplashWindow::pictureResource()
{
    return QStringLiteral(":/kenby-splash.png");
}

SplashWindow::SplashWindow(const QString& procedure, int hundredths, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_timer(new QTimer(this))
{
    Resources::init();
    setObjectName(procedure);
    setAttribute(Qt::WA_DeleteOnClose);
    // Centred at every opening: a stored position would mean nothing.
    setProperty("kenbyNoPlacement", true);
    setFont(Fonts::standard());
    m_picture.load(pictureResource());
    // Our fonts' dialog units need not come out at the picture's size: never cut the picture.
    setFixedSize(DialogUnits(font()).size(279, 152).expandedTo(m_picture.size()));

    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setSingleShot(true);
    // Hundredths of a second to milliseconds: 300 gives 3000.
    m_timer->setInterval(hundredths * 10);
    connect(m_timer, &QTimer::timeout, this, &SplashWindow::closeSoon);
}

void SplashWindow::closeSoon()
{
    // The timeout and a deactivation can both arrive before the posted close runs; the first one
    // wins.
    if (m_closing)
        return;
    m_closing = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool SplashWindow::event(QEvent* event)
{
    // A deactivation before the first show must not close a window nobody has seen.
    if (event->type() == QEvent::WindowDeactivate && m_shown)
        closeSoon();
    return QWidget::event(event);
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_picture.isNull()) {
        p.fillRect(rect(), palette().window());
    } else {
        // Beyond the picture the window carries on with the picture's own last column and row.
        const int w = m_picture.width();
        const int h = m_picture.height();
        p.drawPixmap(0, 0, m_picture);
        if (width() > w)
            p.drawPixmap(QRect(w, 0, width() - w, h), m_picture, QRect(w - 1, 0, 1, h));
        if (height() > h)
            p.drawPixmap(QRect(0, h, w, height() - h), m_picture, QRect(0, h - 1, w, 1));
        // The corner beyond both edges belongs to neither strip and takes the colour of the
        // picture's last pixel.
        if (width() > w && height() > h)
            p.fillRect(QRect(w, h, width() - w, height() - h),
                       m_picture.toImage().pixelColor(w - 1, h - 1));
    }
    p.setPen(QColor(0x3c, 0x4a, 0x5c));
    // drawRect() puts the right and bottom lines one pixel outside its rectangle, hence the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SplashWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A later show neither moves the window nor restarts the timer.
    if (m_shown)
        return;
    m_shown = true;
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_timer->start();
    raise();
    activateWindow();
}

} // namespace kenby
