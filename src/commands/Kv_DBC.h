#pragma once
// CAN databases (.dbc): reading one into messages and signals, turning a signal into a
// command entry whose formula gives the database's value, and writing the command table as
// a database.

#include "commands/Kv_CAN_Command.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

// The largest database that is read; public databases of whole vehicles stay far below.
constexpr qint64 File_Cap_DBC = 32 * 1024 * 1024;

enum class DBC_Mux { None, Switch, Value };

struct DBC_Signal {
    QString Name;
    int Start = 0;       // bit number as written: the lowest bit (Intel), the highest (Motorola)
    int Length = 0;      // bits
    bool Intel = true;   // @1 little-endian; @0 Motorola (big-endian)
    bool Signed = false; // '-'
    double Factor = 1;
    double Offset = 0;
    double Minimum = 0;
    double Maximum = 0;
    QString Unit;
    QStringList Receivers;
    DBC_Mux Mux = DBC_Mux::None;
    int Mux_Value = -1; // the multiplexor's value this signal is sent with (mNN)
    bool Float = false; // SIG_VALTYPE_ 1 or 2: an IEEE single or double
    QString Comment;    // CM_ SG_
    QString Long_Name;  // attribute "SystemSignalLongSymbol", the name without a C name's limits
    int Integer = -1;   // attribute "KVR4ResultInteger" (the entry's "Result integer"); -1 none
    QList<QPair<qint64, QString>> Values; // VAL_
};

struct DBC_Message {
    std::uint32_t ID = 0; // without the extended flag
    bool Extended = false;
    QString Name;
    int Size = 8; // bytes
    QString Sender;
    QString Comment;
    QList<DBC_Signal> Signals;
};

struct DBC_Database {
    QList<DBC_Message> Messages;
    // "line N: WHAT"; empty when the whole text was read. Nothing is kept on an error.
    QString Error;
};

// Reads a database's text. Comments, value tables, attributes, multiplexing and the other
// statements are read or skipped; any line that is not well-formed stops the reading.
DBC_Database DBC_Parse(const QString& in_Text);
// Reads a file (any encoding Decode_Text_File knows) of at most File_Cap_DBC bytes. Error:
// "Could not read FILE: REASON", or "FILE: line N: WHAT".
DBC_Database DBC_Read_File(const QString& in_Path);

// The raw value of a signal in a frame's data, sign-extended when signed; bits beyond the
// data read as 0.
qint64 DBC_Get_Raw(const DBC_Signal& in_Signal, const QByteArray& in_Data);
// raw × factor + offset.
double DBC_Get_Value(const DBC_Signal& in_Signal, qint64 in_Raw);

// One signal as the device can watch it.
struct DBC_Import {
    QString Message; // message name
    QString Signal;  // signal name
    QString Reason;  // why it cannot be imported; empty when it can
    std::uint32_t Code = 0;
    std::uint8_t Byte = 0; // first byte, 1-based
    QString Name;
    QString Math;
    QString Dim;
    bool Int = false;
};

// The entry for a signal, or the reason why the device cannot report it. in_OBD: the table
// is one of the OBD connector, where the device asks for mode 01 PIDs: a signal of an OBD-II
// answer (identifiers 7E8..7EF, or 18DAF1xx) multiplexed by the PID byte is imported as that
// PID's command; elsewhere every signal is read from the frame of its own identifier.
DBC_Import DBC_Get_Import(const DBC_Message& in_Message, const DBC_Signal& in_Signal, bool in_OBD);
// Every signal of the database, in file order.
QList<DBC_Import> DBC_Get_Imports(const DBC_Database& in_Database, bool in_OBD);

// True when the formula gives the signal's value (raw × factor + offset) for every pair of
// bytes the device can report from the first byte in_Byte on, to the precision the program
// computes in.
bool DBC_Check_Formula(const DBC_Signal& in_Signal, std::uint8_t in_Byte, const QString& in_Math);

// Appends the entries to the table, all of them or, when they do not fit its capacity,
// none: then "Entries chosen: M; the command table has room for N more." Empty when
// appended.
QString DBC_Append_Imports(const QList<DBC_Import>& in_Imports, CMD_Data_Record& io_Table);

// An entry of the table as a signal: its identifier, the signal and why it was left out.
struct DBC_Export_Item {
    int Entry = 0;
    QString Reason; // empty when exported
};
struct DBC_Export {
    QString Text; // the database
    QList<DBC_Export_Item> Items;
};
// The table as a database: one message per identifier, one signal per entry whose formula
// is factor × raw + offset of one field of bits in the two bytes it reads (A, B or both),
// unsigned or signed, in either byte order: every formula the import writes, and linear
// ones such as (A*256+B)/(4). The field, factor and offset are found from the formula's
// values and checked over every raw value. in_OBD: the entries are mode 01 PIDs, written as
// the signals of the OBD-II answer 7E8 multiplexed by the PID byte.
DBC_Export DBC_Get_Export(const CMD_Data_Record& in_Table, bool in_OBD);
// Saves the text through the one save path, in Windows-1252 when every character has a
// place there (what CAN tools expect), otherwise in UTF-8. Empty when saved, else the message.
QString DBC_Save_File(const QString& in_Path, const QString& in_Text);

// True when a command file is one of the OBD connector: its name is that of a preset of the
// OBD bus (J1979.ini).
bool DBC_Is_OBD_File(const QString& in_Path);

// What an import or an export did, for the user: one line a signal or entry.
struct DBC_Report {
    QString Error; // the database, a file or the table's room; nothing was written then
    QStringList Done;
    QStringList Skipped;
};
// Adds every importable signal of the database to the command file (made when missing).
DBC_Report DBC_Import_File(const QString& in_Database, const QString& in_Command_File, bool in_OBD);
// Writes the command file's table as a database.
DBC_Report DBC_Export_File(const QString& in_Command_File, const QString& in_Database, bool in_OBD);
// "Message.Signal: reason" and "entry N Name: reason", the lines of the skipped.
QString DBC_Skipped_Line(const DBC_Import& in_Import);

// The database the listen window names identifiers from, kept for the run.
struct DBC_Names_Record {
    QString Path; // empty while none is loaded
    DBC_Database Database;
};
extern DBC_Names_Record DBC_Names;
// DBC_Names back to the start state of a run; Core_Reset_Records calls it.
void Kv_DBC_Reset();
// Reads in_Path into DBC_Names; on an error the one loaded before stays and the error is
// returned.
QString DBC_Load_Names(const QString& in_Path);
// The name of the message of identifier in_ID in DBC_Names: the message of that identifier,
// else, for a 29-bit identifier, the first of its J1939 parameter group (priority and source
// address aside). Empty when none.
QString DBC_Message_Name(std::uint32_t in_ID);
