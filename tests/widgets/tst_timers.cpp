/*
 * Checks timers and the queue of delayed actions behind Timer_Event_ON, mostly on a clock that the
 * test moves by hand, so expected times are exact virtual milliseconds counted from 0. Before each
 * test or data row, init makes a new clock, creates the global timers on it and empties FFired. A
 * queue test then registers actions, queues codes with delays, advances the clock and compares
 * what ran and when. Afterwards cleanup destroys the timers before the clock they were created on.
 * Two tests also use the Qt-backed clock, and one of them waits in real time.
 */
#include "common/Test_Common.h"
#include "util/Unit_Timers.h"

#include <QtTest>
#include <vector>

// What happened when: the virtual time of each tick or action.
struct Fired {
    // The event code in queue tests; elsewhere a number the test picks to tell its entries apart,
    // such as 1 and 2 for two timers.
    int Code;
    std::int64_t At;
    // QCOMPARE needs equality, both for a single entry and for whole vectors of them.
    bool operator==(const Fired&) const = default;
};

// What a countdown_rules row does to a timer 60 ms into its 100 ms countdown.
enum class Countdown_Action {
    Nothing,
    Enable_Again,
    Start_Same,
    Start_Other,
    Interval_Same,
    Interval_Other,
    Restart
};
// The enum travels through a test data column, and addColumn and QFETCH find a column's type by
// its metatype.
Q_DECLARE_METATYPE(Countdown_Action)

namespace QTest {
// Makes a failed comparison of two lists readable: {3, 100} and {4, 200} print as (3@100)(4@200).
// Qt Test frees the returned text with delete[], hence the copy by qstrdup. The specialization has
// to stand before the first QCOMPARE of such lists.
template <> char* toString(const std::vector<Fired>& in_List) {
    QByteArray text;
    for (const Fired& f : in_List)
        text += "(" + QByteArray::number(f.Code) + "@" + QByteArray::number(f.At) + ")";
    return qstrdup(text.constData());
}
} // namespace QTest

class Test_Timers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void manual_clock_fires_due_ticks_in_time_order();
    void manual_clock_advance_until();
    void countdown_rules_data();
    void countdown_rules();
    void zero_and_negative_intervals_never_tick();
    void qt_timer_enabled_again_keeps_its_countdown();

    void created_timers_are_stopped_with_their_intervals();
    void duplicate_code_is_queued_once();
    void same_code_with_other_argument_is_queued_again();
    void codes_are_served_one_delay_after_another();
    void later_entry_waits_for_the_head();
    void eleventh_code_is_dropped();
    void tick_on_empty_queue_stops_and_does_nothing();
    void unknown_and_out_of_range_codes_run_nothing();
    void off_now_skips_the_head();
    void action_may_queue_and_replace_actions();

private:
    void Record_Action(int in_Code);
    std::unique_ptr<TManual_Clock> FClock;
    // Entries come in the order the callbacks run, so comparing the list checks the order as well
    // as the times.
    std::vector<Fired> FFired;
};

void Test_Timers::init() {
    Test_Reset_Records();
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    FFired.clear();
}

void Test_Timers::cleanup() {
    Destroy_Timers();
    FClock.reset();
}

// Registers an action that notes its code and the time at which it is served. The clock is read
// when the action runs, not here, so one registration covers any number of later servings.
void Test_Timers::Record_Action(int in_Code) {
    Timer_Event_Set_Action(in_Code, [this, in_Code] {
        FFired.push_back({in_Code, FClock->Now()});
    });
}

