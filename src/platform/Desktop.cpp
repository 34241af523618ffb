#include "platform/Desktop.h"

namespace kenby::Desktop {

bool dragShowsContents()
{
    return false;
}

void setDragShowsContents(bool) {}

} // namespace kenby::Desktop
