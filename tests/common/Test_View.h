#pragma once
// A recording view for link tests: every call is logged in order and the current state
// of each control is kept, so tests assert what a user would see. The port window is
// emulated: showing and closing it run the core's handlers as the real window does.

#include "commands/Kv_Byte_View.h"
#include "commands/Kv_DSP_View.h"
#include "config/Kv_CAR_View.h"
#include "config/Kv_SCN_View.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_Port_View.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class TTest_View final : public TGEN_View,
                         public TSCN_View,
                         public TCAR_View,
                         public TByte_View,
                         public TDSP_View,
                         public TPort_View {
public:
    // The core speaks to this view for every window (until Uninstall or Core_Reset_Records).
    void Install();
    void Uninstall();

    struct Message {
        int Parent = 0;
        int Num = 0;
        QString Text;
        std::uint32_t Color = 0;
    };
    struct Box {
        QString Caption;
        QString Value;
        bool Empty = false;
        bool Filter = false;
    };

    // Set by the test.
    bool SCN_Open = false;
    bool CAR_Open = false;
    bool Byte_Open = false;
    bool LDR_Pressed = false;

    // Every call, "Name(arguments)", in order.
    QStringList Log;

    // Main window.
    QString ECU_Caption;
    bool ECU_Bar_Full = false;
    bool ECU_ConnectBar_Visible = false;
    QString Search_Text;
    QString RPM;
    QString Bus_Text;
    QString Bus_Status_Text;
    bool Bus_Status_Visible = true;
    int Bus_Bar = 0;
    bool Bus_Bar_Wide = false;
    QString Events_Title, Events_Label, Events_Memo;
    int GEN_Closed = 0;
    QList<Message> Messages;
    QStringList Script_Errors;
    std::array<Box, 9> Boxes{};
    QList<bool> Filter_Busy;       // Global_Busy at each filter change
    QList<std::array<int, 3>> DSP; // slot, A, B

    // Scanning window.
    QString SCN_Bus_Status;
    bool SCN_Bar_Full = false;
    bool PIDs_Visible = true;
    int Cruise_Active = -1; // -1 never set
    QStringList Memo_Answer;
    bool Memo_In_Update = false;
    QString CLV_Limit_Unit;
    int CLV_Mul2_Enabled = -1;
    View_Version_Controls Versions;
    int Versions_Calls = 0;
    int SCN_Form_Refreshes = 0;
    int SCN_PIDs_Refreshes = 0;

    // Vehicle window and byte view.
    QString CAR_Software, CAR_Firmware;
    int CAR_Form_Refreshes = 0;
    QList<int> Byte_Refreshed;

    // Port window.
    bool Port_Open = false;
    int Port_Shown = 0;
    int Port_Closed = 0;
    QStringList Port_List;
    int Port_Selected = -1;

    // The user closes the port window.
    void User_Close_Port();
    // Number of log entries that begin with in_Prefix.
    int Count(const QString& in_Prefix) const;

    void GEN_ECU_Caption(const QString& in_Text) override;
    void GEN_ECU_Bar(bool in_Full) override;
    void GEN_ECU_ConnectBar(bool in_Visible) override;
    void GEN_Search_Text(const QString& in_Text) override { Search_Text = in_Text; }
    void GEN_LDR_Bar_Hide() override;
    void GEN_RPM(const QString& in_Text) override;
    void GEN_Bus_Text(const QString& in_Text) override;
    void GEN_Bus_Status_Text(const QString& in_Text) override;
    void GEN_Bus_Status_Visible(bool in_Visible) override;
    void GEN_Bus_Bar(int in_Value) override;
    void GEN_Bus_Bar_Wide(bool in_Wide) override;
    void GEN_Events(const QString& in_Title, const QString& in_Label,
                    const QString& in_Memo) override;
    void GEN_Close() override;
    bool LDR_Connect_Pressed() const override { return LDR_Pressed; }
    void MSG_Create(std::uint8_t in_Parent, std::uint8_t in_Num, const QString& in_Text,
                    std::uint32_t in_Color) override;
    void Show_Script_Error(const QString& in_Text) override;
    void CAN_Data(int in_Slot, const QString& in_Caption, const QString& in_Value,
                  bool in_Empty) override;
    void CAN_Filter(int in_Slot, bool in_Checked) override;
    void DSP_Set_Data(int in_Slot, std::uint8_t in_A, std::uint8_t in_B) override;
    void GEN_REC_State() override { Log << QStringLiteral("GEN_REC_State()"); }
    bool Form_SCN_Flag() const override { return SCN_Open; }
    void SCN_Bus_Status_Text(const QString& in_Text) override;
    void SCN_Bus_Bar(bool in_Full) override;
    void SCN_PIDs_Visible(bool in_Visible) override;
    void SCN_Cruise_Active(bool in_Active) override;
    void SCN_Memo_Answer_Begin() override;
    void SCN_Memo_Answer_Add(const QString& in_Line) override;
    void SCN_Memo_Answer_End() override;
    void SCN_CLV_Limit_Unit(const QString& in_Text) override;
    void SCN_CLV_Mul2(bool in_Enabled) override;
    void SCN_Version_Controls(const View_Version_Controls& in_Controls) override;
    void CAN_Set_SCN_Form() override;
    void CAN_Set_SCN_Form_PIDs() override;
    bool Form_CAR_Flag() const override { return CAR_Open; }
    void CAR_Software_Firmware(const QString& in_Software, const QString& in_Firmware) override;
    void CAN_Set_CAR_Form() override;
    void Byte_Refresh(int in_Slot, const std::array<std::uint8_t, 9>& in_Data) override;
    void Port_Show() override;
    void Port_Close() override;
    void Port_Set_List(const QStringList& in_Names) override;
    void Port_Select(int in_Index) override;
};
