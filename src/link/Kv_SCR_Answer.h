#pragma once
// The answer parsers of the device protocol and the positions they read.

#include "app/Kv_Variables.h"
#include "config/Kv_CFG.h"
#include "config/Kv_CFG_Edit.h"
#include "link/Kv_GEN_View.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

using Byte = std::uint8_t;

// General data.
constexpr int CAN_Status_b = 3;
constexpr int CAN_Events_b = 4;
constexpr int CAN_PWM_Out_1 = 5;
constexpr int CAN_PWM_Out_2 = 6;
constexpr int CAN_Extendet_1_b = 7;
constexpr int CAN_Extendet_2_b = 19;
constexpr int CAN_Data_0_b = 31;
constexpr int CAN_Data_1_b = 33;
constexpr int CAN_Data_2_b = 35;
constexpr int CAN_Data_3_b = 37;
constexpr int CAN_Data_4_b = 39;
constexpr int CAN_Data_5_b = 41;
constexpr int CAN_Data_6_b = 43;
constexpr int CAN_Data_7_b = 45;
constexpr int CAN_Data_8_b = 47;

// Status bits.
constexpr Byte CAN_Status_Exists = 1;
constexpr Byte CAN_Status_Connect = 2;
constexpr Byte CAN_Status_Not_Bus = 4;
constexpr Byte CAN_Status_Scanning = 8;
constexpr Byte CAN_Status_Listen = 16;

// Event bits.
constexpr Byte CAN_Events_Get_PIDs = 1;
constexpr Byte CAN_Events_Receiver = 2;
constexpr Byte CAN_Events_Transmit = 4;
constexpr Byte CAN_Events_Cruise = 8;
constexpr Byte CAN_Events_T_Wait = 32;
constexpr Byte CAN_Events_T_Error = 64;
constexpr Byte CAN_Events_T_Search = 128;

// Scan status.
constexpr int SCN_Mode_b = 3;
constexpr int SCN_Speed_b = 4;
constexpr int SCN_Status_b = 5;
constexpr int SCN_Count_b = 6;
constexpr int SCN_Command_b = 7;
constexpr int SCN_Address_b = 11;
constexpr int SCN_Recever_b = 15;

// Configuration block, written with 0x27 and read with 0x26.
constexpr int CFG_Mode_b = 3;
constexpr int CFG_Speed_b = 4;
constexpr int CFG_Access_b = 5;
constexpr int CFG_Start_b = 6;
constexpr int CFG_Transmit_b = 7;
constexpr int CFG_Scanning_b = 8;
constexpr int CFG_Command_1_b = 9;
constexpr int CFG_Command_2_b = 13;
constexpr int CFG_Command_3_b = 17;
constexpr int CFG_Command_4_b = 21;
constexpr int CFG_Command_5_b = 25;
constexpr int CFG_Command_6_b = 29;
constexpr int CFG_Command_7_b = 33;
constexpr int CFG_Command_8_b = 37;
constexpr int CFG_Cmd_Byte_1_b = 41;
constexpr int CFG_Cmd_Byte_2_b = 42;
constexpr int CFG_Cmd_Byte_3_b = 43;
constexpr int CFG_Cmd_Byte_4_b = 44;
constexpr int CFG_Cmd_Byte_5_b = 45;
constexpr int CFG_Cmd_Byte_6_b = 46;
constexpr int CFG_Cmd_Byte_7_b = 47;
constexpr int CFG_Cmd_Byte_8_b = 48;
constexpr int CFG_CAR_Data_b = 49;
constexpr int CFG_CAR_Data_Num = 16; // bytes 49..64
constexpr int CFG_CLV_Limit_b = 65;
constexpr int CFG_CLV_Off_b = 66;
constexpr int CFG_CLV_Switch_b = 67;
constexpr int CFG_CLV_Cruise_b = 69; // CLV_FAC_On; CLV_FAC_Off follows
constexpr int CFG_CLV_SpeedD_b = 71;
constexpr int CFG_Max_Speed_b = 72;
constexpr int CFG_ADR_Filter_b = 73;

// Bits of the switch byte CFG_CLV_Switch_b.
constexpr Byte CFG_CLV_Switch_Speed = 1;
constexpr Byte CFG_CLV_Switch_Cruise = 2;
constexpr Byte CFG_CLV_Switch_CruiseBy = 4;
constexpr Byte CFG_CLV_Switch_Max_Speed = 8;
constexpr Byte CFG_CLV_Switch_Mul2 = 16;

constexpr int CFG_Block_Short = 64; // configuration payload before firmware 1.12
constexpr int CFG_Block_Long = 128; // from 1.12
constexpr int ECU_Generation_Max = 13;
constexpr int CAN_Record_Size = 12;

// This program's own version, as the device's configuration keeps it.
constexpr const char* CFG_Software_Text = "Version: " KVR4_VERSION " Date: " KVR4_RELEASE_DATE;

