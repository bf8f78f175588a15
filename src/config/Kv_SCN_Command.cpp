#include "config/Kv_SCN_Command.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_Byte_View.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_View.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Answer.h"
#include "util/Unit_Calc.h"

#include <QStringList>
#include <algorithm>

Kv_SCN_Command_Record SCN_Command;

void Kv_SCN_Command_Reset() {
    SCN_Command = {};
}

namespace {

bool Bit(unsigned in_Value, unsigned in_Mask) {
    return (in_Value & in_Mask) == in_Mask;
}

QString Hex2(Byte in_Byte) {
    return QStringLiteral("%1").arg(in_Byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString Bit_Line(Byte in_Value, Byte in_Mask, const char* in_Set, const char* in_Clear) {
    return QString::fromLatin1(Bit(in_Value, in_Mask) ? in_Set : in_Clear);
}

int CMD_Entry(int in_Index) {
    return in_Index >= 0 && in_Index <= OBD_Command_Max ? in_Index : 0;
}

void Set_Bus_Status_Visible(bool in_Visible) {
    SCN_Command.Bus_Status_Visible = in_Visible;
    GEN_View().GEN_Bus_Status_Visible(in_Visible);
}

void CAN_Show_Connect_Bus_Run() {
    if (KV.BUS_Connect) {
        GEN_View().GEN_Bus_Status_Text(QStringLiteral("Connect"));
        Set_Bus_Status_Visible(true);
        GEN_View().GEN_Bus_Text(CFG_Default_Row().Name + QLatin1Char('\n') +
                                SCN_Command.CAN_Bus_Type + QLatin1Char('\n') +
                                SCN_Command.CAN_Bus_Format);
        GEN_View().GEN_Bus_Bar(BUS_Scanning_Num);
        GEN_View().GEN_Bus_Bar_Wide(false);
        if (SCN_View().Form_SCN_Flag()) {
            QString status =
                SCN_Command.CAN_Bus_Type + QLatin1Char(' ') + SCN_Command.CAN_Bus_Format;
            if (!CFG.CAR_Data_Num.isEmpty()) status += QStringLiteral(" File: ") + CFG.CAR_Data_Num;
            SCN_View().SCN_Bus_Status_Text(status);
            SCN_View().SCN_Bus_Bar(true);
        }
    } else {
        GEN_View().GEN_Bus_Bar(0);
        GEN_View().GEN_Bus_Text(QStringLiteral("Disconnect"));
        GEN_View().GEN_Bus_Status_Text(QStringLiteral("Disconnect"));
        SCN_View().SCN_Bus_Status_Text(QStringLiteral("Disconnect"));
    }
}

} // namespace

int Get_BoxIndex_by_Protocol(Byte in_Name) {
    return in_Name == CAN_ISO15765_Number ? 1 : 0;
}

int Get_BoxIndex_by_Speed(Byte in_Speed) {
    switch (in_Speed) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    case 5:
        return 3;
    default:
        return -1;
    }
}

Byte Get_Speed_by_ComboBox(int in_Index) {
    switch (in_Index) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 5;
    default:
        return 0;
    }
}

void CAN_Show_Connect_Bus(bool in_Show) {
    if (in_Show) {
        CAN_Show_Connect_Bus_Run();
        return;
    }
    if (KV.BUS_Connect) {
        GEN_View().GEN_Bus_Bar(0);
        if (SCN_View().Form_SCN_Flag()) SCN_View().SCN_Bus_Bar(false);
    }
    if (!KV.Device_Connect) CAN_Show_Connect_Bus_Run();
}

void CAN_Show_DisConnect_Bus() {
    GEN_View().GEN_Bus_Bar(0);
    GEN_View().GEN_Bus_Bar_Wide(true);
    Set_Bus_Status_Visible(false);
}

