/*
 * Drives the message panel that MSG_Create puts over a window and checks its text, size, buttons,
 * countdown and removal. Time comes from a manual clock, so a test steps through the 100 ms ticks
 * exactly instead of waiting for them. The message code keeps its state in globals such as MSG_Box
 * and Timers, which is why init and cleanup set up and take down the surroundings for each row. A
 * click or the end of a countdown takes effect at once, while the panel itself goes 100 ms later.
 * At most one message exists at a time.
 */
#include "app/Kv_Variables.h"
#include "common/Test_GUI.h"
#include "link/Kv_ECU.h"
#include "link/Unit_ComPort.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "ui/widgets/Unit_Colors.h"
#include "ui/widgets/Unit_Keys.h"
#include "ui/widgets/Unit_Message.h"
#include "util/Unit_Timers.h"

#include <QLineEdit>
#include <QtTest>
#include <algorithm>
#include <memory>

class Test_Message : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void panel_is_centred_and_grows_downwards();
    void narrow_window_gets_80_percent_panel();
    void short_text_gets_larger_font();
    void long_text_wraps_at_font_20();
    void tall_message_stays_whole_on_a_low_window_data();
    void tall_message_stays_whole_on_a_low_window();
    void ok_removes_after_100_ms_and_does_nothing_else();
    void old_version_countdown_closes_program();
    void buttons_that_disconnect_data();
    void buttons_that_disconnect();
    void second_gestures_message_is_ignored();
    void port_error_does_not_replace_an_update_message_data();
    void port_error_does_not_replace_an_update_message();
    void new_message_within_100_ms_of_click_is_removed();
    void message_goes_to_its_window();
    void window_closed_with_message_shown();
    void enter_presses_the_message_button_data();
    void enter_presses_the_message_button();

private:
    QFrame* Panel_Of(QWidget* in_Window) const;
    QList<QPushButton*> Buttons() const;
    void Click(int in_Index);
    // The timers are created on this clock, so it has to outlive them.
    std::unique_ptr<TManual_Clock> FClock;
    std::unique_ptr<QWidget> FWindow;
};

void Test_Message::init() {
    Test_Reset_GUI_Records();
    Default_Colors_Box();
    // The clock comes before the timers that are created on it, and the window is registered last,
    // once it exists.
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    // Gives the delayed removal its action; the checks that a panel is gone 100 ms after a click
    // depend on it.
    Timer_Event_Set_Action(Timer_Event_Number_MSG_Destroy, MSG_Destroy);
    Create_Message_Actions();
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(640, 480);
    // A child is visible only when its window is, and kinds checks the panel's visibility.
    FWindow->show();
    MSG_Set_Window(MSG_Parent_GEN, FWindow.get());
}

void Test_Message::cleanup() {
    // Teardown runs in reverse: the message goes while its window and the timers still exist, and
    // the clock goes after the timers.
    MSG_Destroy();
    FWindow.reset();
    Destroy_Timers();
    FClock.reset();
}

// Finds the panel among the window's children by its object name, independently of MSG_Box, so a
// panel that was forgotten but not deleted still shows up. Null when there is none.
QFrame* Test_Message::Panel_Of(QWidget* in_Window) const {
    return in_Window->findChild<QFrame*>(QStringLiteral("MSG_Panel"));
}

