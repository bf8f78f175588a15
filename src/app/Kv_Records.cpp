#include "app/Kv_Records.h"

#include "app/Kv_LNG.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_Byte_View.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DBC.h"
#include "commands/Kv_DSP_View.h"
#include "commands/Kv_LSN_View.h"
#include "commands/Kv_REC.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CAR_View.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "config/Kv_SCN_View.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_Port_View.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_Session.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_View.h"
#include "util/Unit_Timers.h"

namespace {

// No windows: the core speaks to none.
void Views_Reset() {
    GEN_View.Set(nullptr);
    SCN_View.Set(nullptr);
    CAR_View.Set(nullptr);
    Byte_View.Set(nullptr);
    DSP_View.Set(nullptr);
    LSN_View.Set(nullptr);
    Port_View.Set(nullptr);
    LDR_View.Set(nullptr);
}

} // namespace

void Core_Reset_Records() {
    // The port first: a simulated port runs on timers of the clock.
    Unit_ComPort_Reset();
    Unit_Timers_Reset();
    Kv_Variables_Reset();
    Kv_SET_Reset();
    Kv_LNG_Reset();
    Kv_ECU_Reset();
    Kv_SCR_Command_Reset();
    Kv_SCR_Answer_Reset();
    Kv_Session_Reset();
    Views_Reset();
    Kv_CFG_Reset();
    Kv_SCN_Command_Reset();
    Kv_CAN_Command_Reset();
    Kv_DBC_Reset();
    Kv_REC_Reset();
    Scan_Types_Reset();
    Kv_LDR_Reset();
}
