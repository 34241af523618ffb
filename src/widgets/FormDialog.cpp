/*
 * Runs a form from opening to its answer. The accept and reject handlers close it through finish,
 * which records the response before done ends the modal loop, so run can return it. On OK the
 * entries are stored in the record buffer first, then the derived form's save writes the record.
 * Pages are laid out in dialog units, with a FormLayout created for a page when it has none. The
 * window's placement is restored at the first show and saved again in done.
 */
#include "widgets/FormDialog.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "platform/StandardMessages.h"
#include "widgets/FormLayout.h"
#include "widgets/Help.h"
#include "widgets/WindowPlacement.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>

namespace kenby {

FormDialog::FormDialog(AppContext& ctx, const QString& procedure, Request request, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_procedure(procedure)
    , m_request(request)
    , m_units(Fonts::standard())
{
    setFont(Fonts::standard());
    setObjectName(procedure);
    if (Help::hasPage(procedure))
        setProperty("helpTopic", procedure);
    auto* ditto = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), this);
    connect(ditto, &QShortcut::activated, this, [this] {
        // Setting text from code works on a read-only entry too, so view mode has to be tested
        // here.
        if (!viewOnly())
            m_fields.ditto(focusWidget(), m_procedure);
    });
}

Response FormDialog::run()
{
    if (!ready())
        return Response::Cancelled;
    exec();
    return m_response;
}

QWidget* FormDialog::windowPage()
{
    if (!FormLayout::of(this))
        new FormLayout(this, m_units);
    return this;
}

void FormDialog::place(QWidget* widget, const QRect& units)
{
    // The parent decides the page: a control created on a tab is placed by that tab's layout, one
    // without a parent by the window's.
    QWidget* page = widget->parentWidget() ? widget->parentWidget() : windowPage();
    FormLayout* layout = FormLayout::of(page);
    if (!layout)
        layout = new FormLayout(page, m_units);
    layout->add(widget, units);
}

QTabWidget* FormDialog::addSheet(const QRect& units)
{
    auto* sheet = new QTabWidget(windowPage());
    sheet->setObjectName(QStringLiteral("CurrentTab"));
    place(sheet, units);
    return sheet;
}

QWidget* FormDialog::addPage(QTabWidget* sheet, const QString& title, const QString& tip)
{
    auto* page = new QWidget(sheet);
    // The count is read before addTab, so the first page sees 0 and becomes "Tab:1".
    page->setObjectName(QStringLiteral("Tab:%1").arg(sheet->count() + 1));
    new FormLayout(page, m_units);
    const int index = sheet->addTab(page, title);
    if (!tip.isEmpty())
        sheet->setTabToolTip(index, tip);
    return page;
}

void FormDialog::addOkCancel(const QRect& ok, const QRect& cancel, const QString& okTip,
                             const QString& cancelTip)
{
    auto* okButton = new QPushButton(QStringLiteral("OK"), windowPage());
    okButton->setObjectName(QStringLiteral("OK"));
    okButton->setToolTip(okTip);
    place(okButton, ok);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("Cancel"));
    cancelButton->setToolTip(cancelTip);
    place(cancelButton, cancel);
    setOkCancel(okButton, cancelButton);
}

void FormDialog::setCaptions(const QString& resource,
                             const QList<QPair<Request, QString>>& byRequest)
{
    QString caption = resource;
    // The loop runs to the end, so of two texts for the same request the later one wins.
    for (const auto& [request, text] : byRequest)
        if (request == m_request)
            caption = text;
    setWindowTitle(caption);
}

void FormDialog::setOkCancel(QPushButton* ok, QPushButton* cancel)
{
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &FormDialog::accept);
    if (cancel) {
        // A push button in a dialog is auto-default and would take Enter over from OK while it has
        // the focus.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, &FormDialog::reject);
    }
}

void FormDialog::setDialogSize(int width, int height, bool resizable)
{
    // Kept for done, which passes it on when the placement is saved.
    m_resizable = resizable;
    const QSize size = m_units.size(width, height);
    if (resizable)
        resize(size);
    else
        setFixedSize(size);
}

void FormDialog::accept()
{
    if (viewOnly()) {
        finish(Response::Cancelled);
        return;
    }
    QString error;
    QWidget* failed = nullptr;
    if (!m_fields.store(&error, &failed)) {
        m_ctx.prompter.inform(QStringLiteral("Invalid Entry"), error);
        if (failed) {
            // The entry may stand on a tab behind the one in front: bring its tab forward first.
            for (QWidget* w = failed; w && w != this; w = w->parentWidget()) {
                // QTabWidget holds its pages in an inner QStackedWidget, so the sheet is two
                // parents above the page. At that point w is the page itself, which
                // setCurrentWidget needs. The climb goes on to the window, so a sheet inside
                // another sheet's page has both brought forward.
                auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
                if (auto* sheet =
                        stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                    sheet->setCurrentWidget(w);
            }
            failed->setFocus();
        }
        return;
    }
    // The user's own command: a server found out of reach is tried again now, not after the
    // pause the program's own actions wait.
    m_ctx.db.retryServer();
    switch (save()) {
    case SaveResult::Saved:
        // Ditto reads the members after save has succeeded, so values that save itself filled in
        // are remembered too.
        m_fields.remember(m_procedure);
        finish(Response::Completed);
        break;
    case SaveResult::Stay:
        break;
    case SaveResult::CloseWithoutSaving:
        abandon();
        finish(Response::Cancelled);
        break;
    }
}

void FormDialog::reject()
{
    // These requests close without the question and without abandon(), so an override of abandon()
    // is not reached from here.
    if (viewOnly() || m_request == Request::Delete) {
        finish(Response::Cancelled);
        return;
    }
    if (isChanged()) {
        switch (m_ctx.prompter.ask(StandardMessages::saveRecord())) {
        case ButtonYes:
            // Yes takes the whole OK path. An invalid entry or SaveResult::Stay leaves the form
            // open, so this must return and not run on into abandon().
            accept();
            return;
        case ButtonNo:
            break;
        default:
            return;
        }
    }
    abandon();
    finish(Response::Cancelled);
}

void FormDialog::finish(Response response)
{
    m_response = response;
    done(response == Response::Completed ? Accepted : Rejected);
}

void FormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come more than once, and a second restore would undo the user's moving of
    // the window. The read-only state waits until here because derived constructors bind their
    // entries after the base constructor has run.
    if (!m_placed) {
        m_placed = true;
        m_fields.setReadOnly(viewOnly());
        // Inside the frame, the child window keeps the placement.
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            WindowPlacement::restore(this, m_ctx.ini, m_procedure);
    }
}

void FormDialog::done(int result)
{
    // A form that was not shown has no placement of its own to save.
    if (m_placed && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        WindowPlacement::save(this, m_ctx.ini, m_procedure, m_resizable);
    QDialog::done(result);
}

} // namespace kenby
