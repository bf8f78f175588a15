/*
 * Stands in for the core's windows: a call typically stores its value in a field and appends a
 * line to Log, so a test can check both the latest state and the order of calls. Install()
 * registers this one object with six view holders, which ties the main, scanning, vehicle, byte
 * and port views to a single log. Showing or closing the port window also runs a core handler, so
 * control goes back into the core before the call returns.
 */
#include "common/Test_View.h"

#include "app/Kv_Variables.h"
#include "link/Unit_ComPort.h"

namespace {
QString B(bool in_Value) {
    return in_Value ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// The holders are given this object's own address, so it has to stay alive until it is uninstalled
// or the records are reset.
void TTest_View::Install() {
    GEN_View.Set(this);
    SCN_View.Set(this);
    CAR_View.Set(this);
    Byte_View.Set(this);
    DSP_View.Set(this);
    Port_View.Set(this);
}

void TTest_View::Uninstall() {
    GEN_View.Clear(this);
    SCN_View.Clear(this);
    CAR_View.Clear(this);
    Byte_View.Clear(this);
    DSP_View.Clear(this);
    Port_View.Clear(this);
}

// Neither logged nor counted in Port_Closed, so a test can tell the user's closing from the core's
// Port_Close(). The flag drops first, so the handler already finds the window closed.
void TTest_View::User_Close_Port() {
    Port_Open = false;
    Form_Port_OnClose();
}

// A bare name also matches longer ones: "GEN_Bus_Bar" counts GEN_Bus_Bar_Wide calls too, while
// "GEN_Bus_Bar(" does not. An empty prefix counts every entry.
int TTest_View::Count(const QString& in_Prefix) const {
    int n = 0;
    for (const QString& entry : Log)
        if (entry.startsWith(in_Prefix)) ++n;
    return n;
}

void TTest_View::GEN_ECU_Caption(const QString& in_Text) {
    ECU_Caption = in_Text;
    Log << QStringLiteral("GEN_ECU_Caption(%1)").arg(in_Text);
}

void TTest_View::GEN_ECU_Bar(bool in_Full) {
    ECU_Bar_Full = in_Full;
    Log << QStringLiteral("GEN_ECU_Bar(%1)").arg(B(in_Full));
}

void TTest_View::GEN_ECU_ConnectBar(bool in_Visible) {
    ECU_ConnectBar_Visible = in_Visible;
    Log << QStringLiteral("GEN_ECU_ConnectBar(%1)").arg(B(in_Visible));
}

void TTest_View::GEN_LDR_Bar_Hide() {
    Log << QStringLiteral("GEN_LDR_Bar_Hide()");
}

void TTest_View::GEN_RPM(const QString& in_Text) {
    RPM = in_Text;
    Log << QStringLiteral("GEN_RPM(%1)").arg(in_Text);
}

void TTest_View::GEN_Bus_Text(const QString& in_Text) {
    Bus_Text = in_Text;
    Log << QStringLiteral("GEN_Bus_Text(%1)").arg(in_Text);
}

void TTest_View::GEN_Bus_Status_Text(const QString& in_Text) {
    Bus_Status_Text = in_Text;
    Log << QStringLiteral("GEN_Bus_Status_Text(%1)").arg(in_Text);
}

void TTest_View::GEN_Bus_Status_Visible(bool in_Visible) {
    Bus_Status_Visible = in_Visible;
    Log << QStringLiteral("GEN_Bus_Status_Visible(%1)").arg(B(in_Visible));
}

void TTest_View::GEN_Bus_Bar(int in_Value) {
    Bus_Bar = in_Value;
    Log << QStringLiteral("GEN_Bus_Bar(%1)").arg(in_Value);
}

void TTest_View::GEN_Bus_Bar_Wide(bool in_Wide) {
    Bus_Bar_Wide = in_Wide;
    Log << QStringLiteral("GEN_Bus_Bar_Wide(%1)").arg(B(in_Wide));
}

void TTest_View::GEN_Events(const QString& in_Title, const QString& in_Label,
                            const QString& in_Memo) {
    // Only the title goes into the log; label and memo have to be checked through their fields.
    Events_Title = in_Title;
    Events_Label = in_Label;
    Events_Memo = in_Memo;
    Log << QStringLiteral("GEN_Events(%1)").arg(in_Title);
}

void TTest_View::GEN_Close() {
    ++GEN_Closed;
    Log << QStringLiteral("GEN_Close()");
}

void TTest_View::MSG_Create(std::uint8_t in_Parent, std::uint8_t in_Num, const QString& in_Text,
                            std::uint32_t in_Color) {
    // Messages pile up in call order and are not replaced when parent and number repeat. The
    // colour is kept here but not in the log.
    Messages.append({in_Parent, in_Num, in_Text, in_Color});
    Log << QStringLiteral("MSG_Create(%1,%2,%3)").arg(in_Parent).arg(in_Num).arg(in_Text);
}

void TTest_View::Show_Script_Error(const QString& in_Text) {
    Script_Errors << in_Text;
    Log << QStringLiteral("Show_Script_Error()");
}

void TTest_View::CAN_Data(int in_Slot, const QString& in_Caption, const QString& in_Value,
                          bool in_Empty) {
    // Slots run from 1 to 8 and index the nine-element array directly, leaving element 0 unused. A
    // call with another slot changes no box but is still logged.
    if (in_Slot >= 1 && in_Slot <= 8) {
        Boxes[static_cast<std::size_t>(in_Slot)].Caption = in_Caption;
        Boxes[static_cast<std::size_t>(in_Slot)].Value = in_Value;
        Boxes[static_cast<std::size_t>(in_Slot)].Empty = in_Empty;
    }
    // Caption and value are filled in by one arg() call, so a "%3" inside the caption is not taken
    // for the value's place.
    Log << QStringLiteral("CAN_Data(%1,%2,%3)").arg(in_Slot).arg(in_Caption, in_Value);
}

void TTest_View::CAN_Filter(int in_Slot, bool in_Checked) {
    if (in_Slot >= 1 && in_Slot <= 8) Boxes[static_cast<std::size_t>(in_Slot)].Filter = in_Checked;
    // Taken at the moment of the call, since the flag may change later. It is recorded for any
    // slot, so the list has one element per call.
    Filter_Busy << KV.Global_Busy;
    Log << QStringLiteral("CAN_Filter(%1,%2)").arg(in_Slot).arg(B(in_Checked));
}

void TTest_View::DSP_Set_Data(int in_Slot, std::uint8_t in_A, std::uint8_t in_B) {
    DSP.append({in_Slot, in_A, in_B});
    Log << QStringLiteral("DSP_Set_Data(%1)").arg(in_Slot);
}

void TTest_View::SCN_Bus_Status_Text(const QString& in_Text) {
    SCN_Bus_Status = in_Text;
    Log << QStringLiteral("SCN_Bus_Status_Text(%1)").arg(in_Text);
}

void TTest_View::SCN_Bus_Bar(bool in_Full) {
    SCN_Bar_Full = in_Full;
    Log << QStringLiteral("SCN_Bus_Bar(%1)").arg(B(in_Full));
}

void TTest_View::SCN_PIDs_Visible(bool in_Visible) {
    PIDs_Visible = in_Visible;
    Log << QStringLiteral("SCN_PIDs_Visible(%1)").arg(B(in_Visible));
}

void TTest_View::SCN_Cruise_Active(bool in_Active) {
    // Stored as 0 or 1 because the field starts at -1, which lets a test tell "switched off" from
    // "never called". SCN_CLV_Mul2 does the same.
    Cruise_Active = in_Active ? 1 : 0;
    Log << QStringLiteral("SCN_Cruise_Active(%1)").arg(B(in_Active));
}

void TTest_View::SCN_Memo_Answer_Begin() {
    // Each update starts from an empty memo, so the field holds only the latest answer.
    // Memo_In_Update stays true until SCN_Memo_Answer_End(), which exposes a missing end call.
    Memo_Answer.clear();
    Memo_In_Update = true;
    Log << QStringLiteral("SCN_Memo_Answer_Begin()");
}

void TTest_View::SCN_Memo_Answer_Add(const QString& in_Line) {
    Memo_Answer << in_Line;
    Log << QStringLiteral("SCN_Memo_Answer_Add(%1)").arg(in_Line);
}

void TTest_View::SCN_Memo_Answer_End() {
    Memo_In_Update = false;
    Log << QStringLiteral("SCN_Memo_Answer_End()");
}

void TTest_View::SCN_CLV_Limit_Unit(const QString& in_Text) {
    CLV_Limit_Unit = in_Text;
    Log << QStringLiteral("SCN_CLV_Limit_Unit(%1)").arg(in_Text);
}

void TTest_View::SCN_CLV_Mul2(bool in_Enabled) {
    CLV_Mul2_Enabled = in_Enabled ? 1 : 0;
    Log << QStringLiteral("SCN_CLV_Mul2(%1)").arg(B(in_Enabled));
}

void TTest_View::SCN_Version_Controls(const View_Version_Controls& in_Controls) {
    Versions = in_Controls;
    // The counter shows whether a call came at all, even when the controls passed equal the
    // default ones.
    ++Versions_Calls;
    Log << QStringLiteral("SCN_Version_Controls()");
}

void TTest_View::CAN_Set_SCN_Form() {
    ++SCN_Form_Refreshes;
    Log << QStringLiteral("CAN_Set_SCN_Form()");
}

void TTest_View::CAN_Set_SCN_Form_PIDs() {
    ++SCN_PIDs_Refreshes;
    Log << QStringLiteral("CAN_Set_SCN_Form_PIDs()");
}

void TTest_View::CAR_Software_Firmware(const QString& in_Software, const QString& in_Firmware) {
    CAR_Software = in_Software;
    CAR_Firmware = in_Firmware;
    Log << QStringLiteral("CAR_Software_Firmware()");
}

void TTest_View::CAN_Set_CAR_Form() {
    ++CAR_Form_Refreshes;
    Log << QStringLiteral("CAN_Set_CAR_Form()");
}

void TTest_View::Byte_Refresh(int in_Slot, const std::array<std::uint8_t, 9>&) {
    // While the test has the byte view closed, a refresh leaves no trace in either the list or the
    // log.
    if (!Byte_Open) return;
    Byte_Refreshed << in_Slot;
    Log << QStringLiteral("Byte_Refresh(%1)").arg(in_Slot);
}

void TTest_View::Port_Show() {
    ++Port_Shown;
    Port_Open = true;
    Log << QStringLiteral("Port_Show()");
    // Runs last, so the handler finds the window open, and view calls it makes are logged after
    // "Port_Show()".
    Form_Port_OnShow();
}

void TTest_View::Port_Close() {
    ++Port_Closed;
    Port_Open = false;
    Log << QStringLiteral("Port_Close()");
    // As in Port_Show(), state and log come before the handler. Nothing checks whether the window
    // was open, so each call counts and runs the handler.
    Form_Port_OnClose();
}

void TTest_View::Port_Set_List(const QStringList& in_Names) {
    Port_List = in_Names;
    // A new list drops the selection, so an index selected before the list was set is lost;
    // Port_Select() has to follow.
    Port_Selected = -1;
    Log << QStringLiteral("Port_Set_List(%1)").arg(in_Names.join(QLatin1Char(',')));
}

void TTest_View::Port_Select(int in_Index) {
    Port_Selected = in_Index;
    Log << QStringLiteral("Port_Select(%1)").arg(in_Index);
}