// Advance has to stop at each due time on the way, not jump to the end: with 30 and 50 ms the two
// timers interleave, and each callback reads its own due time from Now(). The tick due exactly at
// the end, 100, still fires.
void Test_Timers::manual_clock_fires_due_ticks_in_time_order() {
    auto a = FClock->Create_Timer();
    auto b = FClock->Create_Timer();
    a->OnTimer = [&] { FFired.push_back({1, FClock->Now()}); };
    b->OnTimer = [&] { FFired.push_back({2, FClock->Now()}); };
    a->Start(30);
    b->Start(50);
    FClock->Advance(100);
    const std::vector<Fired> expected{{1, 30}, {2, 50}, {1, 60}, {1, 90}, {2, 100}};
    QCOMPARE(FFired, expected);
    QCOMPARE(FClock->Now(), std::int64_t{100});
    // A tick that stops its own timer ends it; the other keeps running.
    a->OnTimer = [&] {
        FFired.push_back({1, FClock->Now()});
        a->Stop();
    };
    // Both countdowns carry on from time 100: the first timer is due at 120, where it stops
    // itself, and the second at 150 and 200.
    FFired.clear();
    FClock->Advance(100);
    const std::vector<Fired> later{{1, 120}, {2, 150}, {2, 200}};
    QCOMPARE(FFired, later);
}

void Test_Timers::manual_clock_advance_until() {
    auto t = FClock->Create_Timer();
    int ticks = 0;
    t->OnTimer = [&] { ++ticks; };
    t->Start(10);
    // The clock halts as soon as the condition holds, at the third tick, and does not run on to
    // the 1000 ms limit.
    QVERIFY(FClock->Advance_Until([&] { return ticks == 3; }, 1000));
    QCOMPARE(FClock->Now(), std::int64_t{30});
    // The limit counts from the current time: 30 + 55 = 85. Ticks at 40, 50, 60, 70 and 80 bring
    // the count from 3 to 8, and the result is false as 100 is not reached.
    QVERIFY(!FClock->Advance_Until([&] { return ticks == 100; }, 55));
    QCOMPARE(FClock->Now(), std::int64_t{85});
    QCOMPARE(ticks, 8);
    // Already true: no time passes.
    QVERIFY(FClock->Advance_Until([] { return true; }, 1000));
    QCOMPARE(FClock->Now(), std::int64_t{85});
}

// A timer started with 100 ms; at 60 ms something is done to it; when does it tick first?
void Test_Timers::countdown_rules_data() {
    using A = Countdown_Action;
    QTest::addColumn<Countdown_Action>("action");
    QTest::addColumn<int>("first_tick");
    QTest::newRow("untouched") << A::Nothing << 100;
    QTest::newRow("enable while running keeps countdown") << A::Enable_Again << 100;
    QTest::newRow("start with same interval keeps countdown") << A::Start_Same << 100;
    // A changed interval counts from the moment of the change, so 80 ms set at 60 give 140; the 60
    // ms already waited are not credited.
    QTest::newRow("start with other interval restarts") << A::Start_Other << 60 + 80;
    QTest::newRow("same interval keeps countdown") << A::Interval_Same << 100;
    QTest::newRow("other interval restarts") << A::Interval_Other << 60 + 80;
    QTest::newRow("stop then start restarts") << A::Restart << 60 + 100;
}

void Test_Timers::countdown_rules() {
    QFETCH(Countdown_Action, action);
    QFETCH(int, first_tick);
    auto t = FClock->Create_Timer();
    t->OnTimer = [&] { FFired.push_back({0, FClock->Now()}); };
    t->Start(100);
    FClock->Advance(60);
    switch (action) {
    case Countdown_Action::Nothing:
        break;
    case Countdown_Action::Enable_Again:
        t->Set_Enabled(true);
        break;
    case Countdown_Action::Start_Same:
        t->Start(100);
        break;
    case Countdown_Action::Start_Other:
        t->Start(80);
        break;
    case Countdown_Action::Interval_Same:
        t->Set_Interval(100);
        break;
    case Countdown_Action::Interval_Other:
        t->Set_Interval(80);
        break;
    case Countdown_Action::Restart:
        t->Stop();
        t->Start(100);
        break;
    }
    QVERIFY(t->Enabled());
    FClock->Advance(200);
    QVERIFY(!FFired.empty());
    // Just the first tick tells a kept countdown from a restarted one. The clock goes on to 260,
    // so an untouched timer ticks at 200 as well.
    QCOMPARE(FFired.front().At, std::int64_t{first_tick});
}

