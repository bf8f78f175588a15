// bench_cpu: the program's processor time (user + system, from the process's own accounting)
// while its windows follow the device, as % of one core and per polled answer:
//   live    the main window with its live panel (all eight slots carrying values);
//   stale   the same once the values are not current (the table of another protocol in use):
//           every answer marks them so and tells the drive log, which must cost no more
//           than 1.5 times the live case of the same device and platform;
//   graphs  the same with the eight graph windows open, one per live slot;
//   listen  the listen window open on 5,000 recorded identifiers while listening runs.
// Each against `kvr4-sim --wire` (a pseudo-terminal paced like the 9600-baud line) and the
// same device answering in one chunk; offscreen, and on the X server too when DISPLAY is set.
// Also, offscreen against the paced line while listening runs: choosing an identifier whose
// file has 1,000,000 lines in the listen window's list, the time until its last lines are
// there and painted, and the longest the event loop (and so the link) was held meanwhile.
//
// Each case waits for steady polling (10 answers) and full windows, lets them settle for 3 s,
// then measures getrusage(RUSAGE_SELF) over --seconds of the program's own event loop.
//
// The platform is fixed per process, so every case runs in a child process of its own
// (`bench_cpu --child offscreen paced live`); the parent prints one table. Exit code 0 when
// the goals are met, 1 when one is missed, 2 when a case could not run.
//
// Usage: bench_cpu [--seconds N] [--sim PATH]

#include "Bench_Sim.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Unit_ComPort.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_SCN.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Timers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr int Listen_IDs = 5000;
constexpr std::uint32_t First_ID = 0x10000000; // apart from the identifiers the device sends
constexpr int Large_Lines = 1000000;
constexpr double Shown_Goal_ms = 200;
constexpr double Held_Goal_ms = 100;
constexpr int Tick_ms = 10;
constexpr double Stale_Goal_Ratio = 1.5; // against the live panel

struct Scenario {
    const char* Name;
    const char* Title;
    double Goal_Percent; // against the paced line
};
constexpr Scenario Scenarios[] = {{"live", "live panel", 1.0},
                                  {"stale", "values not current", 1.5},
                                  {"graphs", "eight graphs", 3.0},
                                  {"listen", "listen, 5,000 IDs", 2.0}};

