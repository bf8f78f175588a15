// bench_link: steady-state polling of general data over the real serial port against
// `kvr4-sim --wire` (a pseudo-terminal paced at 9600 baud, 10 bits a byte).
//
// Prints the polls per second, the line's limit for the configured send delay (send delay +
// request bytes + answer bytes at 10 bits a byte), their ratio (goal 0.97 or better), and
// the time the program itself spends per exchange (goal at most 2 ms).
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

constexpr int Request_Bytes = 5;
constexpr double Bits_Per_Byte = 10.0;
constexpr double Baud = 9600.0;

// Counts the general-data answers the link has parsed (one engine-speed text each).
class TCount_View final : public TGEN_View {
public:
    int Polls = 0;
    void GEN_RPM(const QString&) override { ++Polls; }
};

struct Processing {
    qint64 ns = 0;       // inside the program's handlers
    qint64 delay_ns = 0; // answer parsed -> request written (the send delay as timed)
    qint64 line_ns = 0;  // request written -> answer parsed (the line and the device)
    qint64 exchanges = 0;
    qint64 last_write = 0; // on the wall clock
    qint64 last_answer = 0;
    std::vector<qint64> exchange_ns; // answer to answer
};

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
    const QString device = Bench_Start_Sim(sim, parser.value(sim_path), "bench_link");
    if (device.isEmpty()) return 2;

    // A private data folder: the benchmark never touches the user's files.
    QTemporaryDir folder;
    Set_Application_Paths(folder.path() + QStringLiteral("/bin"),
                          folder.path() + QStringLiteral("/docs"));
    TCount_View view;
    std::optional<TBench_Link> link(std::in_place, device, view);

    // The program's own time: every delivery of received bytes and every transmit tick; and
    // where the rest of an exchange goes.
    Processing processing;
    QElapsedTimer wall;
    wall.start();
    Timers.Timer_Transmit->OnTimer = [&processing, &wall] {
        const qint64 t0 = wall.nsecsElapsed();
        const bool writes = KV.Transmit_Execute;
        ECU_Transmitter();
        processing.ns += wall.nsecsElapsed() - t0;
        if (writes && !KV.Transmit_Execute) {
            if (processing.last_answer > 0) processing.delay_ns += t0 - processing.last_answer;
            processing.last_write = t0;
        }
    };
    auto wrap_port = [&processing, &wall] {
        if (!Ports.ComPortKV) return;
        Ports.ComPortKV->OnRead = [&processing, &wall](const QByteArray& in_Bytes) {
            const qint64 t0 = wall.nsecsElapsed();
            const bool waiting = !KV.Transmit_Execute;
            OnRead_ComPortKV(in_Bytes);
            const qint64 t1 = wall.nsecsElapsed();
            processing.ns += t1 - t0;
            if (waiting && KV.Transmit_Execute) { // an answer was taken, the next request built
                processing.line_ns += t1 - processing.last_write;
                if (processing.last_answer > 0)
                    processing.exchange_ns.push_back(t1 - processing.last_answer);
                processing.last_answer = t1;
                ++processing.exchanges;
            }
        };
    };

    Create_Connect();
    wrap_port();

    auto run_until = [&](const std::function<bool()>& in_Done, qint64 in_Until_ms) {
        return Bench_Run_Until(in_Done, wall, in_Until_ms);
    };
    if (!run_until([&] { return view.Polls >= 10; }, 15000)) {
        std::fprintf(stderr, "bench_link: the link did not reach steady polling\n");
        return 1;
    }

    // Measure from one answer to the answer measure_s seconds later.
    const int start_polls = view.Polls;
    run_until([&] { return view.Polls > start_polls; }, wall.elapsed() + 2000);
    const int first = view.Polls;
    const qint64 first_ns = wall.nsecsElapsed();
    processing.ns = processing.delay_ns = processing.line_ns = processing.exchanges = 0;
    processing.exchange_ns.clear();
    const qint64 end_ms = wall.elapsed() + measure_s * 1000LL;
    run_until([&] { return wall.elapsed() >= end_ms; }, end_ms + 1000);
    run_until([&] { return view.Polls > first && wall.elapsed() >= end_ms; }, end_ms + 2000);
    const int polls = view.Polls - first;
    const double elapsed_s = double(wall.nsecsElapsed() - first_ns) / 1e9;

    const int answer_bytes = KV.GEN_Answer_Data_Num + 3;
    const double exchange_ms =
        Settings.Delay_Answer + (Request_Bytes + answer_bytes) * Bits_Per_Byte / Baud * 1000.0;
    const double theoretical = 1000.0 / exchange_ms;
    const double measured = polls / elapsed_s;
    const double ratio = measured / theoretical;
    const double processing_ms = polls > 0 ? double(processing.ns) / polls / 1e6 : 0.0;
    const double excess_ms = polls > 0 ? elapsed_s * 1000.0 / polls - exchange_ms : 0.0;
    // The middle exchange: what an exchange costs when the machine does not hold the
    // program back (other processes can delay a wake-up by tens of milliseconds).
    std::vector<qint64> sorted = processing.exchange_ns;
    std::sort(sorted.begin(), sorted.end());
    const double median_ms = sorted.empty() ? 0.0 : sorted[sorted.size() / 2] / 1e6;

    std::printf("link polling against kvr4-sim --wire (%s), %d exchanges in %.2f s\n",
                qPrintable(device), polls, elapsed_s);
    std::printf("polls per second:        %.3f\n", measured);
    std::printf("line limit:              %.3f  (send delay %d ms + %d + %d bytes at 9600 baud, "
                "10 bits a byte = %.2f ms)\n",
                theoretical, Settings.Delay_Answer, Request_Bytes, answer_bytes, exchange_ms);
    std::printf("ratio:                   %.3f  (goal 0.97 or better)\n", ratio);
    std::printf("program time / exchange: %.3f ms  (goal at most 2 ms)\n", processing_ms);
    std::printf("exchange beyond limit:   %.3f ms  (timers, pseudo-terminal, simulator, program)\n",
                excess_ms);
    if (!sorted.empty())
        std::printf("middle exchange:         %.3f ms  (ratio %.3f; slowest %.3f ms)\n", median_ms,
                    exchange_ms / median_ms, sorted.back() / 1e6);
    if (processing.exchanges > 1) {
        const double n = double(processing.exchanges);
        std::printf("  send delay as timed:   %.3f ms  (set %d ms)\n",
                    processing.delay_ns / (n - 1) / 1e6, Settings.Delay_Answer);
        std::printf("  request + answer:      %.3f ms  (line %.3f ms)\n",
                    processing.line_ns / n / 1e6, exchange_ms - Settings.Delay_Answer);
    }

    link.reset();
    sim.terminate();
    sim.waitForFinished(5000);
    return ratio >= 0.97 && processing_ms <= 2.0 ? 0 : 1;
}
