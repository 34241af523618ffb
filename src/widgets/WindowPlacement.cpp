#include "widgets/WindowPlacement.h"

#include "platform/ProfileFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace kenby::WindowPlacement {

namespace {

const QString kMaximize = QStringLiteral("Maximize");
const QString kX = QStringLiteral("XPos");
const QString kY = QStringLiteral("YPos");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

// How much of a window must stay in reach: a strip of its caption to take hold of.
constexpr int kCaptionHeight = 20;
constexpr int kCaptionWidth = 48;

// Where a window may stand: the screen's work area for a window of its own, the workspace for a
// child window of the frame.
QRect areaFor(const QWidget* window, const QRect& wanted)
{
    if (!window->isWindow())
        return window->parentWidget() ? window->parentWidget()->rect() : QRect();
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QRect reachable(const QRect& wanted, const QRect& area)
{
    if (area.isEmpty())
        return wanted;
    const QRect caption(wanted.x(), wanted.y(), wanted.width(), kCaptionHeight);
    const QRect seen = caption.intersected(area);
    if (wanted.y() >= area.top() && seen.height() == caption.height() &&
        seen.width() >= qMin(kCaptionWidth, wanted.width()))
        return wanted;
    return inside(wanted, area);
}

QRect inside(const QRect& wanted, const QRect& area)
{
    QRect r = wanted;
    r.moveLeft(qMax(area.left(), qMin(r.left(), area.right() + 1 - r.width())));
    r.moveTop(qMax(area.top(), qMin(r.top(), area.bottom() + 1 - r.height())));
    return r;
}

void restore(QWidget* window, const ProfileFile& ini, const QString& section)
{
    const bool moved = ini.contains(section, kX) && ini.contains(section, kY);
    const int w = ini.readInt(section, kWidth, 0);
    const int h = ini.readInt(section, kHeight, 0);
    const bool sized = w > 0 && h > 0;
    QRect wanted(window->pos(), window->size());
    if (moved)
        wanted.moveTopLeft({ini.readInt(section, kX), ini.readInt(section, kY)});
    if (sized) {
        const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
        wanted.setSize(QSize(w, h).expandedTo(minimum).boundedTo(window->maximumSize()));
    }
    const QRect r = reachable(wanted, areaFor(window, wanted));
    if (sized)
        window->resize(r.size());
    if (moved || r.topLeft() != wanted.topLeft()) {
        // The stored position is the frame's, decoration included. Once the window exists but
        // before the window manager has framed it, a move would place its contents there and
        // the frame would land higher each time it opens: place the frame itself.
        window->move(r.topLeft());
        if (QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr)
            handle->setFramePosition(r.topLeft());
    }
    if (ini.read(section, kMaximize) == QLatin1String("Yes"))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save(const QWidget* window, ProfileFile& ini, const QString& section, bool resizable)
{
    if (window->isMinimized())
        return;
    const bool maximized = window->isMaximized();
    ini.write(section, kMaximize, maximized ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (maximized)
        return;
    // The frame's position (decoration included), as restore places it.
    ini.write(section, kX, QString::number(window->x()));
    ini.write(section, kY, QString::number(window->y()));
    if (resizable) {
        ini.write(section, kWidth, QString::number(window->width()));
        ini.write(section, kHeight, QString::number(window->height()));
    }
}

} // namespace kenby::WindowPlacement
