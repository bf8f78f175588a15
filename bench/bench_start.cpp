// bench_start: from the program's start to the first byte of its first request on the line.
// Starts kvr4 --port on `kvr4-sim --wire --line-times` and times from just before the process
// is made to the request's first byte as the simulated device sees it; the start-up's timed
// event (100 ms) and the send delay (60 ms) are in it. A first, unmeasured run makes the
// program's folders, as any start after the first finds them. Offscreen, and on the X server
// too when DISPLAY is set. Goal: under 200 ms in every run.
//
// Usage: bench_start [--runs N] [--sim PATH] [--program PATH]

#include "Bench_Sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr double Goal_ms = 200;

// One start of the program on in_Platform: milliseconds to its first request byte, or none.
std::optional<double> Time_Start(const QString& in_Program, const QString& in_Sim,
                                 const QString& in_Platform, const QString& in_Home) {
    QProcess sim;
    const QString port = Bench_Start_Sim(
        sim, in_Sim, "bench_start", {QStringLiteral("--wire"), QStringLiteral("--line-times")});
    if (port.isEmpty()) return std::nullopt;
    TBench_Line line(sim);

    QProcess program;
    const qint64 started = Bench_Monotonic_ns();
    Bench_Start_Program(program, in_Program, port, in_Platform, in_Home);
    QElapsedTimer wall;
    wall.start();
    Bench_Run_Until([&] { return !line.Requests.empty(); }, wall, 10000);
    std::optional<double> result;
    if (!line.Requests.empty()) result = double(line.Requests.front() - started) / 1e6;
    Bench_Stop_Program(program, sim);
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("From the program's start to its first request byte on the line"));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Measured starts a platform."),
                                  QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption sim_path(
        QStringLiteral("sim"), QStringLiteral("kvr4-sim to run."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim"));
    const QCommandLineOption program_path(
        QStringLiteral("program"), QStringLiteral("kvr4 to start."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4"));
    parser.addOptions({runs, sim_path, program_path});
    parser.process(app);
    const int measured = std::max(1, parser.value(runs).toInt());

    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << QStringLiteral("xcb");
    bool missed = false;
    for (const QString& platform : platforms) {
        QTemporaryDir home;
        if (!Time_Start(parser.value(program_path), parser.value(sim_path), platform,
                        home.path())) {
            std::fprintf(stderr, "bench_start: no request from the program on %s\n",
                         qPrintable(platform));
            return 2;
        }
        std::vector<double> times;
        for (int k = 0; k < measured; ++k)
            if (const auto ms = Time_Start(parser.value(program_path), parser.value(sim_path),
                                           platform, home.path()))
                times.push_back(*ms);
        if (times.size() != std::size_t(measured)) {
            std::fprintf(stderr, "bench_start: a start on %s sent no request\n",
                         qPrintable(platform));
            return 2;
        }
        std::printf("start to first request byte, %s, %d starts:", qPrintable(platform), measured);
        for (const double ms : times)
            std::printf(" %.1f", ms);
        std::sort(times.begin(), times.end());
        const bool met = times.back() < Goal_ms;
        missed = missed || !met;
        std::printf(" ms; middle %.1f ms, longest %.1f ms (goal < %.0f ms): %s\n",
                    times[times.size() / 2], times.back(), Goal_ms, met ? "met" : "MISSED");
    }
    return missed ? 1 : 0;
}
