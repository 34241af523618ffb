/*
 * Keeps a list of named benchmarks filled through add(), runs those whose name contains the first
 * argument, and prints each figure beside a reference. compare(), report() and reportMemory() all
 * end in printLine(), which raises g_slow when a target is missed; main() turns that flag into
 * exit status 1.
 */
#include "Bench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace kenby::bench {

namespace {

QList<Benchmark>& all()
{
    // Built on first use, so add() also works while another source file's static objects are being
    // constructed.
    static QList<Benchmark> list;
    return list;
}

bool g_slow = false;

void printLine(const QString& what, double measured, double reference, double ratio, double target,
               const char* unit)
{
    // A reference of 0 or less, such as the -1 of a failed shellMs(), counts as slow whatever the
    // ratio.
    const bool ok = reference > 0 && ratio <= target;
    g_slow = g_slow || !ok;
    std::printf("  %-62s %10.2f / %10.2f %-2s / %5.2f  (target <= %.2f) %s\n", qPrintable(what),
                measured, reference, unit, ratio, target, ok ? "ok" : "SLOW");
    std::fflush(stdout);
}

double statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray wanted(key);
    // The key carries its colon: for "VmRSS:", a line "VmRSS:   20480 kB" yields 20480, which
    // residentMb() turns into 20.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

} // namespace

void add(const char* name, std::function<void()> run)
{
    all().append({name, std::move(run)});
}

void compare(const QString& what, double measuredMs, double referenceMs, double targetRatio)
{
    const double ratio = referenceMs > 0 ? measuredMs / referenceMs : 0;
    printLine(what, measuredMs, referenceMs, ratio, targetRatio, "ms");
}

void report(const QString& what, double ms, double targetMs)
{
    // The target doubles as the reference, so the limit is a ratio of 1: 1500 ms against 1000
    // gives 1.50 and SLOW.
    printLine(what, ms, targetMs, ms / targetMs, 1.0, "ms");
}

void reportMemory(const QString& what, double mb, double limitMb)
{
    printLine(what, mb, limitMb, mb / limitMb, 1.0, "MB");
}

double peakResidentMb()
{
    return statusKb("VmHWM:") / 1024.0;
}

double residentMb()
{
    return statusKb("VmRSS:") / 1024.0;
}

QString scratch(const QString& name)
{
    // One folder serves the whole run and is removed at exit; the same name gives the same path
    // again.
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(name);
}

double shellMs(const QString& dataPath, const QString& script, const QStringList& args)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.setStandardOutputFile(QProcess::nullDevice());
    Stopwatch w;
    shell.start(QStringLiteral("sqlite3"), QStringList(args)
                                               << QStringLiteral("-batch")
                                               << QStringLiteral("-bail") << dataPath);
    if (!shell.waitForStarted()) {
        std::fprintf(stderr, "sqlite3 shell not started: %s\n", qPrintable(shell.errorString()));
        return -1;
    }
    shell.write(script.toUtf8());
    // End of input is what lets the shell exit; without it the unlimited wait below would not
    // return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const double ms = w.ms();
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 shell failed (%d)\n", shell.exitCode());
        return -1;
    }
    return ms;
}

} // namespace kenby::bench

// Runs every benchmark, or those whose names contain the first argument.
int main(int argc, char** argv)
{
    // Windows are measured too; they need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("Each figure: measured / reference / ratio; only the ratios hold on a shared "
                "machine.\n");
    for (const auto& b : kenby::bench::all()) {
        if (!only.isEmpty() && !QString::fromLatin1(b.name).contains(only))
            continue;
        std::printf("%s\n", b.name);
        b.run();
    }
    return kenby::bench::g_slow ? 1 : 0;
}
