#pragma once

#include "context/AppContext.h"
#include "platform/Request.h"
#include "widgets/BrowseButtons.h"
#include "widgets/BrowseList.h"
#include "widgets/ToolbarClient.h"

#include <QDialog>

namespace kenby {

// The base of every list window: a BrowseList with its BrowseButtons, the window's placement under
// its procedure's section (the frame's child window keeps it when the window is one of the frame's
// children), and the frame's record buttons. The same window serves as a child
// window of the frame (maintain) and as a modal selection list (run() with Request::Select).
//
// A browse configures it in its constructor and lays out list() and its buttons itself:
//   list()->setView({&Category::table(), Schema::key("CAT:KeyCategory")});
//   list()->setFormat("80L(2)|M~Category~L(2)@s25@");
//   list()->setLocator(Locator::Kind::Step, "Category");
//   addCommandButton(BrowseCommand::Insert, "Insert:2", "&Insert", [this] { ... }, false);
//   addCommandButton(BrowseCommand::Select, "Select", {}, [this] { selectCurrent(); });
//   list()->reload();
class BrowseWindow : public QDialog, public ToolbarClient {
    Q_OBJECT
public:
    // request: Select when called to pick a record; None (or anything else) to maintain.
    BrowseWindow(AppContext& ctx, const QString& procedure, Request request,
                 QWidget* parent = nullptr);

    AppContext& context() const { return m_ctx; }
    const QString& procedure() const { return m_procedure; }
    Request request() const { return m_request; }
    bool selecting() const { return m_request == Request::Select; }
    BrowseList* list() const { return m_list; }
    BrowseButtons* buttons() const { return m_buttons; }

    // A push button bound to a command, named as the control; hidden ones still work by key.
    QPushButton* addCommandButton(BrowseCommand command, const QString& objectName,
                                  const QString& text, std::function<void()> action,
                                  bool visible = true);

    // Shows the window modally; Completed when a row was selected (selectedId() names it).
    Response run();
    Response response() const { return m_response; }
    qint64 selectedId() const { return m_selectedId; }
    // The select button's usual action: takes the highlighted record and closes.
    void selectCurrent();
    // Shows the window modally to select; on a selection the chosen record, as it is stored now,
    // goes to buffer (Cancelled, buffer untouched, when none was chosen or it is gone).
    template <class R> Response selectInto(R& buffer)
    {
        if (run() != Response::Completed)
            return Response::Cancelled;
        auto chosen = m_ctx.db.template fetch<R>(m_selectedId);
        if (!chosen)
            return Response::Cancelled;
        buffer = *chosen;
        return Response::Completed;
    }
    // Closes the window, whether it is a child window of the frame or a dialog (cancelled).
    void closeWindow();

    // The window's size in dialog units of its font.
    void setDialogSize(int width, int height, bool resizable = true);
    QSize sizeHint() const override;

    ToolbarActions toolbarActions() const override;
    void toolbarAction(ToolbarAction action) override;

protected:
    // The section the window keeps its placement under on its own (outside the frame); the
    // procedure's unless the window opens in two kinds of place.
    void setPlacementSection(const QString& section) { m_section = section; }
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void announce();

    AppContext& m_ctx;
    QString m_procedure;
    QString m_section;
    Request m_request;
    BrowseList* m_list;
    BrowseButtons* m_buttons;
    QSize m_units{155, 155};
    bool m_resizable = true;
    bool m_placed = false;
    bool m_finishing = false;
    bool m_hadRows = false;
    Response m_response = Response::Cancelled;
    qint64 m_selectedId = 0;
};

} // namespace kenby