struct Kv_SCR_Answer_Record {
    // The last configuration frame sent, kept until the device's copy has been read back.
    Frame_Buffer CFG_Sent{};
    bool CFG_Verify = false;
    // The write the user asked for, kept until the device's copy has been read back: the
    // fields the user changed, composed onto the device's configuration as last read when the
    // frame is built, so that a read before it goes out (a reconnect) refreshes the rest and a
    // write the device did not confirm is sent again when the same device answers again.
    bool CFG_Write_Pending = false;
    // Not yet built into a frame: the write that goes out next is still this one.
    bool CFG_Write_Queued = false;
    CFG_Edit_Record CFG_Write_Edit{};
    // The vehicle data the vehicle file of that write gets when the user gave them (typed in
    // the vehicle window, or a loaded file's); otherwise the file keeps its own.
    bool CAR_Write_Given = false;
    CAR_Record CAR_Write{};
    int CFG_Write_Session = 0; // the session it was asked in
    // The vehicle number of a write sent and not read back yet: the device may hold it when it
    // answers again after a lost link.
    QString CFG_Unconfirmed_Number;
    std::uint8_t CFG_Write_Parent = MSG_Parent_GEN; // the window whose Set it is
    // Why the vehicle file of that write was not saved; empty when it was.
    QString CFG_Save_Error;
    // The protocol of the device's configuration as last read: the live values are read
    // with its command table only.
    std::uint8_t Device_Protocol = OBD_ISO15765_Number;
    // Data bytes of the last CAN frame printed by Show_Answer_ID_and_Data (1-based).
    std::array<Byte, 9> Byte_CMD{};
    // The value text each live box shows (1-based); the boxes start with their number.
    std::array<QString, 9> CAN_Data_Text{
        QString(),           QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
        QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
    // What was last said about an identification the program could not read, or about a
    // firmware newer than it knows: said once, not at every reconnect.
    QString CAP_Told;
};

// The newest firmware version whose features the program knows (major * 100 + minor).
constexpr unsigned ECU_Version_Known_Max = 120;

extern Kv_SCR_Answer_Record SCR_Answer;
// SCR_Answer back to the start state of a run; Core_Reset_Records calls it.
void Kv_SCR_Answer_Reset();

// A drive log failure (REC) said in the main window's message bar, and the log's state shown.
void REC_Show(const QString& in_Error);
// The command table's problem (unreadable, empty), once, on the main window's message bar,
// with the shipped table offered when there is one (MSG_Num_Restore_Table).
void CMD_Show_File_Problem();

void FUN_Get_Block_ECU_Answer();
// False when the firmware version is not digits: the caller closes the port.
bool FUN_Get_Block_CAP_Answer();
void FUN_Get_Block_GEN_Answer();
void FUN_Get_Block_CFG_Answer();
void FUN_Get_Block_PID_Answer();
void FUN_Get_Block_SCN_Answer();
void FUN_Get_Bytes_LSN_Answer();
void FUN_Get_Block_LSN_Answer();

// The vehicle number a configuration frame carries: its characters without the 0xFF and 0
// bytes that mark unused places.
QString CFG_Frame_Number(const Frame_Buffer& in_Frame);
// The names of the configuration fields the device reports differently from what was
// sent, in frame order; empty when it kept everything.
QStringList CFG_Verify_Differences(const Frame_Buffer& in_Sent, const Frame_Buffer& in_Read);
// The fields in which a configuration file (read onto the device's, in_File) says other than the
// device holds, among those its firmware reports; in field order.
QList<CFG_Field> CFG_Fields_Differing(const CFG_Record& in_Device, const CFG_Record& in_File);
// The vehicle data the vehicle file of the write being confirmed gets, stamped with today's
// date: the user's, else those of the device's vehicle file.
void CFG_Write_Vehicle_Data();
// Where a configuration write is reported: the vehicle window while its own Set is under
// way, else the scanning window, else the vehicle window, else the main window.
std::uint8_t CFG_Message_Parent();
// The device stopped answering: a configuration write it has not confirmed waits for it,
// and the user is told so.
void CFG_Write_Link_Lost();
// The device's configuration with the write waiting for it on top: what the windows show
// under their own edits.
CFG_Record CFG_Write_Shown();

// Enables the scanning window's controls that the device's firmware supports.
void check_ECU_Program_Versions();
// Marks what is shown as no longer following the device, or as current again: in_Live the
// live boxes, the engine speed and the graphs; in_Status also the scanning window's memo.
void Show_Values_Stale(bool in_Live, bool in_Status);

// Prints the 12-byte CAN record at Answer_Mass[in_Num] into the scanning window's memo,
// keeps its data bytes in Byte_CMD and, in listen mode, records it and adds it to the
// session's capture. Returns the line
// (empty when the record would not fit the buffer).
QString Show_Answer_ID_and_Data(int in_Num);
