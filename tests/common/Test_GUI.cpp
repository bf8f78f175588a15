#include "common/Test_GUI.h"

#include "common/Test_Common.h"
#include "ui/app/Kv_Records_UI.h"

void Test_Reset_GUI_Records() {
    // The windows first: they may still hold the port and timers of the core.
    UI_Reset_Records();
    Test_Reset_Records();
}
