#pragma once
// The drive log: every live value the device reports, one CSV row each, while recording is
// on; a time the values stopped (the link lost, the bus silent) as one gap row. Written row
// by row straight to the file, so that a crash leaves every row before it.

#include <QString>
#include <cstdint>

// The drive logs' folder in the user data folder.
inline constexpr char REC_Folder_Name[] = "Drive log";
// The columns a spreadsheet reads by place stay where they were; the command's name and unit
// come after them.
inline constexpr char REC_Header[] = "Time,Slot,Command,Raw,Value,Event,Name,Unit\r\n";
// What a gap row says in its Event field.
inline constexpr char REC_Event_Link_Lost[] = "link lost";
inline constexpr char REC_Event_Bus_Lost[] = "bus lost";
inline constexpr char REC_Event_Values_Stopped[] = "values stopped";

struct REC_Record {
    bool On = false;
    QString Path;    // the file of the session; kept after it ends, for the last word
    qint64 Rows = 0; // rows written below the header, gaps included
    // The last row is a gap, or there is none yet: a second stop writes nothing.
    bool At_Gap = true;
};
extern REC_Record REC;
// Back to the start state of a run (not recording); Core_Reset_Records calls it.
void Kv_REC_Reset();

// Starts a session into in_Path, or when empty into a new file in the user data folder's
// drive log folder named by the clock's time (UTC). An existing file is never written
// into. "Could not save FILE: REASON" when the file cannot be made (nothing recorded
// then); empty when recording.
QString REC_Start(const QString& in_Path = {});
void REC_Stop();
// One live value of slot in_Slot: the time from the clock of the run, the slot's command
// code, its raw bytes, the value text shown and the command's name and unit; a text that is
// not a finite number is written as an empty value. Nothing while not recording. A write that fails
// stops the session, keeping the rows before it, and returns "Could not save FILE: REASON"; empty
// otherwise.
QString REC_Add_Value(int in_Slot, std::uint32_t in_Code, std::uint8_t in_A, std::uint8_t in_B,
                      const QString& in_Value, const QString& in_Name, const QString& in_Unit);
// The values stopped for in_Event: one gap row after values, nothing after a gap.
QString REC_Add_Gap(const char* in_Event);
