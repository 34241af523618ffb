#pragma once

#include <QMdiSubWindow>
#include <QPointer>

namespace kenby {

class ProfileFile;

// The frame's child window around one procedure's window. It keeps the window's position under the
// procedure's section of the settings file, and follows its content: content that closes itself
// closes the child window, content that hides or shows itself hides or shows it.
class ChildWindow final : public QMdiSubWindow {
    Q_OBJECT
public:
    // `ini` null: the window keeps no position.
    ChildWindow(const QString& procedure, QWidget* content, ProfileFile* ini);
    ~ChildWindow() override;

    const QString& procedure() const { return m_procedure; }
    QWidget* content() const { return m_content; }
    // True when the content had hidden itself before it was shown here.
    bool contentHidden() const { return m_hiddenByContent; }
    // Moves to the content's own place, if it chose one, then to the stored one, if any.
    void restorePlacement();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void savePlacement();
    // Moves just far enough to be seen whole in the workspace as it stands, where it fits.
    void keepInside();
    // The content closed itself (or went away): the child window goes with it.
    void contentGone();

    QString m_procedure;
    QPointer<QWidget> m_content;
    ProfileFile* m_ini;
    bool m_closing = false; // inside our own close
    bool m_probing = false; // handing the content its own close
    bool m_hiddenByContent = false;
    bool m_moved = false; // the content placed itself, at m_designed
    QPoint m_designed;
    bool m_gone = false;
    bool m_stored = false; // a position was stored, the user's
    bool m_shown = false;
};

} // namespace kenby