void CAN_Show_Scan_Answer(Byte in_Status, Byte in_Mode, Byte in_Speed, Byte in_Count) {
    KV.CAN_Status = in_Status;
    const bool connected = Bit(in_Status, CAN_Status_Connect);
    if (!KV.Device_Connect) {
        KV.BUS_Connect = connected;
        CAN_Show_Connect_Bus(connected);
        return;
    }
    if (!KV.BUS_Connect && connected) {
        KV.CAN_Scan_Mode = false;
        GEN_View().GEN_Bus_Bar_Wide(false);
        Set_Bus_Status_Visible(true);
        SCN_View().SCN_PIDs_Visible(!Bit(in_Mode, CFG_Mode_Bus));
    }
    if (!KV.BUS_Connect && !connected && SCN_Command.Bus_Status_Visible) CAN_Show_DisConnect_Bus();
    KV.BUS_Connect = connected;

    if (connected) {
        CAN_Show_Connect_Bus(true);
    } else if (!Bit(in_Mode, CFG_Mode_Scan) && !KV.CAN_Scan_Mode) {
        GEN_View().GEN_Bus_Text(QStringLiteral("Disconnect.\nAuto scan disabled"));
    } else if (Bit(KV.CAN_Status, CAN_Status_Not_Bus)) {
        GEN_View().GEN_Bus_Text(QStringLiteral("Search stopped.\nProtocol not detected"));
    } else {
        GEN_View().GEN_Bus_Text(
            QStringLiteral("Search (%1) : %2\n%3\nBit rate: %4 kbaud")
                .arg(BUS_Scanning_Num - in_Count)
                .arg(Bit(in_Mode, CFG_Mode_Bus) ? QStringLiteral("CAN J1939")
                                                : QStringLiteral("OBD ISO 15765-4"))
                .arg(Bit(in_Mode, CFG_Mode_Format) ? QStringLiteral("Format: 29 bit extendet")
                                                   : QStringLiteral("Format: 11 bit standart"))
                .arg(GetBitRate(in_Speed)));
        // The bar's range is the search length; a larger count shows it full.
        GEN_View().GEN_Bus_Bar(std::min<int>(in_Count, BUS_Scanning_Num));
    }

    if (SCN_View().Form_SCN_Flag() && !KV.CAN_Listen_Mode) CAN_Show_Status_Event(false);
}

void CAN_Show_Status_Event(bool in_Channels) {
    const Byte status = KV.CAN_Status;
    const Byte events = KV.CAN_Events;
    SCN_View().SCN_Memo_Answer_Begin();
    auto add = [](const QString& in_Line) { SCN_View().SCN_Memo_Answer_Add(in_Line); };

    add(QStringLiteral("Status: ") + Hex2(status));
    add(Bit_Line(status, CAN_Status_Exists, "CAN module: Turn On", "CAN module: Turn Off"));
    add(Bit_Line(status, CAN_Status_Connect, "BUS condition: connected",
                 "BUS condition: disconnected"));
    if (Bit(status, CAN_Status_Not_Bus))
        add(QStringLiteral("BUS protocol: not found"));
    else
        add(KV.BUS_Connect ? QStringLiteral("BUS protocol: found")
                           : QStringLiteral("BUS protocol: searching..."));
    add(Bit_Line(status, CAN_Status_Scanning, "Scanning mode: Turn On", "Scanning mode: Turn Off"));
    add(Bit_Line(status, CAN_Status_Listen, "Listen mode: Turn On", "Listen mode: Turn Off"));
    add(QString());

    if (KV.BUS_Connect) {
        add(QStringLiteral("Event: ") + Hex2(events));
        add(Bit_Line(events, CAN_Events_Get_PIDs, "PID`s mode: read", "PID`s mode: not read"));
        add(Bit_Line(events, CAN_Events_Receiver, "Receiver: Turn On", "Receiver: Turn Off"));
        add(Bit_Line(events, CAN_Events_Transmit, "Transmit pause: Turn On",
                     "Transmit pause: Turn Off"));
        if (CFG.CLV_Cruise) {
            const bool active = Bit(events, CAN_Events_Cruise);
            add(active ? QStringLiteral("Cruise control: Active")
                       : QStringLiteral("Cruise control: Not active"));
            SCN_View().SCN_Cruise_Active(active);
        }
        add(Bit_Line(events, CAN_Events_T_Wait, "Wait answer: Turn On", "Wait answer: Turn Off"));
        add(Bit_Line(events, CAN_Events_T_Error, "Error timer: Turn On", "Error timer: Turn Off"));
        add(Bit_Line(events, CAN_Events_T_Search, "Search timer: Turn On",
                     "Search timer: Turn Off"));
        add(QString());

        for (int n = 1; in_Channels && n <= BUS_Command_Max; ++n) {
            if (!Bit(CFG.Access, 1u << (n - 1))) continue;
            const int e = CMD_Entry(CFG.Cmd_Idx[n]);
            const Byte pwm = KV.Answer_Mass[n == 1 ? CAN_PWM_Out_1 : CAN_PWM_Out_2];
            add(QStringLiteral("Channel %1").arg(n));
            add(QStringLiteral("Name: ") + CMD.Name[e]);
            add(QStringLiteral("Data: ") + SCR_Answer.CAN_Data_Text[n] + QLatin1Char(' ') +
                CMD.Dim[e]);
            add(QStringLiteral("PWM : ") + Hex2(pwm));
            add(QStringLiteral("PWM : ") + GetVolt(pwm) + QStringLiteral(", Volt"));
            Show_Answer_ID_and_Data(n == 1 ? CAN_Extendet_1_b : CAN_Extendet_2_b);
            add(QString());
            Byte_View().Byte_Refresh(n, SCR_Answer.Byte_CMD);
        }
    }
    SCN_View().SCN_Memo_Answer_End();
}
