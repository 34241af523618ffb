#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace kenby::bench {

// A benchmark: prints one line per measurement through report().
struct Benchmark {
    const char* name;
    std::function<void()> run;
};

void add(const char* name, std::function<void()> run);

// Prints "name: X ms (target < Y ms) ok|SLOW" and remembers a miss for the exit code.
void report(const QString& what, double ms, double targetMs);

// A scratch folder for this run's data files.
QString scratch(const QString& name);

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