// The buttons as the user sees them, left to right, with their layout applied.
QList<QPushButton*> Test_Message::Buttons() const {
    // Positions are not final until the pending layout events are delivered; sorting before that
    // could give a wrong order.
    QCoreApplication::sendPostedEvents();
    if (!MSG_Box.Panel) return {};
    QList<QPushButton*> list = MSG_Box.Panel->findChildren<QPushButton*>();
    // findChildren follows the object tree and not the screen, so the buttons are sorted by their
    // x within the window.
    std::sort(list.begin(), list.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    return list;
}

// Takes an index into MSG_Box.Btn, where the leftmost button is 1. A failed check here leaves only
// this helper; the calling test goes on.
void Test_Message::Click(int in_Index) {
    QVERIFY(MSG_Box.Btn[in_Index]);
    QTest::mouseClick(MSG_Box.Btn[in_Index], Qt::LeftButton);
}

void Test_Message::kinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text"); // shown text for the text "Text"
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("buttons");

    const QStringList none;
    const QStringList ok{"OK"};
    const QStringList yes_no{"Yes", "No"};
    // Kinds 0, 22 and 255 show no text, buttons or countdown, yet a panel is still made and the
    // number is kept in MSG_Box.
    QTest::newRow("0 none") << 0 << "" << 0 << none;
    // Kinds 1, 11, 20 and 21 add a question mark to the text.
    QTest::newRow("1 are you sure") << 1 << "Text?" << 0 << yes_no;
    QTest::newRow("2 show") << 2 << "Text" << 0 << none;
    QTest::newRow("3 show OK") << 3 << "Text" << 0 << ok;
    // A tick is 100 ms, so 30 ticks make a countdown of about three seconds.
    QTest::newRow("4 show time OK") << 4 << "Text" << 30 << ok;
    QTest::newRow("5 set connect") << 5 << "Text" << 0 << none;
    QTest::newRow("6 reconnect") << 6 << "Text" << 0 << yes_no;
    QTest::newRow("7 disconnect") << 7 << "Text" << 20 << ok;
    QTest::newRow("8 ACB start") << 8 << "Text" << 0 << QStringList{"OK", "Cancel"};
    QTest::newRow("9 bad file") << 9 << "Text" << 20 << ok;
    QTest::newRow("10 save file") << 10 << "Text" << 0 << yes_no;
    QTest::newRow("11 show error") << 11 << "Text?" << 0 << ok;
    QTest::newRow("12 don't show error") << 12 << "Text" << 0 << yes_no;
    QTest::newRow("13 clear error") << 13 << "Text" << 0 << yes_no;
    QTest::newRow("14 change style") << 14 << "Text" << 0 << ok;
    QTest::newRow("15 old version") << 15 << "Text" << 30 << none;
    QTest::newRow("16 gestures") << 16 << "Text" << 10 << none;
    QTest::newRow("17 cannot save") << 17 << "Text" << 0 << ok;
    QTest::newRow("18 port error") << 18 << "Text" << 0 << ok;
    QTest::newRow("19 update interrupted") << 19 << "Text" << 0 << ok;
    QTest::newRow("20 start the update again") << 20 << "Text?" << 0 << yes_no;
    QTest::newRow("21 restore table") << 21 << "Text?" << 0 << yes_no;
    QTest::newRow("22 unknown") << 22 << "" << 0 << none;
    QTest::newRow("255 unknown") << 255 << "" << 0 << none;
}

