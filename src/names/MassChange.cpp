/*
 * Asks for a company name and its replacement, then starts the change of the records that carry
 * it. Both texts live in the context's globals: typing and the lookup write them there, and
 * updateProcess reads them there to enable the button. On leaving the first entry, companyLeft
 * checks a changed name against the card file and opens the company list if nobody has it. process
 * closes this window before the change begins, so the work must not depend on this object.
 */
#include "names/MassChange.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "names/BrowseCoNames.h"
#include "names/MassChgProcess.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace kenby {

namespace {

const ProcedureRegistrar registrar("MassChange",
                                   [](AppContext& ctx) -> QWidget* { return new MassChange(ctx); });

const QString kProcedure = QStringLiteral("MassChange");

QLineEdit* addEntry(QWidget* w, const DialogUnits& du, const char* name, const QString& prompt,
                    int y, const QString& status, const QString& tip)
{
    auto* label = new QLabel(prompt, w);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral(":PROMPT"));
    // Measures are dialog units. With y at 8 the entry spans 8 to 20 and its prompt starts at 10,
    // which lines up the two texts.
    label->setGeometry(du.rect(8, y + 2, 64, 10));
    auto* edit = new QLineEdit(w);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(du.rect(72, y, 170, 12));
    edit->setMaxLength(40);
    edit->setStatusTip(status);
    edit->setToolTip(tip);
    // Makes the prompt's & letter, where it has one, move the focus to the entry.
    label->setBuddy(edit);
    return edit;
}

} // namespace

MassChange::MassChange(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
{
    setFont(Fonts::standard());
    setWindowTitle(QStringLiteral("Mass Change Company Names"));
    setWindowIcon(Resources::icon(QStringLiteral("maintenance")));
    const DialogUnits du(font());
    setFixedSize(du.size(282, 78));

    m_company = addEntry(this, du, "GLOMASSCHANGECOMP", QStringLiteral("&Company Name:"), 8,
                         QStringLiteral("Company Name"),
                         QStringLiteral("The company name to replace; it may not be left blank"));
    auto* lookupButton = new QPushButton(QStringLiteral("?"), this);
    lookupButton->setObjectName(QStringLiteral("CALLLOOKUP"));
    lookupButton->setGeometry(du.rect(246, 8, 12, 12));
    lookupButton->setStatusTip(QStringLiteral("Lookup Companies"));
    lookupButton->setToolTip(QStringLiteral("Lookup Companies"));
    lookupButton->setAutoDefault(false);
    // A click on it must not count as leaving the entry, which would look the name up as well.
    lookupButton->setFocusPolicy(Qt::NoFocus);
    connect(lookupButton, &QPushButton::clicked, this, &MassChange::lookup);
    m_value = addEntry(this, du, "GLOBALMASSCHANGEVALUE", QStringLiteral("Mass Change Value:"), 26,
                       QStringLiteral("New Company Name"),
                       QStringLiteral("The new company name; it may not be left blank"));

    m_process = new QPushButton(QStringLiteral("Process Mass Change"), this);
    m_process->setObjectName(QStringLiteral("MASSCHANGE"));
    m_process->setGeometry(du.rect(120, 54, 90, 14));
    m_process->setStatusTip(QStringLiteral("Process Change"));
    m_process->setToolTip(QStringLiteral(
        "All records for the selected company name will be\nupdated with the new company name"));
    m_process->setEnabled(false);
    connect(m_process, &QPushButton::clicked, this, &MassChange::process);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.rect(214, 54, 45, 14));
    cancel->setAutoDefault(false);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, &MassChange::closeWindow);

    // Texts from an earlier use are offered again. setText does not send textEdited, so filling
    // the entries this way never writes back to the globals.
    m_company->setText(ctx.globals.GloMassChangeComp.str());
    m_value->setText(ctx.globals.GlobalMassChangeValue.str());
    // Has to match the text just filled in, or leaving the entry untouched would count as a change
    // and set off the check.
    m_companyOnEntry = m_company->text();
    connect(m_company, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_ctx.globals.GloMassChangeComp = t;
        updateProcess();
    });
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_ctx.globals.GlobalMassChangeValue = t;
        updateProcess();
    });
    connect(m_company, &QLineEdit::editingFinished, this, &MassChange::companyLeft);
    m_company->installEventFilter(this);
    m_value->installEventFilter(this);
    // Done after the event filters are installed, so the FocusIn that follows reaches eventFilter,
    // which enables the button if both texts were already filled in.
    m_company->setFocus();
}

