#pragma once

#include "shell/SplashWindow.h"

namespace kenby {

// The picture shown once as the program starts: gone after two seconds, at the first click on it,
// or as soon as another window takes the focus.
class BramwellSplash final : public SplashWindow {
    Q_OBJECT
public:
    explicit BramwellSplash(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace kenby
