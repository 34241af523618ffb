#include "shell/Program.h"

#include "platform/Clock.h"
#include "platform/TerminationSignals.h"
#include "shell/Main.h"
#include "shell/Session.h"
#include "widgets/GuiFileChooser.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace kenby::Program {

namespace {

// Answers a modal window the way that changes nothing: a question gets "No" (a form asked to
// save its changes drops them, a delete is not confirmed), a form is cancelled.
void dismiss(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* button = box->button(QMessageBox::No);
        if (!button)
            button = box->escapeButton();
        if (!button)
            button = box->defaultButton();
        if (button) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
        return;
    }
    modal->close();
}

// The system asked the program to end: close as on Exit. The frame can only close once no modal
// window or popup menu runs a loop of its own over it: those are answered first, innermost
// first, each given a moment to return to its caller.
void endAsOnExit(QPointer<Main> frame, int attempts)
{
    if (!frame)
        return;
    QWidget* open = QApplication::activePopupWidget();
    if (open)
        open->close();
    else if ((open = QApplication::activeModalWidget()))
        dismiss(open);
    if (!open) {
        frame->endSession();
        return;
    }
    // A window that will not go within a few seconds is left to the second signal.
    if (attempts > 0)
        QTimer::singleShot(20, frame, [frame, attempts] { endAsOnExit(frame, attempts - 1); });
}

} // namespace

void endAsOnExit(Main* frame)
{
    endAsOnExit(QPointer<Main>(frame), 250);
}

int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kenby"));
    QApplication::setOrganizationName(QStringLiteral("Kenby"));
    Resources::init();

    GuiPrompter prompter;
    GuiFileChooser files;
    SystemClock clock;
    Session session(Session::Paths::in(QDir::current()), prompter, files, clock);
    if (!session.start())
        return 1;
    int code = 0;
    {
        Main frame(session.context());
        frame.open();
        TerminationSignals terminations;
        QObject::connect(&terminations, &TerminationSignals::received, &frame,
                         [&frame] { endAsOnExit(&frame); });
        code = QApplication::exec();
    }
    session.finish();
    return code;
}

} // namespace kenby::Program
