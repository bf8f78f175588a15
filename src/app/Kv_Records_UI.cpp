#include "app/Kv_Records_UI.h"

#include "app/Kv_GEN.h"
#include "commands/Kv_CAN.h"
#include "commands/Kv_DSP.h"
#include "widgets/Unit_Component.h"
#include "widgets/Unit_Message.h"

void UI_Reset_Records() {
    Unit_Message_Reset();
    Unit_Component_Reset();
    Destroy_Forms();
    Kv_CAN_Reset();
    Kv_DSP_Reset();
}
