#include "config/Kv_CFG_Edit.h"

#include "util/Unit_Calc.h"

namespace {

void Copy_Mode_Bit(CFG_Record& io_To, const CFG_Record& in_From, std::uint8_t in_Bit) {
    io_To.Mode = static_cast<std::uint8_t>((io_To.Mode & ~in_Bit) | (in_From.Mode & in_Bit));
}

void Copy_Slot_Bit(std::uint8_t& io_To, std::uint8_t in_From, int in_Slot) {
    const auto bit = static_cast<std::uint8_t>(1u << (in_Slot - 1));
    io_To = static_cast<std::uint8_t>((io_To & ~bit) | (in_From & bit));
}

QString On_Off(bool in_On) {
    return in_On ? QStringLiteral("On") : QStringLiteral("Off");
}

QString Tenths(std::uint8_t in_Value) {
    return QString::number(in_Value / 10.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

void CFG_Field_Copy(CFG_Field in_Field, CFG_Record& io_To, const CFG_Record& in_From) {
    if (in_Field >= CFG_Field_Filter_1 && in_Field < CFG_Field_Count) {
        const int k = in_Field - CFG_Field_Filter_1 + 1;
        io_To.Cmd_Filter[k] = in_From.Cmd_Filter[k];
        Copy_Slot_Bit(io_To.ADR_Filters, in_From.ADR_Filters, k);
        return;
    }
    if (in_Field >= CFG_Field_Command_1 && in_Field < CFG_Field_Filter_1) {
        const int k = in_Field - CFG_Field_Command_1 + 1;
        Copy_Slot_Bit(io_To.Access, in_From.Access, k);
        io_To.Cmd_Idx[k] = in_From.Cmd_Idx[k];
        io_To.Cmd_Code[k] = in_From.Cmd_Code[k];
        io_To.Cmd_Byte[k] = in_From.Cmd_Byte[k];
        io_To.Cmd_Name[k] = in_From.Cmd_Name[k];
        return;
    }
    switch (in_Field) {
    case CFG_Field_Bus:
        io_To.Bus = in_From.Bus;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_Bus);
        break;
    case CFG_Field_Protocol:
        io_To.Protocol = in_From.Protocol;
        break;
    case CFG_Field_Format:
        io_To.Format = in_From.Format;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_Format);
        break;
    case CFG_Field_Speed:
        io_To.Speed = in_From.Speed;
        break;
    case CFG_Field_Scan:
        io_To.Scan = in_From.Scan;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_Scan);
        break;
    case CFG_Field_Connect:
        io_To.Connect = in_From.Connect;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_Connect);
        break;
    case CFG_Field_Request:
        io_To.Request = in_From.Request;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_Request);
        break;
    case CFG_Field_Start:
        io_To.Start = in_From.Start;
        break;
    case CFG_Field_Transmit:
        io_To.Transmit = in_From.Transmit;
        break;
    case CFG_Field_Scanning:
        io_To.Scanning = in_From.Scanning;
        break;
    case CFG_Field_CLV_FAC:
        io_To.CLV_FAC = in_From.CLV_FAC;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_CLV_FAC);
        break;
    case CFG_Field_CLV_Limit:
        io_To.CLV_Limit = in_From.CLV_Limit;
        break;
    case CFG_Field_CLV_Off:
        io_To.CLV_Off = in_From.CLV_Off;
        break;
    case CFG_Field_CLV_Speed:
        io_To.CLV_Speed = in_From.CLV_Speed;
        break;
    case CFG_Field_CLV_SpeedDiv:
        io_To.CLV_SpeedDiv = in_From.CLV_SpeedDiv;
        break;
    case CFG_Field_Max_Speed_On:
        io_To.Max_Speed_On = in_From.Max_Speed_On;
        break;
    case CFG_Field_Max_Speed:
        io_To.Max_Speed = in_From.Max_Speed;
        break;
    case CFG_Field_CLV_Cruise:
        io_To.CLV_Cruise = in_From.CLV_Cruise;
        break;
    case CFG_Field_CLV_CruiseBy:
        io_To.CLV_CruiseBy = in_From.CLV_CruiseBy;
        break;
    case CFG_Field_CLV_FAC_On:
        io_To.CLV_FAC_On = in_From.CLV_FAC_On;
        break;
    case CFG_Field_CLV_FAC_Off:
        io_To.CLV_FAC_Off = in_From.CLV_FAC_Off;
        break;
    case CFG_Field_CLV_Mul2:
        io_To.CLV_Mul2 = in_From.CLV_Mul2;
        break;
    case CFG_Field_Number:
        io_To.CAR_Data_Num = in_From.CAR_Data_Num;
        Copy_Mode_Bit(io_To, in_From, CFG_Mode_Number);
        break;
    default:
        break;
    }
}

