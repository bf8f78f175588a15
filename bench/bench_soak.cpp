// bench_soak: the real serial path against `kvr4-sim --wire` through the fault-injecting
// relay for a number of minutes. One fault at a time, at a random moment of steady
// polling: a corrupted answer byte, a dropped answer byte, a burst of garbage, silence
// longer than six answers, or the port vanishing and coming back under the same name.
//
// Prints the polls done, the faults by kind, the recoveries, the longest and the median
// time from the end of a fault to the next valid general-data answer (goal: every fault
// recovered, the longest under 4 s) and the resident memory at start and end (goal: less
// than 1 MB growth over 10 minutes).
//
// Usage: bench_soak [--minutes M] [--seed N] [--sim PATH]

#include "Bench_Sim.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "common/Pty_Relay.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Unit_ComPort.h"
#include "util/Unit_Timers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The last entry is the number of kinds: it sizes the arrays below and bounds the random draw, so
// a new kind goes before it and needs a name at the same position in Fault_Names.
enum Fault_Kind { Corrupt_Byte, Drop_Byte, Garbage_Burst, Silence, Port_Vanishes, Fault_Kinds };
constexpr std::array<const char*, Fault_Kinds> Fault_Names{
    "corrupted byte", "dropped byte", "garbage burst", "silence", "port vanishing"};

// A fault not followed by a valid answer within this time counts as not recovered.
constexpr qint64 Recovery_Limit_ms = 20000;

// Counts one poll for each GEN_RPM call. The count goes up before On_Poll runs, so the callback
// already sees the new answer in Polls.
class TSoak_View final : public TGEN_View {
public:
    int Polls = 0;
    std::function<void()> On_Poll;
    void GEN_RPM(const QString&) override {
        ++Polls;
        if (On_Poll) On_Poll();
    }
};

// Takes the first number after the label: "VmRSS:   12345 kB" gives 12345. Returns -1 when the
// status file cannot be opened or has no such line.
qint64 Resident_kB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The fault under way and the figures so far.
class TSoak {
public:
    // Hooks the relay and the view to this object and starts the tick; from then on faults come by
    // themselves while the event loop runs. The references must outlive the object.
    TSoak(TPty_Relay& in_Relay, TSoak_View& in_View, QElapsedTimer& in_Wall, quint32 in_Seed)
        : FRelay(in_Relay), FView(in_View), FWall(in_Wall), FRng(in_Seed) {
        // Returning false drops the byte, true passes it on. End_Fault leaves the Armed phase at
        // once, so a fault spoils a single byte and the rest of the answer goes through unchanged.
        FRelay.Answer_Byte = [this](char& io_Byte, int in_Pos, bool in_GEN) {
            if (FPhase != Phase::Armed || !in_GEN || in_Pos != FTarget_Pos) return true;
            End_Fault();
            if (FKind == Drop_Byte) return false;
            // The mask is 1 to 255, never 0, so the byte is sure to change: 0x41 with mask 0x01
            // becomes 0x40.
            io_Byte = static_cast<char>(io_Byte ^ (1 + FRng.bounded(255)));
            return true;
        };
        FView.On_Poll = [this] {
            // Answers seen while a fault is armed or lasting do not count. If the fault ended at
            // 40 polls, the answer that makes it 41 is the recovery.
            if (FPhase != Phase::Recovering || FView.Polls <= FPolls_At_End) return;
            Recoveries.push_back(FWall.elapsed() - FEnd_ms);
            Longest[FKind] = std::max(Longest[FKind], Recoveries.back());
            Wait_For_Next();
        };
        FTick.setInterval(10);
        QObject::connect(&FTick, &QTimer::timeout, [this] { Tick(); });
        FTick.start();
        Wait_For_Next();
    }

    ~TSoak() {
        // Both hooks hold this pointer, and the relay and the view live on after the soak.
        FRelay.Answer_Byte = nullptr;
        FView.On_Poll = nullptr;
    }
    TSoak(const TSoak&) = delete;
    TSoak& operator=(const TSoak&) = delete;

    // Injected less the fault under way equals Recoveries plus Not_Recovered; main relies on this
    // to tell whether a fault is still open. Longest covers recovered faults only, in ms.
    std::array<int, Fault_Kinds> Injected{};
    std::array<qint64, Fault_Kinds> Longest{};
    std::vector<qint64> Recoveries;
    int Not_Recovered = 0;

private:
    // Byte faults go Waiting, Armed, Recovering; silence and a vanished port go Waiting, Lasting,
    // Recovering; garbage goes straight from Waiting to Recovering. Each path leads back to
    // Waiting, so two faults never overlap.
    enum class Phase { Waiting, Armed, Lasting, Recovering };

