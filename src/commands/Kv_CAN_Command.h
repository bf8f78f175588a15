#pragma once
// The command table of the current protocol and its command file.

#include "util/Unit_Files.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

class TIniFile;

constexpr int OBD_Command_Max = 0x80;

struct CMD_Data_Record {
    std::uint8_t Cnt = 0;
    // Entry numbers are 1-based: index 0 is unused.
    std::array<std::uint32_t, OBD_Command_Max + 1> Code{};
    std::array<QString, OBD_Command_Max + 1> Name{};
    std::array<std::uint8_t, OBD_Command_Max + 1> Byte{};
    std::array<QString, OBD_Command_Max + 1> Math{};
    std::array<bool, OBD_Command_Max + 1> Int{};
    std::array<QString, OBD_Command_Max + 1> Dim{};
    std::array<std::uint8_t, OBD_Command_Max + 1> Osc{};
    // Added for a device's code the table lacks: kept for the run, never saved or exported.
    std::array<bool, OBD_Command_Max + 1> Run_Only{};
};

extern CMD_Data_Record CMD;

// Size and modification time of a file; -1 when it is not there.
struct File_Stamp {
    qint64 Size = -1;
    qint64 Time = -1;
};

// The command file as last parsed, so that a load reads it again only when it changed.
struct CMD_File_Record {
    QString Path;
    File_Stamp Stamp;
    File_Status Status = File_Status::Missing;
    CMD_Data_Record Table; // "Byte" as the file has it
    // "Could not read FILE: REASON" when it exists but was refused, "The command table FILE
    // holds no commands" when it is empty; told once (Error_Told) until the file changes.
    QString Error;
    bool Error_Told = false;
};
extern CMD_File_Record CMD_File;

// Entries 1.."Cnt" of a command file, every key as the file has it ("Byte" included); the
// rest of the table empty. A count above the capacity reads the first OBD_Command_Max.
void CMD_Read_Table(const TIniFile& in_Ini, CMD_Data_Record& out_Table);
// Writes entry in_Index's section; "Byte" only when in_Byte (a table of the internal bus).
void CMD_Write_Entry(TIniFile& io_Ini, const CMD_Data_Record& in_Table, int in_Index, bool in_Byte);

// Writes "Cnt" = in_Table.Cnt and the sections of entries in_First..Cnt into the command file
// in_Path (made when missing; other keys keep their place). Empty when saved, else the message.
QString CMD_Save_Entries(const QString& in_Path, const CMD_Data_Record& in_Table, int in_First,
                         bool in_Byte);

