/*
 * Answers file requests from the program with a modal file dialog.
 */
#pragma once

#include "platform/FileChooser.h"

namespace kenby {

class GuiFileChooser final : public FileChooser {
public:
    QString choose(const FileRequest& request) override;
};

} // namespace kenby
