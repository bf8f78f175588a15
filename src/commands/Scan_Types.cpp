#include "commands/Scan_Types.h"

#include "commands/Kv_CAN_Command.h"

#include <QList>
#include <algorithm>

Scan_Types_Record Scan_Types;

void Scan_Types_Reset() {
    Scan_Types = {};
}

namespace {

constexpr int OBD_PID_List_Last = 0x60; // bitmap bytes 1..12
constexpr std::uint32_t OBD_PID_Code_Base = 0x02010000;
constexpr std::uint8_t OBD_PID_Byte = 4;

bool OBD_PID_Not_Listed(int in_PID) {
    switch (in_PID) {
    case OBD_PIDs_Support_21_40_Command:
    case OBD_PIDs_Support_41_60_Command:
    case OBD_PIDs_Support_61_80_Command:
    case OBD_Status_Number_DTC_Command:
    case OBD_Fuel_System_Status_Command:
    case OBD_Secondary_Air_Status_Command:
    case OBD_Vehicle_Conforms_Command:
    case OBD_Monitor_Status_Command:
    case OBD_Fuel_Type_Command:
        return true;
    default:
        return false;
    }
}

// The table entries of the list's items after "Disable", in order.
QList<int> OBD_Command_Entries() {
    QList<int> out;
    const auto& list = Scan_Types.CMD_OBD_Commands;
    const int count = std::min<int>(list[0], OBD_Command_Max);
    for (int k = 1; k <= count; ++k) {
        const int e = list[k];
        if (e == 0 || e > OBD_Command_Max) continue;
        out << e;
    }
    return out;
}

} // namespace

void Type_OBD_Scan_Create_Command_List() {
    auto& list = Scan_Types.CMD_OBD_Commands;
    list.fill(0);
    for (int p = 1; p <= OBD_PID_List_Last; ++p) {
        const std::uint8_t bits = Scan_Types.CMD_OBD_PIDs[(p - 1) / 8 + 1];
        if (!(bits & (0x80 >> ((p - 1) % 8)))) continue;
        if (OBD_PID_Not_Listed(p)) continue;
        const int e =
            Get_CMD_Index(OBD_PID_Code_Base + static_cast<std::uint32_t>(p) * 256, OBD_PID_Byte);
        // At most 87 PIDs pass, so the list cannot fill up.
        if (e > 0 && e <= OBD_Command_Max) {
            list[0] += 1;
            list[list[0]] = static_cast<std::uint8_t>(e);
        }
    }
}

QStringList Type_OBD_Scan_Command_List() {
    QStringList out{QStringLiteral("Disable")};
    for (const int e : OBD_Command_Entries())
        out << CMD.Name[e];
    return out;
}

int Type_OBD_Scan_Command_Item(bool in_Used, std::uint32_t in_Code, std::uint8_t in_Byte) {
    if (!in_Used) return 0;
    const QList<int> entries = OBD_Command_Entries();
    for (int i = 0; i < entries.size(); ++i)
        if (CMD.Code[entries[i]] == in_Code && CMD.Byte[entries[i]] == in_Byte) return i + 1;
    return -1;
}
