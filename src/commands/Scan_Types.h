#pragma once
// The OBD PID list: which command-table entries the vehicle's supported PIDs offer.

#include <QStringList>
#include <array>
#include <cstdint>

// Service 01 PIDs the command list treats specially.
constexpr std::uint8_t OBD_PIDs_Support_01_20_Command = 0x00;
constexpr std::uint8_t OBD_PIDs_Support_21_40_Command = 0x20;
constexpr std::uint8_t OBD_PIDs_Support_41_60_Command = 0x40;
constexpr std::uint8_t OBD_PIDs_Support_61_80_Command = 0x60;
constexpr std::uint8_t OBD_Status_Number_DTC_Command = 0x01;
constexpr std::uint8_t OBD_Freeze_DTC_Command = 0x02;
constexpr std::uint8_t OBD_Fuel_System_Status_Command = 0x03;
constexpr std::uint8_t OBD_Secondary_Air_Status_Command = 0x12;
constexpr std::uint8_t OBD_Vehicle_Conforms_Command = 0x1C;
constexpr std::uint8_t OBD_Monitor_Status_Command = 0x41;
constexpr std::uint8_t OBD_Fuel_Type_Command = 0x51;

struct Scan_Types_Record {
    std::array<std::uint8_t, 17> CMD_OBD_PIDs{};      // 1-based bitmaps
    std::array<std::uint8_t, 129> CMD_OBD_Commands{}; // [0] count, [1..] entry numbers
};

extern Scan_Types_Record Scan_Types;
// Scan_Types back to the start state of a run; Core_Reset_Records calls it.
void Scan_Types_Reset();

void Type_OBD_Scan_Create_Command_List();
// "Disable", then the name of each listed entry; item k is CMD_OBD_Commands[k].
QStringList Type_OBD_Scan_Command_List();
// The item of that list a slot holds: 0 ("Disable") for a slot not in use, else the item of
// its code and byte; -1 when the list does not offer its command.
int Type_OBD_Scan_Command_Item(bool in_Used, std::uint32_t in_Code, std::uint8_t in_Byte);
