#pragma once
// Set-up of the window tests, which link the window library.

// Destroys the windows and returns the window library's records (UI_Reset_Records), then
// the core's (Test_Reset_Records), to their start state.
void Test_Reset_GUI_Records();
