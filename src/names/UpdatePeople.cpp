#include "names/UpdatePeople.h"

namespace kenby {

Response UpdatePeople::run(AppContext&, Request, People&, QWidget*, bool)
{
    return Response::Cancelled;
}

} // namespace kenby
