#include "link/Kv_SCR_Answer.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DSP_View.h"
#include "commands/Kv_Maths.h"
#include "commands/Kv_REC.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CAR_View.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "config/Kv_SCN_View.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_Session.h"
#include "link/Kv_Versions.h"
#include "link/Unit_ComPort.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QLocale>
#include <algorithm>

Kv_SCR_Answer_Record SCR_Answer;

void Kv_SCR_Answer_Reset() {
    SCR_Answer = {};
}

namespace {

Byte M(int in_Pos) {
    return KV.Answer_Mass[static_cast<std::size_t>(in_Pos)];
}

bool Bit(unsigned in_Value, unsigned in_Mask) {
    return (in_Value & in_Mask) == in_Mask;
}

bool Slot_Active(int in_Slot) {
    return Bit(CFG.Access, 1u << (in_Slot - 1));
}

// A command-table entry number from a record; numbers outside the table read entry 0
// (no name, no formula) instead of reading past the table.
int CMD_Entry(int in_Index) {
    return in_Index >= 0 && in_Index <= OBD_Command_Max ? in_Index : 0;
}

const QString CFG_Verify_Number = QStringLiteral("Vehicle number");

QString Hex2(Byte in_Byte) {
    return QStringLiteral("%1").arg(in_Byte, 2, 16, QLatin1Char('0')).toUpper();
}

bool Is_Digit(QChar in_Char) {
    return in_Char >= QLatin1Char('0') && in_Char <= QLatin1Char('9');
}

// An identification the program cannot read, or a firmware newer than it knows: said once
// until the device says something else.
void CAP_Tell(const QString& in_Text, std::uint32_t in_Color) {
    if (SCR_Answer.CAP_Told == in_Text) return;
    SCR_Answer.CAP_Told = in_Text;
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, in_Text, in_Color);
}

// Listen problems are told where listening is started and stopped.
void LSN_Show_Problem(const QString& in_Text) {
    if (in_Text.isEmpty()) return;
    GEN_View().MSG_Create(SCN_View().Form_SCN_Flag() ? MSG_Parent_SCN : MSG_Parent_GEN,
                          MSG_Num_Str_Show_OK, in_Text, MSG_Color_Error);
}

// What the windows show is the device's configuration: refreshed wherever it is open.
void CFG_Show_Device() {
    if (SCN_View().Form_SCN_Flag()) SCN_View().CAN_Set_SCN_Form();
    if (CAR_View().Form_CAR_Flag()) CAR_View().CAN_Set_CAR_Form();
}

// The connection's device is known (its configuration read, with vehicle number in_Number):
// what was asked for another device is dropped, and the user told.
void Session_Device_Identified(const QString& in_Number) {
    const bool write_waiting = SCR_Answer.CFG_Write_Pending;
    const bool bits_waiting = !Session.Bits.isEmpty();
    // A write of this program may have left its number on the device before the link was lost.
    const bool renamed = write_waiting && Session.Number == SCR_Answer.CFG_Write_Session &&
                         !SCR_Answer.CFG_Unconfirmed_Number.isEmpty() &&
                         in_Number == SCR_Answer.CFG_Unconfirmed_Number;
    if (renamed) Session_Number_Kept(in_Number);
    SCR_Answer.CFG_Unconfirmed_Number.clear();
    if (Session_Identify(in_Number)) return;
    if (!write_waiting && !bits_waiting) return;
    if (write_waiting) SCN_View().SCN_Edit_Unsent(SCR_Answer.CFG_Write_Edit);
    SCR_Answer.CFG_Write_Pending = false;
    SCR_Answer.CFG_Write_Queued = false;
    SCR_Answer.CFG_Verify = false;
    SCR_Answer.CFG_Write_Edit = {};
    Drop_SCR_Event_Command(Event_Set_CFG);
    GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK,
                          QStringLiteral("Another device answered: %1. Nothing was written to it: "
                                         "what was asked for the device before was dropped.")
                              .arg(Session.Device.Text()),
                          MSG_Color_Error);
}