    // The pause is 500 to 2499 ms, which lets normal polling resume between faults.
    void Wait_For_Next() {
        FPhase = Phase::Waiting;
        FDue_ms = FWall.elapsed() + 500 + FRng.bounded(2000);
    }

    // Notes the time and the poll count together: the first gives the recovery time, the second
    // tells a later answer from those already counted.
    void End_Fault() {
        FPhase = Phase::Recovering;
        FEnd_ms = FWall.elapsed();
        FPolls_At_End = FView.Polls;
    }

    void Start_Fault() {
        FKind = static_cast<Fault_Kind>(FRng.bounded(int(Fault_Kinds)));
        ++Injected[FKind];
        switch (FKind) {
        case Corrupt_Byte:
        case Drop_Byte: // in the next general-data answer: header to checksum
            // Position 1 to 49. FDue_ms is left as it was, so it still holds the moment the fault
            // came due, and Tick measures the wait for an answer from there.
            FTarget_Pos = 1 + FRng.bounded(49);
            FPhase = Phase::Armed;
            break;
        case Garbage_Burst: {
            // 1 to 300 bytes of any value, so a burst may also contain bytes that look like the
            // start of an answer.
            QByteArray garbage(1 + FRng.bounded(300), '\0');
            for (char& c : garbage)
                c = static_cast<char>(FRng.bounded(256));
            FRelay.Inject(garbage);
            End_Fault();
            break;
        }
        case Silence: // six answer time-outs and up to 1.5 s more
            FRelay.Drop_Requests = true;
            // The fixed 100 ms carries the silence past the sixth time-out even when the random
            // part is 0.
            FDue_ms = FWall.elapsed() + 6 * ECU_Answer_Timeout + 100 + FRng.bounded(1400);
            FPhase = Phase::Lasting;
            break;
        case Port_Vanishes:
            FRelay.Unplug();
            FDue_ms = FWall.elapsed() + 300 + FRng.bounded(2000);
            FPhase = Phase::Lasting;
            break;
        // The draw stops below Fault_Kinds, so this case is not reached; it only completes the
        // switch.
        case Fault_Kinds:
            break;
        }
    }

    // Makes the moves that depend on time; an answer byte or a finished poll makes the others
    // through the hooks.
    void Tick() {
        const qint64 now = FWall.elapsed();
        switch (FPhase) {
        case Phase::Waiting:
            if (now >= FDue_ms) Start_Fault();
            break;
        case Phase::Armed: // no general-data answer came to spoil: the fault never happened
            if (now >= FDue_ms + Recovery_Limit_ms) {
                // Takes the count back, or the fault would stand as injected with neither a
                // recovery nor a failure to match it.
                --Injected[FKind];
                Wait_For_Next();
            }
            break;
        case Phase::Lasting:
            if (now < FDue_ms) break;
            if (FKind == Silence)
                FRelay.Drop_Requests = false;
            else
                FRelay.Plug();
            // Comes after the line is restored, so the recovery time leaves out the length of the
            // fault itself.
            End_Fault();
            break;
        case Phase::Recovering:
            if (now - FEnd_ms > Recovery_Limit_ms) {
                ++Not_Recovered;
                std::fprintf(stderr, "bench_soak: no valid answer %lld ms after a %s\n",
                             static_cast<long long>(Recovery_Limit_ms), Fault_Names[FKind]);
                Wait_For_Next();
            }
            break;
        }
    }

    TPty_Relay& FRelay;
    TSoak_View& FView;
    QElapsedTimer& FWall;
    QRandomGenerator FRng;
    QTimer FTick;
    Phase FPhase = Phase::Waiting;
    Fault_Kind FKind = Corrupt_Byte;
    int FTarget_Pos = 0;
    // Start of the next fault while Waiting, end of the current one while Lasting.
    qint64 FDue_ms = 0;
    qint64 FEnd_ms = 0;
    int FPolls_At_End = 0;
};

} // namespace

