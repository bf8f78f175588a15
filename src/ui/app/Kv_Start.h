#pragma once
// The program's start-up and end: folders and settings, the timers and the actions they
// run, the windows, and what follows the main window's first show.

#include "util/Unit_Clock.h"

#include <QString>

// The start-up: before any window exists (folders from the running program and the
// user's documents unless given), the eight windows, and 100 ms after the main window's
// first show the rest. When another copy works with the same user folder, nothing more is
// read or written and the message saying so is returned (the program then does not start);
// empty otherwise.
QString Create_Application(const QString& in_Exe_Dir = {}, const QString& in_Documents_Dir = {});
// The program's timers on in_Clock (the system's, or a test's manual one), with the
// link's and the loader's handlers, the actions of the timed events and the message bar's.
void Create_Application_Timers(TTimer_Clock& in_Clock);
// What the message bar's buttons and countdowns do to the link and the program.
void Create_Message_Actions();
// Every window; the ones Create_Main_Form made are kept.
void Create_Forms();
// The main window, and the scanning window when it opens with it: what the first show
// needs. The program shows it before it makes the others, which are wanted only once the
// show's timed event runs.
void Create_Main_Form();
void Destroy_Forms();
void Show_Application();