// Whether the device's configuration answer reports in_Field, as its firmware and the state of
// its cruise control have it; the others are read as fixed values.
bool CFG_Field_Reported(CFG_Field in_Field, const CFG_Record& in_Device) {
    if (in_Field >= CFG_Field_Filter_1 && in_Field < CFG_Field_Count)
        return check_ECU_Program_Ver_116();
    switch (in_Field) {
    case CFG_Field_Protocol: // follows the bus
        return false;
    case CFG_Field_CLV_FAC:
        return check_ECU_Program_Ver_111();
    case CFG_Field_CLV_Speed:
    case CFG_Field_CLV_Cruise:
        return check_ECU_Program_Ver_112();
    case CFG_Field_CLV_CruiseBy:
    case CFG_Field_CLV_FAC_On:
    case CFG_Field_CLV_FAC_Off:
        return check_ECU_Program_Ver_112() && in_Device.CLV_Cruise;
    case CFG_Field_CLV_SpeedDiv:
        return check_ECU_Program_Ver_113();
    case CFG_Field_Max_Speed_On:
    case CFG_Field_Max_Speed:
        return check_ECU_Program_Ver_114();
    case CFG_Field_CLV_Mul2:
        return check_ECU_Program_Ver_120() && in_Device.Bus;
    default:
        return true;
    }
}

} // namespace

QList<CFG_Field> CFG_Fields_Differing(const CFG_Record& in_Device, const CFG_Record& in_File) {
    QList<CFG_Field> fields;
    for (int f = 0; f < CFG_Field_Count; ++f) {
        const auto field = static_cast<CFG_Field>(f);
        if (CFG_Field_Reported(field, in_Device) && CFG_Field_Differs(field, in_Device, in_File))
            fields << field;
    }
    return fields;
}

namespace {

// A vehicle file that says other than the device holds is shown, and neither is changed.
void CFG_Check_Vehicle_File() {
    if (CFG.CAR_Data_Num.isEmpty()) return;
    CFG_Record file = CFG;
    CAR_Record car;
    if (!CFG_Read_Vehicle_File(CFG.CAR_Data_Num, file, car)) return;
    QStringList differences;
    for (const CFG_Field field : CFG_Fields_Differing(CFG, file)) {
        differences << QStringLiteral("%1 device %2, file %3")
                           .arg(CFG_Field_Name(field), CFG_Field_Text(field, CFG),
                                CFG_Field_Text(field, file));
    }
    if (differences.isEmpty()) return;
    GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK,
                          QStringLiteral("The device does not hold what %1.cfg says: %2")
                              .arg(CFG.CAR_Data_Num, differences.join(QStringLiteral("; "))),
                          MSG_Color_Error);
}

} // namespace

void CMD_Show_File_Problem() {
    const QString problem = CMD_File_Take_Error();
    if (problem.isEmpty()) return;
    if (CMD_Default_Exists())
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Restore_Table,
                              problem + QStringLiteral(". Restore the table the program ships"),
                              MSG_Color_Error);
    else
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, problem, MSG_Color_Error);
}

void REC_Show(const QString& in_Error) {
    if (!in_Error.isEmpty())
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Cannot_Save_File, in_Error, MSG_Color_Error);
    GEN_View().GEN_REC_State();
}

void FUN_Get_Block_ECU_Answer() {
    if (KV.Program_Update) return;
    KV.CAP_Answer_Data_Num = M(4);
    if (M(3) <= ECU_Generation_Max) {
        ECU_Connect();
        Session_Connect(Ports.ComPortKV ? Ports.ComPortKV->PortName() : QString(), M(3));
    } else {
        KV.Program_Update = true;
        GEN_View().MSG_Create(
            MSG_Parent_GEN, MSG_Num_Old_Version,
            QStringLiteral("This program does not support this device and will be "
                           "closed. Update Software"),
            MSG_Color_Error);
    }
}

