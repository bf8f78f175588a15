#pragma once
// The bus state as the windows show it: the "CAN bus" group of the main window, the
// status line and status memo of the scanning window. Texts are computed here and
// handed to the view.

#include <QString>
#include <cstdint>

using Byte = std::uint8_t;

constexpr int BUS_Number_OBD = 0;
constexpr int BUS_Number_CAN = 1;
constexpr int BUS_Number_Format_11_Bit = 0;
constexpr int BUS_Number_Format_29_Bit = 1;
constexpr int BUS_Command_Max = 2;
constexpr int BUS_Scanning_Num = 39;

struct Kv_SCN_Command_Record {
    // Format and bit-rate texts of the last configuration read from the device.
    QString CAN_Bus_Type;
    QString CAN_Bus_Format;
    bool CAN_Old_Cmd_Flag = false;
    // Whether the main window's Label_CAN_Bus_Status is visible (it starts visible).
    bool Bus_Status_Visible = true;
};

extern Kv_SCN_Command_Record SCN_Command;
// SCN_Command back to the start state of a run; Core_Reset_Records calls it.
void Kv_SCN_Command_Reset();

// Positions of the scanning window's lists for the record's values and back (0-based).
// Protocol row 0, 1, 2 -> 0, 0, 1. Bit-rate code 0, 1, 3, 5 -> 0..3; any other code -> -1,
// no selection. Bit-rate position 1, 2, 3 -> code 1, 3, 5; any other position -> 0.
int Get_BoxIndex_by_Protocol(Byte in_Name);
int Get_BoxIndex_by_Speed(Byte in_Speed);
Byte Get_Speed_by_ComboBox(int in_Index);

// Pulses (false, on every request) or refreshes (true, on every valid answer) the bus
// indicators.
void CAN_Show_Connect_Bus(bool in_Show);
// Turns the main window's bus indicator into a full-width search bar.
void CAN_Show_DisConnect_Bus();
// Rewrites the scanning window's status memo from CAN_Status and CAN_Events. The channel
// lines read the general-data layout, so a scan answer leaves them out (in_Channels false).
void CAN_Show_Status_Event(bool in_Channels = true);
// The bus state on a scan-status answer.
void CAN_Show_Scan_Answer(Byte in_Status, Byte in_Mode, Byte in_Speed, Byte in_Count);
