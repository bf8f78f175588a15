#include "link/Kv_SCR.h"

#include "app/Kv_Variables.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Request.h"
#include "link/Kv_Session.h"
#include "link/Kv_Versions.h"
#include "util/Unit_Timers.h"

#include <initializer_list>

namespace {

bool Valid_Position(int in_Pos) {
    return in_Pos >= 1 && in_Pos <= SCR_Block_Max;
}

// The element at a position; positions outside the store read as 0.
int Element(int in_Pos) {
    return Valid_Position(in_Pos) ? SCR.SCR_Block[in_Pos] : 0;
}

void Build_Script(std::initializer_list<int> in_Elements) {
    SCR.SCR_Block_Cnt = 0;
    for (int element : in_Elements)
        set_SCR_Block(element);
}

bool Load_Script(int in_Number) {
    switch (in_Number) {
    case set_SCR_Block_get_GEN_Data_Number:
        set_SCR_Block_get_GEN_Data();
        return true;
    case set_SCR_Block_get_SCN_Data_Number:
        set_SCR_Block_get_SCN_Data();
        return true;
    case set_SCR_Block_set_CMD_PIDs_On_Number:
        set_SCR_Block_set_CMD_Data_PIDs_On();
        return true;
    default: // 2 (loader connect) has no script behind it
        return false;
    }
}

void Run_Step_Or_Error(const std::function<void()>& in_Step) {
    if (in_Step)
        in_Step();
    else
        show_SCR_Block_Error();
}

void check_SCR_Block_FUN(int in_Code) {
    switch (in_Code) {
    case SCR_FUN_Request_Connect_LDR:
        Run_Step_Or_Error(SCR_Loader.FUN_set_Connect_LDR);
        break;
    case SCR_FUN_Calc_Block_Data_LDR:
        Run_Step_Or_Error(SCR_Loader.FUN_Calc_Block_Data_LDR);
        break;
    case SCR_FUN_Send_Block_Data_LDR:
        Run_Step_Or_Error(SCR_Loader.FUN_Send_Block_Data_LDR);
        break;
    case SCR_FUN_Set_Block_URT:
        FUN_Set_Block_URT_Sending();
        break;
    case SCR_FUN_Set_Block_CMD:
        FUN_Set_Block_CMD_Sending();
        break;
    case SCR_FUN_Set_Block_CFG:
        FUN_Set_Block_CFG_Sending();
        break;
    case SCR_FUN_Calc_Block_CFG:
        KV.NUM_Transmit_Byte = Answer_Length(KV.CFG_Answer_Data_Num);
        break;
    case SCR_FUN_Get_Block_ECU:
        FUN_Get_Block_ECU_Request();
        break;
    case SCR_FUN_Get_Block_CAP:
        FUN_Get_Block_CAP_Request();
        break;
    case SCR_FUN_Get_Block_GEN:
        FUN_Get_Block_GEN_Request();
        break;
    case SCR_FUN_Get_Block_CFG:
        FUN_Get_Block_CFG_Request();
        break;
    case SCR_FUN_Get_Block_PID:
        FUN_Get_Block_PID_Request();
        break;
    case SCR_FUN_Get_Block_SCN:
        FUN_Get_Block_SCN_Request();
        break;
    case SCR_FUN_Get_Bytes_LSN:
        FUN_Get_Bytes_LSN_Request();
        break;
    case SCR_FUN_Get_Block_LSN:
        FUN_Get_Block_LSN_Request();
        break;
    default: // 23, 31 and every other code are named but have no action
        show_SCR_Block_Error();
        break;
    }
}

bool check_SCR_Block_LOG(int in_Code) {
    switch (in_Code) {
    case SCR_LOG_Check_Block_ECU:
        return KV.Program_Update;
    case SCR_LOG_Exists_Block_CFG:
        return check_ECU_Program_Ver_105();
    case SCR_LOG_Check_Connect_CAN:
        return KV.BUS_Connect;
    case SCR_LOG_Start_Programming_LDR:
        if (SCR_Loader.LDR_Programming) return SCR_Loader.LDR_Programming();
        show_SCR_Block_Error();
        return true;
    case SCR_LOG_Check_Connection_BUS:
        return !CFG.Bus;
    default:
        show_SCR_Block_Error();
        return true;
    }
}

void check_SCR_Block_Event() {
    switch (Get_SCR_Event_Command()) {
    case 0:
        return;
    case Event_Set_CMD: {
        // The user's command bits, each for the device it was asked for.
        Byte bit = 0;
        if (!Session_Take_Bit(bit)) return;
        KV.BIT_Commands = bit;
        if (!Session.Bits.isEmpty()) Set_SCR_Event_Command(Event_Set_CMD);
        set_SCR_Block_set_CMD_Data();
        break;
    }
    case Event_Set_CFG:
        set_SCR_Block_set_CFG_Commands();
        break;
    case Event_Get_CFG:
        set_SCR_Block_get_CFG_Commands();
        break;
    case Event_Get_PID:
        set_SCR_Block_get_PID_Commands();
        break;
    case Event_Get_LSN:
        set_SCR_Block_get_LSN_Commands();
        break;
    case Event_Get_CAP:
        set_SCR_Block_get_CAP_Commands();
        break;
    default: // a code no window should queue
        show_SCR_Block_Error();
        return;
    }
    SCR.SCR_Block_Cnt = 0; // the loop goes on with the new script's first element
}

void Execute_Element(int in_Pos) {
    const int code = Element(in_Pos);
    if (code >= SCR_Global_FUN_Begin && code <= SCR_Global_FUN_End) {
        check_SCR_Block_FUN(code);
    } else if (code == SCR_Global_GEN_Event) {
        check_SCR_Block_Event();
    } else if (code >= SCR_Global_LOG_Begin && code <= SCR_Global_LOG_End) {
        const int skip = Element(in_Pos + 1);
        SCR.SCR_Block_Cnt = check_SCR_Block_LOG(code) ? in_Pos + 1 : in_Pos + skip;
        SCR.SCR_Block_Flag = false;
    } else {
        show_SCR_Block_Error();
    }
}

// One pass of the loop; false when the script left the store.
bool Run_Step() {
    const int p = ++SCR.SCR_Block_Cnt;
    if (!Valid_Position(p)) return false;
    switch (Element(p)) {
    case SCR_Global_Loop:
        SCR.SCR_Block_Cnt = Element(p + 1);
        break;
    case SCR_Global_Jump:
        SCR.SCR_Block_Cnt = p + Element(p + 1);
        break;
    case SCR_Global_GoTo:
        if (!Valid_Position(p + 3)) return false;
        if (SCR.SCR_Block[p + 3] < Element(p + 2)) {
            ++SCR.SCR_Block[p + 3];
            SCR.SCR_Block_Cnt = p - Element(p + 1);
        } else {
            SCR.SCR_Block[p + 3] = 0;
            SCR.SCR_Block_Cnt = p + 4;
        }
        break;
    case SCR_Global_NEW_Script:
        SCR.SCR_Block_Cnt = p + 1;
        if (!Load_Script(Element(p + 1))) show_SCR_Block_Error();
        break;
    default:
        break;
    }
    if (!Valid_Position(SCR.SCR_Block_Cnt)) return false;
    Execute_Element(SCR.SCR_Block_Cnt);
    return true;
}

} // namespace

