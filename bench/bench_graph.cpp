// Graph window drawing cost: eight open graphs, each redrawn whole with 100 samples at
// 800 x 250 for every sample, as every general-data answer brings one per active slot.
//
// The full polling rate: one general-data answer per transmit cycle. A cycle is the send
// delay (60 ms by default) and then the 5-byte request and the answer (46 bytes of data, 3
// of frame) on the 9600-baud line, 10 bits a byte: 8.6 answers a second. The send delay
// alone would allow 16.7, the bound given beside it. Times are the process's processor
// time, so the painting threads Qt uses for large images count as well.

#include "app/Kv_SET.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/widgets/Unit_Colors.h"
#include "ui/widgets/Unit_Objects.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr double Redraw_Goal_ms = 1.0;
constexpr double Core_Share_Goal = 0.05;
constexpr QSize Image_Size(800, 250);
constexpr int Rounds = 300;
constexpr int Line_Bytes_Per_Cycle = 5 + 46 + 3;

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Default_Colors_Box();
    QWidget host;
    CAN_Create_Data(&host);
    for (int s = 1; s <= Max_CAN_Num; ++s) {
        CFG.Cmd_Idx[s] = static_cast<std::uint8_t>(s);
        CMD.Math[s] = QStringLiteral("(A*256+B)/4");
        OBD_Scan[s].Group->setTitle(QStringLiteral("Engine speed, rpm"));
    }
    for (std::uint8_t s = 1; s <= Max_CAN_Num; ++s) {
        DSP_Create(s);
        TForm_DSP* form = DSP_Form[DSP_Num];
        form->resize(form->size() + Image_Size - DSP_Box[DSP_Num].Image->size());
    }
    QCoreApplication::processEvents();

    // A varying line, so that every redraw draws 99 segments of differing slope.
    int sample = 0;
    auto feed_all = [&sample] {
        for (std::uint8_t s = 1; s <= Max_CAN_Num; ++s) {
            const int raw = (sample * 37 + s * 101) % 16000;
            OBD_Scan[s].Data->Set_Value(QString::number(raw / 4.0, 'f', 2));
            DSP_Set_Data(s, static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw));
            ++sample;
        }
    };
    for (int k = 0; k < DSP_OSC_Max; ++k)
        feed_all();

    auto measure = [&](bool in_Paint) {
        const std::clock_t start = std::clock();
        for (int round = 0; round < Rounds; ++round) {
            feed_all();
            if (in_Paint) QCoreApplication::processEvents();
        }
        return 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / (Rounds * Max_CAN_Num);
    };
    measure(true); // warm-up
    const double draw_ms = measure(false);
    const double shown_ms = measure(true);

    const int delay = Settings_Class{}.Delay_Answer;
    const double line_ms = Line_Bytes_Per_Cycle * 10 * 1000.0 / 9600.0;
    const double answers_per_second = 1000.0 / (delay + line_ms);
    const double bound_per_second = 1000.0 / delay;
    const QSize pixels = DSP_Box[1].Image->Scales.size();
    std::printf("graphs: %d, samples each: %d, image %dx%d (%dx%d pixels)\n", Max_CAN_Num,
                int(DSP_Box[1].Count), Image_Size.width(), Image_Size.height(), pixels.width(),
                pixels.height());
    std::printf("polling rate: %.1f answers/s (%d ms send delay + %.1f ms on the line); "
                "%.1f with the send delay alone\n",
                answers_per_second, delay, line_ms, bound_per_second);
    for (const auto& [what, ms] :
         {std::pair{"laid out", draw_ms}, std::pair{"laid out and painted", shown_ms}}) {
        const double share = ms / 1000.0 * Max_CAN_Num * answers_per_second;
        std::printf("%-22s %.3f ms per redraw (goal < %.1f ms: %.0f%% of it); eight graphs "
                    "%.2f%% of a core (goal < %.0f%%: %.0f%% of it), %.2f%% at %.1f answers/s\n",
                    what, ms, Redraw_Goal_ms, 100.0 * ms / Redraw_Goal_ms, 100.0 * share,
                    100.0 * Core_Share_Goal, 100.0 * share / Core_Share_Goal,
                    100.0 * ms / 1000.0 * Max_CAN_Num * bound_per_second, bound_per_second);
    }
    Kv_DSP_Reset();
    return 0;
}
