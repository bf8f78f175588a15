#include "app/Kv_Records.h"

#include "app/Kv_LNG.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_REC.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_View.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_View.h"
#include "widgets/Unit_Colors.h"
#include "widgets/Unit_Timers.h"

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
    Kv_View_Reset();
    Kv_CFG_Reset();
    Kv_SCN_Command_Reset();
    Kv_CAN_Command_Reset();
    Kv_REC_Reset();
    Scan_Types_Reset();
    Kv_LDR_Reset();
    Kv_LDR_View_Reset();
    Unit_Colors_Reset();
}
