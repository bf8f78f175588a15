#pragma once
// kvr4-tool's face on a terminal: what the core shows in the windows, kept for the commands
// or said on standard error, and the progress of a long step.

#include "config/Kv_SCN_View.h"
#include "link/Kv_GEN_View.h"
#include "loader/Kv_LDR_View.h"

#include <QString>
#include <QStringList>
#include <functional>

// Progress on standard error: a bar with its percentage on a terminal, otherwise a line at
// each tenth; nothing when quiet.
class TTool_Progress {
public:
    TTool_Progress();
    bool Quiet = false;
    // A step without a measure ("connecting to /dev/ttyUSB0").
    void Step(const QString& in_Text);
    // in_Value of in_Max done in the step in_Text.
    void Show(const QString& in_Text, qint64 in_Value, qint64 in_Max);
    // The bar's line ended, so that what follows starts on its own.
    void End();
    // A line for people on standard error, even when quiet (an error or a warning).
    void Say(const QString& in_Text);

private:
    bool FTerminal = false;
    bool FBar_Open = false;
    QString FText;
    int FPercent = -1; // the percent (terminal) or tenth (log) shown last
};

class TTool_View final : public TGEN_View, public TLDR_View, public TSCN_View {
public:
    explicit TTool_View(TTool_Progress& in_Progress) : FProgress(in_Progress) {}
    // The core speaks to this view for every window it knows.
    void Install();
    void Uninstall();

    QString Caption;    // the main window's device caption
    QString Bus_Text;   // the bus and its protocol, or why there is none
    QString Bus_Status; // "Connect", "Disconnect"
    // The last write's read-back: done, the fields not kept and the message.
    bool Verified = false;
    QStringList Not_Kept;
    QString Verify_Text;
    // A write is waiting for its read-back: the job's result says what a lost link left,
    // where the windows' message promises a resend the tool does not wait for.
    bool Writing = false;
    bool Loader_Pressed = false;
    QString Bar_Text; // what the firmware bar is shown for
    qint64 Bar_Max = 0;
    // Runs after every listened batch (SCN_Memo_Answer_End) and every live-value row.
    std::function<void()> On_Frames;
    std::function<void()> On_Values;

    void GEN_ECU_Caption(const QString& in_Text) override { Caption = in_Text; }
    void GEN_Bus_Text(const QString& in_Text) override;
    void GEN_Bus_Status_Text(const QString& in_Text) override { Bus_Status = in_Text; }
    void MSG_Create(std::uint8_t in_Parent, std::uint8_t in_Num, const QString& in_Text,
                    std::uint32_t in_Color) override;
    void GEN_CFG_Verified(const QStringList& in_Not_Kept, const QString& in_Text) override;
    void Show_Script_Error(const QString& in_Text) override;
    bool LDR_Connect_Pressed() const override { return Loader_Pressed; }
    void GEN_REC_State() override;
    void LDR_Connect_Release() override { Loader_Pressed = false; }
    void LDR_Bar_Range(int in_Max) override { Bar_Max = in_Max; }
    void LDR_Bar_Value(int in_Value) override;
    void SCN_Memo_Answer_End() override;

private:
    TTool_Progress& FProgress;
};