// Text, countdown, buttons and sizes of every kind, and how long it stays.
void Test_Message::kinds() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, ticks);
    QFETCH(QStringList, buttons);

    MSG_Create(MSG_Parent_GEN, static_cast<std::uint8_t>(kind), QStringLiteral("Text"),
               MSG_Color_Hint);
    QFrame* panel = Panel_Of(FWindow.get());
    QVERIFY(panel);
    QCOMPARE(panel, MSG_Box.Panel.data());
    QVERIFY(panel->isVisible());
    QCOMPARE(int(MSG_Box.Num), kind);
    QVERIFY(MSG_Box.Name);
    QCOMPARE(MSG_Box.Name->text(), text);

    // Countdown bar.
    QCOMPARE(MSG_Box.Bar != nullptr, ticks > 0);
    if (ticks > 0) {
        QCOMPARE(MSG_Box.Bar->minimum(), 0);
        QCOMPARE(MSG_Box.Bar->maximum(), ticks);
        QCOMPARE(MSG_Box.Bar->value(), ticks);
    }

    // Buttons left to right, their codes, font and equal widths with 5 between and beside.
    const QList<QPushButton*> shown = Buttons();
    QStringList texts;
    for (QPushButton* b : shown)
        texts << b->text();
    QCOMPARE(texts, buttons);
    const int n = static_cast<int>(buttons.size());
    // Btn is counted from 1 while the sorted list starts at 0. Entries past the last button have
    // to be null.
    for (int i = 1; i <= MSG_Box_Element_Btn_Num; ++i) {
        QCOMPARE(MSG_Box.Btn[i] != nullptr, i <= n);
        if (i > n) continue;
        QCOMPARE(MSG_Box.Btn[i].data(), shown[i - 1]);
        // The Tag property holds the button's code. Turning it back into a name must give the
        // expected caption, so code and caption cannot drift apart.
        QCOMPARE(MSG_Box_Create_Btn_Get_Name(
                     static_cast<std::uint8_t>(MSG_Box.Btn[i]->property("Tag").toInt())),
                 buttons[i - 1]);
        QCOMPARE(MSG_Box.Btn[i]->font().pixelSize(), 20);
        QCOMPARE(MSG_Box.Btn[i]->height(), 40);
        // With two buttons that is (300 - 15) / 2 = 142.5, with one it is 290. Real widths are
        // whole pixels, hence the tolerance of 1.
        const double width = (panel->width() - 5.0 * (n + 1)) / n;
        QVERIFY2(std::abs(MSG_Box.Btn[i]->width() - width) <= 1.0,
                 qPrintable(QStringLiteral("button %1 is %2 wide, expected %3")
                                .arg(i)
                                .arg(MSG_Box.Btn[i]->width())
                                .arg(width)));
        const int left = MSG_Box.Btn[i]->mapTo(panel, QPoint()).x();
        // The second of two buttons is expected at 5 + 147.5 = 152.5.
        QVERIFY(std::abs(left - (5 + (i - 1) * (width + 5))) <= 1.0);
    }

    // A short text keeps the label 80 high; the bar and the button row add below it.
    // Alone, the label fills the frame inside its padding of 4.
    const int height = 80 + 10 + (ticks > 0 ? 10 : 0) + (n > 0 ? 50 : 0);
    // Text alone gives 90, text with a button row 140, and a countdown with a button row 150.
    QCOMPARE(panel->height(), height);
    QCOMPARE(panel->width(), 300);
    // Alone, the label gets 90 - 8 = 82 instead of 80.
    QCOMPARE(MSG_Box.Name->height(), ticks == 0 && n == 0 ? height - 8 : 80);
    QCOMPARE(MSG_Box.Name->width(), 300 - 8);

    // A countdown of t ticks ends at tick t + 1; the bar goes 100 ms later.
    if (ticks > 0) {
        // For 30 ticks: 29 are left at 100 ms, and 0 at 3100 ms with the timer off. The panel is
        // still there at 3199 ms and gone at 3200 ms.
        FClock->Advance(100);
        QCOMPARE(MSG_Box.Bar->value(), ticks - 1);
        FClock->Advance(ticks * 100);
        QVERIFY(MSG_Box.Panel);
        QCOMPARE(MSG_Box.Bar->value(), 0);
        QVERIFY(!Timers.Timer_MSG->Enabled());
        FClock->Advance(99);
        QVERIFY(MSG_Box.Panel);
        FClock->Advance(1);
        QVERIFY(!Panel_Of(FWindow.get()));
        QCOMPARE(int(MSG_Box.Num), 0);
    } else {
        QVERIFY(!Timers.Timer_MSG->Enabled());
        // Ten seconds is far beyond the longest countdown of 30 ticks, so a message without one
        // must stay until something else removes it.
        FClock->Advance(10000);
        QCOMPARE(Panel_Of(FWindow.get()), panel);
        QCOMPARE(int(MSG_Box.Num), kind);
    }
    // Of the kinds in the table only the old version message may ask the program to close, and it
    // does so without a click.
    QCOMPARE(KV.Program_Close, kind == MSG_Num_Old_Version);
}