// The command file of the current protocol: KV.User_File_Path + preset FileName + ".ini".
QString CMD_Get_File_Path();
// False when the file is missing or unreadable (the table is then left as it was); an empty
// one is loaded and reported in CMD_File.Error. A count
// above the table's capacity loads the first OBD_Command_Max entries. Without a user
// folder (one that could not be made) the built-in file of that name is read. The file is
// parsed again only when its path, size or time changed. Reading the same file again keeps
// every entry's number in the run: the run-time entries stay where they are and the file's
// entries fill the other numbers in order; entries past the file's count that an active slot
// holds stay too, and trailing run-time entries no slot holds are dropped.
bool Load_CAN_Command();
// Writes entry in_Index, and the count when in_New or when the file holds fewer entries than
// the table. The file numbers its entries on without the run-time ones, which it never holds:
// a run-time entry the user took over writes the entries from it on. A file that does not
// exist yet is written whole (every entry of the table but the run-time ones, and their
// count), so that it reads back to the table in use; an append also writes the entries
// between the file's count and in_Index that were only in memory. "Could not save FILE:
// REASON" for an entry number outside 1..OBD_Command_Max or when the file could not be
// written (it is then as it was); empty when saved.
QString Edit_CAN_List(int in_Index, bool in_New);
int Get_CMD_Index(std::uint32_t in_Cmd, std::uint8_t in_Byte);
// Appends "Noname" for a slot's code and first byte, so that the slot's pair finds it again
// and a "Set" sends the slot back as it came: a run-time entry without formula or unit,
// whatever an earlier table left at its number. 0 when the table is full.
int Get_CMD_Index_SetNonameCmd(std::uint32_t in_Cmd, std::uint8_t in_Byte);
// A live value's caption: "Name, unit", or the name alone for an entry without a unit.
QString CMD_Caption(int in_Index);
// A live value by the entry's formula; "—" for an entry without one, whose bytes no formula
// reads (a 0 would pass for a measured value).
QString CMD_Value_Text(int in_Index, std::uint8_t in_A, std::uint8_t in_B);
// The editor list's items, "CODE8HEX Name" per entry 1..Cnt.
QStringList Load_CAN_List();
// Copies each built-in command file (":/Command/*.ini") into KV.User_File_Path when no file
// of that name is there, through the one save path (a kill leaves the whole file or none); an
// existing file is never replaced. Returns the number copied.
int Copy_Default_Command_Files();
// The problem of the command file last loaded (CMD_File.Error), once; empty when there is
// none or it was told.
QString CMD_File_Take_Error();
// True when the program ships a table of the current protocol's command file name.
bool CMD_Default_Exists();
// Replaces the current protocol's command file with the shipped table of its name and loads
// it as a new table, without the run-time entries that stood in for the missing ones (the
// slots find theirs at the next configuration read). "Could not save FILE: REASON" when it
// could not be written (the file is then as it was); empty when restored.
QString CMD_Restore_Default_File();

// Listen recording: the index file KV.LOG_File_Path and one "<ID>.cmd" per identifier in
// KV.CMD_File_Path. An identifier is eight hexadecimal digits (stored upper-case); a data
// line is the 24-character frame text "HH HH HH HH HH HH HH HH ". Anything else is refused
// and writes nothing. False when refused, when the file could not be written, or once the
// session has stopped (LSN_Session.Stop_Reason).
// A new identifier goes into the index in memory; the file is saved at most once every
// LSN_Index_Save_Interval_ms and at the session's end, always whole through a temporary
// file, so a crash leaves the last saved index.
bool Save_Listen_Commands(const QString& in_Section, const QString& in_Data);
bool Save_Listen_Commands_Data(const QString& in_Section, const QString& in_Data);

constexpr qint64 LSN_Index_Save_Interval_ms = 1000;
// What one listen session may add: identifiers, and bytes of data lines and capture.
constexpr int LSN_Session_IDs_Max = 10000;
constexpr qint64 LSN_Session_Bytes_Max = qint64{100} * 1024 * 1024;

// The identifiers of the listen index, kept in memory so that a frame of a known identifier
// costs no index read or write. It follows the file: a change of KV.LOG_File_Path or of the
// file on disk (size or time) reloads it, unless it holds identifiers not saved yet.
// `LSN_Index = {}` forgets it.
struct LSN_Index_Record {
    QString Path;
    qint64 Size = -1;
    qint64 Time = -1;
    int Cnt = 0;
    QSet<QString> IDs;
    std::shared_ptr<TIniFile> Ini;
    bool Dirty = false;    // identifiers added since the last save
    qint64 Saved_At = 0;   // the last save, ms since the epoch on the clock of the run
};
extern LSN_Index_Record LSN_Index;

// One listen session, from its first frame to LSN_Session_End.
struct LSN_Session_Record {
    int IDs = 0;      // new identifiers
    qint64 Bytes = 0; // written to data files and the capture
    // Why recording stopped (a cap reached, a file not written); empty while it goes on.
    QString Stop_Reason;
    bool Stop_Told = false; // LSN_Record_Frame has returned Stop_Reason
};
extern LSN_Session_Record LSN_Session;
// CMD and LSN_Index back to the start state of a run; Core_Reset_Records calls it.
void Kv_CAN_Command_Reset();