bool FUN_Get_Block_CAP_Answer() {
    // The 30 characters and the two lengths after them; a shorter answer would show and take
    // bytes the device never sent.
    constexpr int CAP_Answer_Min = 34 + 1;
    if (KV.Answer_byte < CAP_Answer_Min) {
        CAP_Tell(QStringLiteral("The device's identification is %1 bytes long, too short for its "
                                "name and version: the program keeps asking.")
                     .arg(KV.Answer_byte),
                 MSG_Color_Error);
        return false;
    }
    QString text;
    for (int p = 3; p <= 32; ++p)
        text.append(QChar(M(p)));
    // The device pads its name with NULs or spaces; QString::trimmed() would keep the NULs.
    const QString name = Trim_Blanks(text.mid(0, 16));
    const QString date = text.mid(16, 10);
    const QString version = text.mid(26, 4);

    // Digit, point, two digits; anything else is a broken answer, and no caption.
    if (!Is_Digit(version[0]) || version[1] != QLatin1Char('.') || !Is_Digit(version[2]) ||
        !Is_Digit(version[3])) {
        QString shown = version;
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
        CAP_Tell(QStringLiteral("The device reports the firmware version \"%1\", which is not a "
                                "version: the program keeps asking until it reports one.")
                     .arg(shown),
                 MSG_Color_Error);
        return false;
    }
    GEN_View().GEN_ECU_Caption(name + QLatin1Char(' ') + version + QLatin1Char(' ') + date);
    KV.ECU_Version =
        static_cast<std::uint16_t>(version[0].digitValue() * 100 + version.mid(2, 2).toInt());
    if (KV.ECU_Version > ECU_Version_Known_Max)
        CAP_Tell(QStringLiteral("The device's firmware %1 is newer than this program knows: its "
                                "features are taken as for %2, the newest it knows.")
                     .arg(version, Version_Text(ECU_Version_Known_Max)),
                 MSG_Color_Hint);
    else
        SCR_Answer.CAP_Told.clear();

    Session_Caption(name + QLatin1Char(' ') + version + QLatin1Char(' ') + date);
    CFG.Software = QString::fromLatin1(CFG_Software_Text);
    CFG.Firmware = QStringLiteral("Version: ") + version + QStringLiteral(" Date: ") + date;
    KV.CFG_Answer_Data_Num = CFG_Block_Short;
    KV.SCN_Answer_Data_Num = M(33);
    KV.GEN_Answer_Data_Num = M(34);
    check_ECU_Program_Versions();
    if (check_ECU_Program_Ver_112()) KV.CFG_Answer_Data_Num = CFG_Block_Long;
    // A device that keeps no configuration is told apart by its identification alone.
    if (!check_ECU_Program_Ver_105() && !Session.Identified) Session_Device_Identified({});
    if (CAR_View().Form_CAR_Flag())
        CAR_View().CAR_Software_Firmware(QStringLiteral("Software: ") + CFG.Software,
                                         QStringLiteral("Firmware: ") + CFG.Firmware);
    return true;
}

