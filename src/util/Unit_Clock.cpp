#include "util/Unit_Clock.h"

#include <algorithm>

// ---------------------------------------------------------------- QTimer backing

TQt_Timer::TQt_Timer() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(FInterval);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (OnTimer) OnTimer();
    });
}

void TQt_Timer::Set_Interval(int in_ms) {
    in_ms = std::max(in_ms, 0);
    if (in_ms == FInterval) return;
    FInterval = in_ms;
    if (FEnabled) Restart();
}

void TQt_Timer::Set_Enabled(bool in_On) {
    if (in_On == FEnabled) return;
    FEnabled = in_On;
    if (FEnabled)
        Restart();
    else
        FTimer.stop();
}

void TQt_Timer::Restart() {
    // A zero-interval QTimer would fire at every pass of the event loop.
    if (FInterval > 0)
        FTimer.start(FInterval);
    else
        FTimer.stop();
}

// ---------------------------------------------------------------- manual clock

TManual_Clock::~TManual_Clock() {
    for (TManual_Timer* timer : FTimers)
        timer->FClock = nullptr;
}

std::unique_ptr<TTimer> TManual_Clock::Create_Timer() {
    auto timer = std::make_unique<TManual_Timer>(this);
    FTimers.push_back(timer.get());
    return timer;
}

TManual_Timer* TManual_Clock::Next_Due(std::int64_t in_Until) const {
    TManual_Timer* next = nullptr;
    for (TManual_Timer* timer : FTimers) {
        if (!timer->FEnabled || timer->FInterval <= 0 || timer->FDue > in_Until) continue;
        if (!next || timer->FDue < next->FDue ||
            (timer->FDue == next->FDue && timer->FOrder < next->FOrder))
            next = timer;
    }
    return next;
}

void TManual_Clock::Advance(std::int64_t in_ms) {
    const std::int64_t until = FNow + in_ms;
    while (TManual_Timer* timer = Next_Due(until))
        Fire(timer);
    FNow = until;
}

bool TManual_Clock::Advance_Until(const std::function<bool()>& in_Done, std::int64_t in_Max_ms) {
    const std::int64_t until = FNow + in_Max_ms;
    while (!in_Done()) {
        TManual_Timer* timer = Next_Due(until);
        if (!timer) {
            FNow = until;
            return in_Done();
        }
        Fire(timer);
    }
    return true;
}

void TManual_Clock::Fire(TManual_Timer* in_Timer) {
    FNow = in_Timer->FDue;
    // Periodic, like QTimer: the next tick counts from this one.
    in_Timer->Arm();
    // A copy: the handler may replace OnTimer or destroy the timer while it runs.
    const std::function<void()> handler = in_Timer->OnTimer;
    if (handler) handler();
}

TManual_Timer::~TManual_Timer() {
    if (!FClock) return;
    auto& timers = FClock->FTimers;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TManual_Timer::Arm() {
    FDue = (FClock ? FClock->FNow : 0) + FInterval;
    FOrder = FClock ? ++FClock->FSequence : 0;
}

void TManual_Timer::Set_Interval(int in_ms) {
    in_ms = std::max(in_ms, 0);
    if (in_ms == FInterval) return;
    FInterval = in_ms;
    if (FEnabled) Arm();
}

void TManual_Timer::Set_Enabled(bool in_On) {
    if (in_On == FEnabled) return;
    FEnabled = in_On;
    if (FEnabled) Arm();
}
