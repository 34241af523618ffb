#pragma once

#include "context/AppContext.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace kenby::cli {

// The arguments of one command: options by name (a repeated option keeps every value, in order),
// flags, and the rest in order.
struct Arguments {
    QMap<QString, QStringList> options;
    QStringList flags;
    QStringList positional;
    bool help = false;

    QString value(const QString& name) const
    {
        const auto v = options.value(name);
        return v.isEmpty() ? QString() : v.last();
    }
    QStringList values(const QString& name) const { return options.value(name); }
    bool has(const QString& name) const { return options.contains(name) || flags.contains(name); }
};

// A command's option: "--dir" takes a value unless it is a flag.
struct OptionSpec {
    QString name;
    bool takesValue = true;
};

// Messages go to standard error, as "Caption: text"; questions take their default answer, so
// nothing waits for a user who is not there.
class StderrPrompter final : public Prompter {
public:
    int ask(const Message& message) override;
};

class NoFileChooser final : public FileChooser {
public:
    QString choose(const FileRequest&) override { return {}; }
};

// What every command works on: Kenby.tps and Kenby.INI in the working folder, or in --dir DIR.
class Session {
public:
    // False, after the message, when the data file cannot be opened.
    bool open(const QString& dir);
    // The folder the command works in (the working folder, or --dir DIR); set before open().
    QString workDir;
    AppContext& context() { return *m_context; }
    Database& db() { return *m_db; }

private:
    StderrPrompter m_prompter;
    NoFileChooser m_files;
    SystemClock m_clock;
    std::unique_ptr<ProfileFile> m_ini;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<AppContext> m_context;
};

// A command of kenby-cli. Each registers itself from its own file with a static Command object.
struct Command {
    QString name;    // "export"; "list create" for a subcommand
    QString usage;   // the synopsis line, without the program name
    QString summary; // one line for the overview
    QString help;    // the rest of "COMMAND --help"
    QList<OptionSpec> options;
    int (*run)(Session& session, const Arguments& args) = nullptr;
    // A command that names its own stores (migrate) gets a session that opened nothing, so that
    // no card file is created where it was not asked for.
    bool opensCardFile = true;

    Command(QString name, QString usage, QString summary, QString help, QList<OptionSpec> options,
            int (*run)(Session&, const Arguments&), bool opensCardFile = true);
};

const QList<const Command*>& commands();

// Writes a message to standard error: "kenby-cli: Caption: text" with "|" as line breaks.
void error(const QString& caption, const QString& text);
void error(const Message& message);
void print(const QString& text);

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

int main(int argc, char** argv);

} // namespace kenby::cli