void set_SCR_Block_Set_ECU_Connect() {
    KV.Loader_Connect = false;
    Build_Script({SCR_FUN_Get_Block_ECU, SCR_LOG_Check_Block_ECU, 3, SCR_Global_Loop, 1,
                  SCR_FUN_Get_Block_CAP, SCR_LOG_Exists_Block_CFG, 2, SCR_FUN_Get_Block_CFG,
                  SCR_Global_NEW_Script, set_SCR_Block_get_SCN_Data_Number});
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block();
}

void set_SCR_Block_get_SCN_Data() {
    Build_Script({SCR_FUN_Get_Block_SCN, SCR_LOG_Check_Connect_CAN, 8, SCR_FUN_Get_Block_CFG,
                  SCR_LOG_Check_Connection_BUS, 3, SCR_Global_NEW_Script,
                  set_SCR_Block_set_CMD_PIDs_On_Number, SCR_Global_NEW_Script,
                  set_SCR_Block_get_GEN_Data_Number, SCR_Global_GEN_Event, SCR_Global_Loop, 1});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_get_GEN_Data() {
    Build_Script({SCR_FUN_Get_Block_GEN, SCR_Global_GEN_Event, SCR_LOG_Check_Connect_CAN, 3,
                  SCR_Global_Loop, 1, SCR_Global_NEW_Script, set_SCR_Block_get_SCN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_set_CMD_Data_PIDs_On() {
    KV.BIT_Commands = Bit_CMD_PIDs_On;
    set_SCR_Block_set_CMD_Data();
}

void set_SCR_Block_set_CMD_Data() {
    Build_Script({SCR_FUN_Set_Block_CMD, SCR_Global_NEW_Script, set_SCR_Block_get_GEN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_set_CFG_Commands() {
    Build_Script({SCR_FUN_Calc_Block_CFG, SCR_FUN_Set_Block_URT, SCR_FUN_Set_Block_CFG,
                  SCR_Global_NEW_Script, set_SCR_Block_get_GEN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_get_CFG_Commands() {
    Build_Script({SCR_FUN_Get_Block_CFG, SCR_Global_NEW_Script, set_SCR_Block_get_GEN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_get_PID_Commands() {
    Build_Script({SCR_FUN_Get_Block_PID, SCR_Global_NEW_Script, set_SCR_Block_get_GEN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_get_LSN_Commands() {
    Build_Script({SCR_FUN_Get_Bytes_LSN, SCR_FUN_Get_Block_LSN, SCR_Global_NEW_Script,
                  set_SCR_Block_get_GEN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_get_CAP_Commands() {
    Build_Script({SCR_FUN_Get_Block_CAP, SCR_Global_NEW_Script, set_SCR_Block_get_GEN_Data_Number});
    SCR.SCR_Block_Cnt = 1;
}

void set_SCR_Block_Set_LDR_Connect() {
    KV.Loader_Connect = false;
    Build_Script({SCR_FUN_Request_Connect_LDR, SCR_LOG_Start_Programming_LDR, 5,
                  SCR_FUN_Calc_Block_Data_LDR, SCR_FUN_Send_Block_Data_LDR, SCR_Global_Jump, -5,
                  SCR_Global_Loop, 1});
    SCR.SCR_Block_Cnt = 0;
}

void set_SCR_Block_Set_LDR_Resume() {
    set_SCR_Block_Set_LDR_Connect();
    // Only a loader that still runs takes an announce: a device in its program, which a
    // connect request would put into its loader, ignores it.
    KV.Loader_Connect = true;
    SCR.SCR_Block_Cnt = 3; // the next step is the announce, element 4
    check_SCR_Block();
}

void check_SCR_Block() {
    SCR.SCR_Block_Flag = false;
    Timers.Timer_Transmit->Stop();
    for (int steps = 0; !SCR.SCR_Block_Flag; ++steps) {
        if (steps < SCR_Run_Step_Max && Run_Step()) continue;
        // A run that left the store or never prepared a frame would stall the link (or
        // spin for ever): say so once and go back to the device protocol's own start.
        show_SCR_Block_Error();
        SCR.SCR_Block_Flag = false;
        if (SCR.SCR_Block_Fallback) {
            // The connect script itself broke: let the answer time-out take over.
            Timers.Timer_Transmit->Start(ECU_Answer_Timeout);
            return;
        }
        SCR.SCR_Block_Fallback = true;
        set_SCR_Block_Set_ECU_Connect();
        SCR.SCR_Block_Fallback = false;
        return;
    }
    SCR.SCR_Block_Flag = false;
}

bool check_SCR_Block_Answer(Byte in_CMD) {
    bool parsed = true;
    switch (in_CMD) {
    case Get_Block_ECU_Command:
        FUN_Get_Block_ECU_Answer();
        break;
    case Get_Block_CAP_Command:
        parsed = FUN_Get_Block_CAP_Answer();
        break;
    case Get_Block_GEN_Command:
        FUN_Get_Block_GEN_Answer();
        break;
    case Get_Block_CFG_Command:
        FUN_Get_Block_CFG_Answer();
        break;
    case Get_Block_PID_Command:
        FUN_Get_Block_PID_Answer();
        break;
    case Get_Block_SCN_Command:
        FUN_Get_Block_SCN_Answer();
        break;
    case get_Bytes_LSN_Command:
        FUN_Get_Bytes_LSN_Answer();
        break;
    case get_Block_LSN_Command:
        FUN_Get_Block_LSN_Answer();
        break;
    case LDR_Connect_Command:
        if (SCR_Loader.FUN_get_Connect_LDR) parsed = SCR_Loader.FUN_get_Connect_LDR();
        break;
    case LDR_Transmit_Command:
        if (SCR_Loader.FUN_Check_Transmit_LDR) parsed = SCR_Loader.FUN_Check_Transmit_LDR();
        break;
    default: // acknowledgements carry no data
        break;
    }
    if (!parsed) return false;

    const bool pressed = GEN_View().LDR_Connect_Pressed();
    if (pressed && !KV.Loader_Connect && !(SCR_Loader.LDR_Hold && SCR_Loader.LDR_Hold())) {
        set_SCR_Block_Set_LDR_Connect();
    } else if (!pressed && KV.Loader_Connect) {
        set_SCR_Block_Set_ECU_Connect();
        return true;
    }
    check_SCR_Block();
    return true;
}

void show_SCR_Block_Error() {
    if (SCR.SCR_Block_Err) return;
    SCR.SCR_Block_Err = true;
    GEN_View().Show_Script_Error(QStringLiteral("Error Script\n\rScript number : %1\n\rScript : %2")
                                     .arg(SCR.SCR_Block_Cnt)
                                     .arg(Element(SCR.SCR_Block_Cnt)));
}
