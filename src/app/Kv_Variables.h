#pragma once
// Link state and folders shared by every part of the program.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QLockFile;

using Byte = std::uint8_t;

// Frame buffers are 1-based like the frames themselves: index 0 is unused.
constexpr int Frame_Buf_Max = 255;
using Frame_Buffer = std::array<Byte, Frame_Buf_Max + 1>;

struct Kv_Variables_Record {
    QString Application_Name;
    QString Application_Path;
    QString User_File_Path;
    QString Settings_File_Path;
    QString Config_File_Path;
    QString CMD_File_Path;
    QString LOG_File_Path;
    QString Language_File_Path;
    QString Styles_File_Path;
    QString HEX_File_Path;
    // The shipped CAN databases (the demonstration one), where the import starts looking.
    QString Database_File_Path;
    // The user's own styles, language and firmware files, in the user data folder; a name
    // there wins over the shipped file of that name.
    QString User_Language_File_Path;
    QString User_Styles_File_Path;
    QString User_HEX_File_Path;
    QString HEX_FileFullPath;
    // Held while this program works with the user data folder (Lock_User_Folder).
    std::shared_ptr<QLockFile> User_Folder_Lock;

    bool BUS_Connect = false;
    bool Device_Connect = false;
    bool Loader_Connect = false;
    bool Program_Update = false;
    bool Program_Close = false;
    bool Transmit_Execute = false;
    bool Global_Busy = false;
    bool CAN_Scan_Mode = false;
    bool CAN_Listen_Mode = false;

    Byte CAN_Status = 0;
    Byte CAN_Events = 0;
    Byte CAN_Scan_Number = 0;
    Byte DisConnect_Cnt = 0;
    Byte CAP_Answer_Data_Num = 0;
    Byte CFG_Answer_Data_Num = 0;
    Byte SCN_Answer_Data_Num = 0;
    Byte GEN_Answer_Data_Num = 0;
    Byte LSN_Answer_Data_Num = 0;
    Byte NUM_Transmit_Byte = 0;
    Byte BIT_Commands = 0;

    Frame_Buffer Buf{};
    Byte Transmit_Byte = 0;
    Frame_Buffer Transmit_Mass{};
    Byte Answer_byte = 0;
    Byte Answer_Count = 0;
    Frame_Buffer Answer_Mass{};

    std::uint16_t ECU_Version = 0;
};

// The one instance.
extern Kv_Variables_Record KV;
// KV back to the start state of a run; Core_Reset_Records calls it.
void Kv_Variables_Reset();
