#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kenby::bench {

// A benchmark: prints one line per figure through compare() or report().
struct Benchmark {
    const char* name;
    std::function<void()> run;
};

void add(const char* name, std::function<void()> run);

// Prints "what: measured / reference / ratio (target <= T) ok|SLOW" and remembers a miss for the
// exit code. The reference is the nearest same work (the sqlite3 shell, a bare Qt window) timed in
// the same run: the machines are shared, so only the ratio holds.
void compare(const QString& what, double measuredMs, double referenceMs, double targetRatio);

// A figure with a fixed limit instead of a reference: printed the same way, the limit standing as
// the reference with a target ratio of 1.
void report(const QString& what, double ms, double targetMs);

// A memory figure in megabytes against a limit.
void reportMemory(const QString& what, double mb, double limitMb);

// The peak resident memory of this process so far, in megabytes.
double peakResidentMb();
// The resident memory of this process now, in megabytes.
double residentMb();

// A scratch folder for this run's data files.
QString scratch(const QString& name);

// Runs the sqlite3 shell on a data file with a script fed on its standard input and returns the
// milliseconds it took (negative when the shell is missing or fails; the error goes to stderr).
double shellMs(const QString& dataPath, const QString& script, const QStringList& args = {});

class Stopwatch {
public:
    Stopwatch()
        : m_start(std::chrono::steady_clock::now())
    {
    }
    double ms() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
            .count();
    }
    void restart() { m_start = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

struct Registrar {
    Registrar(const char* name, std::function<void()> run) { add(name, std::move(run)); }
};

} // namespace kenby::bench

#define KENBY_BENCH_CAT2(a, b) a##b
#define KENBY_BENCH_CAT(a, b) KENBY_BENCH_CAT2(a, b)
// KENBY_BENCH(name) { ...body... } registers a benchmark.
#define KENBY_BENCH(name)                                                                          \
    static void KENBY_BENCH_CAT(bench_, name)();                                                   \
    static const kenby::bench::Registrar KENBY_BENCH_CAT(reg_, name)(                              \
        #name, &KENBY_BENCH_CAT(bench_, name));                                                    \
    static void KENBY_BENCH_CAT(bench_, name)()
