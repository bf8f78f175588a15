#include "link/Kv_SCR_Request.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_Versions.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QLocale>
#include <algorithm>

namespace {

constexpr int Request_Length = 5;
constexpr int Ack_Length = 3;
constexpr int PID_Answer_Length = 19;

void Read_Request(Byte in_Command, Byte in_Answer_Length) {
    KV.Transmit_Byte = Request_Length;
    KV.Answer_byte = in_Answer_Length;
    set_Buf_2_3_4(in_Command);
}

// A command with a two-byte value; the device acknowledges it.
void Write_Request(Byte in_Command, int in_Value) {
    KV.Transmit_Byte = Request_Length;
    KV.Answer_byte = Ack_Length;
    KV.Buf[1] = ECU_Header;
    KV.Buf[2] = in_Command;
    I2BB(in_Value, KV.Buf[3], KV.Buf[4]);
    set_Buf_Calc_Check_Sum();
}

} // namespace

Byte Answer_Length(int in_Payload) {
    return static_cast<Byte>(std::clamp(in_Payload + 3, Ack_Length, Frame_Buf_Max));
}

void FUN_Get_Block_ECU_Request() {
    KV.Transmit_Mass[1] = ECU_Header;
    Read_Request(Get_Block_ECU_Command, Request_Length);
}

void FUN_Get_Block_CAP_Request() {
    Read_Request(Get_Block_CAP_Command, Answer_Length(KV.CAP_Answer_Data_Num));
}

void FUN_Get_Block_GEN_Request() {
    Read_Request(Get_Block_GEN_Command, Answer_Length(KV.GEN_Answer_Data_Num));
}

void FUN_Get_Block_CFG_Request() {
    Read_Request(Get_Block_CFG_Command, Answer_Length(KV.CFG_Answer_Data_Num));
}

void FUN_Get_Block_PID_Request() {
    Read_Request(Get_Block_PID_Command, PID_Answer_Length);
}

void FUN_Get_Block_SCN_Request() {
    Read_Request(Get_Block_SCN_Command, Answer_Length(KV.SCN_Answer_Data_Num));
}

void FUN_Get_Bytes_LSN_Request() {
    Read_Request(get_Bytes_LSN_Command, Request_Length);
}

void FUN_Get_Block_LSN_Request() {
    Read_Request(get_Block_LSN_Command, Answer_Length(KV.LSN_Answer_Data_Num));
}

void FUN_Set_Block_URT_Sending() {
    Write_Request(Set_Block_URT_Command, KV.NUM_Transmit_Byte);
}

void FUN_Set_Block_CMD_Sending() {
    Write_Request(Set_Block_CMD_Command, KV.BIT_Commands);
}

void CFG_Write_Request(std::uint8_t in_Parent) {
    SCR_Answer.CFG_Write = CFG;
    SCR_Answer.CAR_Write = CAR;
    SCR_Answer.CFG_Write_Parent = in_Parent;
    SCR_Answer.CFG_Write_Pending = true;
    SCR_Answer.CFG_Write_Queued = true;
    Set_SCR_Event_Command(Event_Set_CFG);
    if (!KV.Device_Connect)
        GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK,
                              QStringLiteral("The device is not connected. The configuration will "
                                             "be sent when it answers."),
                              MSG_Color_Error);
}