void Test_Message::panel_is_centred_and_grows_downwards() {
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, QStringLiteral("Saved"), MSG_Color_Hint);
    QVERIFY(MSG_Box.Panel);
    // Placed while it was still 50 high: the top stays there as it grows.
    QCOMPARE(MSG_Box.Panel->pos(), QPoint((640 - 300) / 2, (480 - 50) / 2));
    QVERIFY(MSG_Box.Panel->height() > 50);
    // Framed in the palette's style colour, 2 wide, filled with its background.
    const QImage image = MSG_Box.Panel->grab().toImage();
    // The middle row keeps clear of the top and bottom frame lines. Columns 0 and 1 are frame,
    // column 2 is already background.
    const int middle = image.height() / 2;
    QCOMPARE(image.pixelColor(0, middle), QColor::fromRgba(Colors_Box[Color_Style]));
    QCOMPARE(image.pixelColor(1, middle), QColor::fromRgba(Colors_Box[Color_Style]));
    QCOMPARE(image.pixelColor(2, middle), QColor::fromRgba(Colors_Box[Color_Background]));
}

void Test_Message::narrow_window_gets_80_percent_panel() {
    FWindow->resize(250, 40);
    MSG_Create(MSG_Parent_GEN, MSG_Num_Are_You_Sure, QStringLiteral("Really"), MSG_Color_Hint);
    QVERIFY(MSG_Box.Panel);
    // 80 % of 250 is 200, which is less than the usual 300.
    QCOMPARE(MSG_Box.Panel->width(), 200);
    // The start height 50 is above the client height 40, so the top uses 80 % of it.
    QCOMPARE(MSG_Box.Panel->pos(), QPoint(25, (40 - 32) / 2));
    const QList<QPushButton*> shown = Buttons();
    QCOMPARE(shown.size(), 2);
    // The gaps of 5 stay as they are, so each button gets (200 - 15) / 2 = 92.5.
    for (QPushButton* b : shown)
        QVERIFY(std::abs(b->width() - (200 - 15) / 2.0) <= 1.0);
    QVERIFY(MSG_Box.Name->width() <= 200);
}

void Test_Message::short_text_gets_larger_font() {
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, QStringLiteral("Hi"), MSG_Color_Error);
    QLabel* name = MSG_Box.Name;
    QVERIFY(name);
    QCOMPARE(name->height(), 80);
    const int size = name->font().pixelSize();
    // 20 is the size a long text keeps while its label gets taller. This text has room to spare in
    // 80, so the font grows instead.
    QVERIFY2(size > 20, qPrintable(QString::number(size)));
    // The largest size at which the text stays within the 80 high label.
    QVERIFY(QFontMetricsF(name->font()).height() <= 80);
    QFont bigger = name->font();
    bigger.setPixelSize(size + 1);
    // Reaching exactly 80 is allowed, since the fitting may refuse a size that fills the height
    // completely.
    QVERIFY(QFontMetricsF(bigger).height() >= 80);
    // The text is shown in the caller's colour.
    name->ensurePolished();
    // Polishing first makes sure that a colour set through a style is in the palette before it is
    // read.
    QCOMPARE(name->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
}

void Test_Message::long_text_wraps_at_font_20() {
    const QString text = QStringLiteral(
        "The device answers with a firmware version that this program does not know, "
        "please update the program before you change the configuration");
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, text, MSG_Color_Error);
    QLabel* name = MSG_Box.Name;
    QVERIFY(name);
    // At 20 this text needs more than 80, so the font stays and the label gets taller.
    QCOMPARE(name->font().pixelSize(), 20);
    QVERIFY(name->height() > 80);
    // Tall enough for the text as the label wraps it.
    QVERIFY2(name->height() >= name->heightForWidth(name->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(name->height())
                            .arg(name->heightForWidth(name->width()))));
    // The same sum as in kinds, with the label's real height in place of 80 and no countdown bar.
    QCOMPARE(MSG_Box.Panel->height(), name->height() + 10 + 50);
}

void Test_Message::tall_message_stays_whole_on_a_low_window_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("sentences");
    QTest::addColumn<bool>("shrinks");
    // The commands editor's design size and an export's report.
    QTest::newRow("editor, countdown and OK")
        << int(MSG_Num_Str_Show_Time_OK) << QSize(377, 289) << 5 << false;
    // The same window as in the row above but four times the text: now the font has to go below
    // 20.
    QTest::newRow("editor, too tall")
        << int(MSG_Num_Str_Show_Time_OK) << QSize(377, 289) << 20 << true;
    QTest::newRow("yes and no, too tall")
        << int(MSG_Num_Are_You_Sure) << QSize(640, 200) << 10 << true;
    QTest::newRow("text alone, too tall") << int(MSG_Num_Str_Show) << QSize(640, 150) << 10 << true;
}

