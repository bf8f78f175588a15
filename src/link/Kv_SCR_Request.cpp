#include "link/Kv_SCR_Request.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_Session.h"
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

bool CFG_Write_Request(const CFG_Edit_Record& in_Edit, const CAR_Record* in_CAR,
                       std::uint8_t in_Parent) {
    QString refused;
    if (!Session_Any())
        refused = QStringLiteral("No device has answered since the program started: nothing was "
                                 "written.");
    else if (KV.Loader_Connect || GEN_View().LDR_Connect_Pressed())
        refused = QStringLiteral("The loader is connected: the configuration was not written.");
    if (!refused.isEmpty()) {
        GEN_View().MSG_Create(in_Parent, MSG_Num_Str_Show_OK, refused, MSG_Color_Error);
        return false;
    }
    if (!SCR_Answer.CFG_Write_Pending || SCR_Answer.CFG_Write_Session != Session.Number)
        SCR_Answer.CFG_Write_Edit = {};
    CFG_Edit_Merge(SCR_Answer.CFG_Write_Edit, in_Edit);
    // A write waiting already keeps the vehicle data it was given.
    if (in_CAR) SCR_Answer.CAR_Write = *in_CAR;
    if (in_CAR || !SCR_Answer.CFG_Write_Pending) SCR_Answer.CAR_Write_Given = in_CAR != nullptr;
    SCR_Answer.CFG_Write_Session = Session.Number;
    SCR_Answer.CFG_Write_Parent = in_Parent;
    SCR_Answer.CFG_Write_Pending = true;
    SCR_Answer.CFG_Write_Queued = true;
    Set_SCR_Event_Command(Event_Set_CFG);
    if (!KV.Device_Connect)
        GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK,
                              QStringLiteral("The device is not connected. The configuration will "
                                             "be sent when it answers."),
                              MSG_Color_Error);
    return true;
}

namespace {

// The configuration frame of in_CFG in Buf.
void CFG_Fill_Frame(CFG_Record in_CFG) {
    auto& buf = KV.Buf;
    KV.Answer_byte = Ack_Length;
    KV.Transmit_Byte = std::max<Byte>(KV.NUM_Transmit_Byte, Ack_Length);

    // Bytes no field fills (73 before 1.16, 74 on) go out as 0 rather than whatever an
    // earlier frame left in the buffer.
    std::fill(buf.begin() + CFG_Max_Speed_b, buf.end(), Byte{0});
    std::fill(buf.begin() + 1, buf.begin() + CFG_CLV_Limit_b + 2, Byte{0xFF});
    buf[1] = ECU_Header;
    buf[2] = Set_Block_CFG_Command;

    buf[CFG_Mode_b] = in_CFG.Mode;
    buf[CFG_Speed_b] = in_CFG.Speed;
    buf[CFG_Access_b] = in_CFG.Access;
    buf[CFG_Start_b] = in_CFG.Start;
    buf[CFG_Transmit_b] = in_CFG.Transmit;
    buf[CFG_Scanning_b] = in_CFG.Scanning;

    for (int k = 1; k <= Max_CAN_Num; ++k) {
        if (Get_Bit(in_CFG.Access, static_cast<std::uint16_t>(1u << (k - 1)))) {
            const int p = CFG_Command_1_b + 4 * (k - 1);
            LW2BBBB(in_CFG.Cmd_Code[k], buf[p + 1], buf[p], buf[p + 3], buf[p + 2]);
        }
        buf[CFG_Cmd_Byte_1_b + k - 1] = in_CFG.Cmd_Byte[k];
    }

    if (!in_CFG.CAR_Data_Num.isEmpty()) {
        const int count = std::min<int>(in_CFG.CAR_Data_Num.size(), CFG_CAR_Data_Num);
        for (int i = 0; i < count; ++i)
            buf[CFG_CAR_Data_b + i] = static_cast<Byte>(in_CFG.CAR_Data_Num[i].unicode() & 0xFF);
        in_CFG.Mode |= CFG_Mode_Number;
        buf[CFG_Mode_b] = in_CFG.Mode;
    }

    buf[CFG_CLV_Limit_b] = in_CFG.CLV_Limit;
    buf[CFG_CLV_Off_b] = in_CFG.CLV_Off;
    buf[CFG_CLV_Switch_b] = 0;
    buf[CFG_CLV_Switch_b + 1] = 0;
    buf[CFG_CLV_Cruise_b] = 0x80;
    buf[CFG_CLV_Cruise_b + 1] = 0x80;
    buf[CFG_CLV_SpeedD_b] = 6;

    if (check_ECU_Program_Ver_112()) {
        buf[CFG_CLV_Switch_b] = in_CFG.CLV_Speed ? CFG_CLV_Switch_Speed : 0;
        if (in_CFG.CLV_Cruise) {
            buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_Cruise;
            if (in_CFG.CLV_CruiseBy) buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_CruiseBy;
            // The device applies the factors only with cruise control on: off, they are
            // neutral, so that what it reports is what it does.
            buf[CFG_CLV_Cruise_b] = in_CFG.CLV_FAC_On;
            buf[CFG_CLV_Cruise_b + 1] = in_CFG.CLV_FAC_Off;
        }
    }
    if (check_ECU_Program_Ver_113()) buf[CFG_CLV_SpeedD_b] = in_CFG.CLV_SpeedDiv;
    if (check_ECU_Program_Ver_114()) {
        if (in_CFG.Max_Speed_On) buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_Max_Speed;
        // Kept by the device with the limit off too, so that switching it on again finds the
        // user's limit and not 0.
        buf[CFG_Max_Speed_b] = in_CFG.Max_Speed;
    }
    if (check_ECU_Program_Ver_116()) buf[CFG_ADR_Filter_b] = in_CFG.ADR_Filters;
    if (check_ECU_Program_Ver_120() && in_CFG.CLV_Mul2)
        buf[CFG_CLV_Switch_b] |= CFG_CLV_Switch_Mul2;
}

} // namespace

void FUN_Set_Block_CFG_Sending() {
    // The device's configuration as last read with the user's fields on top; without a write
    // of the user's waiting (a script's own), the device's configuration as it is.
    CFG_Record write = CFG_Write_Shown();
    SCR_Answer.CFG_Write_Queued = false;
    write.Software = QString::fromLatin1(CFG_Software_Text);
    write.Mode = CFG_Mode_Of(write);
    CFG_Fill_Frame(write);

    // The write has no answer of its own: read the block back and compare. The vehicle file
    // is written with what the read-back shows the device kept; a device too old to be read
    // back gets its file as sent.
    SCR_Answer.CFG_Sent = KV.Buf;
    SCR_Answer.CFG_Verify = check_ECU_Program_Ver_105();
    SCR_Answer.CFG_Save_Error.clear();
    if (SCR_Answer.CFG_Verify) {
        SCR_Answer.CFG_Unconfirmed_Number = CheckFileName(CFG_Frame_Number(KV.Buf));
        Set_SCR_Event_Command(Event_Get_CFG);
    } else {
        SCR_Answer.CFG_Write_Pending = false; // nothing to confirm it with
        CFG = write;
        CFG_Write_Vehicle_Data();
        SCR_Answer.CFG_Save_Error = CFG_Save_Data();
        if (!SCR_Answer.CFG_Save_Error.isEmpty())
            GEN_View().MSG_Create(CFG_Message_Parent(), MSG_Num_Str_Show_OK,
                                  SCR_Answer.CFG_Save_Error, MSG_Color_Error);
    }
    set_Buf_Calc_Check_Sum();
}
