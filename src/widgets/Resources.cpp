/*
 * Looks up icons by name among the built-in pictures and keeps each result for later calls; icon()
 * runs init() itself, so its callers need not.
 */
#include "widgets/Resources.h"

#include <QFile>
#include <QHash>
#include <QtGlobal>

// Outside any namespace: the resource's init function is a global one.
static void initKenbyResources()
{
    Q_INIT_RESOURCE(kenby);
}

namespace kenby::Resources {

void init()
{
    static const bool done = (initKenbyResources(), true);
    Q_UNUSED(done);
}

QIcon icon(const QString& name)
{
    init();
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QIcon result;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(file))
            result.addFile(file, QSize(size, size));
    }
    // A name without pictures is kept too, as a null icon, so its seven files are looked for only
    // once.
    cache.insert(name, result);
    return result;
}

} // namespace kenby::Resources