void FUN_Get_Block_GEN_Answer() {
    KV.CAN_Status = M(CAN_Status_b);
    const bool connected = Bit(KV.CAN_Status, CAN_Status_Connect);
    if (KV.BUS_Connect && !connected) CAN_Show_DisConnect_Bus();
    KV.BUS_Connect = connected;

    KV.CAN_Events = M(CAN_Events_b);
    if (Bit(KV.CAN_Events, CAN_Events_Get_PIDs)) Set_SCR_Event_Command(Event_Get_PID);
    if (Bit(KV.CAN_Status, CAN_Status_Listen)) Set_SCR_Event_Command(Event_Get_LSN);
    // Polled all the time: the first answer after listen mode went off ends its session.
    if (!KV.CAN_Listen_Mode) LSN_Show_Problem(LSN_Session_End());

    // A protocol chosen but not yet written: the table loaded for it does not read the
    // device's values.
    const bool current = KV.BUS_Connect && CFG.Protocol == SCR_Answer.Device_Protocol;
    Show_Values_Stale(!current, false);
    if (!current)
        REC_Show(REC_Add_Gap(KV.BUS_Connect ? REC_Event_Values_Stopped : REC_Event_Bus_Lost));
    if (current) {
        QString rec_error;
        const int rpm = CMD_Entry(CFG_Default_Row().Cmd_0);
        GEN_View().GEN_RPM(
            Calc_Formula_Str(CMD.Math[rpm], M(CAN_Data_0_b), M(CAN_Data_0_b + 1), CMD.Int[rpm]));
        for (int k = 1; k <= Max_CAN_Num; ++k) {
            // A slot without a command shows no number: a 0 would pass for a measured value.
            QString caption = QStringLiteral("Noname");
            QString value;
            const bool active = Slot_Active(k);
            const Byte a = M(CAN_Data_0_b + 2 * k);
            const Byte b = M(CAN_Data_0_b + 2 * k + 1);
            const int j = active ? CMD_Entry(CFG.Cmd_Idx[k]) : 0;
            if (active) {
                caption = CMD_Caption(j);
                value = CMD_Value_Text(j, a, b);
                if (k == 2) SCN_View().SCN_CLV_Limit_Unit(CMD.Dim[j]);
            }
            SCR_Answer.CAN_Data_Text[k] = value;
            GEN_View().CAN_Data(k, caption, value, !active);
            // The graph reads the value text just shown.
            if (active) DSP_View().DSP_Set_Data(k, a, b);
            if (active)
                rec_error +=
                    REC_Add_Value(k, CFG.Cmd_Code[k], a, b, value, CMD.Name[j], CMD.Dim[j]);
        }
        if (REC.On || !rec_error.isEmpty()) REC_Show(rec_error);
    }

    if (SCN_View().Form_SCN_Flag() && !KV.CAN_Listen_Mode) CAN_Show_Status_Event(true);
}

QString CFG_Frame_Number(const Frame_Buffer& in_Frame) {
    QString number;
    for (int p = CFG_CAR_Data_b; p < CFG_CAR_Data_b + CFG_CAR_Data_Num; ++p) {
        const Byte b = in_Frame[static_cast<std::size_t>(p)];
        if (b != 0xFF && b != 0) number.append(QChar(b));
    }
    return number;
}

