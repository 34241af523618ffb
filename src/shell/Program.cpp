#include "shell/Program.h"

#include "platform/Clock.h"
#include "shell/Main.h"
#include "shell/Session.h"
#include "widgets/GuiFileChooser.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QIcon>

namespace kenby::Program {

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
        code = QApplication::exec();
    }
    session.finish();
    return code;
}

} // namespace kenby::Program
