#pragma once
// The window library's shared records back to the start state of a run, beside the core's
// Core_Reset_Records (app/Kv_Records.h). Each unit resets its own records beside their
// definitions; a record added later gets its line there and its unit a line here.

// Destroys the windows (Destroy_Forms) and forgets the widgets the records point to.
void UI_Reset_Records();
