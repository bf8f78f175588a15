#pragma once
// The core's shared records back to the start state of a run. Each unit resets its own
// records beside their definitions; a record added later gets its line there and its unit
// a line here. The window library has its own, UI_Reset_Records (ui/app/Kv_Records_UI.h).

// Closes the port, destroys the timers and forgets views, registered actions and loader
// steps: the caller sets up again what its run needs.
void Core_Reset_Records();