void Test_Timers::zero_and_negative_intervals_never_tick() {
    TQt_Clock qt_clock;
    // Both clocks go through the same interface and must give the same answers. The loop looks at
    // state alone: it neither advances the manual clock nor runs an event loop.
    for (TTimer_Clock* clock :
         {static_cast<TTimer_Clock*>(FClock.get()), static_cast<TTimer_Clock*>(&qt_clock)}) {
        auto t = clock->Create_Timer();
        QCOMPARE(t->Interval(), Timer_Default_Interval);
        t->Set_Interval(5000);
        QVERIFY(!t->Enabled()); // setting an interval does not start it
        t->Start(5000);
        t->Set_Interval(7000);
        QVERIFY(t->Enabled());
        QCOMPARE(t->Interval(), 7000);
        // A negative interval is stored as 0, and the timer still counts as enabled although it
        // will not tick. Enabled() therefore does not mean that a tick is due.
        t->Start(-20);
        QCOMPARE(t->Interval(), 0);
        QVERIFY(t->Enabled());
        t->Set_Interval(0);
        QVERIFY(t->Enabled());
        t->Stop();
        QVERIFY(!t->Enabled());
    }
    auto t = FClock->Create_Timer();
    int ticks = 0;
    t->OnTimer = [&] { ++ticks; };
    t->Start(0);
    FClock->Advance(1000);
    QCOMPARE(ticks, 0);
    // Given an interval again, it counts from then.
    t->Set_Interval(10);
    // The clock stands at 1000 when the interval becomes 10, so the ticks fall at 1010 and 1020,
    // and the clock ends at 1025. That is the base of the 1025 + 1 expected below.
    FClock->Advance(25);
    QCOMPARE(ticks, 2);
    // A zero-delay timed event means "as soon as possible": served a millisecond later.
    Record_Action(3);
    Timer_Event_ON(3, 0);
    t->Stop();
    FClock->Advance(10);
    QCOMPARE(FFired, (std::vector<Fired>{{3, 1025 + 1}}));
}

// The one real-time test: QTimer::start() restarts a running timer, so the Qt backing
// must keep the countdown itself when a running timer is enabled again.
void Test_Timers::qt_timer_enabled_again_keeps_its_countdown() {
    TQt_Clock clock;
    auto t = clock.Create_Timer();
    auto zero = clock.Create_Timer();
    QElapsedTimer elapsed;
    qint64 tick_at = -1;
    int zero_ticks = 0;
    t->OnTimer = [&] {
        // Keeps the first tick alone; the timer goes on ticking while the test waits.
        if (tick_at < 0) tick_at = elapsed.elapsed();
    };
    zero->OnTimer = [&] { ++zero_ticks; };
    // A plain QTimer with interval 0 fires on every pass of the event loop. This timer runs beside
    // the other through all the waiting to show that the Qt backing holds such ticks back.
    zero->Start(0);
    elapsed.start();
    t->Start(200);
    QTest::qWait(100);
    const qint64 enabled_at = elapsed.elapsed();
    t->Set_Enabled(true);
    t->Start(200);
    QTRY_VERIFY_WITH_TIMEOUT(tick_at >= 0, 2000);
    // A restart would tick 200 ms after the second enabling at the earliest.
    QVERIFY2(tick_at < enabled_at + 190, qPrintable(QString::number(tick_at - enabled_at)));
    QCOMPARE(zero_ticks, 0);
    QVERIFY(zero->Enabled());
}