bool CFG_Field_Differs(CFG_Field in_Field, const CFG_Record& in_A, const CFG_Record& in_B) {
    if (in_Field >= CFG_Field_Command_1 && in_Field < CFG_Field_Filter_1) {
        const int k = in_Field - CFG_Field_Command_1 + 1;
        const bool used_a = ((in_A.Access >> (k - 1)) & 1) != 0;
        const bool used_b = ((in_B.Access >> (k - 1)) & 1) != 0;
        if (used_a != used_b) return true;
        return used_a &&
               (in_A.Cmd_Code[k] != in_B.Cmd_Code[k] || in_A.Cmd_Byte[k] != in_B.Cmd_Byte[k]);
    }
    CFG_Record probe = in_A;
    CFG_Field_Copy(in_Field, probe, in_B);
    return !(probe == in_A);
}

QString CFG_Field_Name(CFG_Field in_Field) {
    if (in_Field >= CFG_Field_Filter_1 && in_Field < CFG_Field_Count)
        return QStringLiteral("Filter %1").arg(in_Field - CFG_Field_Filter_1 + 1);
    if (in_Field >= CFG_Field_Command_1 && in_Field < CFG_Field_Filter_1)
        return QStringLiteral("Command %1").arg(in_Field - CFG_Field_Command_1 + 1);
    switch (in_Field) {
    case CFG_Field_Bus:
        return QStringLiteral("Connection type");
    case CFG_Field_Protocol:
        return QStringLiteral("Protocol");
    case CFG_Field_Format:
        return QStringLiteral("Format");
    case CFG_Field_Speed:
        return QStringLiteral("Bit rate");
    case CFG_Field_Scan:
        return QStringLiteral("Scanning");
    case CFG_Field_Connect:
        return QStringLiteral("Connect Request");
    case CFG_Field_Request:
        return QStringLiteral("Always Request");
    case CFG_Field_Start:
        return QStringLiteral("Start pause");
    case CFG_Field_Transmit:
        return QStringLiteral("Transmit pause");
    case CFG_Field_Scanning:
        return QStringLiteral("Scanning pause");
    case CFG_Field_CLV_FAC:
        return QStringLiteral("CLV threshold limit on");
    case CFG_Field_CLV_Limit:
        return QStringLiteral("CLV threshold limit");
    case CFG_Field_CLV_Off:
        return QStringLiteral("CLV threshold minimum");
    case CFG_Field_CLV_Speed:
        return QStringLiteral("CLV Speed");
    case CFG_Field_CLV_SpeedDiv:
        return QStringLiteral("Speed divisor");
    case CFG_Field_Max_Speed_On:
        return QStringLiteral("Speed Limit on");
    case CFG_Field_Max_Speed:
        return QStringLiteral("Speed Limit");
    case CFG_Field_CLV_Cruise:
        return QStringLiteral("Cruise On/Off");
    case CFG_Field_CLV_CruiseBy:
        return QStringLiteral("Cruise determination");
    case CFG_Field_CLV_FAC_On:
        return QStringLiteral("Cruise factor active");
    case CFG_Field_CLV_FAC_Off:
        return QStringLiteral("Cruise factor not active");
    case CFG_Field_CLV_Mul2:
        return QStringLiteral("Ch1=Ch1 * 2");
    case CFG_Field_Number:
        return QStringLiteral("Vehicle number");
    default:
        return {};
    }
}

