#pragma once
// Everything the link shows goes through TKv_View. The core computes every text and
// value; the windows implement these methods and only put them on screen. The default
// implementation does nothing, so the link runs without windows (tests, benchmarks).
//
// Rules for an implementation:
// - No method may call back into the link, except where a method says so.
// - Programmatic changes of lists and check boxes must not fire their change handlers
//   (the core itself runs what a change would start).
// - No method may run a nested event loop (no QDialog::exec()): the link's timers and
//   the port's deliveries must not run inside a call.

#include <QString>
#include <QStringList>
#include <cstdint>

// Message bar kinds and colours (the bar itself belongs to the main window).
constexpr std::uint8_t MSG_Num_Are_You_Sure = 1;
constexpr std::uint8_t MSG_Num_Str_Show = 2;
constexpr std::uint8_t MSG_Num_Str_Show_OK = 3;
constexpr std::uint8_t MSG_Num_Str_Show_Time_OK = 4;
constexpr std::uint8_t MSG_Num_SetConnect_ECU = 5;
constexpr std::uint8_t MSG_Num_ResConnect_ECU = 6;
constexpr std::uint8_t MSG_Num_DisConnect_ECU = 7;
constexpr std::uint8_t MSG_Num_ACB_Start = 8;
constexpr std::uint8_t MSG_Num_BadFile_OSC = 9;
constexpr std::uint8_t MSG_Num_SaveFile_OSC = 10;
constexpr std::uint8_t MSG_Num_Show_Error_ECU = 11;
constexpr std::uint8_t MSG_Num_DontShow_Error_ECU = 12;
constexpr std::uint8_t MSG_Num_Clear_Error_ECU = 13;
constexpr std::uint8_t MSG_Num_Change_Style = 14;
constexpr std::uint8_t MSG_Num_Old_Version = 15;
constexpr std::uint8_t MSG_Num_Gestures = 16;
constexpr std::uint8_t MSG_Num_Cannot_Save_File = 17;

constexpr std::uint32_t MSG_Color_Error = 0xFFFF0000u; // opaque red
constexpr std::uint32_t MSG_Color_Hint = 0xFF00FF00u;  // opaque green

// Message bar parents: the window a message is shown in.
constexpr std::uint8_t MSG_Parent_GEN = 0;
constexpr std::uint8_t MSG_Parent_SCN = 1;
constexpr std::uint8_t MSG_Parent_CAR = 2;
constexpr std::uint8_t MSG_Parent_CMD = 3;

// Which version-gated controls of the scanning window are enabled (firmware gates).
struct View_Version_Controls {
    bool Show_Config = false;      // Button_Show_Config (1.10)
    bool CLV_Limit = false;        // GroupBox_CLV_Limit and its controls (1.11)
    bool CLV_Speed_Cruise = false; // GroupBox_CLV_Speed, GroupBox_CLV_Cruise and theirs (1.12)
    bool CLV_SpeedDiv = false;     // TrackBar_CLV_Speed enabled (1.13); its value is always 6
    bool Speed_Limit = false;      // GroupBox_Speed_Limit, CheckBox_/NumberBox_Speed_Limit (1.14)
    // CheckBox_Mode_Filters enabled and the live boxes' filter check boxes visible (1.16);
    // when false CheckBox_Mode_Filters is also cleared.
    bool Filters = false;
    bool CLV_Mul2 = false; // GroupBox_CLV_Mul2, CheckBox_CLV_Mul2 (1.20)
};

class TKv_View {
public:
    virtual ~TKv_View() = default;

    // ---- main window (Form_GEN)
    virtual void GEN_ECU_Caption(const QString& /*in_Text*/) {} // Label_ECU_Caption
    virtual void GEN_ECU_Bar(bool /*in_Full*/) {}               // ProgressBar_ECU: max or 0
    // ProgressBar_ECU visible := in_Visible, Button_Port visible := not in_Visible.
    virtual void GEN_ECU_ConnectBar(bool /*in_Visible*/) {}
    virtual void GEN_LDR_Bar_Hide() {}                              // ProgressBar_LDR hidden
    virtual void GEN_RPM(const QString& /*in_Text*/) {}             // Label_RPM_Command
    virtual void GEN_Bus_Text(const QString& /*in_Text*/) {}        // Label_CAN_Bus
    virtual void GEN_Bus_Status_Text(const QString& /*in_Text*/) {} // Label_CAN_Bus_Status
    virtual void GEN_Bus_Status_Visible(bool /*in_Visible*/) {}
    // ProgressBar_CAN_Bus_Status value, 0 .. BUS_Scanning_Num (its maximum).
    virtual void GEN_Bus_Bar(int /*in_Value*/) {}
    // True: the bar spans the whole Panel_CAN_Bus_Status; false: far left, 15 wide.
    virtual void GEN_Bus_Bar_Wide(bool /*in_Wide*/) {}
    // GroupBox_Events title, Label_Event text, Memo_Events as this single line.
    virtual void GEN_Events(const QString& /*in_Title*/, const QString& /*in_Label*/,
                            const QString& /*in_Memo*/) {}
    // Closes the main window for good (a deferred close has come due).
    virtual void GEN_Close() {}
    // Button_LDR_Connect is pressed.
    virtual bool LDR_Connect_Pressed() const { return false; }
    // MSG_Create of the message bar.
    virtual void MSG_Create(std::uint8_t /*in_Parent*/, std::uint8_t /*in_Num*/,
                            const QString& /*in_Text*/, std::uint32_t /*in_Color*/) {}
    // The script-error box (shown once per run); must not run a nested event loop.
    virtual void Show_Script_Error(const QString& /*in_Text*/) {}

