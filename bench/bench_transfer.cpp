// Firmware transfer of a 16 KiB file against `kvr4-sim --wire`, on the path users take: the
// main window shown (offscreen, or on the X server when QT_QPA_PLATFORM says xcb), the
// loader's "Connect" pressed, the file picked as "Select" picks it, "Load" pressed. Timed
// from the bytes on the line (kvr4-sim --line-times): from the last answer before the first
// block's first request (its send delay starts there) to the last block's answer, against
// the protocol's own minimum: every block costs three exchanges (connect, announce, data),
// each its send delay plus its request and answer bytes at 9600 baud, 10 bits a byte.
// Goal: at most 1.01 times that.
//
// Usage: bench_transfer [path to kvr4-sim]  (default: next to this program)

#include "Bench_Sim.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Command.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_Writer.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "util/Unit_Timers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {

constexpr double Goal = 1.01;
constexpr int File_Size = 16 * 1024;
constexpr double Byte_s = 10.0 / 9600.0;

// Seconds the protocol needs at least for the file's blocks.
double Minimum_s(const std::vector<LDR_Writer_Block>& in_Blocks, int in_Delay_ms, int* out_Bytes) {
    double total = 0;
    int bytes = 0;
    for (const LDR_Writer_Block& block : in_Blocks) {
        const int n = static_cast<int>(block.Body.size());
        const int data = n + (block.Type == HEX_Data_Type ? 4 : 3);
        const int exchange_bytes = (5 + 5) + (5 + 3) + (data + 3);
        bytes += exchange_bytes;
        total += 3 * in_Delay_ms / 1000.0 + exchange_bytes * Byte_s;
    }
    *out_Bytes = bytes;
    return total;
}

bool Wait_For(const std::function<bool()>& in_Done, int in_Limit_ms, const char* in_What) {
    QElapsedTimer wall;
    wall.start();
    if (Bench_Run_Until(in_Done, wall, in_Limit_ms)) return true;
    std::fprintf(stderr, "bench_transfer: %s did not happen within %d s\n", in_What,
                 in_Limit_ms / 1000);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString sim_program =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim");
    QProcess sim;
    const QString path =
        Bench_Start_Sim(sim, sim_program, "bench_transfer",
                        {QStringLiteral("--wire"), QStringLiteral("--line-times")});
    if (path.isEmpty()) return 2;
    TBench_Line line(sim);

    // A private program and data folder: the user's files are never touched.
    QTemporaryDir folder;
    const QString exe_dir = folder.filePath(QStringLiteral("bin"));
    Bench_Copy_Program_Folders(exe_dir);
    Create_Application(exe_dir, folder.filePath(QStringLiteral("docs")));
    TQt_Clock clock;
    Create_Application_Timers(clock);
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    Ports.Extra_Ports << path;
    Settings.ComPort_Name = path;

    // A program image that makes the file exactly 16 KiB: full blocks take 100 bytes in the
    // file (header, key, two lead bytes, 96 data bytes), the last one 4 + its data.
    const int full_blocks = (File_Size - 1) / 100;
    const int last_data = (File_Size - 1) - full_blocks * 100 - 4;
    LDR_Writer_Description description;
    description.Program = LDR_Writer_Random_Payload(full_blocks * 96 + last_data, 16384);
    const std::vector<LDR_Writer_Block> blocks = LDR_Writer_Blocks(description);
    const QByteArray file = LDR_Write_HEX_Data(0x43, blocks);
    const QString hex = folder.filePath(QStringLiteral("bench.hex"));
    if (file.size() != File_Size || !LDR_Write_HEX_File(hex, 0x43, blocks)) {
        std::fprintf(stderr, "cannot write the firmware file\n");
        return 2;
    }

    Create_Forms();
    Form_GEN->show();
    int rc = 0;
    qint64 loaded_ns = 0;
    qint64 completed_ns = 0;
    const auto block_answer = SCR_Loader.FUN_Check_Transmit_LDR;
    SCR_Loader.FUN_Check_Transmit_LDR = [&] {
        const bool parsed = block_answer();
        if (!LDR.LDR_Programming && completed_ns == 0 &&
            Form_GEN->Label_ECU_Caption->text() == QLatin1String(LDR_Caption_Completed))
            completed_ns = Bench_Monotonic_ns();
        return parsed;
    };
    if (!Wait_For([] { return KV.Device_Connect; }, 15000, "connecting")) {
        rc = 2;
    } else {
        Form_GEN->Button_LDR_Connect->click();
        // As a pick in "Select"'s list: the file checked and shown.
        KV.HEX_FileFullPath = hex;
        LDR_Check_HEX_File_Show();
        if (!Wait_For([] { return Form_GEN->Button_LDR_Load->isEnabled() && KV.Loader_Connect; },
                      15000, "the loader's connection")) {
            rc = 2;
        } else {
            loaded_ns = Bench_Monotonic_ns();
            Form_GEN->Button_LDR_Load->click();
            if (!Wait_For([&] { return completed_ns != 0; }, 10 * 60 * 1000, "the transfer's end"))
                rc = 1;
        }
    }

    ECU_Close();
    Destroy_Forms();
    Ports = {};
    Destroy_Timers();
    sim.terminate();
    sim.waitForFinished(5000);
    if (rc != 0) return rc;

    // The first block's connect is the first request answered after Load; its send delay
    // starts at the answer before it, the transfer ends with the last answer before the end.
    qint64 end_ns = 0;
    for (const TBench_Line::Answer& answer : line.Answers)
        if (answer.ns <= completed_ns) end_ns = answer.ns;
    std::size_t first = 0;
    while (first < line.Answers.size() && line.Answers[first].ns < loaded_ns)
        ++first;
    // The request answered by Answers[first] came after the answer before it.
    if (first == 0 || end_ns == 0) {
        std::fprintf(stderr, "bench_transfer: the line told too little\n");
        return 1;
    }
    const qint64 start_ns = line.Answers[first - 1].ns;
    const double elapsed_s = double(end_ns - start_ns) / 1e9;
    int bytes = 0;
    const double minimum_s = Minimum_s(blocks, Settings.Delay_Answer, &bytes);
    const double ratio = elapsed_s / minimum_s;
    std::printf("firmware transfer from the main window (%s): %lld-byte file, %zu blocks, %d "
                "bytes on the line, send delay %d ms\n",
                qPrintable(QGuiApplication::platformName()), static_cast<long long>(file.size()),
                blocks.size(), bytes, Settings.Delay_Answer);
    std::printf("  elapsed %.3f s on the line, protocol minimum %.3f s: ratio %.4f (goal <= %.2f) "
                "%s\n",
                elapsed_s, minimum_s, ratio, Goal, ratio <= Goal ? "met" : "MISSED");
    return ratio <= Goal ? 0 : 1;
}