void Test_Timers::created_timers_are_stopped_with_their_intervals() {
    const std::pair<TTimer*, int> timers[] = {
        {Timers.Timer_Transmit.get(), 60}, {Timers.Timer_Port.get(), 1000},
        {Timers.Timer_Event.get(), 1000},  {Timers.Timer_LDR.get(), 2000},
        {Timers.Timer_MSG.get(), 100},     {Timers.Timer_LSN.get(), 3000}};
    for (const auto& [timer, interval] : timers) {
        QVERIFY(timer);
        QVERIFY(!timer->Enabled());
        QCOMPARE(timer->Interval(), interval);
    }
}

void Test_Timers::duplicate_code_is_queued_once() {
    Record_Action(Timer_Event_Number_MSG_Destroy);
    Timer_Event_ON(Timer_Event_Number_MSG_Destroy, 100);
    FClock->Advance(40);
    Timer_Event_ON(Timer_Event_Number_MSG_Destroy, 100);
    QCOMPARE(Timer_Events.Timer_Event_Number, 1);
    FClock->Advance(1000);
    // The repeated call at 40 ms neither adds an entry nor restarts the delay: the action runs at
    // 100, not at 140.
    QCOMPARE(FFired, (std::vector<Fired>{{3, 100}}));
    QVERIFY(!Timers.Timer_Event->Enabled());
    // Once served, the same code can be queued again.
    Timer_Event_ON(Timer_Event_Number_MSG_Destroy, 100);
    FClock->Advance(100);
    QCOMPARE(FFired.size(), std::size_t{2});
}

// Two graph windows closed within one delay: each release gets its own box number.
void Test_Timers::same_code_with_other_argument_is_queued_again() {
    std::vector<int> args;
    // An entry is a duplicate only when both code and argument match one that waits. So 2 and 5
    // are both queued under one code, and the second 2 is ignored.
    Timer_Event_Set_Arg_Action(Timer_Event_Number_DSP_Destroy,
                               [&](int in_Arg) { args.push_back(in_Arg); });
    Timer_Event_ON(Timer_Event_Number_DSP_Destroy, 100, 2);
    FClock->Advance(30);
    Timer_Event_ON(Timer_Event_Number_DSP_Destroy, 100, 5);
    Timer_Event_ON(Timer_Event_Number_DSP_Destroy, 100, 2); // already waiting
    QCOMPARE(Timer_Events.Timer_Event_Number, 2);
    FClock->Advance(1000);
    QCOMPARE(args, (std::vector<int>{2, 5}));
}

void Test_Timers::codes_are_served_one_delay_after_another() {
    bool next_armed_when_run = false;
    Timer_Event_Set_Action(Timer_Event_Number_CMP_Destroy, [&] {
        FFired.push_back({4, FClock->Now()});
        next_armed_when_run = Timers.Timer_Event->Enabled();
    });
    Record_Action(Timer_Event_Number_MSG_Destroy);
    Timer_Event_ON(Timer_Event_Number_CMP_Destroy, 100);
    Timer_Event_ON(Timer_Event_Number_MSG_Destroy, 100);
    QVERIFY(Timers.Timer_Event->Enabled());
    // One millisecond short of the delay nothing may have run yet.
    FClock->Advance(99);
    QVERIFY(FFired.empty());
    FClock->Advance(1000);
    QCOMPARE(FFired, (std::vector<Fired>{{4, 100}, {3, 200}}));
    QVERIFY(next_armed_when_run); // the next delay already runs while the action does
    QVERIFY(!Timers.Timer_Event->Enabled());
    QCOMPARE(Timer_Events.Timer_Event_Number, 0);
}

void Test_Timers::later_entry_waits_for_the_head() {
    Record_Action(4);
    Record_Action(6);
    Timer_Event_ON(4, 100);
    FClock->Advance(50);
    Timer_Event_ON(6, 30); // its 30 ms start when 4 has been served, not now
    FClock->Advance(500);
    // Code 6 runs at 100 + 30 = 130. Had its delay counted from the call at 50, it would have been
    // due at 80, before the head.
    QCOMPARE(FFired, (std::vector<Fired>{{4, 100}, {6, 130}}));
}

