#include "shell/Program.h"

#include "platform/Clock.h"
#include "platform/TerminationSignals.h"
#include "shell/DataFolder.h"
#include "shell/Main.h"
#include "shell/Session.h"
#include "widgets/GuiFileChooser.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace kenby::Program {

namespace {

// Answers a modal window the way that changes nothing: a question gets "No" (a form asked to
// save its changes drops them, a delete is not confirmed), a form is cancelled. The answer is
// given from the event loop, not from the caller's timer: a form that asks a question of its own
// on being cancelled runs that question's loop there, and the caller's next turn answers it.
void dismiss(QWidget* modal)
{
    static const char* const kPending = "kenbyDismissPending";
    if (modal->property(kPending).toBool())
        return;
    modal->setProperty(kPending, true);
    QTimer::singleShot(0, modal, [modal] {
        modal->setProperty(kPending, false);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* button = box->button(QMessageBox::No);
            // The program's own boxes carry buttons of their own text, known by their role.
            for (QAbstractButton* b : box->buttons())
                if (!button && box->buttonRole(b) == QMessageBox::NoRole)
                    button = b;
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
    });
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

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Kenby keeps a card file of people and their companies: addresses, phone "
        "numbers, e-mail, birthdays, calls, mailing lists and reports. The card file "
        "(Kenby.tps) and the settings (Kenby.INI) are kept in the working directory "
        "unless a folder is given."));
    parser.addHelpOption();
    parser.addVersionOption();
    DataFolder::addOptions(parser);
}

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kenby"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kenby"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KENBY_VERSION));
    // The desktop entry's name: the desktop shows its icon and name for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kenby.Kenby"));
}

// "--help" and "--version" answer without a display, so they work on any terminal.
void answerWithoutDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version") {
            QCoreApplication app(argc, argv);
            setNames();
            QCommandLineParser parser;
            describe(parser);
            parser.process(app); // prints and ends the program
        }
    }
}

// Once the system has asked the program to end, nobody is there to answer what the exit
// sequence still asks (a form's question whether to save, the backup's report): each is
// answered as it comes, the way that changes nothing, until the program has ended.
void answerUntilTheEnd()
{
    static QPointer<QTimer> answering;
    if (answering)
        return;
    answering = new QTimer(QCoreApplication::instance());
    answering->setInterval(50);
    QObject::connect(answering, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        else if (QWidget* modal = QApplication::activeModalWidget())
            dismiss(modal);
    });
    answering->start();
}

} // namespace

void endAsOnExit(Main* frame)
{
    endAsOnExit(QPointer<Main>(frame), 250);
    answerUntilTheEnd();
}

int run(int argc, char** argv)
{
    answerWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    setNames();
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    Resources::init();

    GuiPrompter prompter;
    const DataFolder::Choice folder = DataFolder::use(parser);
    if (!folder.ok) {
        std::fprintf(stderr, "kenby: %s\n", qPrintable(folder.error));
        Message m;
        m.title = QStringLiteral("Kenby");
        m.text = folder.error;
        m.icon = MessageIcon::Hand;
        prompter.ask(m);
        return 1;
    }
    GuiFileChooser files;
    SystemClock clock;
    Session session(Session::Paths::in(QDir(folder.path)), prompter, files, clock);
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
