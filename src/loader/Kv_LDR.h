#pragma once
// Firmware files: the block format, the file check run when the user picks a file, the
// transfer of a checked file to the device's loader, and the loader state they share.

#include "app/Kv_Variables.h"
#include "link/Kv_SCR_Command.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <span>

// Block header bits and block type codes; the type codes also go to the device in the
// block announce frame.
constexpr Byte HEX_Config_label = 0xF0;
constexpr Byte HEX_Data_label = 0x80;
constexpr Byte HEX_BLOCK_label = 0x60;
constexpr Byte HEX_Data_Type = 0xC0;
constexpr Byte HEX_EEPROM_Type = 0x40;
constexpr Byte HEX_Config_Type = 0x80;

// Length of an information record after its two lead bytes: name, date, version.
constexpr int HEX_Info_Name_Num = 16;
constexpr int HEX_Info_Date_Num = 10;
constexpr int HEX_Info_Version_Num = 4;

constexpr int LDR_Block_Array_Max = 100;

struct ECU_Device_Record {
    Byte ECU_Byte = 67;     // device code ('C'): the file's tag byte, bit 7 ignored
    Byte ECU_Data = 96;     // data bytes of a standard program data block
    Byte ECU_Eeprom = 32;   // data bytes of a standard EEPROM block
    Byte ECU_EE_byte = 255; // second lead byte of an information record
};

// The largest firmware file taken: far above a controller's program memory.
constexpr qint64 LDR_File_Cap = 1024 * 1024;

// The firmware file, read whole when opened and then one byte at a time. A read past the
// end returns 0 and sets a flag that stays set until the next Open, so a caller can read a
// whole block and look once.
class TLDR_Bin_File {
public:
    // Closes any file open before; false (and closed) when in_Path is not a regular file of
    // at most LDR_File_Cap bytes that can be read.
    bool Open(const QString& in_Path);
    void Close();
    bool Is_Open() const;
    qint64 Size() const { return FData.size(); }
    qint64 Position() const;
    // Positions the next read; false when not open or outside 0..Size().
    bool Seek(qint64 in_Position);
    Byte Read_Byte();
    // Reads out.size() bytes; false when any of them was not there.
    bool Read_Bytes(std::span<Byte> out_Bytes);
    bool Read_Failed() const { return FRead_Failed; }

private:
    QByteArray FData;
    qint64 FPosition = 0;
    bool FOpen = false;
    bool FRead_Failed = false;
};

// Why the last check failed; for tests and diagnostics, never shown (the user sees one
// caption for every failure).
enum class LDR_Check_Fault {
    None,
    Open_Failed,   // missing or unreadable file
    Wrong_Device,  // tag byte of another device
    Truncated,     // the file ends inside the tag or a block
    Bad_Check_Byte // a block's check byte does not match its body
};

// Where a transfer cut off (a lost link, another port) stands. It starts again by itself
// only on the port it ran on, and only if the loader there still runs (it takes the first
// block's announce, which a device in its program ignores); any other device is asked
// about first.
enum class LDR_Resume_State {
    None,    // no transfer waits to start again (or the user said it may)
    Waiting, // the link was lost; the next port opened decides
    Probing, // the first block's announce is out on the transfer's own port
    Ask,     // the next device that answers gets the question first
    Asked    // the question stands
};

// Loader state shared by the file check and the transfer. `LDR = {}` closes the file
// and returns everything to the start state.
struct LDR_Record {
    ECU_Device_Record ECU_Device;
    TLDR_Bin_File LDR_Bin_File;
    // Body of the last program data block, descrambled; 1-based, index 0 unused.
    std::array<Byte, LDR_Block_Array_Max + 1> LDR_Block_Array{};
    Byte LDR_Block_Type = 0;
    Byte LDR_Block_Num = 0;
    QString LDR_Header_ECU; // loader identification, set by the transfer
    QString LDR_Header_HEX; // information text of the last accepted file that had one
    bool LDR_Programming = false;
    bool LDR_Open_File = false;
    bool LDR_Rapeat_Flag = false;
    qint64 LDR_File_Position = 0; // header byte of the current block, for a repeat
    QString LDR_Port;             // the port the transfer runs on
    LDR_Resume_State LDR_Resume = LDR_Resume_State::None;
    // ProgressBar_LDR: the file's bytes consumed by the transfer, and the file's size.
    qint64 LDR_Progress_Value = 0;
    qint64 LDR_Progress_Max = 0;
    LDR_Check_Fault Check_Fault = LDR_Check_Fault::None;
    // Information text found by the check under way; kept only if the file passes.
    QString Check_Header_HEX;
};

extern LDR_Record LDR;
// LDR back to the start state of a run; Core_Reset_Records calls it.
void Kv_LDR_Reset();

// A header byte taken apart. Body_Num is the body length N of the file format;
// Data_Num is the count the block announce is built from (N without the two lead
// bytes of program data and EEPROM blocks; N itself for configuration blocks).
struct LDR_Block_Class {
    Byte Type = 0;
    Byte Body_Num = 0;
    Byte Data_Num = 0;
};

