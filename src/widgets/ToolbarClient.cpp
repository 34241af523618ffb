/*
 * Hands out one shared hub, built on the first call.
 */
#include "widgets/ToolbarClient.h"

namespace kenby {

ToolbarHub& ToolbarHub::instance()
{
    static ToolbarHub hub;
    return hub;
}

} // namespace kenby
