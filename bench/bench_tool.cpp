// kvr4-tool against `kvr4-sim --wire`, the whole program as a script runs it (its own
// process, a fresh home): `write` of a vehicle file that changes one value, and `firmware`
// of a 16 KiB file. Timed from the bytes on the line (kvr4-sim --line-times): from the first
// byte of the first request to the last byte of the last answer, against the protocol's
// minimum for the same frames (each exchange's request and answer bytes at 9600 baud, 10
// bits a byte, and the send delay between one answer and the next request). Goals: at most
// 1.05 for write, 1.03 for firmware. Also the time from the process's start to the first
// request byte on the port, over --runs starts of `info` after an unmeasured first one,
// against the send delay that is in it.
//
// Usage: bench_tool [--runs N] [--sim PATH] [--tool PATH]

#include "Bench_Sim.h"
#include "app/Kv_SET.h"
#include "loader/Kv_LDR_Writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr double Write_Goal = 1.05;
constexpr double Firmware_Goal = 1.03;
constexpr int File_Size = 16 * 1024;
constexpr double Byte_ms = 10.0 * 1000.0 / 9600.0;

struct Line_Figures {
    std::size_t Exchanges = 0;
    int Bytes = 0;
    double Measured_ms = 0;
    double Minimum_ms = 0;
};

// Every exchange on the line; empty when a request went unanswered.
std::optional<Line_Figures> Line_Run(const TBench_Line& in_Line, int in_Delay_ms) {
    Line_Figures figures;
    if (in_Line.Requests.empty()) return std::nullopt;
    std::size_t a = 0;
    qint64 last_ns = 0;
    for (std::size_t k = 0; k < in_Line.Requests.size(); ++k) {
        while (a < in_Line.Answers.size() && in_Line.Answers[a].ns < in_Line.Requests[k])
            ++a;
        const qint64 next = k + 1 < in_Line.Requests.size() ? in_Line.Requests[k + 1]
                                                             : std::numeric_limits<qint64>::max();
        if (a >= in_Line.Answers.size() || in_Line.Answers[a].ns > next) return std::nullopt;
        const TBench_Line::Answer& answer = in_Line.Answers[a];
        figures.Bytes += answer.Request_Bytes + answer.Answer_Bytes;
        figures.Minimum_ms += (answer.Request_Bytes + answer.Answer_Bytes) * Byte_ms;
        if (k > 0) figures.Minimum_ms += in_Delay_ms;
        last_ns = answer.ns;
    }
    figures.Exchanges = in_Line.Requests.size();
    figures.Measured_ms = double(last_ns - in_Line.Requests.front()) / 1e6;
    return figures;
}

struct Tool_Run {
    int Code = -1;
    qint64 Started_ns = 0;
    std::optional<Line_Figures> Figures;
    qint64 First_Request_ns = 0;
};

// Runs kvr4-tool with in_Arguments against a fresh kvr4-sim --wire --line-times.
Tool_Run Run_Tool(const QString& in_Sim, const QString& in_Tool, const QString& in_Home,
                  const QStringList& in_Arguments) {
    Tool_Run run;
    QProcess sim;
    const QString port = Bench_Start_Sim(
        sim, in_Sim, "bench_tool", {QStringLiteral("--wire"), QStringLiteral("--line-times")});
    if (port.isEmpty()) return run;
    TBench_Line line(sim);
    QProcess tool;
    tool.setProcessEnvironment(Bench_Program_Environment(in_Home));
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.Started_ns = Bench_Monotonic_ns();
    tool.start(in_Tool, QStringList{QStringLiteral("--port"), port, QStringLiteral("--quiet")} +
                            in_Arguments);
    QElapsedTimer wall;
    wall.start();
    Bench_Run_Until([&] { return tool.state() == QProcess::NotRunning; }, wall, 10 * 60 * 1000);
    // The last answer's line may come after the tool has ended.
    Bench_Run_Until([] { return false; }, wall, wall.elapsed() + 200);
    run.Code = tool.exitCode();
    sim.terminate();
    sim.waitForFinished(5000);
    run.Figures = Line_Run(line, Settings.Delay_Answer);
    if (!line.Requests.empty()) run.First_Request_ns = line.Requests.front();
    return run;
}

