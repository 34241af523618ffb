#include "widgets/Resources.h"

#include <QIcon>
#include <QString>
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
    QIcon result;
    if (name.isEmpty())
        return result;
    for (int size : {16, 24, 32, 48})
        result.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return result;
}

} // namespace kenby::Resources