// The buttons and the countdown never leave the window; the text gives way, still whole.
void Test_Message::tall_message_stays_whole_on_a_low_window() {
    QFETCH(int, kind);
    QFETCH(QSize, window);
    QFETCH(int, sentences);
    QFETCH(bool, shrinks);
    // The window needs its size before MSG_Create, which fits the panel to it.
    FWindow->resize(window);
    QStringList words;
    for (int i = 1; i <= sentences; ++i)
        words << QStringLiteral("Entry %1 skipped: no byte.").arg(i);
    MSG_Create(MSG_Parent_GEN, static_cast<std::uint8_t>(kind), words.join(QLatin1Char(' ')),
               MSG_Color_Hint);
    QCoreApplication::sendPostedEvents();
    QVERIFY(MSG_Box.Panel);
    // The panel's geometry is in the window's own coordinates, so it can be compared with rect()
    // directly. The button and the bar may lie deeper, so they go through mapTo.
    const QRect client = FWindow->rect();
    QVERIFY2(client.contains(MSG_Box.Panel->geometry()),
             qPrintable(QStringLiteral("%1 + %2 of %3")
                            .arg(MSG_Box.Panel->y())
                            .arg(MSG_Box.Panel->height())
                            .arg(client.height())));
    // A kind without buttons or countdown leaves a null here, which is skipped. The first button
    // stands for the whole row.
    for (QWidget* part : std::initializer_list<QWidget*>{MSG_Box.Btn[1], MSG_Box.Bar})
        if (part)
            QVERIFY(client.contains(QRect(part->mapTo(FWindow.get(), QPoint()), part->size())));
    QLabel* name = MSG_Box.Name;
    // 20 is the normal size, so anything lower means that the text gave way.
    QCOMPARE(name->font().pixelSize() < 20, shrinks);
    QVERIFY2(name->heightForWidth(name->width()) <= name->height() + 1,
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(name->heightForWidth(name->width()))
                            .arg(name->height())));
}

void Test_Message::ok_removes_after_100_ms_and_does_nothing_else() {
    // Set beforehand, so that an OK that wrongly disconnects would show in the checks below.
    KV.Device_Connect = true;
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, QStringLiteral("Saved"), MSG_Color_Hint);
    QVERIFY(MSG_Box.Btn[1]);
    // A single button spans the panel except for 5 on each side: 300 - 10 = 290.
    QCOMPARE(MSG_Box.Btn[1]->width(), MSG_Box.Panel->width() - 10);
    Click(1);
    QVERIFY(Panel_Of(FWindow.get())); // never inside its own click
    FClock->Advance(99);
    QVERIFY(Panel_Of(FWindow.get()));
    FClock->Advance(1);
    QVERIFY(!Panel_Of(FWindow.get()));
    QCOMPARE(int(MSG_Box.Num), 0);
    QVERIFY(!MSG_Box.Name && !MSG_Box.Btn[1]);
    QVERIFY(KV.Device_Connect);
    QVERIFY(!KV.Program_Close);
    QVERIFY(!Timers.Timer_Port->Enabled());
    // Once the removal has run, no event number may be left behind.
    QCOMPARE(Timer_Events.Timer_Event_Number, 0);
}