bool Report(const char* in_What, const Tool_Run& in_Run, double in_Goal) {
    if (in_Run.Code != 0 || !in_Run.Figures) {
        std::fprintf(stderr, "bench_tool: %s ended with %d%s\n", in_What, in_Run.Code,
                     in_Run.Figures ? "" : ", a request unanswered");
        return false;
    }
    const Line_Figures& f = *in_Run.Figures;
    const double ratio = f.Measured_ms / f.Minimum_ms;
    std::printf("%s: %zu exchanges, %d bytes on the line, send delay %d ms\n", in_What, f.Exchanges,
                f.Bytes, Settings.Delay_Answer);
    std::printf("  %.3f s on the line, protocol minimum %.3f s: ratio %.4f (goal <= %.2f) %s\n",
                f.Measured_ms / 1000.0, f.Minimum_ms / 1000.0, ratio, in_Goal,
                ratio <= in_Goal ? "met" : "MISSED");
    return ratio <= in_Goal;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("kvr4-tool's write and firmware against "
                                                    "kvr4-sim --wire, and its start"));
    parser.addHelpOption();
    const QCommandLineOption runs_option(QStringLiteral("runs"),
                                         QStringLiteral("Measured starts."), QStringLiteral("N"),
                                         QStringLiteral("5"));
    const QCommandLineOption sim_option(
        QStringLiteral("sim"), QStringLiteral("kvr4-sim to run."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim"));
    const QCommandLineOption tool_option(
        QStringLiteral("tool"), QStringLiteral("kvr4-tool to run."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-tool"));
    parser.addOptions({runs_option, sim_option, tool_option});
    parser.process(app);
    const QString sim = parser.value(sim_option);
    const QString tool = parser.value(tool_option);
    QTemporaryDir home;

    // The vehicle file: the device's own configuration with one value changed.
    const QString cfg = home.filePath(QStringLiteral("BENCH1.cfg"));
    if (Run_Tool(sim, tool, home.path(), {QStringLiteral("read"), cfg}).Code != 0) {
        std::fprintf(stderr, "bench_tool: the vehicle file could not be read\n");
        return 2;
    }
    QFile file(cfg);
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    file.close();
    text.replace("CLV_Limit=80", "CLV_Limit=66");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();

    // The firmware file of bench_transfer: exactly 16 KiB.
    const int full_blocks = (File_Size - 1) / 100;
    const int last_data = (File_Size - 1) - full_blocks * 100 - 4;
    LDR_Writer_Description description;
    description.Program = LDR_Writer_Random_Payload(full_blocks * 96 + last_data, 16384);
    const QString hex = home.filePath(QStringLiteral("bench.hex"));
    if (!LDR_Write_HEX_File(hex, 0x43, LDR_Writer_Blocks(description))) {
        std::fprintf(stderr, "bench_tool: cannot write the firmware file\n");
        return 2;
    }

    bool met = Report("write", Run_Tool(sim, tool, home.path(), {QStringLiteral("write"), cfg}),
                      Write_Goal);
    met = Report("firmware (16 KiB)",
                 Run_Tool(sim, tool, home.path(), {QStringLiteral("firmware"), hex}),
                 Firmware_Goal) &&
          met;

    std::vector<double> starts;
    const int runs = std::max(1, parser.value(runs_option).toInt());
    for (int k = 0; k <= runs; ++k) {
        const Tool_Run run = Run_Tool(sim, tool, home.path(), {QStringLiteral("info")});
        if (run.Code != 0 || run.First_Request_ns == 0) {
            std::fprintf(stderr, "bench_tool: info ended with %d\n", run.Code);
            return 1;
        }
        if (k > 0) starts.push_back(double(run.First_Request_ns - run.Started_ns) / 1e6);
    }
    std::sort(starts.begin(), starts.end());
    const double middle = starts[starts.size() / 2];
    std::printf("start to the first request byte (info, %d starts after an unmeasured one): "
                "%.1f ms middle (%.1f to %.1f), %.2f times the send delay of %d ms in it\n",
                runs, middle, starts.front(), starts.back(), middle / Settings.Delay_Answer,
                Settings.Delay_Answer);
    return met ? 0 : 1;
}
