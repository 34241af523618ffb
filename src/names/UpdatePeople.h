#pragma once

#include "data/Records.h"
#include "platform/Request.h"

class QWidget;

namespace kenby {

struct AppContext;

// The form on which one person is added, changed or viewed (placeholder until the form lands).
class UpdatePeople {
public:
    // keepBuffer: for an insert, start from the buffer as it is (the names browse's Duplicate)
    // instead of clearing it first.
    static Response run(AppContext& ctx, Request request, People& buffer, QWidget* parent = nullptr,
                        bool keepBuffer = false);
};

} // namespace kenby
