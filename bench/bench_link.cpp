// bench_link: steady-state polling of general data over the real serial port against
// `kvr4-sim --wire` (a pseudo-terminal paced at 9600 baud, 10 bits a byte): the link alone in
// this process, then the whole program (kvr4 --port) with its windows, offscreen and on the
// X server too when DISPLAY is set.
//
// Timed from the bytes on the line (kvr4-sim --line-times): the exchanges between the first
// byte of one request and that of a request --seconds later, against what the line allows
// for the same frames (each exchange its send delay + request bytes + answer bytes at 10
// bits a byte): the ratio, goal 0.99 or better. Also where an exchange's time goes (the
// middle gap from an answer's last byte to the next request's first byte, against the send
// delay) and, for the link alone, the time it spends per exchange (goal at most 2 ms).
//
// Usage: bench_link [--seconds N] [--sim PATH] [--program PATH]

#include "Bench_Sim.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Command.h"
#include "link/Unit_ComPort.h"
#include "util/Unit_Timers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr double Goal = 0.99;
constexpr std::size_t Steady_Requests = 20; // the program's connect and first reads behind it

// Counts the general-data answers the link has parsed (one engine-speed text each).
class TCount_View final : public TGEN_View {
public:
    int Polls = 0;
    void GEN_RPM(const QString&) override { ++Polls; }
};

void Print_Figures(const char* in_What, const Bench_Line_Figures& in_Figures, int in_Delay_ms) {
    const double limit_ms = in_Figures.Allowed_ms / double(in_Figures.Exchanges);
    std::printf("%s: %zu exchanges in %.2f s on the line\n", in_What, in_Figures.Exchanges,
                in_Figures.Measured_ms / 1000.0);
    std::printf("  exchanges per second:  %.3f, the line's limit %.3f  (send delay %d ms + %d + %d "
                "bytes at 9600 baud, 10 bits a byte = %.2f ms)\n",
                1000.0 * double(in_Figures.Exchanges) / in_Figures.Measured_ms, 1000.0 / limit_ms,
                in_Delay_ms, in_Figures.Request_Bytes, in_Figures.Answer_Bytes, limit_ms);
    std::printf("  ratio:                 %.4f  (goal %.2f or better) %s\n", in_Figures.Ratio, Goal,
                in_Figures.Ratio >= Goal ? "met" : "MISSED");
    std::printf("  middle exchange:       %.3f ms  (ratio %.4f; slowest %.3f ms)\n",
                in_Figures.Middle_ms, limit_ms / in_Figures.Middle_ms, in_Figures.Slowest_ms);
    std::printf("  answer to request:     %.3f ms middle  (send delay %d ms)\n",
                in_Figures.Middle_Gap_ms, in_Delay_ms);
}

