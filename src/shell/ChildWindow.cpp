#include "shell/ChildWindow.h"

#include "platform/ProfileFile.h"
#include "widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

namespace kenby {

ChildWindow::ChildWindow(const QString& procedure, QWidget* content, ProfileFile* ini)
    : m_procedure(procedure)
    , m_content(content)
    , m_ini(ini)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(procedure + QStringLiteral("Window"));
    // A content window that placed itself (e.g. at the top left of the frame) keeps that place
    // until a stored one exists.
    m_moved = content->testAttribute(Qt::WA_Moved);
    m_designed = content->pos();
    m_hiddenByContent =
        content->isHidden() && content->testAttribute(Qt::WA_WState_ExplicitShowHide);
    setWidget(content);
    // The content's window icon is the child window's (the title bar shows it).
    if (content->testAttribute(Qt::WA_SetWindowIcon))
        setWindowIcon(content->windowIcon());
    if (m_moved)
        move(m_designed);
    content->installEventFilter(this);
    connect(content, &QObject::destroyed, this, [this] {
        if (!m_closing)
            contentGone();
    });
}

ChildWindow::~ChildWindow()
{
    if (m_content) {
        m_content->removeEventFilter(this);
        disconnect(m_content, nullptr, this, nullptr);
    }
}

void ChildWindow::restorePlacement()
{
    // The frame's workspace puts a new child window at its top left: the designed place again.
    if (m_moved)
        move(m_designed);
    // A place meant for the frame at its designed size, or the one the workspace chose beside
    // the windows already open, may run past a smaller workspace's edge: the window moves in
    // just far enough to be seen whole. A stored place is the user's and stays as it is.
    keepInside();
    m_stored = m_ini && m_ini->contains(m_procedure, QStringLiteral("XPos")) &&
               m_ini->contains(m_procedure, QStringLiteral("YPos"));
    if (m_ini)
        WindowPlacement::restore(this, *m_ini, m_procedure);
}

void ChildWindow::keepInside()
{
    if (const QWidget* space = parentWidget()) {
        const QRect r = WindowPlacement::inside(geometry(), space->rect());
        if (r.topLeft() != pos())
            move(r.topLeft());
    }
}

void ChildWindow::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // A window already open that is larger than the workspace gives it scroll bars once this
    // one is on it: a place at the bottom or right edge then lies partly under them.
    if (!m_stored)
        QTimer::singleShot(0, this, [this] {
            if (!m_gone)
                keepInside();
        });
}

void ChildWindow::savePlacement()
{
    if (!m_ini || !m_content)
        return;
    const bool fixed = m_content->minimumSize() == m_content->maximumSize();
    WindowPlacement::save(this, *m_ini, m_procedure, !fixed);
}

void ChildWindow::closeEvent(QCloseEvent* event)
{
    if (m_gone) {
        event->accept();
        return;
    }
    m_closing = true;
    QMdiSubWindow::closeEvent(event); // asks the content first; it may refuse
    m_closing = false;
    if (event->isAccepted()) {
        savePlacement();
        m_gone = true;
    }
}

void ChildWindow::contentGone()
{
    if (m_gone)
        return;
    m_gone = true;
    savePlacement();
    hide();
    deleteLater();
}

bool ChildWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_content)
        return QMdiSubWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close: {
        if (m_closing || m_probing || m_gone)
            break;
        // The content closes itself. Whether it accepts shows only after its own handler has run,
        // and a hidden (minimized) content gives no other sign: hand it the close here and read
        // the answer.
        m_probing = true;
        QCloseEvent probe;
        QCoreApplication::sendEvent(m_content, &probe);
        m_probing = false;
        event->setAccepted(probe.isAccepted());
        if (probe.isAccepted())
            contentGone();
        return true;
    }
    case QEvent::HideToParent:
        // Minimizing hides the content too; only a hide of its own is followed.
        if (!m_closing && !m_gone && isVisible() && !isMinimized()) {
            m_hiddenByContent = true;
            hide();
        }
        break;
    case QEvent::ShowToParent:
        if (m_hiddenByContent && !m_gone) {
            m_hiddenByContent = false;
            show();
        }
        break;
    default:
        break;
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

} // namespace kenby