QStringList CFG_Verify_Differences(const Frame_Buffer& in_Sent, const Frame_Buffer& in_Read) {
    QStringList names;
    auto at = [](const Frame_Buffer& in_Frame, int in_Pos) {
        return in_Frame[static_cast<std::size_t>(in_Pos)];
    };
    auto differ = [&](const QString& in_Name, bool in_Differs) {
        if (in_Differs && !names.contains(in_Name)) names.append(in_Name);
    };
    auto byte = [&](int in_Pos) { return at(in_Sent, in_Pos) != at(in_Read, in_Pos); };
    auto bit = [&](int in_Pos, Byte in_Mask) {
        return (at(in_Sent, in_Pos) & in_Mask) != (at(in_Read, in_Pos) & in_Mask);
    };

    differ(QStringLiteral("Connection type"), bit(CFG_Mode_b, CFG_Mode_Bus));
    differ(QStringLiteral("Format"), bit(CFG_Mode_b, CFG_Mode_Format));
    differ(QStringLiteral("Scanning"), bit(CFG_Mode_b, CFG_Mode_Scan));
    differ(QStringLiteral("Connect Request"), bit(CFG_Mode_b, CFG_Mode_Connect));
    differ(QStringLiteral("Always Request"), bit(CFG_Mode_b, CFG_Mode_Request));
    if (check_ECU_Program_Ver_111())
        differ(QStringLiteral("CLV threshold limit"), bit(CFG_Mode_b, CFG_Mode_CLV_FAC));
    differ(QStringLiteral("Bit rate"), byte(CFG_Speed_b));
    differ(QStringLiteral("Commands in use"), byte(CFG_Access_b));
    differ(QStringLiteral("Start pause"), byte(CFG_Start_b));
    differ(QStringLiteral("Transmit pause"), byte(CFG_Transmit_b));
    differ(QStringLiteral("Scanning pause"), byte(CFG_Scanning_b));
    // The codes of slots not in use are not read back.
    for (int k = 1; k <= Max_CAN_Num; ++k) {
        if (!Bit(at(in_Sent, CFG_Access_b), 1u << (k - 1))) continue;
        const int p = CFG_Command_1_b + 4 * (k - 1);
        differ(QStringLiteral("Command %1").arg(k), byte(p) || byte(p + 1) || byte(p + 2) ||
                                                        byte(p + 3) ||
                                                        byte(CFG_Cmd_Byte_1_b + k - 1));
    }
    differ(CFG_Verify_Number, bit(CFG_Mode_b, CFG_Mode_Number) ||
                                  CFG_Frame_Number(in_Sent) != CFG_Frame_Number(in_Read));
    differ(QStringLiteral("CLV threshold limit"), byte(CFG_CLV_Limit_b));
    differ(QStringLiteral("CLV threshold minimum"), byte(CFG_CLV_Off_b));

    // The long block's fields, as far as the device's firmware reads them.
    const Byte s = at(in_Sent, CFG_CLV_Switch_b);
    if (check_ECU_Program_Ver_112()) {
        differ(QStringLiteral("CLV Speed"), bit(CFG_CLV_Switch_b, CFG_CLV_Switch_Speed));
        differ(QStringLiteral("Cruise On/Off"), bit(CFG_CLV_Switch_b, CFG_CLV_Switch_Cruise));
        if (Bit(s, CFG_CLV_Switch_Cruise))
            differ(QStringLiteral("Cruise determination"),
                   bit(CFG_CLV_Switch_b, CFG_CLV_Switch_CruiseBy));
        // Compared as sent: neutral with cruise control off.
        differ(QStringLiteral("Cruise factor active"), byte(CFG_CLV_Cruise_b));
        differ(QStringLiteral("Cruise factor not active"), byte(CFG_CLV_Cruise_b + 1));
    }
    if (check_ECU_Program_Ver_113())
        differ(QStringLiteral("Speed divisor"), byte(CFG_CLV_SpeedD_b));
    if (check_ECU_Program_Ver_114())
        differ(QStringLiteral("Speed Limit"),
               bit(CFG_CLV_Switch_b, CFG_CLV_Switch_Max_Speed) || byte(CFG_Max_Speed_b));
    if (check_ECU_Program_Ver_116()) differ(QStringLiteral("Full filters"), byte(CFG_ADR_Filter_b));
    if (check_ECU_Program_Ver_120() && Bit(at(in_Sent, CFG_Mode_b), CFG_Mode_Bus))
        differ(QStringLiteral("Ch1=Ch1 * 2"), bit(CFG_CLV_Switch_b, CFG_CLV_Switch_Mul2));
    return names;
}

std::uint8_t CFG_Message_Parent() {
    // The vehicle window stays on top: its own Set is answered there, not behind it.
    if (SCR_Answer.CFG_Write_Parent == MSG_Parent_CAR && CAR_View().Form_CAR_Flag())
        return MSG_Parent_CAR;
    return SCN_View().Form_SCN_Flag()   ? MSG_Parent_SCN
           : CAR_View().Form_CAR_Flag() ? MSG_Parent_CAR
                                        : MSG_Parent_GEN;
}

void CFG_Write_Vehicle_Data() {
    if (SCR_Answer.CAR_Write_Given)
        CAR = SCR_Answer.CAR_Write;
    else
        CFG_Load_Data_CAR();
    CAR.Date_Last = QLocale::system().toString(Timers_Today(), QLocale::ShortFormat);
}

