#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

namespace kenby {

// The product's picture in a small frameless window, centred on the screen, that closes by itself
// when its timer fires or when it loses the focus. It keeps no position.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    // The picture both windows show at their top left, at its own size.
    static QString pictureResource();

    // Single-shot, started when the window is first shown.
    QTimer* timer() const { return m_timer; }
    const QPixmap& picture() const { return m_picture; }

protected:
    SplashWindow(const QString& procedure, int hundredths, QWidget* parent);

    // Posts the close, as the window's closing conditions may arise inside its own event handling.
    void closeSoon();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTimer* m_timer;
    QPixmap m_picture;
    bool m_shown = false;
    bool m_closing = false;
};

} // namespace kenby
