#include "link/Kv_ECU.h"

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_LSN_View.h"
#include "commands/Kv_REC.h"
#include "config/Kv_SCN_Command.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_Port_View.h"
#include "link/Kv_SCR.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Unit_ComPort.h"
#include "util/Unit_Timers.h"

#include <algorithm>

Kv_ECU_Record ECU;

void Kv_ECU_Reset() {
    ECU = {};
}

namespace {

Byte Check_Sum(const Frame_Buffer& in_Buf, int in_Length) {
    unsigned sum = 0;
    for (int i = 1; i < in_Length && i <= Frame_Buf_Max; ++i)
        sum += in_Buf[i];
    return static_cast<Byte>(sum);
}

void ECU_Data_Transmitter() {
    Timers.Timer_Transmit->Stop();
    const int length = std::clamp<int>(KV.Transmit_Byte, 1, Frame_Buf_Max);
    QByteArray bytes(length, '\0');
    for (int i = 1; i <= length; ++i) {
        KV.Transmit_Mass[i] = KV.Buf[i];
        bytes[i - 1] = static_cast<char>(KV.Buf[i]);
    }

    bool sent = false;
    TComPort* port = Ports.ComPortKV.get();
    if (!port || port->ERR_ComPort() != 0) {
        Error_ComPort();
    } else {
        port->Expect_Answer(KV.Answer_byte);
        port->Write(bytes);
        if (port->ERR_ComPort() != 0) {
            Error_ComPort();
        } else {
            sent = true;
            Timers.Timer_Transmit->Start(ECU_Answer_Timeout);
        }
    }

    GEN_View().GEN_ECU_Bar(false);
    CAN_Show_Connect_Bus(false);
    KV.Answer_Count = 0;
    if (sent) {
        KV.Transmit_Execute = false;
        ECU.Answer_Wait = true;
    } else {
        // The frame stays pending; the write is tried again at the next tick.
        Timers.Timer_Transmit->Set_Enabled(true);
    }
}

void ECU_Timeout() {
    ECU.Answer_Wait = false;
    if (KV.DisConnect_Cnt < ECU_Retry_Max) {
        ++KV.DisConnect_Cnt;
        switch (KV.Transmit_Mass[2]) {
        case 0x21: // identification and capabilities: start the conversation again
        case 0x24:
            set_SCR_Block_Set_ECU_Connect();
            return;
        case 0x86: // a firmware block: step back and send it again
            if (SCR_Loader.LDR_Block_Timeout) {
                SCR_Loader.LDR_Block_Timeout();
                SCR.SCR_Block_Cnt -= 2;
                check_SCR_Block();
                return;
            }
            break;
        default:
            break;
        }
        ECU_Data_Transmitter(); // Buf still holds the frame
        return;
    }

    ECU_Link_Lost();
}

} // namespace

void ECU_Link_Lost() {
    const Byte header = KV.Transmit_Mass[1];
    ECU_DisConnect();
    Error_ComPort();
    if (header == LDR_Header) {
        if (SCR_Loader.LDR_Link_Lost) SCR_Loader.LDR_Link_Lost();
        set_SCR_Block_Set_LDR_Connect();
        check_SCR_Block();
    } else {
        // Prepares the identification request at once; its write fails until the port
        // search has opened a port again.
        set_SCR_Block_Set_ECU_Connect();
    }
}

void ECU_Set_Timers() {
    Timers.Timer_Transmit->OnTimer = ECU_Transmitter;
    Timers.Timer_Port->OnTimer = Timer_Port_Tick;
}

void set_Buf_Calc_Check_Sum() {
    SCR.SCR_Block_Flag = true;
    Timers.Timer_Transmit->Stop();
    const int length = std::clamp<int>(KV.Transmit_Byte, 1, Frame_Buf_Max);
    KV.Buf[length] = Check_Sum(KV.Buf, length);
    Timers.Timer_Transmit->Start(std::max(1, Settings.Delay_Answer));
    KV.Transmit_Execute = true;
    ECU.Answer_Wait = false;
}

void set_Buf_2_3_4(Byte in_Command) {
    KV.Buf[1] = KV.Transmit_Mass[1];
    KV.Buf[2] = in_Command;
    KV.Buf[3] = in_Command;
    KV.Buf[4] = in_Command;
    set_Buf_Calc_Check_Sum();
}

void ECU_Transmitter() {
    Free_Retired_Ports();
    if (KV.Transmit_Execute)
        ECU_Data_Transmitter();
    else
        ECU_Timeout();
}

void Read_ComPort(const QByteArray& in_Buff) {
    TComPort* port = Ports.ComPortKV.get();
    if (!port || port->ERR_ComPort() != 0) {
        Error_ComPort();
        return;
    }
    if (!ECU.Answer_Wait) return; // nothing asked for: stray or late bytes
    for (const char byte : in_Buff) {
        if (KV.Answer_Count >= Frame_Buf_Max) break; // beyond the buffer: dropped
        ++KV.Answer_Count;
        KV.Answer_Mass[KV.Answer_Count] = static_cast<Byte>(byte);
    }
    if (KV.Answer_byte >= 3 && KV.Answer_Count >= KV.Answer_byte) ECU_Receiver();
}

