#pragma once

#include "platform/Request.h"
#include "widgets/FormFields.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QPushButton;

namespace kenby {

struct AppContext;

// The base of every update form: the request and the caption it sets, the window's placement
// under the procedure's section, OK and Cancel, the "Save Record" question when a changed record
// is cancelled, view mode (read-only entries, OK only closes) and ditto (Ctrl+' in a ditto entry).
//
// A form binds its entries in its constructor (fields().bind(...)), calls fields().load(), and
// implements save(). FormRecord<R> adds the record buffer, change detection and the writes.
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

    // Shows the form modally and answers whether the request was completed.
    Response run();

    // OK: in view mode closes; otherwise stores the entries, saves, and closes when saved.
    void accept() override;
    // Cancel, Escape or the close box: asks "Save Record" when the record was changed.
    void reject() override;

protected:
    FormDialog(AppContext& ctx, const QString& procedure, Request request,
               QWidget* parent = nullptr);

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
    Response m_response = Response::Cancelled;
    bool m_resizable = false;
    bool m_placed = false;
};

} // namespace kenby
