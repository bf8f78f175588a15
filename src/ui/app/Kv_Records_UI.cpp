/*
 * Resets the message bar and the components while the windows still exist, then destroys them and
 * resets the remaining units.
 */
#include "ui/app/Kv_Records_UI.h"

#include "ui/app/Kv_Start.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/widgets/Unit_Colors.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"

void UI_Reset_Records() {
    Unit_Message_Reset();
    Unit_Component_Reset();
    Destroy_Forms();
    Kv_CAN_Reset();
    Kv_DSP_Reset();
    Unit_Colors_Reset();
}