void ECU_Receiver() {
    const int length = KV.Answer_byte;
    if (length < 3) return;
    const bool valid = KV.Answer_Mass[1] == KV.Transmit_Mass[1] &&
                       KV.Answer_Mass[2] == KV.Transmit_Mass[2] &&
                       KV.Answer_Mass[length] == Check_Sum(KV.Answer_Mass, length);
    if (!valid) {
        // Enabling the running time-out leaves its countdown as it is: the request is
        // repeated 300 ms after it was written, however many bytes keep coming.
        if (KV.Device_Connect) Timers.Timer_Transmit->Start(ECU_Answer_Timeout);
        return;
    }

    // One answer per request; what follows it is not read as another answer.
    ECU.Answer_Wait = false;
    // Positions past the answer read as 0, never as bytes of an earlier answer.
    std::fill(KV.Answer_Mass.begin() + length + 1, KV.Answer_Mass.end(), Byte{0});

    GEN_View().GEN_ECU_Bar(true);
    CAN_Show_Connect_Bus(true);
    ECU_ConnectBar(true);
    const Byte header = KV.Answer_Mass[1];
    const Byte command = KV.Answer_Mass[2];
    if (!check_SCR_Block_Answer(command)) {
        // An answer that cannot be parsed costs the port, as any failure on this path.
        Error_ComPort();
        return;
    }
    const bool ack_only = (header == ECU_Header && command == Set_Block_URT_Command) ||
                          (header == LDR_Header && command == LDR_Usart_Command);
    if (!ack_only) KV.DisConnect_Cnt = 0;

    if (KV.Program_Close) {
        Timers.Timer_Transmit->Stop();
        KV.Device_Connect = false;
        ECU_DisConnect();
        Timers.Timer_Port->Stop(); // the program is closing: no more port search
        ECU_Close();
        GEN_View().GEN_Close();
    }
}

void ECU_Connect() {
    KV.Device_Connect = true;
    LSN_View().LSN_Listening_Changed(LSN_Listening());
    ECU_ConnectBar(true);
    const QString name = Ports.ComPortKV ? Ports.ComPortKV->PortName() : QString();
    Port_Select_Entry(Port_Index(name));
}

void ECU_DisConnect() {
    const bool lost = KV.Device_Connect;
    KV.Device_Connect = false;
    KV.Program_Update = false;
    KV.BUS_Connect = false;
    KV.DisConnect_Cnt = 0;
    if (lost) LSN_View().LSN_Listening_Changed(false);
    GEN_View().GEN_ECU_Caption(QStringLiteral("Disconnect"));
    GEN_View().GEN_Search_Text(Port_Search_Text());
    GEN_View().GEN_LDR_Bar_Hide();
    Show_Values_Stale(true, true);
    if (!Ports.Form_Port_Show) Timers.Timer_Port->Set_Enabled(true);
    if (lost) CFG_Write_Link_Lost();
    if (lost) REC_Show(REC_Add_Gap(REC_Event_Link_Lost));
    // The identifiers listened to so far are kept, whatever ends the program next.
    if (const QString error = lost ? LSN_Index_Save() : QString(); !error.isEmpty())
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, error, MSG_Color_Error);
}

void ECU_Close() {
    Retire_ComPortKV();
}

void ECU_ConnectBar(bool in_Visible) {
    GEN_View().GEN_ECU_ConnectBar(in_Visible);
    GEN_View().GEN_Search_Text(in_Visible ? QString() : Port_Search_Text());
    if (!in_Visible) return;
    Timers.Timer_Port->Stop();
    if (Ports.Form_Port_Flag) {
        Ports.Form_Port_Flag = false;
        Port_View().Port_Close();
    }
}

void Create_Connect() {
    // A port named on the command line is listed whatever the system reports: opened before
    // the system's list is read (hundreds of files), its first request is on its way sooner.
    const QStringList always = Port_Names_Filter({}, Ports.Extra_Ports);
    if (std::any_of(always.begin(), always.end(), [](const QString& in_Name) {
            return Port_Name_Equal(in_Name, Settings.ComPort_Name);
        }))
        Port_Connect(Settings.ComPort_Name);
    if (!Get_List_ComPort()) {
        // Nothing to open yet: the search runs, so an adapter plugged in later is found.
        Timers.Timer_Port->Set_Enabled(true);
        return;
    }
    Set_List_ComPort();
    Port_Select_Entry(Port_Index(Show_List_ComPort()));
}

void Port_Connect(const QString& in_Port) {
    if (in_Port.isEmpty()) {
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error, QStringLiteral("Ports not found"),
                              MSG_Color_Error);
        return;
    }
    if (Ports.ComPortKV && Port_Name_Equal(Ports.ComPortKV->PortName(), in_Port)) return;
    try {
        ECU_DisConnect();
        ECU_Close();
        if (!Open_ComPort(in_Port)) {
            ECU_DisConnect();
            return;
        }
        if (!SCR_Loader.LDR_Port_Opened || !SCR_Loader.LDR_Port_Opened(in_Port))
            set_SCR_Block_Set_ECU_Connect();
        GEN_View().GEN_Search_Text(Port_Search_Text()); // the port listened to now
    } catch (...) {
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error, QStringLiteral("COM port error"),
                              MSG_Color_Error);
    }
}
