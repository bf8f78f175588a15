#pragma once
// The script store, its element codes, the command bytes of the protocol and the
// queue of requests from the windows.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

using Byte = std::uint8_t;

// Command bytes.
constexpr Byte Get_Block_ECU_Command = 0x21;
constexpr Byte Set_Block_URT_Command = 0x22;
constexpr Byte Set_Block_CMD_Command = 0x23;
constexpr Byte Get_Block_CAP_Command = 0x24;
constexpr Byte Get_Block_GEN_Command = 0x25;
constexpr Byte Get_Block_CFG_Command = 0x26;
constexpr Byte Set_Block_CFG_Command = 0x27;
constexpr Byte Get_Block_PID_Command = 0x28;
constexpr Byte Get_Block_SCN_Command = 0x29;
constexpr Byte Set_Block_SCN_Command = 0x2A;
constexpr Byte get_Bytes_LSN_Command = 0x2B;
constexpr Byte get_Block_LSN_Command = 0x2C;
constexpr Byte LDR_Connect_Command = 0x81;
constexpr Byte LDR_Usart_Command = 0x83;
constexpr Byte LDR_Transmit_Command = 0x86;

// Frame headers.
constexpr Byte ECU_Header = 0x2C;
constexpr Byte LDR_Header = 0xFC;

// BIT_Commands values.
constexpr Byte Bit_CMD_PIDs_On = 1;
constexpr Byte Bit_CMD_Scan_Mode_On = 2;
constexpr Byte Bit_CMD_Scan_Mode_Off = 4;
constexpr Byte Bit_CMD_Listen_On = 8;
constexpr Byte Bit_CMD_Listen_Off = 16;
constexpr Byte Bit_CMD_Reset = 32;

// Script element codes.
constexpr int SCR_Global_Loop = 0;
constexpr int SCR_Global_Jump = 1;
constexpr int SCR_Global_GoTo = 2;
constexpr int SCR_Global_NEW_Script = 3;
constexpr int SCR_Global_FUN_Begin = 10;
constexpr int SCR_Global_FUN_End = 199;
constexpr int SCR_Global_GEN_Event = 200;
constexpr int SCR_Global_LOG_Begin = 201;
constexpr int SCR_Global_LOG_End = 255;

// Function steps.
constexpr int SCR_FUN_Request_Connect_LDR = 10;
constexpr int SCR_FUN_Calc_Block_Data_LDR = 11;
constexpr int SCR_FUN_Send_Block_Data_LDR = 12;
constexpr int SCR_FUN_Set_Block_URT = 20;
constexpr int SCR_FUN_Set_Block_CMD = 21;
constexpr int SCR_FUN_Set_Block_CFG = 22;
constexpr int SCR_FUN_Set_Block_SCN = 23;
constexpr int SCR_FUN_Calc_Block_CFG = 30;
constexpr int SCR_FUN_Calc_Block_SCN = 31;
constexpr int SCR_FUN_Get_Block_ECU = 40;
constexpr int SCR_FUN_Get_Block_CAP = 42;
constexpr int SCR_FUN_Get_Block_GEN = 43;
constexpr int SCR_FUN_Get_Block_CFG = 44;
constexpr int SCR_FUN_Get_Block_PID = 45;
constexpr int SCR_FUN_Get_Block_SCN = 46;
constexpr int SCR_FUN_Get_Bytes_LSN = 47;
constexpr int SCR_FUN_Get_Block_LSN = 48;

// Condition steps.
constexpr int SCR_LOG_Check_Block_ECU = 201;
constexpr int SCR_LOG_Exists_Block_CFG = 202;
constexpr int SCR_LOG_Check_Connect_CAN = 203;
constexpr int SCR_LOG_Start_Programming_LDR = 204;
constexpr int SCR_LOG_Check_Connection_BUS = 205;

// Script numbers for NEW_Script.
constexpr int set_SCR_Block_get_GEN_Data_Number = 0;
constexpr int set_SCR_Block_get_SCN_Data_Number = 1;
constexpr int set_SCR_Block_get_LDR_Connect_Number = 2;
constexpr int set_SCR_Block_set_CMD_PIDs_On_Number = 3;

// Event codes.
constexpr Byte Event_Set_CMD = 1;
constexpr Byte Event_Set_CFG = 2;
constexpr Byte Event_Get_CFG = 3;
constexpr Byte Event_Get_PID = 4;
constexpr Byte Event_Get_LSN = 5;
constexpr Byte Event_Get_CAP = 6;

constexpr int SCR_Block_Max = 100;
constexpr int SCR_Event_Command_Max = 10;

struct Kv_SCR_Command_Record {
    std::array<int, SCR_Block_Max + 1> SCR_Block{}; // 1-based
    int SCR_Block_Cnt = 0;
    bool SCR_Block_Flag = false;
    bool SCR_Block_Err = false;
    // Set while a broken run falls back to the connect script.
    bool SCR_Block_Fallback = false;
    // [0] count, [1..count] queued event codes, oldest first.
    std::array<Byte, SCR_Event_Command_Max + 1> SCR_Event_Command{};
};

extern Kv_SCR_Command_Record SCR;

// The loader's steps, installed by the loader; an empty one is a script error
// (an empty condition counts as true, an empty parser does nothing).
struct SCR_Loader_Steps {
    std::function<void()> FUN_set_Connect_LDR;     // step 10, request 0x81
    std::function<void()> FUN_Calc_Block_Data_LDR; // step 11, request 0x83
    std::function<void()> FUN_Send_Block_Data_LDR; // step 12, request 0x86
    std::function<bool()> LDR_Programming;         // condition 204
    // Answers 0x81 and 0x86; false closes the port like any broken answer.
    std::function<bool()> FUN_get_Connect_LDR;
    std::function<bool()> FUN_Check_Transmit_LDR;
    // Time-out of a block (0x86): step the progress and the file back one block.
    // The link then steps the script back two elements and runs it.
    std::function<void()> LDR_Block_Timeout;
    // Sixth time-out in loader mode, before the loader script starts again.
    std::function<void()> LDR_Link_Lost;
    // A port was opened: true when the loader took it (an interrupted transfer starts again on
    // its own port); otherwise the device-connect script starts.
    std::function<bool(const QString& in_Port)> LDR_Port_Opened;
    // A device-mode answer while the loader button is pressed: true keeps the device in its
    // program for now (an interrupted transfer waits for the user's answer).
    std::function<bool()> LDR_Hold;
};

extern SCR_Loader_Steps SCR_Loader;
// SCR and SCR_Loader (no loader steps installed) back to the start state of a run;
// Core_Reset_Records calls it.
void Kv_SCR_Command_Reset();

void set_SCR_Block(int scr_number);
void set_SCR_Block_Step(Byte in_step);
void Set_SCR_Event_Command(Byte in_Event);
Byte Get_SCR_Event_Command();
// Takes in_Event out of the queue wherever it stands (what it was for was dropped).
void Drop_SCR_Event_Command(Byte in_Event);
