#pragma once
// The configuration record, the vehicle record, the protocol presets and the .cfg files.

#include <QString>
#include <array>
#include <cstdint>

constexpr std::uint8_t CFG_Mode_Bus = 1;
constexpr std::uint8_t CFG_Mode_Format = 2;
constexpr std::uint8_t CFG_Mode_Scan = 4;
constexpr std::uint8_t CFG_Mode_Connect = 8;
constexpr std::uint8_t CFG_Mode_Request = 16;
constexpr std::uint8_t CFG_Mode_CLV_FAC = 32;
constexpr std::uint8_t CFG_Mode_Number = 128;

constexpr int Max_CAN_Num = 8;
// Characters of a vehicle number: the device keeps 16.
constexpr int CFG_Number_Max = 16;

struct CFG_Record {
    std::uint8_t Mode = 0;
    bool Bus = false;
    bool Format = false;
    bool Scan = false;
    bool Connect = false;
    bool Request = false;
    std::uint8_t Speed = 0;
    std::uint8_t Protocol = 0;
    std::uint8_t Access = 0;
    std::uint8_t Start = 0;
    std::uint8_t Transmit = 0;
    std::uint8_t Scanning = 0;
    // Slots are 1-based: index 0 is unused.
    std::array<QString, Max_CAN_Num + 1> Cmd_Name{};
    std::array<std::uint8_t, Max_CAN_Num + 1> Cmd_Idx{};
    std::array<std::uint32_t, Max_CAN_Num + 1> Cmd_Code{};
    std::array<std::uint8_t, Max_CAN_Num + 1> Cmd_Byte{};
    std::array<bool, Max_CAN_Num + 1> Cmd_Filter{};
    QString Software;
    QString Firmware;
    QString CAR_Data_Num;
    bool CLV_FAC = false;
    std::uint8_t CLV_Limit = 0;
    std::uint8_t CLV_Off = 0;
    bool CLV_Speed = false;
    bool CLV_Cruise = false;
    bool CLV_CruiseBy = false;
    std::uint8_t CLV_FAC_On = 0;
    std::uint8_t CLV_FAC_Off = 0;
    std::uint8_t CLV_SpeedDiv = 0;
    bool Max_Speed_On = false;
    std::uint8_t Max_Speed = 0;
    std::uint8_t ADR_Filters = 0;
    bool CLV_Mul2 = false;

    bool operator==(const CFG_Record&) const = default;
};

struct CAR_Record {
    QString Data_Model;
    QString Data_Engine;
    QString Data_Mils;
    QString Date_Last;
    QString Date_Install;
    QString Date_Installer;
    QString Owner_Name;
    QString Owner_Phone;
    QString Owner_Address;
    QString Owner_eMail;
    QString Inst_Comments;

    bool operator==(const CAR_Record&) const = default;
};

struct CFG_Default_Record {
    QString Name;
    QString FileName;
    QString Support;
    bool Bus;
    bool Format;
    bool Scan;
    bool Connect;
    bool Request;
    bool Filters;
    std::uint8_t Speed;
    std::uint8_t Cmd_0;
    std::uint8_t Cmd_1;
    std::uint8_t Cmd_2;
};

constexpr int OBD_ISO15765_Number = 0;
constexpr int CAN_J1939_Number = 1;
constexpr int CAN_ISO15765_Number = 2;
constexpr int BUS_Protocol_Max = 2;
constexpr int CFG_Default_Number = 0;

extern const std::array<CFG_Default_Record, BUS_Protocol_Max + 1> CFG_Default;
extern CFG_Record CFG;
extern CAR_Record CAR;
// CFG and CAR back to the start state of a run; Core_Reset_Records calls it.
void Kv_CFG_Reset();

// The preset row of CFG.Protocol; row 0 when a device or a file brought a value out of range.
const CFG_Default_Record& CFG_Default_Row();

void CFG_Set_Data(std::uint8_t in_Num);
// The mode byte of a record's flags, as the device reads it.
std::uint8_t CFG_Mode_Of(const CFG_Record& in_CFG);
void CFG_Set_Mode();
// The flags of a record's mode byte.
void CFG_Get_Bit_Mode(CFG_Record& io_CFG = CFG);
void CFG_Set_Cmd_Filter(bool in_access);
// The command-table entry of a slot's code and byte: the first that matches, else a new
// "Noname" entry for them; 0 only when the table is full.
int CFG_Cmd_Entry(std::uint32_t in_Code, std::uint8_t in_Byte);
// Slots in use whose command index lies past the command table (a file of a longer table,
// another protocol's), and with in_Unknown_Too those at 0 (a code the table did not know),
// are given the entry of their code and byte, appended as "Noname" when the table has none.
// Run before an entry is appended, so that the new entry never takes a number a slot holds.
// False when the table is full before every such slot has its entry (that slot gets 0).
bool CFG_Resolve_Cmd_Idx(bool in_Unknown_Too);
// Writes the vehicle file of CFG.CAR_Data_Num. "Could not save FILE: REASON" when it could
// not be written (it is then as it was), empty when saved.
QString CFG_Save_Data();
// Writes the configuration and vehicle data (CFG, CAR) to the file at in_Path, wherever it lies;
// the message when it could not, empty when saved.
QString CFG_Save_File(const QString& in_Path);
void CFG_Load_Data(const QString& in_Name);
// The vehicle number that names a configuration file: its name without ".cfg" when that is
// one (up to CFG_Number_Max letters, digits, spaces, '-' and '_'); empty otherwise, so that a
// file loaded from anywhere is never saved under another file's name.
QString CFG_File_Number(const QString& in_Path);
// Reads the configuration file at in_Path, wherever it lies, into io_CFG (the fields the file
// holds) and out_CAR. False, with nothing changed, when it is not a configuration file.
bool CFG_Read_File(const QString& in_Path, CFG_Record& io_CFG, CAR_Record& out_CAR);
// A file the user picked to write to the device, read as CFG_Read_File does: empty when taken,
// else why not (its name is no vehicle number, it is not a configuration file), nothing changed.
QString CFG_Check_Load_File(const QString& in_Path, CFG_Record& io_CFG, CAR_Record& out_CAR);
// The same for the vehicle file of in_Number in the configuration folder.
bool CFG_Read_Vehicle_File(const QString& in_Number, CFG_Record& io_CFG, CAR_Record& out_CAR);
// Writes only the vehicle data of the vehicle file of in_Number (the configuration in it
// stays as the device last kept it); empty when saved, else the message.
QString CFG_Save_CAR_Data(const QString& in_Number, const CAR_Record& in_CAR);
void CFG_Load_Data_CAR();
