#pragma once
// The user's edit of the configuration: the fields the user changed, kept apart from the
// device's configuration as last read, so that a read never replaces what was typed and a
// write carries the device's values with only the changed ones on top.

#include "config/Kv_CFG.h"

#include <QStringList>
#include <bitset>

// A field as the user changes it. A slot's command is its use, code, byte, entry and name
// together; a slot's filter is its bit of ADR_Filters with its Cmd_Filter.
enum CFG_Field : int {
    CFG_Field_Bus,
    CFG_Field_Protocol,
    CFG_Field_Format,
    CFG_Field_Speed,
    CFG_Field_Scan,
    CFG_Field_Connect,
    CFG_Field_Request,
    CFG_Field_Start,
    CFG_Field_Transmit,
    CFG_Field_Scanning,
    CFG_Field_CLV_FAC,
    CFG_Field_CLV_Limit,
    CFG_Field_CLV_Off,
    CFG_Field_CLV_Speed,
    CFG_Field_CLV_SpeedDiv,
    CFG_Field_Max_Speed_On,
    CFG_Field_Max_Speed,
    CFG_Field_CLV_Cruise,
    CFG_Field_CLV_CruiseBy,
    CFG_Field_CLV_FAC_On,
    CFG_Field_CLV_FAC_Off,
    CFG_Field_CLV_Mul2,
    CFG_Field_Number,
    CFG_Field_Command_1, // slots 1..8 follow in order
    CFG_Field_Filter_1 = CFG_Field_Command_1 + Max_CAN_Num,
    CFG_Field_Count = CFG_Field_Filter_1 + Max_CAN_Num
};

struct CFG_Edit_Record {
    CFG_Record Values; // the user's value of each changed field
    std::bitset<CFG_Field_Count> Changed;

    bool Empty() const { return Changed.none(); }
};

// in_Field of in_From copied into io_To.
void CFG_Field_Copy(CFG_Field in_Field, CFG_Record& io_To, const CFG_Record& in_From);
// A slot's command differs by its use, code and byte, not by the entry or name that show it.
bool CFG_Field_Differs(CFG_Field in_Field, const CFG_Record& in_A, const CFG_Record& in_B);
// The field's name as the user reads it ("Start pause"), and its value in in_CFG ("2.0 s").
QString CFG_Field_Name(CFG_Field in_Field);
QString CFG_Field_Text(CFG_Field in_Field, const CFG_Record& in_CFG);

// in_Field set to in_From's value.
void CFG_Edit_Set(CFG_Edit_Record& io_Edit, CFG_Field in_Field, const CFG_Record& in_From);
// The edit that turns in_Base into in_Wanted: every field in which they differ.
CFG_Edit_Record CFG_Edit_Between(const CFG_Record& in_Base, const CFG_Record& in_Wanted);
// in_Base with the edit's fields on top.
CFG_Record CFG_Edit_Apply(CFG_Record in_Base, const CFG_Edit_Record& in_Edit);
// in_Newer's fields over io_Older's.
void CFG_Edit_Merge(CFG_Edit_Record& io_Older, const CFG_Edit_Record& in_Newer);
// The names of the changed fields, in field order, each once.
QStringList CFG_Edit_Names(const CFG_Edit_Record& in_Edit);
