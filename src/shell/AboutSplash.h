#pragma once

#include "shell/SplashWindow.h"

class QPushButton;

namespace kenby {

// The picture with an "OK" button, from the Help menu: gone at "OK" (or Escape), after a minute,
// or as soon as another window takes the focus.
class AboutSplash final : public SplashWindow {
    Q_OBJECT
public:
    explicit AboutSplash(QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_ok;
};

} // namespace kenby
