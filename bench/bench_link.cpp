// bench_link: steady-state polling of general data over the real serial port against
// `kvr4-sim --wire` (a pseudo-terminal paced at 9600 baud, 10 bits a byte).
//
// Timed from the bytes on the line (kvr4-sim --line-times): the exchanges between the first
// byte of one request and that of a request --seconds later, against what the line allows
// for the same frames (each exchange its send delay + request bytes + answer bytes at 10
// bits a byte): the ratio, goal 0.99 or better. Also where an exchange's time goes (the
// middle gap from an answer's last byte to the next request's first byte, against the send
// delay) and the time the program itself spends per exchange (goal at most 2 ms).
//
// Usage: bench_link [--seconds N] [--sim PATH]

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

constexpr double Byte_ms = 10.0 * 1000.0 / 9600.0;
constexpr double Goal = 0.99;

// Counts the general-data answers the link has parsed (one engine-speed text each).
class TCount_View final : public TGEN_View {
public:
    int Polls = 0;
    void GEN_RPM(const QString&) override { ++Polls; }
};

// The middle of in_Values (which it sorts); 0 for none.
double Middle(std::vector<double>& in_Values) {
    if (in_Values.empty()) return 0;
    std::sort(in_Values.begin(), in_Values.end());
    return in_Values[in_Values.size() / 2];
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
    parser.addOptions({seconds, sim_path});
    parser.process(app);
    const int measure_s = std::max(1, parser.value(seconds).toInt());

    QProcess sim;
    const QString device = Bench_Start_Sim(
        sim, parser.value(sim_path), "bench_link",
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
    if (last <= first) {
        std::fprintf(stderr, "bench_link: the line told too little\n");
        return 1;
    }
    const int polls = view.Polls - first_polls;

    // The answers to the requests first .. last - 1 (each the first after its request), each
    // with what the line allows for it.
    double allowed_ms = 0;
    std::size_t a = 0;
    std::vector<double> gaps_ms;
    std::vector<double> exchange_ms;
    int request_bytes = 0;
    int answer_bytes = 0;
    for (std::size_t k = first; k < last; ++k) {
        while (a < line.Answers.size() && line.Answers[a].ns < line.Requests[k])
            ++a;
        if (a >= line.Answers.size() || line.Answers[a].ns > line.Requests[k + 1]) {
            std::fprintf(stderr, "bench_link: a request went unanswered\n");
            return 1;
        }
        const TBench_Line::Answer& answer = line.Answers[a];
        request_bytes = answer.Request_Bytes;
        answer_bytes = answer.Answer_Bytes;
        allowed_ms += Settings.Delay_Answer + (request_bytes + answer_bytes) * Byte_ms;
        gaps_ms.push_back(double(line.Requests[k + 1] - answer.ns) / 1e6);
        exchange_ms.push_back(double(line.Requests[k + 1] - line.Requests[k]) / 1e6);
    }
    const double measured_ms = double(line.Requests[last] - line.Requests[first]) / 1e6;
    const std::size_t exchanges = last - first;
    const double ratio = allowed_ms / measured_ms;
    const double limit_ms = allowed_ms / double(exchanges);
    const double processing_ms = polls > 0 ? double(program_ns) / polls / 1e6 : 0.0;
    const double slowest_ms = *std::max_element(exchange_ms.begin(), exchange_ms.end());

    std::printf("link polling against kvr4-sim --wire (%s), %zu exchanges in %.2f s on the line\n",
                qPrintable(device), exchanges, measured_ms / 1000.0);
    std::printf("exchanges per second:    %.3f\n", 1000.0 * double(exchanges) / measured_ms);
    std::printf("line limit:              %.3f  (send delay %d ms + %d + %d bytes at 9600 baud, "
                "10 bits a byte = %.2f ms)\n",
                1000.0 / limit_ms, Settings.Delay_Answer, request_bytes, answer_bytes, limit_ms);
    std::printf("ratio:                   %.4f  (goal %.2f or better) %s\n", ratio, Goal,
                ratio >= Goal ? "met" : "MISSED");
    std::printf("middle exchange:         %.3f ms  (ratio %.4f; slowest %.3f ms)\n",
                Middle(exchange_ms), limit_ms / Middle(exchange_ms), slowest_ms);
    std::printf("  answer to request:     %.3f ms middle  (send delay %d ms)\n", Middle(gaps_ms),
                Settings.Delay_Answer);
    std::printf("program time / exchange: %.3f ms  (goal at most 2 ms)\n", processing_ms);

    link.reset();
    sim.terminate();
    sim.waitForFinished(5000);
    return ratio >= Goal && processing_ms <= 2.0 ? 0 : 1;
}