// Bytes of one listen line: 24 characters and CR LF.
constexpr int LSN_Line_Size = 26;

struct LSN_List_Item {
    QString ID;
    qint64 Lines = 0;
};
struct LSN_List {
    int Cnt = 0; // "Cnt" of the index (0 when the index is missing)
    QList<LSN_List_Item> Items;
};

// The listen window's list: the index's identifiers, largest data file first, equal sizes in
// index order, identifiers without a data file (or with an empty one) last with 0 lines.
// Entries that are not valid identifiers are left out; each identifier is listed once.
LSN_List LSN_Get_List();
// "18FEF100 = 42".
QString LSN_Item_Text(const LSN_List_Item& in_Item);
// The identifier part of a list item's text (the whole text when it has no " = ").
QString LSN_Get_Item_ID(const QString& in_Text);
// True for eight hexadecimal digits.
bool LSN_Check_ID(const QString& in_ID);
// The data file of an identifier; empty when in_ID is not a valid identifier.
QString LSN_Get_File_Path(const QString& in_ID);
// The data file's size div 26; -1 when the file is missing or in_ID is not valid.
qint64 LSN_Get_Line_Count(const QString& in_ID);
// The data file's last LSN_Lines_Max lines, control characters shown as "?"; empty when the
// file is missing, is not a regular file, or in_ID is not valid.
QStringList LSN_Get_Lines(const QString& in_ID);
constexpr int LSN_Lines_Max = 10000;

// The capture of a listen session: every listened frame, with its time from the clock of
// the run, in the candump log format that CAN analysis tools and can-utils read, one file a
// session in KV.CMD_File_Path named by the session's start time (UTC). Each frame is with
// the system before the call returns, as the recording's lines are.
struct LSN_Capture_Record {
    QString Path; // empty while no session runs
    qint64 Frames = 0;
};
extern LSN_Capture_Record LSN_Capture;

// The interface name written in every capture line.
inline constexpr char LSN_Capture_Interface[] = "can0";

// "(1700000000.123456) can0 18FEF100#0102030405060708". The device's record does not say
// whether a frame was 11- or 29-bit, the bus's format does: in_Extended writes 8 digits (a
// 29-bit frame), otherwise 3 (an 11-bit one); an identifier that does not fit 11 bits is
// written as 29-bit all the same. Empty above 29 bits.
QString LSN_Capture_Line(const QDateTime& in_Time, std::uint32_t in_ID, const QByteArray& in_Data,
                         bool in_Extended);
// Appends a listened frame (identifier and data text as recorded) to the session's capture,
// starting a session when none runs, as 11- or 29-bit by the configured format (CFG.Format).
// False, writing nothing, for an identifier that is not 8 hexadecimal digits or is above 29
// bits, or a malformed data text; false when the file could not be written or the session
// has stopped.
bool LSN_Capture_Frame(const QString& in_ID, const QString& in_Data);
// Records a listened frame: index, data line and capture. The first time it finds the session
// stopped (a cap reached, a file not written, also by an index save between two frames)
// returns why, with the index saved as far as it got; empty otherwise. The caller then ends
// listening.
QString LSN_Record_Frame(const QString& in_ID, const QString& in_Data);
// Listening as far as the windows can tell: asked for and the device on the link.
bool LSN_Listening();
// Listen mode asked for or ended (KV.CAN_Listen_Mode); the listen window follows.
void LSN_Set_Listen_Mode(bool in_On);
// Writes what the index has gained since its last save (the link was lost, the program
// ends); the message when it could not.
QString LSN_Index_Save();
// Adds the data files that the index does not list (left by a kill, a crash or another
// program) to its end, in name order, and saves it: the index can always be rebuilt from the
// files. "Could not save FILE: REASON" when the index could not be saved.
QString LSN_Index_Rebuild();
// Ends the session: saves what the index gained; the next frame starts a new capture and
// new caps. "Could not save FILE: REASON" when the index could not be saved.
QString LSN_Session_End();
