#pragma once
// What the message bar can show: the core names a message by its kind, colour and window;
// the bar (ui/widgets/Unit_Message) puts it on screen.

#include <cstdint>

// Message bar kinds and colours.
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
// The port search's failures, said while it runs on its own.
constexpr std::uint8_t MSG_Num_Port_Error = 18;
// An interrupted firmware update: its result, and the question before it starts again on a
// device that may not be its own. The port search's messages never take their place.
constexpr std::uint8_t MSG_Num_LDR_Interrupted = 19;
constexpr std::uint8_t MSG_Num_LDR_Restart = 20;
// A command table that cannot be read or is empty: Yes restores the shipped one.
constexpr std::uint8_t MSG_Num_Restore_Table = 21;

constexpr std::uint32_t MSG_Color_Error = 0xFFFF0000u; // opaque red
constexpr std::uint32_t MSG_Color_Hint = 0xFF00FF00u;  // opaque green

// Message bar parents: the window a message is shown in.
constexpr std::uint8_t MSG_Parent_GEN = 0;
constexpr std::uint8_t MSG_Parent_SCN = 1;
constexpr std::uint8_t MSG_Parent_CAR = 2;
constexpr std::uint8_t MSG_Parent_CMD = 3;