CFG_Record CFG_Write_Shown() {
    if (!SCR_Answer.CFG_Write_Pending || SCR_Answer.CFG_Write_Session != Session.Number) return CFG;
    return CFG_Edit_Apply(CFG, SCR_Answer.CFG_Write_Edit);
}

void CFG_Write_Link_Lost() {
    Session_Link_Lost();
    if (!SCR_Answer.CFG_Write_Pending) return;
    SCR_Answer.CFG_Verify = false;
    SCR_Answer.CFG_Write_Queued = true;
    Set_SCR_Event_Command(Event_Set_CFG);
    GEN_View().MSG_Create(
        CFG_Message_Parent(), MSG_Num_Str_Show_OK,
        QStringLiteral("The device does not answer. The configuration will be sent "
                       "when it answers again."),
        MSG_Color_Error);
}

namespace {

void CFG_Verify_Show(const QStringList& in_Differences, const QString& in_Note) {
    const QString& save_error = SCR_Answer.CFG_Save_Error;
    QString text = in_Differences.isEmpty() ? QStringLiteral("The device kept the configuration.")
                                            : QStringLiteral("The device did not keep: ") +
                                                  in_Differences.join(QStringLiteral(", "));
    if (in_Differences.contains(CFG_Verify_Number)) {
        // The vehicle window keeps the number typed; this says what the device has instead.
        const QString number = CheckFileName(CFG_Frame_Number(KV.Answer_Mass));
        text += number.isEmpty() ? QStringLiteral("\nThe device took no vehicle number.")
                                 : QStringLiteral("\nThe device took the vehicle number ") +
                                       number + QLatin1Char('.');
    }
    if (!save_error.isEmpty()) text += QLatin1Char('\n') + save_error;
    if (!in_Note.isEmpty()) text += QLatin1Char('\n') + in_Note;
    GEN_View().GEN_CFG_Verified(in_Differences, text);
    if (in_Differences.isEmpty() && save_error.isEmpty())
        GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_Time_OK, text, MSG_Color_Hint);
    else
        GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK, text, MSG_Color_Error);
}

} // namespace

