#pragma once
// What the link shows in the scanning window (Form_SCN). Rules: link/Kv_GEN_View.h.

#include "config/Kv_CFG_Edit.h"
#include "util/Unit_View.h"

#include <QString>

// Which version-gated controls of the scanning window are enabled (firmware gates).
struct View_Version_Controls {
    bool Show_Config = false;      // Button_Show_Config (1.10)
    bool CLV_Limit = false;        // GroupBox_CLV_Limit and its controls (1.11)
    bool CLV_Speed_Cruise = false; // GroupBox_CLV_Speed, GroupBox_CLV_Cruise and theirs (1.12)
    bool CLV_SpeedDiv = false;     // TrackBar_CLV_Speed enabled (1.13); its value is always 6
    bool Speed_Limit = false;      // GroupBox_Speed_Limit, CheckBox_/NumberBox_Speed_Limit (1.14)
    // CheckBox_Mode_Filters enabled (1.16); when false CheckBox_Mode_Filters is also cleared.
    bool Filters = false;
    bool CLV_Mul2 = false; // GroupBox_CLV_Mul2, CheckBox_CLV_Mul2 (1.20)
};

class TSCN_View {
public:
    virtual ~TSCN_View() = default;

    virtual bool Form_SCN_Flag() const { return false; }            // the window is shown
    virtual void SCN_Bus_Status_Text(const QString& /*in_Text*/) {} // its Label_CAN_Bus_Status
    virtual void SCN_Bus_Bar(bool /*in_Full*/) {} // its ProgressBar_CAN_Bus_Status: max or 0
    virtual void SCN_PIDs_Visible(bool /*in_Visible*/) {} // the "PIDs" group
    // Cruise bars: "Active" full and "Not active" 0, or the other way round.
    virtual void SCN_Cruise_Active(bool /*in_Active*/) {}
    // Memo_Answer: Begin clears it and suspends drawing, End resumes and shows it current.
    virtual void SCN_Memo_Answer_Begin() {}
    virtual void SCN_Memo_Answer_Add(const QString& /*in_Line*/) {}
    virtual void SCN_Memo_Answer_End() {}
    // Memo_Answer no longer follows the device (the link lost, the loader): marked until it
    // is next rewritten.
    virtual void SCN_Memo_Answer_Stale() {}
    virtual void SCN_CLV_Limit_Unit(const QString& /*in_Text*/) {} // Label_CLV_Limit
    // GroupBox_CLV_Mul2 and CheckBox_CLV_Mul2 enabled; disabling also clears the check box.
    virtual void SCN_CLV_Mul2(bool /*in_Enabled*/) {}
    // check_ECU_Program_Versions: apply in the order of the fields.
    virtual void SCN_Version_Controls(const View_Version_Controls& /*in_Controls*/) {}
    virtual void CAN_Set_SCN_Form() {}      // refill the window from CFG
    // A write dropped before it reached its device (another device answered): its fields are
    // the window's edit again, under what the user changed since.
    virtual void SCN_Edit_Unsent(const CFG_Edit_Record& /*in_Edit*/) {}
    virtual void CAN_Set_SCN_Form_PIDs() {} // refresh its PID view
};

inline TView_Of<TSCN_View> SCN_View;