QString CFG_Field_Text(CFG_Field in_Field, const CFG_Record& in_CFG) {
    if (in_Field >= CFG_Field_Filter_1 && in_Field < CFG_Field_Count)
        return On_Off(in_CFG.Cmd_Filter[in_Field - CFG_Field_Filter_1 + 1]);
    if (in_Field >= CFG_Field_Command_1 && in_Field < CFG_Field_Filter_1) {
        const int k = in_Field - CFG_Field_Command_1 + 1;
        if (((in_CFG.Access >> (k - 1)) & 1) == 0) return QStringLiteral("Disable");
        return LW2Hex(in_CFG.Cmd_Code[k]);
    }
    switch (in_Field) {
    case CFG_Field_Bus:
        return CFG_Default[in_CFG.Bus ? 1 : 0].Name;
    case CFG_Field_Protocol:
        return CFG_Default[in_CFG.Protocol <= BUS_Protocol_Max ? in_CFG.Protocol : 0].Name;
    case CFG_Field_Format:
        return in_CFG.Format ? QStringLiteral("29 bit") : QStringLiteral("11 bit");
    case CFG_Field_Speed:
        return QStringLiteral("%1 kbaud").arg(GetBitRate(in_CFG.Speed));
    case CFG_Field_Scan:
        return On_Off(in_CFG.Scan);
    case CFG_Field_Connect:
        return On_Off(in_CFG.Connect);
    case CFG_Field_Request:
        return On_Off(in_CFG.Request);
    case CFG_Field_Start:
        return Tenths(in_CFG.Start);
    case CFG_Field_Transmit:
        return QString::number(in_CFG.Transmit / 1000.0, 'f', 3) + QStringLiteral(" s");
    case CFG_Field_Scanning:
        return Tenths(in_CFG.Scanning);
    case CFG_Field_CLV_FAC:
        return On_Off(in_CFG.CLV_FAC);
    case CFG_Field_CLV_Limit:
        return QString::number(in_CFG.CLV_Limit);
    case CFG_Field_CLV_Off:
        return QString::number(in_CFG.CLV_Off);
    case CFG_Field_CLV_Speed:
        return On_Off(in_CFG.CLV_Speed);
    case CFG_Field_CLV_SpeedDiv:
        return QString::number(in_CFG.CLV_SpeedDiv);
    case CFG_Field_Max_Speed_On:
        return On_Off(in_CFG.Max_Speed_On);
    case CFG_Field_Max_Speed:
        return QString::number(in_CFG.Max_Speed);
    case CFG_Field_CLV_Cruise:
        return On_Off(in_CFG.CLV_Cruise);
    case CFG_Field_CLV_CruiseBy:
        return in_CFG.CLV_CruiseBy ? QStringLiteral("by switch on/off")
                                   : QStringLiteral("by state");
    case CFG_Field_CLV_FAC_On:
        return QString::number(in_CFG.CLV_FAC_On / 128.0, 'f', 2);
    case CFG_Field_CLV_FAC_Off:
        return QString::number(in_CFG.CLV_FAC_Off / 128.0, 'f', 2);
    case CFG_Field_CLV_Mul2:
        return On_Off(in_CFG.CLV_Mul2);
    case CFG_Field_Number:
        return in_CFG.CAR_Data_Num;
    default:
        return {};
    }
}

void CFG_Edit_Set(CFG_Edit_Record& io_Edit, CFG_Field in_Field, const CFG_Record& in_From) {
    CFG_Field_Copy(in_Field, io_Edit.Values, in_From);
    io_Edit.Changed.set(static_cast<std::size_t>(in_Field));
}

CFG_Edit_Record CFG_Edit_Between(const CFG_Record& in_Base, const CFG_Record& in_Wanted) {
    CFG_Edit_Record edit;
    for (int f = 0; f < CFG_Field_Count; ++f) {
        const auto field = static_cast<CFG_Field>(f);
        if (CFG_Field_Differs(field, in_Base, in_Wanted)) CFG_Edit_Set(edit, field, in_Wanted);
    }
    return edit;
}

CFG_Record CFG_Edit_Apply(CFG_Record in_Base, const CFG_Edit_Record& in_Edit) {
    for (int f = 0; f < CFG_Field_Count; ++f)
        if (in_Edit.Changed.test(static_cast<std::size_t>(f)))
            CFG_Field_Copy(static_cast<CFG_Field>(f), in_Base, in_Edit.Values);
    return in_Base;
}

void CFG_Edit_Merge(CFG_Edit_Record& io_Older, const CFG_Edit_Record& in_Newer) {
    for (int f = 0; f < CFG_Field_Count; ++f)
        if (in_Newer.Changed.test(static_cast<std::size_t>(f)))
            CFG_Edit_Set(io_Older, static_cast<CFG_Field>(f), in_Newer.Values);
}

QStringList CFG_Edit_Names(const CFG_Edit_Record& in_Edit) {
    QStringList names;
    for (int f = 0; f < CFG_Field_Count; ++f)
        if (in_Edit.Changed.test(static_cast<std::size_t>(f)))
            names << CFG_Field_Name(static_cast<CFG_Field>(f));
    return names;
}
