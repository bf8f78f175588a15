#pragma once
// The timer interface: the program runs its timers on QTimer, tests on a manual clock
// in virtual time. The simulated device shares it with the program.
//
// Semantics kept from the original design: enabling a running timer leaves its
// countdown as it is; setting a different interval on a running timer restarts the
// countdown; stopping and starting again restarts it. An interval of 0 or less leaves
// the timer enabled but it never ticks.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The interval of a timer nobody has set one for, in both backings.
constexpr int Timer_Default_Interval = 1000;

class TTimer {
public:
    virtual ~TTimer() = default;
    virtual void Set_Interval(int in_ms) = 0;
    virtual int Interval() const = 0;
    virtual void Set_Enabled(bool in_On) = 0;
    virtual bool Enabled() const = 0;
    // Start with an interval: restarts only when the interval changes.
    void Start(int in_ms) {
        Set_Interval(in_ms);
        Set_Enabled(true);
    }
    void Stop() { Set_Enabled(false); }

    std::function<void()> OnTimer;
};

// Makes the timers of a run and tells the date the program stamps into files.
class TTimer_Clock {
public:
    virtual ~TTimer_Clock() = default;
    virtual std::unique_ptr<TTimer> Create_Timer() = 0;
    virtual QDate Today() const = 0;
    // The wall-clock time, in UTC, that the program stamps into captures.
    virtual QDateTime Now_Date_Time() const = 0;
};

class TQt_Timer final : public TTimer {
public:
    TQt_Timer();
    void Set_Interval(int in_ms) override;
    int Interval() const override { return FInterval; }
    void Set_Enabled(bool in_On) override;
    bool Enabled() const override { return FEnabled; }

private:
    void Restart();
    QTimer FTimer;
    int FInterval = Timer_Default_Interval;
    bool FEnabled = false;
};

class TQt_Clock final : public TTimer_Clock {
public:
    std::unique_ptr<TTimer> Create_Timer() override { return std::make_unique<TQt_Timer>(); }
    QDate Today() const override { return QDate::currentDate(); }
    QDateTime Now_Date_Time() const override { return QDateTime::currentDateTimeUtc(); }
};

class TManual_Timer;

// Virtual time for tests: Advance() fires every due tick in time order, never sleeps.
class TManual_Clock final : public TTimer_Clock {
public:
    ~TManual_Clock() override;
    std::unique_ptr<TTimer> Create_Timer() override;
    QDate Today() const override { return FToday; }
    void Set_Today(const QDate& in_Date) { FToday = in_Date; }
    // Midnight UTC of Today() plus the virtual time that has passed.
    QDateTime Now_Date_Time() const override {
        return QDateTime(FToday, QTime(0, 0), QTimeZone::utc()).addMSecs(FNow);
    }
    std::int64_t Now() const { return FNow; }
    void Advance(std::int64_t in_ms);
    // Advances tick by tick until in_Done() holds or in_Max_ms have passed; true if it held.
    bool Advance_Until(const std::function<bool()>& in_Done, std::int64_t in_Max_ms);

private:
    friend class TManual_Timer;
    TManual_Timer* Next_Due(std::int64_t in_Until) const;
    void Fire(TManual_Timer* in_Timer);
    std::int64_t FNow = 0;
    std::uint64_t FSequence = 0;
    QDate FToday{2024, 1, 1};
    std::vector<TManual_Timer*> FTimers;
};

class TManual_Timer final : public TTimer {
public:
    explicit TManual_Timer(TManual_Clock* in_Clock) : FClock(in_Clock) {}
    ~TManual_Timer() override;
    void Set_Interval(int in_ms) override;
    int Interval() const override { return FInterval; }
    void Set_Enabled(bool in_On) override;
    bool Enabled() const override { return FEnabled; }

private:
    friend class TManual_Clock;
    void Arm();
    TManual_Clock* FClock;
    int FInterval = Timer_Default_Interval;
    bool FEnabled = false;
    std::int64_t FDue = 0;
    std::uint64_t FOrder = 0;
};