    // ---- live data boxes (OBD_Scan[1..8]) and graph windows
    virtual void CAN_Data(int /*in_Slot*/, const QString& /*in_Caption*/,
                          const QString& /*in_Value*/) {}
    // Filter check box state; the core holds Global_Busy set during the call.
    virtual void CAN_Filter(int /*in_Slot*/, bool /*in_Checked*/) {}
    virtual void DSP_Set_Data(int /*in_Slot*/, std::uint8_t /*in_A*/, std::uint8_t /*in_B*/) {}
    // Shown values that no longer follow the device (the link lost, the bus silent, another
    // protocol chosen than the device runs): in_Live the live boxes and their graphs,
    // in_Status the scanning window's status memo. Marked until new values arrive.
    virtual void GEN_Values_Stale(bool /*in_Live*/, bool /*in_Status*/) {}
    // The drive log's switch, file name and row count as REC has them.
    virtual void GEN_REC_State() {}

    // ---- scanning window (Form_SCN)
    virtual bool Form_SCN_Flag() const { return false; }            // the window is shown
    virtual void SCN_Bus_Status_Text(const QString& /*in_Text*/) {} // its Label_CAN_Bus_Status
    virtual void SCN_Bus_Bar(bool /*in_Full*/) {} // its ProgressBar_CAN_Bus_Status: max or 0
    virtual void SCN_PIDs_Visible(bool /*in_Visible*/) {} // the "PIDs" group
    // Cruise bars: "Active" full and "Not active" 0, or the other way round.
    virtual void SCN_Cruise_Active(bool /*in_Active*/) {}
    // Memo_Answer: Begin clears it and suspends drawing, End resumes.
    virtual void SCN_Memo_Answer_Begin() {}
    virtual void SCN_Memo_Answer_Add(const QString& /*in_Line*/) {}
    virtual void SCN_Memo_Answer_End() {}
    virtual void SCN_CLV_Limit_Unit(const QString& /*in_Text*/) {} // Label_CLV_Limit
    // GroupBox_CLV_Mul2 and CheckBox_CLV_Mul2 enabled; disabling also clears the check box.
    virtual void SCN_CLV_Mul2(bool /*in_Enabled*/) {}
    // check_ECU_Program_Versions: apply in the order of the fields.
    virtual void SCN_Version_Controls(const View_Version_Controls& /*in_Controls*/) {}
    virtual void CAN_Set_SCN_Form() {}      // refill the window from CFG
    virtual void CAN_Set_SCN_Form_PIDs() {} // refresh its PID view

    // ---- vehicle window (Form_CAR)
    virtual bool Form_CAR_Flag() const { return false; }
    // Label_CFG_Software and Label_CFG_Firmware.
    virtual void CAR_Software_Firmware(const QString& /*in_Software*/,
                                       const QString& /*in_Firmware*/) {}
    virtual void CAN_Set_CAR_Form() {}

    // ---- byte view window (Form_Byte)
    virtual bool Form_Byte_Flag() const { return false; }
    virtual void Byte_Refresh(int /*in_Slot*/) {} // show Byte_CMD for slot 1 or 2

    // ---- port window (Form_Port)
    // Shows the window; its show handler must call Form_Port_OnShow().
    virtual void Port_Show() {}
    // Closes the window; its close handler must call Form_Port_OnClose().
    virtual void Port_Close() {}
    virtual void Port_Set_List(const QStringList& /*in_Names*/) {} // ComboBox_Ports items
    virtual void Port_Select(int /*in_Index*/) {}                  // selected entry, -1 none
};

// The program sets this once; nullptr means "no windows".
extern TKv_View* KV_View;
// KV_View (no windows) back to the start state of a run; Core_Reset_Records calls it.
void Kv_View_Reset();

// The view in use (a do-nothing one while KV_View is not set).
TKv_View& View();