// The whole program polling on in_Platform for in_Seconds once steady; empty when it did not.
std::optional<Bench_Line_Figures> Program_Polling(const QString& in_Program, const QString& in_Sim,
                                                  const QString& in_Platform, int in_Seconds) {
    QProcess sim;
    const QString port = Bench_Start_Sim(
        sim, in_Sim, "bench_link", {QStringLiteral("--wire"), QStringLiteral("--line-times")});
    if (port.isEmpty()) return std::nullopt;
    TBench_Line line(sim);
    QTemporaryDir home;
    QProcess program;
    Bench_Start_Program(program, in_Program, port, in_Platform, home.path());
    QElapsedTimer wall;
    wall.start();
    Bench_Run_Until([&] { return line.Requests.size() > Steady_Requests; }, wall, 20000);
    const std::size_t first = line.Requests.size() - 1;
    const qint64 end_ms = wall.elapsed() + in_Seconds * 1000LL;
    Bench_Run_Until([&] { return wall.elapsed() >= end_ms; }, wall, end_ms + 1000);
    const std::size_t last = line.Requests.size() - 1;
    Bench_Stop_Program(program, sim);
    const Bench_Line_Figures figures =
        Bench_Line_Exchanges(line, first, last, Settings.Delay_Answer);
    if (first < Steady_Requests || figures.Exchanges == 0) return std::nullopt;
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Polling rate of the link against kvr4-sim --wire"));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Measuring time."),
                                     QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption sim_path(
        QStringLiteral("sim"), QStringLiteral("kvr4-sim to run."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim"));
    const QCommandLineOption program_path(
        QStringLiteral("program"), QStringLiteral("kvr4 to start."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4"));
    parser.addOptions({seconds, sim_path, program_path});
    parser.process(app);
    const int measure_s = std::max(1, parser.value(seconds).toInt());

    QProcess sim;
    const QString device =
        Bench_Start_Sim(sim, parser.value(sim_path), "bench_link",
                        {QStringLiteral("--wire"), QStringLiteral("--line-times")});
    if (device.isEmpty()) return 2;
    TBench_Line line(sim);

    // A private data folder: the benchmark never touches the user's files.
    QTemporaryDir folder;
    Set_Application_Paths(folder.path() + QStringLiteral("/bin"),
                          folder.path() + QStringLiteral("/docs"));
    TCount_View view;
    std::optional<TBench_Link> link(std::in_place, device, view);

    // The program's own time: every delivery of received bytes and every transmit tick.
    qint64 program_ns = 0;
    QElapsedTimer wall;
    wall.start();
    Timers.Timer_Transmit->OnTimer = [&program_ns, &wall] {
        const qint64 t0 = wall.nsecsElapsed();
        ECU_Transmitter();
        program_ns += wall.nsecsElapsed() - t0;
    };
    Create_Connect();
    if (Ports.ComPortKV)
        Ports.ComPortKV->OnRead = [&program_ns, &wall](const QByteArray& in_Bytes) {
            const qint64 t0 = wall.nsecsElapsed();
            OnRead_ComPortKV(in_Bytes);
            program_ns += wall.nsecsElapsed() - t0;
        };

    auto run_until = [&](const std::function<bool()>& in_Done, qint64 in_Until_ms) {
        return Bench_Run_Until(in_Done, wall, in_Until_ms);
    };
    if (!run_until([&] { return view.Polls >= 10; }, 15000)) {
        std::fprintf(stderr, "bench_link: the link did not reach steady polling\n");
        return 1;
    }

    // From the first request after now to the first one measure_s seconds after it.
    const std::size_t first = line.Requests.size();
    program_ns = 0;
    const int first_polls = view.Polls;
    run_until([&] { return line.Requests.size() > first; }, wall.elapsed() + 2000);
    const qint64 end_ms = wall.elapsed() + measure_s * 1000LL;
    run_until([&] { return wall.elapsed() >= end_ms; }, end_ms + 1000);
    const std::size_t last = line.Requests.size() - 1;
    const int polls = view.Polls - first_polls;
    const Bench_Line_Figures figures =
        Bench_Line_Exchanges(line, first, last, Settings.Delay_Answer);
    if (figures.Exchanges == 0) {
        std::fprintf(stderr, "bench_link: the line told too little\n");
        return 1;
    }
    const double processing_ms = polls > 0 ? double(program_ns) / polls / 1e6 : 0.0;
    std::printf("link polling against kvr4-sim --wire (%s)\n", qPrintable(device));
    Print_Figures("the link alone", figures, Settings.Delay_Answer);
    std::printf("  program time / exchange: %.3f ms  (goal at most 2 ms)\n", processing_ms);
    bool met = figures.Ratio >= Goal && processing_ms <= 2.0;

    link.reset();
    sim.terminate();
    sim.waitForFinished(5000);

    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << QStringLiteral("xcb");
    for (const QString& platform : platforms) {
        const std::optional<Bench_Line_Figures> program = Program_Polling(
            parser.value(program_path), parser.value(sim_path), platform, measure_s);
        if (!program) {
            std::fprintf(stderr, "bench_link: the program did not poll steadily on %s\n",
                         qPrintable(platform));
            return 2;
        }
        Print_Figures(qPrintable(QStringLiteral("the program (kvr4 --port), %1").arg(platform)),
                      *program, Settings.Delay_Answer);
        met = met && program->Ratio >= Goal;
    }
    return met ? 0 : 1;
}