LDR_Block_Class LDR_Classify_Block(Byte in_Header,
                                   const ECU_Device_Record& in_Device = ECU_Device_Record{});
// Bytes the block takes in the file, header and check or key byte included.
inline int LDR_Block_File_Size(const LDR_Block_Class& in_Class) {
    return in_Class.Body_Num + 2;
}

// What the main window shows after a check.
struct LDR_Check_Outcome {
    bool Load_Enabled = false; // Button_LDR_Load
    QString Caption;           // Label_ECU_Caption
};

constexpr char LDR_Caption_Not_Compatible[] = "Not compatible system and HEX file";

// Checks KV.HEX_FileFullPath with the fixed device description. A pass clears the
// transfer flags; so does a failure, so that a transfer asked for earlier can never go
// on with a file that failed its check.
LDR_Check_Outcome LDR_Check_HEX_File();
// Reads the whole file and checks tag and blocks; the file is closed on every outcome.
bool check_HEX_file(const QString& in_Hex_file);
// The caption of a passed check: loader identification and file information.
QString LDR_File_Caption();
bool Get_Active_HEX_file_Version(Byte in_byte);
// The file's tag byte names this device type (whether the rest is intact is the check's).
bool LDR_File_For_Device(const QString& in_Path);
// The firmware files of the user's and the shipped HEX folder, those for this device first;
// each part keeps the folders' order.
QStringList LDR_HEX_File_List();
// Sets LDR_Block_Type and LDR_Block_Num (= N) from a header byte.
void check_HEX_file_Blocks(Byte in_Bin_byte);
// Reads the LDR_Block_Num body bytes of an EEPROM block, returns in_KS_cnt plus their
// sum, and takes up an information record when the block carries a whole one.
Byte check_HEX_file_EEPROM(Byte in_KS_cnt);
// Reads the LDR_Block_Num body bytes of a program data block into LDR_Block_Array and
// descrambles them with the effective key KS_data.
void HEX_Decoding(Byte KS_data);

// ---- Transfer

constexpr int LDR_Timer_Interval = 2000; // Timer_LDR: from completion back to the device
constexpr char LDR_Caption_Programming[] = "PROGRAM IS NOT CLOSED! NOT DISCONNECT ADAPTER!";
constexpr char LDR_Caption_Completed[] = "Software update process has been completed successfully";
// The file went missing or shrank while it was being sent.
constexpr char LDR_Caption_Read_Error[] = "Software update stopped: the HEX file cannot be read";
// %1: the port. Shown until dismissed; the port search's messages do not replace it.
constexpr char LDR_Message_Interrupted[] =
    "The firmware update was interrupted. It starts again from the first block when the "
    "loader on %1 answers.";
// %1: the transfer's port, %2: the port of the device that answered. The bar adds the "?".
constexpr char LDR_Message_Restart[] =
    "A firmware update was interrupted on %1. Start it again on this device (%2)";
constexpr char LDR_Text_Connect[] = "Connect";
constexpr char LDR_Text_Disconnect[] = "Disconnect";

// Hands the loader's steps, answer handlers and time-out handling to the sequencer and
// the frame layer, and wires Timer_LDR. Call once at start-up, after Create_Timers.
void LDR_Install_Steps();

// Request steps of the loader script.
void FUN_set_Connect_LDR();
void FUN_Calc_Block_Data_LDR();
void FUN_Send_Block_Data_LDR();
// Answers: 0x81 (loader version and character) and 0x86 (a block taken).
void FUN_get_Connect_LDR();
void FUN_Check_Transmit_LDR();
// Frame-layer events: a block's data frame went unanswered (the block is sent again);
// the link was lost in loader mode (the transfer waits to start again from the first block,
// LDR_Resume_State).
void LDR_Block_Timeout();
void LDR_Link_Lost();
// A port was opened: true when it is the port of an interrupted transfer, which then starts
// again there with its first block's announce.
bool LDR_Port_Opened(const QString& in_Port);
// A device answered in its program while the loader button is pressed: true when an
// interrupted transfer must wait for the user (the question is asked once).
bool LDR_Hold();
// The question's answers. Yes: the transfer starts again on the device that answered, from
// its first block, as Load would. No: the transfer ends, the device stays in its program
// and the loader controls go back as after a release of Button_LDR_Connect.
void LDR_Restart_Yes();
void LDR_Restart_No();

// The main window's loader controls.
// Button_LDR_Connect clicked (either way). Releasing it gives up a transfer under way.
void LDR_Btn_Connect_Push();
// Button_LDR_Load clicked.
void LDR_Btn_Load_Push();
// Timer_LDR tick: releases Button_LDR_Connect after a completed transfer.
void LDR_Timer_Tick();
// A file was picked from the drop list (KV.HEX_FileFullPath holds it): checks it and shows
// the outcome (Button_LDR_Load, Label_ECU_Caption).
LDR_Check_Outcome LDR_Check_HEX_File_Show();