void FUN_Get_Block_CFG_Answer() {
    // The read-back after a write: compared before the answer changes anything.
    const bool verify = SCR_Answer.CFG_Verify;
    SCR_Answer.CFG_Verify = false;
    const QStringList differences =
        verify ? CFG_Verify_Differences(SCR_Answer.CFG_Sent, KV.Answer_Mass) : QStringList();
    if (verify && !SCR_Answer.CFG_Write_Queued) SCR_Answer.CFG_Write_Pending = false;

    CFG.Mode = M(CFG_Mode_b);
    CFG_Get_Bit_Mode();
    CFG.CLV_FAC = Bit(CFG.Mode, CFG_Mode_CLV_FAC);

    CFG.Speed = M(CFG_Speed_b);
    CFG.Protocol = CFG.Bus ? CAN_J1939_Number : OBD_ISO15765_Number;
    SCR_Answer.Device_Protocol = CFG.Protocol;
    Load_CAN_Command();
    CMD_Show_File_Problem();

    CFG.Access = M(CFG_Access_b);
    CFG.Start = M(CFG_Start_b);
    CFG.Transmit = M(CFG_Transmit_b);
    CFG.Scanning = M(CFG_Scanning_b);

    for (int k = 1; k <= Max_CAN_Num; ++k) {
        if (Slot_Active(k)) {
            const int p = CFG_Command_1_b + 4 * (k - 1);
            CFG.Cmd_Code[k] = BBBB2LW(M(p + 1), M(p), M(p + 3), M(p + 2));
            CFG.Cmd_Byte[k] = M(CFG_Cmd_Byte_1_b + k - 1);
            const int index = CMD_Entry(CFG_Cmd_Entry(CFG.Cmd_Code[k], CFG.Cmd_Byte[k]));
            CFG.Cmd_Idx[k] = static_cast<std::uint8_t>(index);
            CFG.Cmd_Name[k] = CMD_Caption(index);
        } else {
            CFG.Cmd_Code[k] = 0;
            CFG.Cmd_Idx[k] = 0;
            CFG.Cmd_Byte[k] = 0;
        }
    }

    CFG.CAR_Data_Num = CheckFileName(CFG_Frame_Number(KV.Answer_Mass));

    CFG.CLV_Limit = M(CFG_CLV_Limit_b);
    CFG.CLV_Off = M(CFG_CLV_Off_b);

    const Byte s = M(CFG_CLV_Switch_b);
    CFG.CLV_Speed = false;
    CFG.CLV_Cruise = false;
    CFG.CLV_FAC_On = 0x80;
    CFG.CLV_FAC_Off = 0x80;
    if (check_ECU_Program_Ver_112()) {
        CFG.CLV_Speed = Bit(s, CFG_CLV_Switch_Speed);
        CFG.CLV_Cruise = Bit(s, CFG_CLV_Switch_Cruise);
        // Off, the device applies no factor and no way of telling cruise control's activity.
        CFG.CLV_CruiseBy = CFG.CLV_Cruise && Bit(s, CFG_CLV_Switch_CruiseBy);
        if (CFG.CLV_Cruise) {
            CFG.CLV_FAC_On = M(CFG_CLV_Cruise_b);
            CFG.CLV_FAC_Off = M(CFG_CLV_Cruise_b + 1);
        }
    } else {
        CFG.CLV_CruiseBy = false;
    }
    CFG.CLV_SpeedDiv = check_ECU_Program_Ver_113() ? M(CFG_CLV_SpeedD_b) : 6;
    CFG.Max_Speed_On = false;
    if (check_ECU_Program_Ver_114()) {
        CFG.Max_Speed_On = Bit(s, CFG_CLV_Switch_Max_Speed);
        CFG.Max_Speed = M(CFG_Max_Speed_b);
    }
    if (check_ECU_Program_Ver_116()) {
        CFG.ADR_Filters = M(CFG_ADR_Filter_b);
        const bool busy = KV.Global_Busy;
        KV.Global_Busy = true;
        for (int k = 1; k <= Max_CAN_Num; ++k) {
            CFG.Cmd_Filter[k] = Bit(CFG.ADR_Filters, 1u << (k - 1));
            GEN_View().CAN_Filter(k, CFG.Cmd_Filter[k]);
        }
        KV.Global_Busy = busy;
    }
    CFG.CLV_Mul2 = false;
    if (Bit(CFG.Mode, CFG_Mode_Bus)) {
        const bool enabled = check_ECU_Program_Ver_120();
        SCN_View().SCN_CLV_Mul2(enabled);
        if (enabled) CFG.CLV_Mul2 = Bit(s, CFG_CLV_Switch_Mul2);
    } else {
        SCN_View().SCN_CLV_Mul2(false);
    }

    const CFG_Default_Record& row = CFG_Default_Row();
    GEN_View().GEN_Events(QStringLiteral("Cars support"), row.Name, row.Support);

    SCN_Command.CAN_Bus_Type = CFG.Format ? QStringLiteral("Format: 29 bit extendet")
                                          : QStringLiteral("Format: 11 bit standart");
    SCN_Command.CAN_Bus_Format = QStringLiteral(" Bit rate: %1 kbaud").arg(GetBitRate(CFG.Speed));

    const bool identified = Session.Identified;
    if (!identified) Session_Device_Identified(CFG.CAR_Data_Num);
    if (verify) {
        SCR_Answer.CFG_Unconfirmed_Number.clear();
        // The vehicle file records what the device kept, now that it has kept it; a write
        // asked for since goes out next, and its read-back shows its own result.
        Session_Number_Kept(CFG.CAR_Data_Num);
        CFG_Write_Vehicle_Data();
        QString note;
        // A device that keeps no vehicle number has no vehicle file.
        if (CFG.CAR_Data_Num.isEmpty() && check_ECU_Program_Ver_110())
            note =
                QStringLiteral("No vehicle file was written: the device holds no vehicle number.");
        else if (!CFG.CAR_Data_Num.isEmpty())
            SCR_Answer.CFG_Save_Error = CFG_Save_Data();
        if (!SCR_Answer.CFG_Write_Queued) CFG_Verify_Show(differences, note);
    }
    CFG_Show_Device();
    if (!identified && !verify) CFG_Check_Vehicle_File();
}

