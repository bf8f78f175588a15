// Firmware transfer of a 16 KiB file against `kvr4-sim --wire`, on the real serial path
// (QSerialPort on a pseudo-terminal), against the protocol's own minimum: every block costs
// three exchanges (connect, announce, data), each its send delay plus its request and
// answer bytes at 9600 baud, 10 bits a byte. Goal: at most 1.03 times that.
//
// Usage: bench_transfer [path to kvr4-sim]  (default: next to this program)

#include "Bench_Sim.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Command.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_View.h"
#include "loader/Kv_LDR_Writer.h"
#include "util/Unit_Timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

constexpr double Goal = 1.03;
constexpr int File_Size = 16 * 1024;
constexpr double Byte_s = 10.0 / 9600.0;

// The loader button is down for the whole run; the caption tells when it is over.
class TBench_View final : public TGEN_View {
public:
    QString Caption;
    void GEN_ECU_Caption(const QString& in_Text) override { Caption = in_Text; }
    bool LDR_Connect_Pressed() const override { return true; }
};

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString sim_program =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim");
    QProcess sim;
    const QString path = Bench_Start_Sim(sim, sim_program, "bench_transfer");
    if (path.isEmpty()) return 2;

    // A program image that makes the file exactly 16 KiB: full blocks take 100 bytes in the
    // file (header, key, two lead bytes, 96 data bytes), the last one 4 + its data.
    const int full_blocks = (File_Size - 1) / 100;
    const int last_data = (File_Size - 1) - full_blocks * 100 - 4;
    LDR_Writer_Description description;
    description.Program = LDR_Writer_Random_Payload(full_blocks * 96 + last_data, 16384);
    const std::vector<LDR_Writer_Block> blocks = LDR_Writer_Blocks(description);
    const QByteArray file = LDR_Write_HEX_Data(0x43, blocks);
    QTemporaryDir folder;
    KV.HEX_FileFullPath = folder.filePath(QStringLiteral("bench.hex"));
    if (file.size() != File_Size || !LDR_Write_HEX_File(KV.HEX_FileFullPath, 0x43, blocks)) {
        std::fprintf(stderr, "cannot write the firmware file\n");
        return 2;
    }

    TBench_View view;
    TLDR_View ldr_view;
    std::optional<TBench_Link> link(std::in_place, path, view);
    LDR_View.Set(&ldr_view);
    LDR_Install_Steps();

    if (!LDR_Check_HEX_File_Show().Load_Enabled) {
        std::fprintf(stderr, "the firmware file does not pass its check\n");
        return 2;
    }
    LDR_Btn_Load_Push(); // asked for before the loader answers: the first connect is block 1's

    // The run starts when the first loader connect request is built (its send delay
    // starts then) and ends with the answer to the last block.
    QElapsedTimer timer;
    bool started = false;
    double elapsed_s = 0;
    const auto connect_step = SCR_Loader.FUN_set_Connect_LDR;
    SCR_Loader.FUN_set_Connect_LDR = [&] {
        if (!started) {
            started = true;
            timer.start();
        }
        connect_step();
    };
    const auto block_answer = SCR_Loader.FUN_Check_Transmit_LDR;
    SCR_Loader.FUN_Check_Transmit_LDR = [&] {
        const bool parsed = block_answer();
        if (!LDR.LDR_Programming && view.Caption == QLatin1String(LDR_Caption_Completed)) {
            elapsed_s = timer.nsecsElapsed() / 1e9;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
        return parsed;
    };
    QTimer::singleShot(10 * 60 * 1000, &app, [&] {
        std::fprintf(stderr, "no completion within ten minutes\n");
        QCoreApplication::exit(1);
    });

    LDR_Btn_Connect_Push();
    Create_Connect();
    const int rc = QCoreApplication::exec();

    link.reset();
    sim.terminate();
    sim.waitForFinished(5000);
    if (rc != 0 || elapsed_s <= 0) return 1;

    int bytes = 0;
    const double minimum_s = Minimum_s(blocks, Settings.Delay_Answer, &bytes);
    const double ratio = elapsed_s / minimum_s;
    std::printf("firmware transfer: %lld-byte file, %zu blocks, %d bytes on the line, send delay "
                "%d ms\n",
                static_cast<long long>(file.size()), blocks.size(), bytes, Settings.Delay_Answer);
    std::printf("  elapsed %.3f s, protocol minimum %.3f s: ratio %.4f (goal <= %.2f) %s\n",
                elapsed_s, minimum_s, ratio, Goal, ratio <= Goal ? "ok" : "MISSED");
    return ratio <= Goal ? 0 : 1;
}