void Test_Message::old_version_countdown_closes_program() {
    MSG_Create(MSG_Parent_GEN, MSG_Num_Old_Version, QStringLiteral("Old firmware"),
               MSG_Color_Error);
    QVERIFY(MSG_Box.Bar);
    QVERIFY(Buttons().isEmpty());
    FClock->Advance(1000);
    QCOMPARE(MSG_Box.Bar->value(), 20);
    // Now at 3099 ms: the bar has been empty since tick 30 at 3000 ms, but only tick 31 at 3100 ms
    // asks the program to close. The panel follows at 3200 ms.
    FClock->Advance(2099);
    QCOMPARE(MSG_Box.Bar->value(), 0);
    QVERIFY(!KV.Program_Close);
    FClock->Advance(1);
    QVERIFY(KV.Program_Close);
    QVERIFY(Panel_Of(FWindow.get()));
    FClock->Advance(100);
    QVERIFY(!Panel_Of(FWindow.get()));
    QVERIFY(!Timers.Timer_MSG->Enabled());
}

void Test_Message::buttons_that_disconnect_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("button"); // 1-based, left to right
    QTest::addColumn<bool>("disconnects");
    // Only OK on kind 7 and No on kind 6 drop the link. No on kind 1 does not, so the effect
    // depends on the kind and not just on the button.
    QTest::newRow("7 OK") << 7 << 1 << true;
    QTest::newRow("6 No") << 6 << 2 << true;
    QTest::newRow("6 Yes") << 6 << 1 << false;
    QTest::newRow("1 No") << 1 << 2 << false;
    QTest::newRow("4 OK") << 4 << 1 << false;
    QTest::newRow("9 OK") << 9 << 1 << false;
}

void Test_Message::buttons_that_disconnect() {
    QFETCH(int, kind);
    QFETCH(int, button);
    QFETCH(bool, disconnects);
    KV.Device_Connect = true;
    KV.BUS_Connect = true;
    MSG_Create(MSG_Parent_GEN, static_cast<std::uint8_t>(kind), QStringLiteral("Link"),
               MSG_Color_Hint);
    // Three ticks pass before the click, so the countdown of kind 7 stands at 20 - 3 = 17.
    FClock->Advance(300);
    Click(button);
    // Checked before the clock moves: the link drops inside the click, not with the later removal.
    QCOMPARE(KV.Device_Connect, !disconnects);
    QCOMPARE(KV.BUS_Connect, !disconnects);
    if (kind == MSG_Num_DisConnect_ECU) {
        // The countdown stops where it was.
        QVERIFY(!Timers.Timer_MSG->Enabled());
        FClock->Advance(50);
        QCOMPARE(MSG_Box.Bar->value(), 17);
    }
    FClock->Advance(100);
    QVERIFY(!Panel_Of(FWindow.get()));
    QCOMPARE(int(MSG_Box.Num), 0);
    QVERIFY(!KV.Program_Close);
}

void Test_Message::second_gestures_message_is_ignored() {
    MSG_Create(MSG_Parent_GEN, MSG_Num_Gestures, QStringLiteral("First"), MSG_Color_Hint);
    QFrame* panel = MSG_Box.Panel;
    FClock->Advance(300);
    MSG_Create(MSG_Parent_GEN, MSG_Num_Gestures, QStringLiteral("Second"), MSG_Color_Hint);
    // The same panel object has to be kept, not an equal one made anew.
    QCOMPARE(MSG_Box.Panel.data(), panel);
    QCOMPARE(MSG_Box.Name->text(), QStringLiteral("First"));
    // The fourth tick takes the bar from 7 to 6; a restarted countdown would stand at 9.
    FClock->Advance(100);
    QCOMPARE(MSG_Box.Bar->value(), 6); // the countdown went on undisturbed
    // Ends at tick 11 and goes 100 ms later; then a new one is shown again.
    FClock->Advance(799);
    // This is 400 + 799 = 1199 ms, one short of the end.
    QVERIFY(MSG_Box.Panel);
    FClock->Advance(1);
    QVERIFY(!MSG_Box.Panel);
    MSG_Create(MSG_Parent_GEN, MSG_Num_Gestures, QStringLiteral("Third"), MSG_Color_Hint);
    QCOMPARE(MSG_Box.Name->text(), QStringLiteral("Third"));
    // Any other kind replaces it.
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show, QStringLiteral("Other"), MSG_Color_Hint);
    QCOMPARE(MSG_Box.Name->text(), QStringLiteral("Other"));
    // A replaced panel has to be deleted at once; one that is merely hidden or queued for deletion
    // would still be counted.
    QCOMPARE(FWindow->findChildren<QFrame*>(QStringLiteral("MSG_Panel")).size(), 1);
}