void FUN_Get_Block_PID_Answer() {
    for (int i = 1; i <= 16; ++i)
        Scan_Types.CMD_OBD_PIDs[i] = M(i + 2);
    SCN_View().CAN_Set_SCN_Form_PIDs();
    Type_OBD_Scan_Create_Command_List();
}

void FUN_Get_Block_SCN_Answer() {
    CAN_Show_Scan_Answer(M(SCN_Status_b), M(SCN_Mode_b), M(SCN_Speed_b), M(SCN_Count_b));
}

void FUN_Get_Bytes_LSN_Answer() {
    KV.LSN_Answer_Data_Num = M(3);
}

void FUN_Get_Block_LSN_Answer() {
    // Recorded whether the scanning window is open or not. Whole records only, and only those
    // inside the answer that was read.
    const int payload = std::min<int>(KV.LSN_Answer_Data_Num, KV.Answer_byte - 3);
    const int records = std::max(payload, 0) / CAN_Record_Size;
    SCN_View().SCN_Memo_Answer_Begin();
    for (int i = 1; i <= records; ++i)
        Show_Answer_ID_and_Data(CAN_Record_Size * (i - 1) + 3);
    SCN_View().SCN_Memo_Answer_End();
}

void check_ECU_Program_Versions() {
    View_Version_Controls controls;
    controls.Show_Config = check_ECU_Program_Ver_110();
    controls.CLV_Limit = check_ECU_Program_Ver_111();
    controls.CLV_Speed_Cruise = check_ECU_Program_Ver_112();
    controls.CLV_SpeedDiv = check_ECU_Program_Ver_113();
    controls.Speed_Limit = check_ECU_Program_Ver_114();
    controls.Filters = check_ECU_Program_Ver_116();
    controls.CLV_Mul2 = check_ECU_Program_Ver_120();
    GEN_View().CAN_Filters_Visible(controls.Filters);
    SCN_View().SCN_Version_Controls(controls);
}

void Show_Values_Stale(bool in_Live, bool in_Status) {
    GEN_View().GEN_Values_Stale(in_Live);
    DSP_View().DSP_Set_Stale(in_Live);
    if (in_Status) SCN_View().SCN_Memo_Answer_Stale();
}

QString Show_Answer_ID_and_Data(int in_Num) {
    if (in_Num < 1 || in_Num + CAN_Record_Size - 1 > Frame_Buf_Max) return {};
    const int n = in_Num;
    const QString id = Hex2(M(n + 1)) + Hex2(M(n)) + Hex2(M(n + 3)) + Hex2(M(n + 2));
    QString data;
    for (int k = 0; k < 8; ++k) {
        data += Hex2(M(n + 4 + k)) + QLatin1Char(' ');
        SCR_Answer.Byte_CMD[static_cast<std::size_t>(k + 1)] = M(n + 4 + k);
    }
    const QString line = id + QStringLiteral(" : ") + data;
    SCN_View().SCN_Memo_Answer_Add(line);
    if (KV.CAN_Listen_Mode) {
        const QString stopped = LSN_Record_Frame(id, data);
        if (!stopped.isEmpty()) {
            // As Stop Listen does; what was recorded so far stays.
            LSN_Set_Listen_Mode(false);
            Session_Queue_Bit(Bit_CMD_Listen_Off);
            LSN_Show_Problem(stopped);
        }
    }
    return line;
}
