#pragma once
// The script sequencer: the built-in scripts, the step loop and the answer dispatch.

#include "link/Kv_SCR_Command.h"

// A run that takes more steps than this without preparing a frame is a broken script.
constexpr int SCR_Run_Step_Max = 1000;

void set_SCR_Block_Set_ECU_Connect();
void set_SCR_Block_get_SCN_Data();
void set_SCR_Block_get_GEN_Data();
void set_SCR_Block_set_CMD_Data_PIDs_On();
void set_SCR_Block_set_CMD_Data();
void set_SCR_Block_set_CFG_Commands();
void set_SCR_Block_get_CFG_Commands();
void set_SCR_Block_get_PID_Commands();
void set_SCR_Block_get_LSN_Commands();
void set_SCR_Block_get_CAP_Commands();
void set_SCR_Block_Set_LDR_Connect();
// The loader script from its block announce, run at once: the loader is taken to be there
// still (a transfer interrupted on this port starts again with its first block).
void set_SCR_Block_Set_LDR_Resume();

// Runs the current script until a step has prepared a frame.
void check_SCR_Block();
// Parses a valid answer and runs the script on. False when the answer could not be
// parsed (the caller then closes the port, as for any broken answer).
bool check_SCR_Block_Answer(Byte in_CMD);
void show_SCR_Block_Error();
