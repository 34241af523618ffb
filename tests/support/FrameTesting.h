#pragma once

#include "TestSupport.h"
#include "shell/Main.h"

namespace kenby::test {

// The frame over a test context, opened without its startup windows (the reminder lists, the
// names browse and the splash), which each test that wants them starts itself.
class OpenedFrame final : public Main {
public:
    explicit OpenedFrame(TestContext& t)
        : Main(t.ctx())
    {
        setStartupProcedures({});
        open();
    }
};

} // namespace kenby::test
