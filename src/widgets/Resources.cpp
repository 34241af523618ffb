#include "widgets/Resources.h"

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

} // namespace kenby::Resources
