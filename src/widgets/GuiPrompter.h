#pragma once

#include "platform/Prompter.h"

class QWidget;

namespace kenby {

// Messages and questions as message boxes over the active window.
class GuiPrompter final : public Prompter {
public:
    int ask(const Message& message) override;
};

} // namespace kenby
