#pragma once

#include "platform/Request.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormBuilder.h"
#include "widgets/FormFields.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QPushButton;
class QTabWidget;

namespace kenby {

struct AppContext;

// The base of every update form: the request and the caption it sets, the window's placement
// under the procedure's section, OK and Cancel, the "Save Record" question when a changed record
// is cancelled, view mode (read-only entries, OK only closes) and ditto (Ctrl+' in a ditto entry).
//
// A form builds its tabs from their descriptions in its constructor (addSheet, addPage,
// addControls: see FormBuilder.h), adds OK and Cancel (addOkCancel), calls fields().load(), and
// implements save(). FormRecord<R> adds the record buffer, change detection, the writes and the
// static run with its delete path.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    enum class SaveResult {
        Saved,              // written: the form closes, completed
        Stay,               // not written; the form stays open as the user left it
        CloseWithoutSaving, // not written; the form closes, cancelled
    };

    AppContext& context() const { return m_ctx; }
    const QString& procedure() const { return m_procedure; }
    Request request() const { return m_request; }
    bool viewOnly() const { return m_request == Request::View; }
    FormFields& fields() { return m_fields; }
    Response response() const { return m_response; }

    // Shows the form modally and answers whether the request was completed; cancelled at once
    // when the form could not be made ready.
    Response run();
    // False when opening failed (a record that could not be reserved): the form is not shown.
    virtual bool ready() const { return true; }

    // The window's dialog units, from its font: one scale for every page of the form.
    const DialogUnits& units() const { return m_units; }
    // A control of the form by its object name.
    template <class W = QWidget> W* control(const QString& name) const
    {
        return findChild<W*>(name);
    }

    // OK: in view mode closes; otherwise stores the entries, saves, and closes when saved.
    void accept() override;
    // Cancel, Escape or the close box: asks "Save Record" when the record was changed.
    void reject() override;

protected:
    // The window is named after its procedure, which is also its help topic when the help has a
    // page for it (otherwise F1 shows the caller's).
    FormDialog(AppContext& ctx, const QString& procedure, Request request,
               QWidget* parent = nullptr);

    // Puts a widget of the window (or of a page) at a rectangle in dialog units.
    void place(QWidget* widget, const QRect& units);
    // The sheet of tabs ("CurrentTab"), at its rectangle in the window.
    QTabWidget* addSheet(const QRect& units);
    // A tab of the sheet, named "Tab:1", "Tab:2", … in order, laid out in dialog units.
    QWidget* addPage(QTabWidget* sheet, const QString& title, const QString& tip = {});
    // The window itself as the page of a form without tabs.
    QWidget* windowPage();
    // Builds a tab's description on the page and binds it to the buffer.
    template <class R>
    void addControls(QWidget* page, R& buffer, std::span<const FormControl<R>> rows,
                     const PromptColumn& column = {})
    {
        FormBuilder::build(page, m_fields, buffer, rows, column);
    }
    // "OK" (the default button) and "Cancel" at their rectangles, wired to accept and reject.
    void addOkCancel(const QRect& ok, const QRect& cancel, const QString& okTip = {},
                     const QString& cancelTip = {});

    // The caption for the request; resource stands for a request the table does not name.
    void setCaptions(const QString& resource, const QList<QPair<Request, QString>>& byRequest);
    void setOkCancel(QPushButton* ok, QPushButton* cancel);
    // The window's size in dialog units of its font.
    void setDialogSize(int width, int height, bool resizable = false);

    // Whether the record was changed since it was read.
    virtual bool isChanged() { return m_fields.edited(); }
    // Writes the stored entries' record.
    virtual SaveResult save() = 0;
    // The form closes without saving (to undo what opening it did, such as a reserved record).
    virtual void abandon() {}

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void finish(Response response);

    AppContext& m_ctx;
    QString m_procedure;
    Request m_request;
    FormFields m_fields;
    DialogUnits m_units;
    Response m_response = Response::Cancelled;
    bool m_resizable = false;
    bool m_placed = false;
};

} // namespace kenby