double Processor_Seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& in_Time) { return in_Time.tv_sec + in_Time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Lets the event loop run as the program's own would for in_ms, with no wake-up of ours.
void Run_For(int in_ms) {
    QEventLoop loop;
    QTimer::singleShot(in_ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the polled answers the link takes: the port's reader wrapped, the program unchanged.
class TAnswer_Counter {
public:
    qint64 Answers = 0;
    // Wraps the port the link has now; false while it has none. A port opened again comes
    // with the link's own plain reader, which is wrapped anew.
    bool Watch() {
        TComPort* port = Ports.ComPortKV.get();
        if (!port || !port->OnRead) return false;
        if (!Watching(port)) {
            port->OnRead = [this, inner = port->OnRead](const QByteArray& in_Bytes) {
                const bool waiting = !KV.Transmit_Execute;
                inner(in_Bytes);
                if (waiting && KV.Transmit_Execute) ++Answers; // answer taken, next request built
            };
        }
        return true;
    }
    // Still counting the link's port (it was not opened again since Watch).
    bool Watching() const {
        TComPort* port = Ports.ComPortKV.get();
        return port && Watching(port);
    }

private:
    static bool Watching(TComPort* in_Port) {
        return in_Port->OnRead && !in_Port->OnRead.target<void (*)(const QByteArray&)>();
    }
};

// Runs the event loop until in_Done, looking every 50 ms (outside any measuring window);
// false, with in_What told, after in_Limit_ms.
bool Wait_For(const std::function<bool()>& in_Done, int in_Limit_ms, const char* in_What) {
    QElapsedTimer wall;
    wall.start();
    if (Bench_Run_Until(in_Done, wall, in_Limit_ms)) return true;
    std::fprintf(stderr, "bench_cpu: %s did not happen within %d s\n", in_What, in_Limit_ms / 1000);
    return false;
}

// The listen folder as recording leaves it: Listen_IDs identifiers, each with a file of
// 1..100 lines.
void Write_Listen_Folder() {
    Bench_Write_Listen_Index(Listen_IDs, First_ID);
    const QByteArray line = "10 20 30 40 50 60 70 80 \r\n";
    for (int k = 1; k <= Listen_IDs; ++k) {
        QFile file(LSN_Get_File_Path(Bench_ID_Text(First_ID + std::uint32_t(k))));
        if (file.open(QIODevice::WriteOnly)) file.write(line.repeated(1 + k % 100));
    }
}

QByteArray Numbered_Line(int in_K) {
    return QStringLiteral("%1 %2 %3 %4 00 00 00 00 \r\n")
        .arg((in_K >> 24) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((in_K >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((in_K >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(in_K & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// Records when the watched widget was last painted.
class TPaint_Watch : public QObject {
public:
    explicit TPaint_Watch(const QElapsedTimer& in_Wall) : FWall(in_Wall) {}
    qint64 Last_ns = -1;

protected:
    bool eventFilter(QObject* in_Object, QEvent* in_Event) override {
        if (in_Event->type() == QEvent::Paint) Last_ns = FWall.nsecsElapsed();
        return QObject::eventFilter(in_Object, in_Event);
    }

private:
    const QElapsedTimer& FWall;
};

// Chooses a listed identifier whose file has Large_Lines lines as the user does, the link
// running; prints "large <ms until shown> <longest hold ms>". False when it could not run.
bool Measure_Large_File() {
    const QString id = Bench_ID_Text(First_ID + 1);
    {
        QByteArray lines;
        lines.reserve(qsizetype{Large_Lines} * LSN_Line_Size);
        for (int k = 1; k <= Large_Lines; ++k)
            lines += Numbered_Line(k);
        QFile file(LSN_Get_File_Path(id));
        if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size()) {
            std::fprintf(stderr, "bench_cpu: cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    const QString last = QString::fromLatin1(Numbered_Line(Large_Lines)).trimmed();
    // The largest file comes first once the window's refresh has listed it again.
    auto row_of_id = [&id]() {
        for (int k = 0; k < Form_LSN->ListBox_LSN->count(); ++k)
            if (LSN_Get_Item_ID(Form_LSN->ListBox_LSN->item(k)->text()) == id) return k;
        return -1;
    };
    if (!Wait_For([&] { return row_of_id() == 0; }, 15000, "listing the large file")) return false;
    Form_LSN->ListBox_LSN->setCurrentRow(1);
    Run_For(1000);

    QElapsedTimer wall;
    wall.start();
    TPaint_Watch paints(wall);
    Form_LSN->Memo_LSN->viewport()->installEventFilter(&paints);
    auto shows_last = [&last] {
        const QString text = Form_LSN->Memo_LSN->document()->lastBlock().text().trimmed();
        return text == last;
    };
    // A precise tick: any gap beyond it is time the event loop (and the link) was held.
    qint64 last_tick = 0;
    qint64 longest_gap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = wall.nsecsElapsed();
        longest_gap = std::max(longest_gap, now - last_tick);
        last_tick = now;
    });
    last_tick = wall.nsecsElapsed();
    tick.start(Tick_ms);
    Run_For(200);

    const qint64 chosen = wall.nsecsElapsed();
    qint64 content = -1;
    Form_LSN->ListBox_LSN->setCurrentRow(row_of_id());
    QElapsedTimer limit;
    limit.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (content < 0 && shows_last()) content = wall.nsecsElapsed();
        if ((content >= 0 && paints.Last_ns > content) || limit.elapsed() > 10000) loop.quit();
    });
    if (shows_last()) content = wall.nsecsElapsed();
    check.start(1);
    loop.exec();
    check.stop();
    Run_For(1000); // any work the choice left behind holds the loop too
    {
        const qint64 now = wall.nsecsElapsed();
        longest_gap = std::max(longest_gap, now - last_tick);
    }
    Form_LSN->Memo_LSN->viewport()->removeEventFilter(&paints);
    if (content < 0 || paints.Last_ns <= content) {
        std::fprintf(stderr, "bench_cpu: the last of the lines was not shown within 10 s\n");
        return false;
    }
    std::printf("large %.1f %.1f\n", double(paints.Last_ns - chosen) / 1e6,
                double(longest_gap) / 1e6 - Tick_ms);
    return true;
}

// One case in this process: prints "cpu <processor s> <wall s> <answers>"; returns the
// exit code.
int Run_Child(const QString& in_Device, const QString& in_Scenario, int in_Seconds,
              const QString& in_Sim) {
    const bool listen =
        in_Scenario == QLatin1String("listen") || in_Scenario == QLatin1String("large");
    QStringList sim_arguments{listen ? QStringLiteral("--j1939") : QStringLiteral("--all-slots")};
    if (in_Device == QLatin1String("paced")) sim_arguments << QStringLiteral("--wire");
    QProcess sim;
    const QString port = Bench_Start_Sim(sim, in_Sim, "bench_cpu", sim_arguments);
    if (port.isEmpty()) return 2;

    // A private program and data folder: the user's files are never touched.
    QTemporaryDir folder;
    const QString exe_dir = folder.path() + QStringLiteral("/bin");
    Bench_Copy_Program_Folders(exe_dir);
    Create_Application(exe_dir, folder.path() + QStringLiteral("/docs"));
    TQt_Clock clock;
    Create_Application_Timers(clock);
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    Ports.Extra_Ports << port;
    Settings.ComPort_Name = port;
    if (listen) Write_Listen_Folder();
    Create_Forms();
    Form_GEN->show();

    TAnswer_Counter counter;
    int result = 0;
    auto set_up = [&]() -> bool {
        if (!Wait_For([&] { return counter.Watch() && counter.Answers >= 10; }, 30000,
                      "steady polling"))
            return false;
        if (in_Scenario == QLatin1String("graphs")) {
            // Every slot carries a value before its graph opens, as a right click opens it.
            if (!Wait_For([] { return Form_GEN->Live_Values_Shown() >= 3 * Max_CAN_Num; }, 15000,
                          "live values in every slot"))
                return false;
            for (int slot = 1; slot <= Max_CAN_Num; ++slot)
                Form_GEN->onMouseDown_CAN_Scan(slot, Qt::RightButton);
            // Steady state: every graph holds its full hundred samples.
            return Wait_For(
                [] {
                    for (std::uint8_t slot = 1; slot <= Max_CAN_Num; ++slot) {
                        const int num = DSP_Get_Num_by_Name(slot);
                        if (num == 0 || DSP_Box[num].Count < DSP_OSC_Max) return false;
                    }
                    return true;
                },
                60000, "eight full graphs");
        }
        if (in_Scenario == QLatin1String("stale")) {
            if (!Wait_For([] { return Form_GEN->Live_Values_Shown() >= 3 * Max_CAN_Num; }, 15000,
                          "live values in every slot"))
                return false;
            // The table of another protocol in use, as after loading a vehicle file of the
            // other bus: the device's values cannot be read with it.
            CFG.Protocol = static_cast<std::uint8_t>(SCR_Answer.Device_Protocol == 0);
            return Wait_For([] { return OBJ_Stale(OBD_Scan[1].Data); }, 5000,
                            "the values marked not current");
        }
        if (listen) {
            // As the scanning window's buttons: listening launched, then the window shown.
            Form_GEN->Button_Config->click();
            if (!Wait_For([] { return KV.BUS_Connect && CFG.Bus; }, 15000, "the bus found"))
                return false;
            Form_SCN->Button_Start_Listen->click();
            if (!Wait_For([] { return LSN_Listening() && LSN_Capture.Frames >= 40; }, 15000,
                          "listened frames"))
                return false;
            Form_SCN->Button_Show_Listen->click();
            Form_SCN->close();
            return Wait_For(
                [] {
                    return Form_LSN->isVisible() && Form_LSN->ListBox_LSN->count() >= Listen_IDs;
                },
                15000, "the listen window's list");
        }
        return true;
    };
    if (!set_up()) {
        result = 2;
    } else if (in_Scenario == QLatin1String("large")) {
        result = Measure_Large_File() ? 0 : 2;
    } else {
        Run_For(3000); // the windows settle
        if (!counter.Watch()) {
            std::fprintf(stderr, "bench_cpu: the link lost its port\n");
            result = 2;
        } else {
            const qint64 answers = counter.Answers;
            QElapsedTimer wall;
            wall.start();
            const double processor = Processor_Seconds();
            Run_For(in_Seconds * 1000);
            const double used = Processor_Seconds() - processor;
            const double elapsed = double(wall.nsecsElapsed()) / 1e9;
            if (!counter.Watching())
                std::fprintf(stderr, "bench_cpu: the link opened its port again while measured\n");
            if (listen && !(LSN_Listening() && Timers.Timer_LSN->Enabled())) {
                std::fprintf(stderr, "bench_cpu: listening or the window's refresh ended "
                                     "while measured\n");
                result = 2;
            } else {
                std::printf("cpu %.6f %.6f %lld\n", used, elapsed,
                            static_cast<long long>(counter.Answers - answers));
            }
        }
    }

    ECU_Close();
    Destroy_Forms();
    Ports = {};
    Destroy_Timers();
    KV.User_Folder_Lock.reset(); // while its folder is still there
    sim.terminate();
    sim.waitForFinished(3000);
    return result;
}

// Runs one case as a child process; the line it printed that starts with in_Key, split.
std::optional<QStringList> Run_Case(const QString& in_Platform, const QString& in_Device,
                                    const QString& in_Scenario, const QStringList& in_Options,
                                    const char* in_Key) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child"), in_Platform, in_Device, in_Scenario} +
                    in_Options);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(' '));
        if (fields.size() >= 3 && fields[0] == QLatin1String(in_Key)) return fields;
    }
    return std::nullopt;
}

int Run_Parent(int in_Seconds, const QString& in_Sim) {
    const QStringList options{QStringLiteral("--seconds"), QString::number(in_Seconds),
                              QStringLiteral("--sim"), in_Sim};
    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << QStringLiteral("xcb");
    std::printf("processor time (user + system) of the program, %d s a case, as %% of one "
                "core and per polled answer\n\n",
                in_Seconds);
    // "µs" is three bytes for two columns' worth of width.
    std::printf("%-18s %-8s %-10s %12s %13s %8s  %s\n", "scenario", "device", "platform",
                "% of a core", "µs / answer", "answers", "goal");
    std::fflush(stdout);
    bool missed = false;
    bool failed = false;
    QHash<QString, double> percents; // "scenario device platform"
    for (const Scenario& scenario : Scenarios)
        for (const QString& device : {QStringLiteral("paced"), QStringLiteral("chunked")})
            for (const QString& platform : platforms) {
                const std::optional<QStringList> fields =
                    Run_Case(platform, device, QLatin1String(scenario.Name), options, "cpu");
                std::printf("%-18s %-8s %-10s ", scenario.Title, qPrintable(device),
                            qPrintable(platform));
                if (!fields) {
                    failed = true;
                    std::printf("%12s\n", "did not run");
                    std::fflush(stdout);
                    continue;
                }
                const double used = (*fields)[1].toDouble();
                const double percent = 100.0 * used / (*fields)[2].toDouble();
                const qint64 answers = (*fields)[3].toLongLong();
                percents.insert(QStringLiteral("%1 %2 %3").arg(scenario.Name, device, platform),
                                percent);
                const bool goal = device == QLatin1String("paced");
                const bool met = percent <= scenario.Goal_Percent;
                missed = missed || (goal && !met);
                std::printf("%10.2f %% %12.0f %8lld  %s\n", percent,
                            answers > 0 ? used * 1e6 / double(answers) : 0.0,
                            static_cast<long long>(answers),
                            goal ? qPrintable(QStringLiteral("<= %1 %: %2")
                                                  .arg(scenario.Goal_Percent)
                                                  .arg(met ? "met" : "MISSED"))
                                 : "");
                std::fflush(stdout);
            }

    std::printf("\nvalues not current against the live panel, in the same run:\n");
    for (const QString& device : {QStringLiteral("paced"), QStringLiteral("chunked")})
        for (const QString& platform : platforms) {
            const QString key = QStringLiteral(" %1 %2").arg(device, platform);
            if (!percents.contains("live" + key) || !percents.contains("stale" + key)) continue;
            const double ratio = percents["stale" + key] / std::max(1e-9, percents["live" + key]);
            const bool met = ratio <= Stale_Goal_Ratio;
            missed = missed || !met;
            std::printf("%-8s %-10s %6.2f x  (goal <= %.1f x): %s\n", qPrintable(device),
                        qPrintable(platform), ratio, Stale_Goal_Ratio, met ? "met" : "MISSED");
        }

    const std::optional<QStringList> large =
        Run_Case(QStringLiteral("offscreen"), QStringLiteral("paced"), QStringLiteral("large"),
                 options, "large");
    if (!large) {
        failed = true;
        std::printf("\nchoosing an identifier of 1,000,000 lines: did not run\n");
    } else {
        const double shown = (*large)[1].toDouble();
        const double held = (*large)[2].toDouble();
        const bool met = shown < Shown_Goal_ms && held <= Held_Goal_ms;
        missed = missed || !met;
        std::printf("\nchoosing an identifier of 1,000,000 lines (offscreen, paced): last lines "
                    "shown after %.1f ms (goal < %.0f ms), event loop held at most %.1f ms "
                    "(goal <= %.0f ms): %s\n",
                    shown, Shown_Goal_ms, held, Held_Goal_ms, met ? "met" : "MISSED");
    }
    return failed ? 2 : missed ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // The child's platform is chosen before the application exists.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--child") == 0) qputenv("QT_QPA_PLATFORM", argv[i + 1]);
    const bool child = std::any_of(
        argv + 1, argv + argc, [](const char* in_Arg) { return qstrcmp(in_Arg, "--child") == 0; });
    std::optional<QApplication> gui;
    std::optional<QCoreApplication> core;
    if (child)
        gui.emplace(argc, argv);
    else
        core.emplace(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Processor time of the program's windows against kvr4-sim"));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Measuring time a case."), QStringLiteral("N"),
                                     QStringLiteral("20"));
    const QCommandLineOption sim_path(
        QStringLiteral("sim"), QStringLiteral("kvr4-sim to run."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim"));
    const QCommandLineOption child_option(
        QStringLiteral("child"),
        QStringLiteral(
            "Run one case here: <platform> <paced|chunked> <live|stale|graphs|listen|large>."),
        QStringLiteral("platform"));
    parser.addOptions({seconds, sim_path, child_option});
    parser.addPositionalArgument(QStringLiteral("device"), QStringLiteral("With --child."));
    parser.addPositionalArgument(QStringLiteral("scenario"), QStringLiteral("With --child."));
    parser.process(QCoreApplication::arguments());
    const int measure_s = std::max(1, parser.value(seconds).toInt());

    if (!child) return Run_Parent(measure_s, parser.value(sim_path));
    const QStringList cases = parser.positionalArguments();
    const QStringList scenarios{QStringLiteral("live"), QStringLiteral("stale"),
                                QStringLiteral("graphs"), QStringLiteral("listen"),
                                QStringLiteral("large")};
    if (cases.size() != 2 ||
        !QStringList{QStringLiteral("paced"), QStringLiteral("chunked")}.contains(cases[0]) ||
        !scenarios.contains(cases[1])) {
        std::fprintf(stderr, "bench_cpu: --child takes <platform> <paced|chunked> "
                             "<live|stale|graphs|listen|large>\n");
        return 2;
    }
    return Run_Child(cases[0], cases[1], measure_s, parser.value(sim_path));
}