void MassChange::updateProcess()
{
    m_process->setEnabled(!m_ctx.globals.GloMassChangeComp.isEmpty() &&
                          !m_ctx.globals.GlobalMassChangeValue.isEmpty());
}

bool MassChange::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_company || watched == m_value)) {
        // Notes the text at the start of a visit, for companyLeft to compare with at its end.
        if (watched == m_company)
            m_companyOnEntry = m_company->text();
        updateProcess();
    }
    // The event is just watched and goes on, so the entry still gets its focus.
    return QDialog::eventFilter(watched, event);
}

void MassChange::companyLeft()
{
    const QString typed = m_company->text();
    if (typed == m_companyOnEntry)
        return;
    // Stored before the lookup can open. editingFinished comes on Enter and again when the focus
    // moves to the list, and the second call must find the text unchanged. Going from "Acme" to
    // "Acme Inc" thus checks once; the next signal compares "Acme Inc" with itself and returns.
    m_companyOnEntry = typed;
    updateProcess();
    if (typed.isEmpty())
        return;
    // The change matches the name exactly, letter case included: so does this check.
    if (!MassChgProcess::anyWith(m_ctx.db, m_ctx.globals.GloMassChangeComp.str()))
        lookup();
}

void MassChange::lookup()
{
    People buffer;
    // The list gets the typed name to start from. Unless a company is chosen, the global and the
    // entry keep what was typed.
    buffer.CompanyName = m_ctx.globals.GloMassChangeComp;
    if (BrowseCoNames::select(m_ctx, buffer, this) == Response::Completed) {
        // The global is set by hand because setText does not trigger the textEdited handler. The
        // noted text follows too, so a name picked from the list is not checked again on leaving.
        m_ctx.globals.GloMassChangeComp = buffer.CompanyName;
        m_company->setText(buffer.CompanyName.str());
        m_companyOnEntry = m_company->text();
    }
    updateProcess();
}

void MassChange::process()
{
    // The button's state is brought up to date first and then serves as the test, so the rule for
    // two filled texts stays in one place.
    updateProcess();
    if (!m_process->isEnabled())
        return;
    // The change goes on under its own progress window, over the frame, once this one is gone.
    QPointer<QWidget> frame = window() == this ? nullptr : window();
    // Taken out before closing, since the lambda must not reach through this window, which may be
    // gone when it runs. The context itself has to outlive the timer.
    AppContext& ctx = m_ctx;
    closeWindow();
    // Tied to the application object, because a timer tied to this window would be dropped with
    // it. The frame pointer turns null if the frame is destroyed first, and is null from the start
    // when the window stood alone.
    QTimer::singleShot(0, qApp, [&ctx, frame] { MassChgProcess::run(ctx, frame.data()); });
}

void MassChange::closeWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        reject();
}

void MassChange::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            WindowPlacement::restore(this, m_ctx.ini, kProcedure);
    }
}

void MassChange::done(int result)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Saved before QDialog::done hides the window, and just for a window that was shown on its
    // own; inside the frame its place is not stored.
    if (m_placed && !sub)
        WindowPlacement::save(this, m_ctx.ini, kProcedure, false);
    QDialog::done(result);
    if (sub)
        sub->close();
}

} // namespace kenby