void Test_Timers::eleventh_code_is_dropped() {
    for (int code = 10; code <= 20; ++code)
        Record_Action(code);
    for (int code = 10; code <= 20; ++code)
        Timer_Event_ON(code, 10);
    QCOMPARE(Timer_Events.Timer_Event_Number, Timer_Event_Max_Number);
    FClock->Advance(1000);
    QCOMPARE(FFired.size(), std::size_t{10});
    // Ten entries of 10 ms each are served one after another, so code 19, the tenth, runs at 100.
    // Code 20 found the queue full and does not run later either.
    QCOMPARE(FFired.back(), (Fired{19, 100}));
}

void Test_Timers::tick_on_empty_queue_stops_and_does_nothing() {
    // With an action under code 0, a tick that served an empty slot as code 0 would show up in
    // FFired.
    Record_Action(0);
    Timers.Timer_Event->Start(100);
    FClock->Advance(100);
    QVERIFY(!Timers.Timer_Event->Enabled());
    QCOMPARE(Timer_Events.Timer_Event_Number, 0);
    QVERIFY(FFired.empty());
    Timer_Event_OFF(); // called directly as well
    QVERIFY(!Timers.Timer_Event->Enabled());
    QVERIFY(FFired.empty());
}

void Test_Timers::unknown_and_out_of_range_codes_run_nothing() {
    // Catches a code cut down to eight bits: 257 and -255 would both become 1.
    Record_Action(Timer_Event_Number_Show);
    Record_Action(4);
    Timer_Event_ON(2, 10);   // no action: served silently, still takes its turn
    Timer_Event_ON(257, 10); // does not fit a code: never becomes code 1
    Timer_Event_ON(-255, 10);
    Timer_Event_ON(4, 10);
    QCOMPARE(Timer_Events.Timer_Event_Number, 2);
    FClock->Advance(100);
    // Code 2 uses up its 10 ms though it has no action, so code 4 runs at 20 and not at 10.
    QCOMPARE(FFired, (std::vector<Fired>{{4, 20}}));
}

void Test_Timers::off_now_skips_the_head() {
    Record_Action(3);
    Record_Action(4);
    Timer_Event_ON(3, 100);
    Timer_Event_ON(4, 50);
    FClock->Advance(20);
    Timer_Event_OFF_Now();
    QCOMPARE(Timer_Events.Timer_Event_Number, 1);
    FClock->Advance(100);
    // Dropping the head at 20 starts the next entry's own delay there: 20 + 50 = 70. Code 3 is
    // discarded without running its action.
    QCOMPARE(FFired, (std::vector<Fired>{{4, 70}}));
    Timer_Event_OFF_Now(); // on an empty queue: stays empty and stopped
    QCOMPARE(Timer_Events.Timer_Event_Number, 0);
    QVERIFY(!Timers.Timer_Event->Enabled());
}

void Test_Timers::action_may_queue_and_replace_actions() {
    // An action that replaces itself and queues a follow-up runs to its end safely.
    Timer_Event_Set_Action(3, [this] {
        FFired.push_back({3, FClock->Now()});
        Timer_Event_Set_Action(3, {});
        Timer_Event_Clear_Actions();
        // Registered after the clear, which would otherwise remove it again.
        Record_Action(4);
        Timer_Event_ON(4, 100);
        // Uses the captured pointer after the action has been removed from the table, so the
        // callable being run has to outlive its own registration.
        FFired.push_back({30, FClock->Now()});
    });
    Timer_Event_ON(3, 100);
    FClock->Advance(1000);
    QCOMPARE(FFired, (std::vector<Fired>{{3, 100}, {30, 100}, {4, 200}}));
}

// No widgets are needed, but the Qt-backed timers need the event loop of a core application.
QTEST_GUILESS_MAIN(Test_Timers)
#include "tst_timers.moc"
