#include "util/Unit_Timers.h"

#include <algorithm>
#include <map>

Kv_Timers_Record Timers;
Timer_Event_Record Timer_Events;

namespace {
std::map<int, std::function<void(int)>> Timer_Event_Actions;
}

void Unit_Timers_Reset() {
    Timers = {};
    Timer_Events = {};
    Timer_Event_Clear_Actions();
}

// ---------------------------------------------------------------- the program's timers

void Create_Timers(TTimer_Clock& in_Clock) {
    auto make = [&in_Clock](int in_Interval) {
        std::unique_ptr<TTimer> timer = in_Clock.Create_Timer();
        timer->Set_Interval(in_Interval);
        return timer;
    };
    Timers.Timer_Transmit = make(60);
    Timers.Timer_Port = make(1000);
    Timers.Timer_Event = make(1000);
    Timers.Timer_LDR = make(2000);
    Timers.Timer_MSG = make(100);
    Timers.Timer_LSN = make(3000);
    Timers.Timer_Event->OnTimer = Timer_Event_OFF;
    Timers.Clock = &in_Clock;
}

void Destroy_Timers() {
    Timers = {};
}

QDate Timers_Today() {
    return Timers.Clock ? Timers.Clock->Today() : QDate::currentDate();
}

QDateTime Timers_Now() {
    return Timers.Clock ? Timers.Clock->Now_Date_Time() : QDateTime::currentDateTimeUtc();
}

// ---------------------------------------------------------------- timed events

void Timer_Event_Set_Action(int in_Code, std::function<void()> in_Action) {
    if (!in_Action) {
        Timer_Event_Set_Arg_Action(in_Code, {});
        return;
    }
    Timer_Event_Set_Arg_Action(in_Code, [action = std::move(in_Action)](int) { action(); });
}

void Timer_Event_Set_Arg_Action(int in_Code, std::function<void(int)> in_Action) {
    Timer_Event_Actions[in_Code] = std::move(in_Action);
}

void Timer_Event_Clear_Actions() {
    Timer_Event_Actions.clear();
}

void Timer_Event_ON(int in_Code, int in_Delay, int in_Arg) {
    auto& q = Timer_Events;
    // The queue keeps codes as bytes: a larger code would turn into another one.
    if (in_Code < 0 || in_Code > 255) return;
    for (int i = 1; i <= q.Timer_Event_Number; ++i)
        if (q.Timer_Event_Array_Num[i] == in_Code && q.Timer_Event_Array_Arg[i] == in_Arg) return;
    if (q.Timer_Event_Number >= Timer_Event_Max_Number) return;
    ++q.Timer_Event_Number;
    q.Timer_Event_Array_Num[q.Timer_Event_Number] = static_cast<std::uint8_t>(in_Code);
    q.Timer_Event_Array_Tmr[q.Timer_Event_Number] = in_Delay;
    q.Timer_Event_Array_Arg[q.Timer_Event_Number] = in_Arg;
    if (!Timers.Timer_Event || !Timers.Timer_Event->Enabled()) Timer_Event_ON_Enabled(in_Delay);
}

void Timer_Event_OFF() {
    if (Timers.Timer_Event) Timers.Timer_Event->Stop();
    const bool queued = Timer_Events.Timer_Event_Number > 0;
    const int code = queued ? Timer_Events.Timer_Event_Array_Num[1] : 0;
    const int arg = queued ? Timer_Events.Timer_Event_Array_Arg[1] : 0;
    Timer_Event_OFF_Now();
    auto found = Timer_Event_Actions.find(code);
    if (code == 0 || found == Timer_Event_Actions.end()) return;
    // A copy: the action may register or clear actions while it runs.
    const std::function<void(int)> action = found->second;
    if (action) action(arg);
}

void Timer_Event_OFF_Now() {
    auto& q = Timer_Events;
    if (Timers.Timer_Event) Timers.Timer_Event->Stop();
    if (q.Timer_Event_Number <= 1) {
        q.Timer_Event_Number = 0;
        return;
    }
    for (int i = 1; i < q.Timer_Event_Number; ++i) {
        q.Timer_Event_Array_Num[i] = q.Timer_Event_Array_Num[i + 1];
        q.Timer_Event_Array_Tmr[i] = q.Timer_Event_Array_Tmr[i + 1];
        q.Timer_Event_Array_Arg[i] = q.Timer_Event_Array_Arg[i + 1];
    }
    --q.Timer_Event_Number;
    Timer_Event_ON_Enabled(q.Timer_Event_Array_Tmr[1]);
}

void Timer_Event_ON_Enabled(int in_Interval) {
    if (!Timers.Timer_Event) return; // before Create_Timers: the queue waits for its timer
    // A delay of 0 means "as soon as possible"; a timer of 0 would never tick.
    Timers.Timer_Event->Set_Interval(std::max(1, in_Interval));
    Timers.Timer_Event->Set_Enabled(true);
}