// Returns 0 when the goals are met, 1 when one is missed and 2 when the simulator, the relay or
// the first polling fails.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The link on a faulty line against kvr4-sim --wire"));
    parser.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Soak time."),
                                     QStringLiteral("M"), QStringLiteral("10"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Fault sequence."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption sim_path(
        QStringLiteral("sim"), QStringLiteral("kvr4-sim to run."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim"));
    parser.addOptions({minutes, seed, sim_path});
    parser.process(app);
    // Text that is no number parses as 0 and, like any shorter time, becomes 0.1 minutes, that is
    // 6 seconds.
    const double soak_min = std::max(0.1, parser.value(minutes).toDouble());

    QProcess sim;
    const QString device = Bench_Start_Sim(sim, parser.value(sim_path), "bench_soak");
    if (device.isEmpty()) return 2;

    // A private data folder: the benchmark never touches the user's files.
    QTemporaryDir folder;
    Set_Application_Paths(folder.path() + QStringLiteral("/bin"),
                          folder.path() + QStringLiteral("/docs"));
    const QString link = folder.path() + QStringLiteral("/ttyKV");
    TPty_Relay relay(device, link);
    if (!relay.Ok()) {
        std::fprintf(stderr, "bench_soak: no pseudo-terminal for the relay\n");
        return 2;
    }
    TSoak_View view;
    // Optional, so that the link can be closed by hand before the simulator is stopped.
    std::optional<TBench_Link> bench_link(std::in_place, link, view);

    QElapsedTimer wall;
    wall.start();
    // The limit is a reading of the wall clock, not a duration.
    auto run_until = [&](const std::function<bool()>& in_Done, qint64 in_Until_ms) {
        return Bench_Run_Until(in_Done, wall, in_Until_ms);
    };
    Create_Connect();
    if (!run_until([&] { return view.Polls >= 10; }, 15000)) {
        std::fprintf(stderr, "bench_soak: no steady polling through the relay\n");
        return 2;
    }
    // Taken after ten polls, so that memory claimed while connecting does not count as growth.
    const qint64 rss_start = Resident_kB();
    const int first_polls = view.Polls;
    const qint64 start_ms = wall.elapsed();
    const qint64 end_ms = start_ms + static_cast<qint64>(soak_min * 60000.0);
    std::vector<qint64> recoveries;
    {
        TSoak soak(relay, view, wall, parser.value(seed).toUInt());
        // The condition is never true: this only keeps events running until the time is up, while
        // the soak's timer and hooks do the work.
        run_until([] { return false; }, end_ms);
        // The last fault gets its time to recover.
        const std::size_t done = soak.Recoveries.size() + std::size_t(soak.Not_Recovered);
        int injected = 0;
        for (int n : soak.Injected)
            injected += n;
        // At most one fault is open here. With 120 injected and 119 done it waits for one more
        // result; with 120 done it ends at once.
        run_until(
            [&] {
                return soak.Recoveries.size() + std::size_t(soak.Not_Recovered) > done ||
                       std::size_t(injected) == done;
            },
            end_ms + Recovery_Limit_ms + 1000);
        // Read while the link is still open, as at the start, so the two figures compare like with
        // like.
        const qint64 rss_end = Resident_kB();
        recoveries = soak.Recoveries;
        std::sort(recoveries.begin(), recoveries.end());
        const qint64 longest = recoveries.empty() ? 0 : recoveries.back();
        // For an even count this is the upper of the two middle values: of four recoveries, the
        // third smallest.
        const qint64 median = recoveries.empty() ? 0 : recoveries[recoveries.size() / 2];

        std::printf("soak against kvr4-sim --wire through the relay: %.1f min\n",
                    (wall.elapsed() - start_ms) / 60000.0);
        std::printf("polls done:         %d\n", view.Polls - first_polls);
        std::printf("faults injected:    %d\n", injected);
        for (int k = 0; k < Fault_Kinds; ++k)
            std::printf("  %-16s %4d  (longest recovery %lld ms)\n", Fault_Names[k],
                        soak.Injected[k], static_cast<long long>(soak.Longest[k]));
        std::printf("recovered:          %zu  (not recovered %d)\n", recoveries.size(),
                    soak.Not_Recovered);
        std::printf("recovery, longest:  %lld ms  (goal under 4000 ms)\n",
                    static_cast<long long>(longest));
        std::printf("recovery, median:   %lld ms\n", static_cast<long long>(median));
        std::printf("resident memory:    %lld kB at start, %lld kB at end (%+lld kB; goal under "
                    "1024 kB)\n",
                    static_cast<long long>(rss_start), static_cast<long long>(rss_end),
                    static_cast<long long>(rss_end - rss_start));
        // The link closes before its peer goes away. Waiting then lets the simulator exit by
        // itself, since destroying a running QProcess kills it.
        bench_link.reset();
        sim.terminate();
        sim.waitForFinished(5000);
        // The limits are strict: a recovery of exactly 4000 ms or a growth of exactly 1024 kB
        // fails.
        const bool ok = soak.Not_Recovered == 0 && std::size_t(injected) == recoveries.size() &&
                        longest < 4000 && rss_end - rss_start < 1024;
        return ok ? 0 : 1;
    }
}
