#include "Bench.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace kenby::bench {

namespace {

QList<Benchmark>& all()
{
    static QList<Benchmark> list;
    return list;
}

bool g_slow = false;

} // namespace

void add(const char* name, std::function<void()> run)
{
    all().append({name, std::move(run)});
}

void report(const QString& what, double ms, double targetMs)
{
    const bool ok = ms < targetMs;
    g_slow = g_slow || !ok;
    std::printf("  %-60s %9.2f ms  (target < %.0f ms) %s\n", qPrintable(what), ms, targetMs,
                ok ? "ok" : "SLOW");
    std::fflush(stdout);
}

QString scratch(const QString& name)
{
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(name);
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
    for (const auto& b : kenby::bench::all()) {
        if (!only.isEmpty() && !QString::fromLatin1(b.name).contains(only))
            continue;
        std::printf("%s\n", b.name);
        b.run();
    }
    return kenby::bench::g_slow ? 1 : 0;
}
