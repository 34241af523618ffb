#pragma once

#include "context/AppContext.h"
#include "widgets/ToolbarClient.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSessionManager;
class QToolBar;

namespace kenby {

class ChildWindow;

// The application frame: a multiple-document window whose menu and toolbar start every other
// window of the program.
//
// Procedure windows. start() builds the procedure's window from the ProcedureRegistry and shows it
// as a child window (an MDI child) or, for a free-standing procedure, as a window of its own above
// the frame. Any number of copies may be open; each is independent. A window ends when it closes:
// when the content closes itself, its child window goes with it.
//
// Window positions are the frame's business, not each window's: it restores a window's stored
// position and size under the procedure's section of the settings file before showing it, and
// stores them as the window closes. A window opts out with the dynamic property
// "kenbyNoPlacement" = true (the splash windows, which are always centred). A content window that
// moved itself before it was returned is shown at that place until a position is stored. Modal
// forms (QDialog run by exec() from another window) are not started here and place themselves
// with WindowPlacement.
//
// Record buttons. The toolbar's record buttons stay disabled until the active child window's
// content implements ToolbarClient; then those it supports are enabled, asked again whenever it
// announces a change through ToolbarHub, and a pressed button is handed on to it.
class SelectionKeeper;

class Main : public QMainWindow, public ProcedureStarter {
    Q_OBJECT
public:
    explicit Main(AppContext& context, QWidget* parent = nullptr);
    ~Main() override;

    // Restores the frame's position, loads the settings, shows the frame and, once it is shown,
    // starts the startup procedures that exist.
    void open();

    // ProcedureStarter: false when no such procedure exists in this build.
    bool start(const QString& procedure) override;
    // As start(), returning the procedure's window (nullptr when none was opened).
    QWidget* launch(const QString& procedure);

    // BirthdayList, AnniversaryList, BrowsePeople2 and then BramwellSplash.
    static QStringList defaultStartupProcedures();
    const QStringList& startupProcedures() const { return m_startup; }
    void setStartupProcedures(const QStringList& procedures) { m_startup = procedures; }

    QMdiArea* area() const { return m_area; }
    QToolBar* toolBar() const { return m_toolBar; }
    QAction* recordAction(ToolbarAction action) const { return m_record.value(action); }
    // The menu command or program button that starts `procedure` (the first one found).
    QAction* commandFor(const QString& procedure) const;
    // Enables each command whose procedure exists (procedures may register after the menu).
    void refreshCommands();

    // The desktop session is ending: the program closes as it does on Exit.
    void endSession();

    // Menu actions.
    void printSetup();
    void cut();
    void copy();
    void paste();
    void tile();
    void cascade();
    // Lines the minimized child windows up along the bottom of the frame.
    void arrangeIcons();
    void helpIndex();

Q_SIGNALS:
    // A procedure's window was opened (window is nullptr for a procedure that opened none).
    void procedureStarted(const QString& procedure, QWidget* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    QMenu* addMenu(QMenu* parent, const QString& text, const QString& tip = {});
    QAction* addCommand(QMenu* menu, const QString& text, const QString& procedure,
                        const QString& tip = {}, const QKeySequence& key = {},
                        const QString& icon = {});
    QAction* addAction(QMenu* menu, const QString& text, const QString& tip,
                       const QKeySequence& key, const QString& icon, void (Main::*slot)());
    void addRecordButton(ToolbarAction action, const QString& tip, const QString& icon,
                         bool hidden = false);
    void fillWindowMenu();
    void startStartupProcedures();
    void updateRecordButtons();
    void recordButtonPressed(ToolbarAction action);
    ToolbarClient* activeClient() const;
    void focusedEditor(const char* method);
    // Closes every procedure window; false when one refuses.
    bool closeProcedureWindows();
    void commitData(QSessionManager& manager);

    AppContext& m_context;
    QMdiArea* m_area = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_commands;
    QMap<ToolbarAction, QAction*> m_record;
    QStringList m_startup;
    // Free-standing procedure windows and their procedures.
    QHash<QWidget*, QString> m_freeWindows;
    bool m_closed = false;
    // The entry the Edit menu's commands act on when the menu holds the focus.
    QPointer<QWidget> m_lastEditor;
    SelectionKeeper* m_selectionKeeper = nullptr;
};

} // namespace kenby
