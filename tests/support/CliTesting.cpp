/*
 * Runs kenby-cli as a child process, taken from the folder of the test program, and returns its
 * exit code and output.
 */
#include "CliTesting.h"

#include <QCoreApplication>
#include <QProcess>

namespace kenby::test {

QString cliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kenby-cli");
}

CliResult runCli(const QString& dir, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns off AddressSanitizer's leak check in the child, whose reports would otherwise change
    // the exit code and error output.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(cliPath(), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace kenby::test
