#pragma once
// What the link shows in the main window. The core computes every text and value; the
// windows implement their views and only put them on screen. Each window has its own view
// (config/Kv_SCN_View.h, config/Kv_CAR_View.h, commands/Kv_Byte_View.h, commands/Kv_DSP_View.h,
// commands/Kv_LSN_View.h, link/Kv_Port_View.h, loader/Kv_LDR_View.h); the core calls the one it
// means.
//
// Rules for an implementation of any of them:
// - No method may call back into the link, except where a method says so.
// - Programmatic changes of lists and check boxes must not fire their change handlers
//   (the core itself runs what a change would start).
// - No method may run a nested event loop (no QDialog::exec()): the link's timers and
//   the port's deliveries must not run inside a call.

#include "util/Unit_Message_Kinds.h"
#include "util/Unit_View.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TGEN_View {
public:
    virtual ~TGEN_View() = default;

    virtual void GEN_ECU_Caption(const QString& /*in_Text*/) {} // Label_ECU_Caption
    virtual void GEN_ECU_Bar(bool /*in_Full*/) {}               // ProgressBar_ECU: max or 0
    // ProgressBar_ECU visible := in_Visible, Button_Port visible := not in_Visible.
    virtual void GEN_ECU_ConnectBar(bool /*in_Visible*/) {}
    // The hint below the device caption while no device answers; empty: hidden.
    virtual void GEN_Search_Text(const QString& /*in_Text*/) {}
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
    // MSG_Create of the message bar, in the window in_Parent names.
    virtual void MSG_Create(std::uint8_t /*in_Parent*/, std::uint8_t /*in_Num*/,
                            const QString& /*in_Text*/, std::uint32_t /*in_Color*/) {}
    // A configuration write was read back: the names of the fields the device did not keep
    // (empty: it kept everything), and the message the windows show about it.
    virtual void GEN_CFG_Verified(const QStringList& /*in_Not_Kept*/, const QString& /*in_Text*/) {}
    // The script-error box (shown once per run); must not run a nested event loop.
    virtual void Show_Script_Error(const QString& /*in_Text*/) {}

    // ---- live data boxes (OBD_Scan[1..8])
    // in_Empty: the slot holds no command (and in_Value is empty), shown dimmed.
    virtual void CAN_Data(int /*in_Slot*/, const QString& /*in_Caption*/,
                          const QString& /*in_Value*/, bool /*in_Empty*/) {}
    // Filter check box state; the core holds Global_Busy set during the call.
    virtual void CAN_Filter(int /*in_Slot*/, bool /*in_Checked*/) {}
    // The boxes' filter check boxes visible (firmware 1.16).
    virtual void CAN_Filters_Visible(bool /*in_Visible*/) {}
    // Shown values that no longer follow the device (the link lost, the bus silent, another
    // protocol chosen than the device runs): the live boxes and the engine speed, marked
    // until new values arrive.
    virtual void GEN_Values_Stale(bool /*in_Stale*/) {}
    // The drive log's switch, file name and row count as REC has them.
    virtual void GEN_REC_State() {}
};

inline TView_Of<TGEN_View> GEN_View;
