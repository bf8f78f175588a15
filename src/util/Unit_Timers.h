#pragma once
// The program's timers and the timed-event queue. Every timer goes through TTimer, so
// the link, the message bar and the timed events run on QTimer in the program and on a
// manual clock in tests.

#include "util/Unit_Clock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The program's timers; created once by Create_Timers with the clock of the run.
struct Kv_Timers_Record {
    std::unique_ptr<TTimer> Timer_Transmit;
    std::unique_ptr<TTimer> Timer_Port;
    std::unique_ptr<TTimer> Timer_Event;
    std::unique_ptr<TTimer> Timer_LDR;
    std::unique_ptr<TTimer> Timer_MSG;
    std::unique_ptr<TTimer> Timer_LSN;
    // The clock of the run; it also gives the date stamped into files.
    TTimer_Clock* Clock = nullptr;
};

extern Kv_Timers_Record Timers;

// Creates every timer stopped, with its designed interval, and wires Timer_Event
// to the timed-event queue. Replaces timers made by an earlier call.
void Create_Timers(TTimer_Clock& in_Clock);
void Destroy_Timers();
// Today's date from the clock of the run (the system's date before Create_Timers).
QDate Timers_Today();
// The wall-clock time (UTC) from the clock of the run (the system's before Create_Timers).
QDateTime Timers_Now();

// Timed events: actions that must not run inside the handler that asks for them.
constexpr int Timer_Event_Max_Number = 10;
constexpr int Timer_Event_Number_Show = 1;
constexpr int Timer_Event_Number_MSG_Destroy = 3;
constexpr int Timer_Event_Number_CMP_Destroy = 4;
constexpr int Timer_Event_Number_DSP_Destroy = 6;

struct Timer_Event_Record {
    std::array<std::uint8_t, Timer_Event_Max_Number + 1> Timer_Event_Array_Num{};
    std::array<int, Timer_Event_Max_Number + 1> Timer_Event_Array_Tmr{};
    // What the action acts on (a graph box, say); 0 for actions that take nothing.
    std::array<int, Timer_Event_Max_Number + 1> Timer_Event_Array_Arg{};
    int Timer_Event_Number = 0;
};

extern Timer_Event_Record Timer_Events;

// Timers (none: their clock may be gone), Timer_Events and the registered actions back to
// the start state of a run; Core_Reset_Records calls it.
void Unit_Timers_Reset();

// The owner of an action registers it here; unregistered codes do nothing.
void Timer_Event_Set_Action(int in_Code, std::function<void()> in_Action);
// An action that takes the argument its entry was queued with.
void Timer_Event_Set_Arg_Action(int in_Code, std::function<void(int)> in_Action);
void Timer_Event_Clear_Actions();

// An entry is queued once: a second one with the same code and argument is dropped.
void Timer_Event_ON(int in_Code, int in_Delay, int in_Arg = 0);
void Timer_Event_OFF();
void Timer_Event_OFF_Now();
void Timer_Event_ON_Enabled(int in_Interval);