void FUN_Set_Block_CFG_Sending() {
    auto& buf = KV.Buf;

    if (SCR_Answer.CFG_Write_Pending) {
        // The user's records, whatever a read since then put in their place; the firmware
        // text is that of the device answering now.
        const QString firmware = CFG.Firmware;
        CFG = SCR_Answer.CFG_Write;
        CAR = SCR_Answer.CAR_Write;
        CFG.Firmware = firmware;
        SCR_Answer.CFG_Write_Queued = false;
    }
    CAR.Date_Last = QLocale::system().toString(Timers_Today(), QLocale::ShortFormat);
    CFG_Set_Mode();
    // Said now, and again with the device's answer, which would otherwise replace it.
    SCR_Answer.CFG_Save_Error = CFG_Save_Data();
    if (!SCR_Answer.CFG_Save_Error.isEmpty())
        GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK, SCR_Answer.CFG_Save_Error,
                              MSG_Color_Error);

    KV.Answer_byte = Ack_Length;
    KV.Transmit_Byte = std::max<Byte>(KV.NUM_Transmit_Byte, Ack_Length);

    // Bytes no field fills (73 before 1.16, 74 on) go out as 0 rather than whatever an
    // earlier frame left in the buffer.
    std::fill(buf.begin() + CFG_Max_Speed_b, buf.end(), Byte{0});
    std::fill(buf.begin() + 1, buf.begin() + CFG_CLV_Limit_b + 2, Byte{0xFF});
    buf[1] = ECU_Header;
    buf[2] = Set_Block_CFG_Command;

    buf[CFG_Mode_b] = CFG.Mode;
    buf[CFG_Speed_b] = CFG.Speed;
    buf[CFG_Access_b] = CFG.Access;
    buf[CFG_Start_b] = CFG.Start;
    buf[CFG_Transmit_b] = CFG.Transmit;
    buf[CFG_Scanning_b] = CFG.Scanning;

    for (int k = 1; k <= Max_CAN_Num; ++k) {
        if (Get_Bit(CFG.Access, static_cast<std::uint16_t>(1u << (k - 1)))) {
            const int p = CFG_Command_1_b + 4 * (k - 1);
            LW2BBBB(CFG.Cmd_Code[k], buf[p + 1], buf[p], buf[p + 3], buf[p + 2]);
        }
        buf[CFG_Cmd_Byte_1_b + k - 1] = CFG.Cmd_Byte[k];
    }

    if (!CFG.CAR_Data_Num.isEmpty()) {
        const int count = std::min<int>(CFG.CAR_Data_Num.size(), CFG_CAR_Data_Num);
        for (int i = 0; i < count; ++i)
            buf[CFG_CAR_Data_b + i] = static_cast<Byte>(CFG.CAR_Data_Num[i].unicode() & 0xFF);
        CFG.Mode |= CFG_Mode_Number;
        buf[CFG_Mode_b] = CFG.Mode;
    }

    buf[CFG_CLV_Limit_b] = CFG.CLV_Limit;
    buf[CFG_CLV_Off_b] = CFG.CLV_Off;
    buf[CFG_CLV_Switch_b] = 0;
    buf[CFG_CLV_Switch_b + 1] = 0;
    buf[CFG_CLV_Cruise_b] = 0x80;
    buf[CFG_CLV_Cruise_b + 1] = 0x80;
    buf[CFG_CLV_SpeedD_b] = 6;

    if (check_ECU_Program_Ver_112()) {
        buf[CFG_CLV_Switch_b] = CFG.CLV_Speed ? CFG_CLV_Switch_Speed : 0;
        if (CFG.CLV_Cruise) {
            buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_Cruise;
            if (CFG.CLV_CruiseBy) buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_CruiseBy;
        }
        buf[CFG_CLV_Cruise_b] = CFG.CLV_FAC_On;
        buf[CFG_CLV_Cruise_b + 1] = CFG.CLV_FAC_Off;
    }
    if (check_ECU_Program_Ver_113()) buf[CFG_CLV_SpeedD_b] = CFG.CLV_SpeedDiv;
    if (check_ECU_Program_Ver_114()) {
        if (CFG.Max_Speed_On) buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_Max_Speed;
        // Kept by the device with the limit off too, so that switching it on again finds the
        // user's limit and not 0.
        buf[CFG_Max_Speed_b] = CFG.Max_Speed;
    }
    if (check_ECU_Program_Ver_116()) buf[CFG_ADR_Filter_b] = CFG.ADR_Filters;
    if (check_ECU_Program_Ver_120() && CFG.CLV_Mul2) buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_Mul2;

    // The write has no answer of its own: read the block back and compare.
    SCR_Answer.CFG_Sent = buf;
    SCR_Answer.CFG_Verify = check_ECU_Program_Ver_105();
    if (SCR_Answer.CFG_Verify)
        Set_SCR_Event_Command(Event_Get_CFG);
    else
        SCR_Answer.CFG_Write_Pending = false; // nothing to confirm it with

    set_Buf_Calc_Check_Sum();
}