void Test_Message::port_error_does_not_replace_an_update_message_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("replaced");
    // Only a port error is held back, and only by kinds 19 and 20. In the other pairings here the
    // newer message wins.
    QTest::newRow("interrupted, port error") << 19 << 18 << false;
    QTest::newRow("question, port error") << 20 << 18 << false;
    QTest::newRow("interrupted, question") << 19 << 20 << true;
    QTest::newRow("interrupted, show OK") << 19 << 3 << true;
    QTest::newRow("show OK, port error") << 3 << 18 << true;
    QTest::newRow("port error, port error") << 18 << 18 << true;
}

void Test_Message::port_error_does_not_replace_an_update_message() {
    QFETCH(int, shown);
    QFETCH(int, next);
    QFETCH(bool, replaced);
    MSG_Create(MSG_Parent_GEN, static_cast<std::uint8_t>(shown), QStringLiteral("First"),
               MSG_Color_Error);
    MSG_Create(MSG_Parent_GEN, static_cast<std::uint8_t>(next), QStringLiteral("Second"),
               MSG_Color_Error);
    QCOMPARE(FWindow->findChildren<QFrame*>(QStringLiteral("MSG_Panel")).size(), 1);
    QCOMPARE(int(MSG_Box.Num), replaced ? next : shown);
    // Only the start is compared, because kind 20 adds a question mark to the text.
    QVERIFY(MSG_Box.Name->text().startsWith(replaced ? "Second" : "First"));
    // Once dismissed, the next port error is shown.
    Click(1);
    FClock->Advance(100);
    MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error, QStringLiteral("Third"), MSG_Color_Error);
    QCOMPARE(MSG_Box.Name->text(), QStringLiteral("Third"));
}

void Test_Message::new_message_within_100_ms_of_click_is_removed() {
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, QStringLiteral("Old"), MSG_Color_Hint);
    Click(1);
    FClock->Advance(50);
    // The removal asked for by the click is not cancelled by a new message. It still comes at 100
    // ms and takes this one after only 50 ms, long before its own countdown would end.
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_Time_OK, QStringLiteral("New"), MSG_Color_Hint);
    QCOMPARE(FWindow->findChildren<QFrame*>(QStringLiteral("MSG_Panel")).size(), 1);
    QCOMPARE(MSG_Box.Name->text(), QStringLiteral("New"));
    FClock->Advance(49);
    QVERIFY(MSG_Box.Panel);
    FClock->Advance(1);
    QVERIFY(!Panel_Of(FWindow.get()));
    QCOMPARE(int(MSG_Box.Num), 0);
    // The countdown of the new message has to stop together with its panel.
    QVERIFY(!Timers.Timer_MSG->Enabled());
}

void Test_Message::message_goes_to_its_window() {
    QWidget scan;
    scan.resize(400, 300);
    MSG_Set_Window(MSG_Parent_SCN, &scan);
    MSG_Create(MSG_Parent_SCN, MSG_Num_Str_Show_OK, QStringLiteral("Scan"), MSG_Color_Hint);
    QVERIFY(Panel_Of(&scan));
    // (400 - 300) / 2 = 50 and (300 - 50) / 2 = 125, so the position is worked out from the scan
    // window and not from the main one.
    QCOMPARE(MSG_Box.Panel->pos(), QPoint(50, 125));
    // At most one message: one in another window replaces it.
    MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, QStringLiteral("Main"), MSG_Color_Hint);
    QVERIFY(!Panel_Of(&scan));
    QVERIFY(Panel_Of(FWindow.get()));
    // A window that is not registered, or no window by that number: nothing shown.
    MSG_Create(MSG_Parent_CAR, MSG_Num_Str_Show_OK, QStringLiteral("Car"), MSG_Color_Hint);
    QCOMPARE(int(MSG_Box.Num), 0);
    // The message that was on screen is removed even though the new one has nowhere to go.
    QVERIFY(!Panel_Of(FWindow.get()));
    MSG_Create(3, MSG_Num_Str_Show_OK, QStringLiteral("None"), MSG_Color_Hint);
    QCOMPARE(int(MSG_Box.Num), 0);
    // scan is a local variable, so it is unregistered before it is destroyed at the end of the
    // test.
    MSG_Set_Window(MSG_Parent_SCN, nullptr);
}

