#include "tool/Kv_Tool_View.h"

#include "app/Kv_Variables.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

TTool_Progress::TTool_Progress() : FTerminal(::isatty(STDERR_FILENO) == 1) {}

void TTool_Progress::Step(const QString& in_Text) {
    if (Quiet) return;
    End();
    std::fprintf(stderr, "%s\n", qPrintable(in_Text));
}

void TTool_Progress::Show(const QString& in_Text, qint64 in_Value, qint64 in_Max) {
    if (Quiet || in_Max <= 0) return;
    const int percent = static_cast<int>(100 * std::clamp<qint64>(in_Value, 0, in_Max) / in_Max);
    if (in_Text != FText) {
        End();
        FText = in_Text;
        FPercent = -1;
    }
    // Drawn again when it shows more: a terminal line for each percent, a log line a tenth.
    const int step = FTerminal ? percent : percent / 10;
    if (step == FPercent) return;
    FPercent = step;
    if (FTerminal) {
        constexpr int Width = 30;
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", qPrintable(in_Text),
                     QByteArray(filled, '#').constData(), QByteArray(Width - filled, '.').constData(),
                     percent);
        std::fflush(stderr);
        FBar_Open = true;
        return;
    }
    std::fprintf(stderr, "%s %d%%\n", qPrintable(in_Text), percent);
}

void TTool_Progress::End() {
    if (FBar_Open) std::fputc('\n', stderr);
    FBar_Open = false;
    FText.clear();
}

void TTool_Progress::Say(const QString& in_Text) {
    End();
    std::fprintf(stderr, "kvr4-tool: %s\n", qPrintable(in_Text));
}

void TTool_View::Install() {
    GEN_View.Set(this);
    LDR_View.Set(this);
    SCN_View.Set(this);
}

void TTool_View::Uninstall() {
    GEN_View.Clear(this);
    LDR_View.Clear(this);
    SCN_View.Clear(this);
}

void TTool_View::GEN_Bus_Text(const QString& in_Text) {
    Bus_Text = QString(in_Text).replace(QLatin1Char('\n'), QStringLiteral(", "));
}

void TTool_View::MSG_Create(std::uint8_t, std::uint8_t, const QString& in_Text,
                            std::uint32_t in_Color) {
    // The read-back's own message is the command's result, said by the command.
    if (in_Color != MSG_Color_Error || (Verified && in_Text == Verify_Text)) return;
    if (Writing && !KV.Device_Connect) return;
    FProgress.Say(QString(in_Text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void TTool_View::GEN_CFG_Verified(const QStringList& in_Not_Kept, const QString& in_Text) {
    Verified = true;
    Not_Kept = in_Not_Kept;
    Verify_Text = in_Text;
}

void TTool_View::Show_Script_Error(const QString& in_Text) {
    FProgress.Say(in_Text);
}

void TTool_View::GEN_REC_State() {
    if (On_Values) On_Values();
}

void TTool_View::LDR_Bar_Value(int in_Value) {
    FProgress.Show(Bar_Text, in_Value, Bar_Max);
}

void TTool_View::SCN_Memo_Answer_End() {
    if (On_Frames) On_Frames();
}
