#include "widgets/WindowPlacement.h"

#include "platform/ProfileFile.h"

#include <QWidget>

namespace kenby::WindowPlacement {

namespace {

const QString kMaximize = QStringLiteral("Maximize");
const QString kX = QStringLiteral("XPos");
const QString kY = QStringLiteral("YPos");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

} // namespace

void restore(QWidget* window, const ProfileFile& ini, const QString& section)
{
    if (ini.contains(section, kX) && ini.contains(section, kY))
        window->move(ini.readInt(section, kX), ini.readInt(section, kY));
    const int w = ini.readInt(section, kWidth, 0);
    const int h = ini.readInt(section, kHeight, 0);
    if (w > 0 && h > 0)
        window->resize(w, h);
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
    ini.write(section, kX, QString::number(window->x()));
    ini.write(section, kY, QString::number(window->y()));
    if (resizable) {
        ini.write(section, kWidth, QString::number(window->width()));
        ini.write(section, kHeight, QString::number(window->height()));
    }
}

} // namespace kenby::WindowPlacement
