/*
 * Runs the command line program. Command objects register themselves as they are constructed;
 * main() reads the options before the command, picks the longest command name that the words begin
 * with, and has parse() sort the remaining words into Arguments. Unless the command declines it,
 * Session::open() then loads the settings and opens the card file before the command's function
 * runs. Errors go to standard error through error(), results to standard output, and the
 * function's return value becomes the exit status.
 */
#include "cli/Cli.h"

#include "platform/StandardMessages.h"
#include "shell/StoreSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace kenby::cli {

namespace {

QList<const Command*>& registry()
{
    // Built on first use, because Command constructors in other source files run during static
    // initialisation, in no fixed order between files.
    static QList<const Command*> all;
    return all;
}

// parse() adds this to every command's own options, so --dir is accepted after the command as well
// as before it.
const OptionSpec kDir{QStringLiteral("--dir"), true};

// The handler that was in place before quietMessages(); main() stores it when installing the
// filter, and messages that are not dropped are passed on to it.
QtMessageHandler g_qtMessages = nullptr;

// Qt notes on every run as root, or without a login session, that it has no runtime folder; the
// program never uses one, so that one notice is left out of what it prints. Every other message
// goes on as Qt would print it.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, message);
}

void write(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString overview()
{
    QString out = QStringLiteral(
        "Usage: kenby-cli [--dir DIR] COMMAND [OPTIONS] [ARGUMENTS]\n"
        "\n"
        "Works on the card file Kenby.tps and the settings Kenby.INI in the working folder, or\n"
        "in DIR, through the same code as the Kenby windows.\n"
        "\n"
        "Commands:\n");
    // The negative width pads the name on the right to 16 columns, so the summaries line up.
    for (const Command* c : commands())
        out += QStringLiteral("  %1%2\n").arg(c->name, -16).arg(c->summary);
    out += QStringLiteral("\n"
                          "Options:\n"
                          "  --dir DIR       the folder of Kenby.tps and Kenby.INI\n"
                          "  --help          this text; COMMAND --help describes a command\n"
                          "\n"
                          "Errors go to standard error; the exit status is 0 on success, 1 when\n"
                          "the command failed and 2 when it was called wrongly.\n");
    return out;
}

QString commandHelp(const Command& c)
{
    return QStringLiteral("Usage: kenby-cli [--dir DIR] ") + c.usage + QStringLiteral("\n\n") +
           c.summary + QStringLiteral("\n\n") + c.help;
}

// Splits the arguments after the command by its options; false, after the message, on a word
// that the command does not take.
bool parse(const Command& c, const QStringList& words, Arguments& args)
{
    QList<OptionSpec> specs = c.options;
    specs << kDir;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // Only words beginning with two dashes are options: "-" and "-5" are positional, and after
        // a bare "--" so is everything, even "--help".
        if (onlyPositional || !w.startsWith(QLatin1String("--")) || w == QLatin1String("-")) {
            args.positional << w;
            continue;
        }
        if (w == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        if (w == QLatin1String("--help")) {
            // Parsing goes on after --help, so a wrong option later in the line still fails as a
            // usage error instead of showing the help.
            args.help = true;
            continue;
        }
        // Splits at the first "=" only: "--dir=a=b" gives the name "--dir" and the value "a=b".
        const qsizetype eq = w.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? w : w.left(eq);
        const OptionSpec* spec = nullptr;
        for (const auto& s : specs) {
            if (s.name == name)
                spec = &s;
        }
        if (!spec) {
            error(
                QStringLiteral("Unknown option"),
                QStringLiteral("%1 does not take %2 (see kenby-cli %1 --help).").arg(c.name, name));
            return false;
        }
        if (!spec->takesValue) {
            if (eq >= 0) {
                error(QStringLiteral("Invalid option"),
                      QStringLiteral("%1 takes no value.").arg(name));
                return false;
            }
            args.flags << name;
            continue;
        }
        QString value;
        // "--name=" is a given but empty value; only an option at the very end without "=" is
        // reported as missing one.
        if (eq >= 0) {
            value = w.mid(eq + 1);
        } else if (i + 1 < words.size()) {
            // The next word is taken whatever it looks like, so an option's value may itself begin
            // with dashes. The increment keeps the loop from reading it again.
            value = words[++i];
        } else {
            error(QStringLiteral("Missing value"), QStringLiteral("%1 needs a value.").arg(name));
            return false;
        }
        args.options[name].append(value);
    }
    return true;
}

} // namespace

Command::Command(QString name_, QString usage_, QString summary_, QString help_,
                 QList<OptionSpec> options_, int (*run_)(Session&, const Arguments&),
                 bool opensCardFile_)
    : name(std::move(name_))
    , usage(std::move(usage_))
    , summary(std::move(summary_))
    , help(std::move(help_))
    , options(std::move(options_))
    , run(run_)
    , opensCardFile(opensCardFile_)
{
    // The registry keeps the address, so a Command has to stay in place for as long as the
    // registry is used. A copy would not register itself, as only this constructor appends.
    registry().append(this);
}

const QList<const Command*>& commands()
{
    auto& all = registry();
    // Sorts the registry itself in place, since the order of registration depends on static
    // initialisation; the overview and the group listing in main() take their order from here.
    std::sort(all.begin(), all.end(),
              [](const Command* a, const Command* b) { return a->name < b->name; });
    return all;
}

int StderrPrompter::ask(const Message& message)
{
    error(message);
    // Custom buttons are numbered from 1, so without a default the first one is the answer.
    if (!message.customButtons.isEmpty())
        return message.defaultButton > 0 ? message.defaultButton : 1;
    if (message.defaultButton != 0)
        return message.defaultButton;
    // With no default, the first offered button in this order answers. Yes comes last, so a plain
    // Yes/No question is answered No.
    for (int b : {ButtonOk, ButtonAbort, ButtonCancel, ButtonNo, ButtonYes}) {
        if (message.buttons & b)
            return b;
    }
    return ButtonOk;
}