void Test_Message::window_closed_with_message_shown() {
    auto scan = std::make_unique<QWidget>();
    scan->resize(400, 300);
    MSG_Set_Window(MSG_Parent_SCN, scan.get());
    MSG_Create(MSG_Parent_SCN, MSG_Num_Gestures, QStringLiteral("Gone"), MSG_Color_Hint);
    // Deletes the panel as a child of the window. MSG_Destroy is not called, so the pointers in
    // MSG_Box have to turn null by themselves.
    scan.reset();
    QVERIFY(!MSG_Box.Panel && !MSG_Box.Bar);
    FClock->Advance(5000); // the countdown ticks with nothing left to show
    QVERIFY(!Timers.Timer_MSG->Enabled());
    // The window is unregistered; the next hint of that kind still shows elsewhere.
    MSG_Create(MSG_Parent_SCN, MSG_Num_Str_Show_OK, QStringLiteral("Again"), MSG_Color_Hint);
    QCOMPARE(int(MSG_Box.Num), 0);
    // This message has no window to appear in. It must not leave a record that makes the next one
    // look like a second gestures message, which would be ignored.
    MSG_Create(MSG_Parent_SCN, MSG_Num_Gestures, QStringLiteral("Gone"), MSG_Color_Hint);
    MSG_Create(MSG_Parent_GEN, MSG_Num_Gestures, QStringLiteral("Here"), MSG_Color_Hint);
    QVERIFY(Panel_Of(FWindow.get()));
}

void Test_Message::enter_presses_the_message_button_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("focus"); // the message button with the focus, 0: a field of the window
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("one button") << int(MSG_Num_Str_Show_OK) << 0 << int(Qt::Key_Return) << true;
    QTest::newRow("one button, keypad")
        << int(MSG_Num_Str_Show_OK) << 0 << int(Qt::Key_Enter) << true;
    // Of two buttons Enter never guesses; it presses the one the user moved to.
    QTest::newRow("two buttons") << int(MSG_Num_Are_You_Sure) << 0 << int(Qt::Key_Return) << false;
    QTest::newRow("two buttons, No focused")
        << int(MSG_Num_Are_You_Sure) << 2 << int(Qt::Key_Return) << true;
    QTest::newRow("no button") << int(MSG_Num_Str_Show) << 0 << int(Qt::Key_Return) << false;
    // The space belongs to the field that has the focus and must not press the button.
    QTest::newRow("other key") << int(MSG_Num_Str_Show_OK) << 0 << int(Qt::Key_Space) << false;
}

void Test_Message::enter_presses_the_message_button() {
    QFETCH(int, kind);
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(bool, pressed);
    Form_Keys_Install(FWindow.get(), TForm_Esc::Stays);
    auto* field = new QLineEdit(FWindow.get());
    // The window is already on screen, so a child added now stays hidden until it is shown itself.
    field->show();
    FWindow->activateWindow();
    // Keyboard focus needs an active window; without this wait the hasFocus check below could
    // fail.
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    MSG_Create(MSG_Parent_GEN, static_cast<std::uint8_t>(kind), QStringLiteral("Go on"),
               MSG_Color_Hint);
    QWidget* target = field;
    if (focus != 0) target = MSG_Box.Btn[focus];
    target->setFocus();
    QVERIFY(target->hasFocus());
    // Qt marks the keypad's Enter with this modifier, so the test sends what a real key press
    // would.
    const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
    FClock->Advance(100);
    // None of the kinds used here has a countdown, so Num can return to 0 only through a pressed
    // button and the removal 100 ms later.
    QCOMPARE(MSG_Box.Num == 0, pressed);
}

QTEST_MAIN(Test_Message)
#include "tst_gui_message.moc"
