#include "widgets/FormDialog.h"

#include "context/AppContext.h"
#include "platform/StandardMessages.h"
#include "widgets/DialogUnits.h"
#include "widgets/WindowPlacement.h"

#include <QPushButton>
#include <QShortcut>

namespace kenby {

FormDialog::FormDialog(AppContext& ctx, const QString& procedure, Request request, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_procedure(procedure)
    , m_request(request)
{
    setFont(Fonts::standard());
    auto* ditto = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), this);
    connect(ditto, &QShortcut::activated, this, [this] {
        if (!viewOnly())
            m_fields.ditto(focusWidget(), m_procedure);
    });
}

Response FormDialog::run()
{
    exec();
    return m_response;
}

void FormDialog::setCaptions(const QString& resource,
                             const QList<QPair<Request, QString>>& byRequest)
{
    QString caption = resource;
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
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, &FormDialog::reject);
    }
}

void FormDialog::setDialogSize(int width, int height, bool resizable)
{
    m_resizable = resizable;
    const QSize size = DialogUnits(font()).size(width, height);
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
        if (failed)
            failed->setFocus();
        return;
    }
    switch (save()) {
    case SaveResult::Saved:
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
    if (viewOnly() || m_request == Request::Delete) {
        finish(Response::Cancelled);
        return;
    }
    if (isChanged()) {
        switch (m_ctx.prompter.ask(StandardMessages::saveRecord())) {
        case ButtonYes:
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
    if (!m_placed) {
        m_placed = true;
        m_fields.setReadOnly(viewOnly());
        WindowPlacement::restore(this, m_ctx.ini, m_procedure);
    }
}

void FormDialog::done(int result)
{
    if (m_placed)
        WindowPlacement::save(this, m_ctx.ini, m_procedure, m_resizable);
    QDialog::done(result);
}

} // namespace kenby