void error(const QString& caption, const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('\n'));
    write(stderr, QStringLiteral("kenby-cli: ") +
                      (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) + t +
                      QLatin1Char('\n'));
}

void error(const Message& message)
{
    error(message.title, message.text);
}

void print(const QString& text)
{
    write(stdout, text + QLatin1Char('\n'));
}

bool Session::open(const QString& dir)
{
    QDir folder = dir.isEmpty() ? QDir::current() : QDir(dir);
    // Checked before anything is opened, so a mistyped --dir ends with a message here.
    if (!folder.exists()) {
        error(QStringLiteral("Cannot open folder"),
              QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(dir)));
        return false;
    }
    m_ini = std::make_unique<ProfileFile>(folder.filePath(QStringLiteral("Kenby.INI")));
    // An unreadable settings file reads as the defaults, as at the program's start.
    m_ini->load();
    const QString data = folder.filePath(QStringLiteral("Kenby.tps"));
    // The store the settings choose, as the program's start chooses it.
    const StoreSettings store = StoreSettings::read(*m_ini);
    auto opened = store.open(data);
    if (!opened.db) {
        error(StandardMessages::fileAccessError(store.label(data), opened.error));
        return false;
    }
    m_db = std::move(opened.db);
    // Built last, from the database and settings made above. Until open() has returned true,
    // context() and db() would dereference null pointers.
    m_context.reset(new AppContext{*m_db, *m_ini, m_prompter, m_files, m_clock, Globals{}});
    return true;
}

int main(int argc, char** argv)
{
    // Reports lay their text out in fonts, which only a GUI application has (drawn off screen).
    bool fonts = false;
    // The arguments are searched before any application object exists, because the answer decides
    // which class to construct. Any word equal to "report" counts, even an option's value.
    for (int i = 1; i < argc; ++i)
        fonts = fonts || qstrcmp(argv[i], "report") == 0;
    // Has to be set before QGuiApplication is constructed, which is when Qt loads its platform
    // plugin. A platform chosen by the user is kept.
    if (fonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed ahead of the application object, so that messages from its construction pass
    // through the filter too.
    g_qtMessages = qInstallMessageHandler(quietMessages);
    const std::unique_ptr<QCoreApplication> app(fonts ? new QGuiApplication(argc, argv)
                                                      : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("kenby-cli"));
    QStringList words = QCoreApplication::arguments().mid(1);

    // Options before the command: --dir and --help.
    QString dir;
    while (!words.isEmpty() && words.first().startsWith(QLatin1String("--"))) {
        const QString w = words.takeFirst();
        if (w == QLatin1String("--help")) {
            write(stdout, overview());
            return kOk;
        }
        if (w == QLatin1String("--dir") && !words.isEmpty()) {
            dir = words.takeFirst();
        } else if (w.startsWith(QLatin1String("--dir="))) {
            // Drops the six characters of "--dir=": "--dir=/tmp/a" leaves "/tmp/a".
            dir = w.mid(6);
        } else {
            error(QStringLiteral("Unknown option"), w + QStringLiteral(" (see kenby-cli --help)."));
            return kUsage;
        }
    }
    if (words.isEmpty()) {
        // A call without a command is an error, so here the overview goes to standard error; with
        // --help it goes to standard output.
        write(stderr, overview());
        return kUsage;
    }
    // The longest command name that the words begin with ("list create" before "list").
    const Command* command = nullptr;
    int taken = 0;
    for (const Command* c : commands()) {
        const QStringList parts = c->name.split(QLatin1Char(' '));
        // Skips names longer than the input and those no longer than the best match so far. For
        // "list create x", "list" sets taken to 1, "list create" raises it to 2, and only "x" is
        // left for parse().
        if (parts.size() > words.size() || parts.size() <= taken)
            continue;
        if (words.mid(0, parts.size()) == parts) {
            command = c;
            taken = int(parts.size());
        }
    }
    if (!command) {
        // "list --help": the subcommands of a group.
        QStringList group;
        for (const Command* c : commands()) {
            if (c->name.startsWith(words.first() + QLatin1Char(' ')))
                group << QStringLiteral("  kenby-cli ") + c->usage;
        }
        if (!group.isEmpty() && words.contains(QLatin1String("--help"))) {
            write(stdout, QStringLiteral("Usage:\n") + group.join(QLatin1Char('\n')) +
                              QStringLiteral("\n"));
            return kOk;
        }
        // Within a group two words are shown, as the first alone is a valid start: "list foo"
        // rather than "list".
        error(QStringLiteral("Unknown command"),
              (group.isEmpty() ? words.first() : words.mid(0, 2).join(QLatin1Char(' '))) +
                  QStringLiteral(" (see kenby-cli --help)."));
        return kUsage;
    }
    Arguments args;
    if (!parse(*command, words.mid(taken), args))
        return kUsage;
    if (args.help) {
        write(stdout, commandHelp(*command));
        return kOk;
    }
    // A --dir after the command overrides one before it, and the last of several wins: "--dir a
    // export --dir b" works in b.
    if (args.has(kDir.name))
        dir = args.value(kDir.name);
    Session session;
    // Set for every command, as one that opens no card file still needs to know the folder.
    session.workDir = dir;
    if (!command->opensCardFile)
        return command->run(session, args);
    if (!session.open(dir))
        return kFailed;
    // The result is held while the card file is closed, which happens whether the command
    // succeeded or not.
    const int code = command->run(session, args);
    session.db().close();
    return code;
}

} // namespace kenby::cli
