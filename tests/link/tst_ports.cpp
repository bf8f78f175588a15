// The port list, the port window's rules, the reconnect loop, and the serial port itself.

#include "Link_Fixture.h"

#include <QFile>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

// Checks how serial ports are listed, chosen, opened, lost and searched for again, and what the
// windows show meanwhile. A test sets the shared Ports and Settings objects (what the system
// lists, which names are added, which port is saved), starts the link with Create_Connect or the
// fixture's Connect_And_Poll, then moves simulated time on and reads the results from KV, Timers
// and the recording view F.View. That shared state outlives a test, so the fixture resets it
// before each one, and a test must finish its own settings before it starts the link. The last two
// tests open the real serial port class, on a path that does not exist and on a pseudo-terminal.
Q_DECLARE_METATYPE(QList<Port_Info>)

namespace {

// Descriptions stay empty, so a row built with this helper is filtered and sorted by name alone.
QList<Port_Info> Names(const QStringList& in_Names) {
    QList<Port_Info> out;
    for (const QString& n : in_Names)
        out.append({n, QString()});
    return out;
}

// A port that exists but may not be used by this user.
class TDenied_ComPort final : public TComPort {
public:
    explicit TDenied_ComPort(const QString& in_Name) : FName(in_Name) {
        // The error is set during construction, so the opener finds a failed port before it has
        // written anything.
        Set_ERR_ComPort(ERR_ComPort_Create);
    }
    void Write(const QByteArray&) override {}
    QString PortName() const override { return FName; }
    bool Permission_Denied() const override { return true; }

private:
    QString FName;
};

} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once per row, with
// init and cleanup around each row. One row can therefore leave its port list or timers in any
// state without changing the next.
class Test_Ports : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;

    void List_System_Ports(const QStringList& in_Names) {
        // The names are copied into the function object, because the port search calls it again
        // long after this helper has returned.
        Ports.Enumerate = [in_Names] { return Names(in_Names); };
    }

private slots:
    void init() { F.Reset(); }
    void cleanup() { F.Done(); }

    void port_names_data();
    void port_names();
    void simulated_device_listed_after_every_port();
    void simulated_device_chosen_in_the_port_window();
    void search_says_where_it_listens();
    void lost_link_searches_on_without_the_port_window();
    void saved_port_or_the_first_one();
    void adapter_plugged_in_later_data();
    void adapter_plugged_in_later();
    void start_up_connects_the_saved_port();
    void named_port_is_on_its_way_before_the_system_is_listed_data();
    void named_port_is_on_its_way_before_the_system_is_listed();
    void vanished_port_opens_the_port_window();
    void port_window_closed_by_the_user_stays_closed();
    void choosing_another_port_reconnects();
    void choosing_the_open_port_does_not_reopen_it();
    void ports_not_found_message();
    void permission_message_once_per_port();
    void permission_hint_data();
    void permission_hint();
    void serial_port_that_does_not_exist();
    void serial_port_is_exclusive_and_carries_bytes();
};

void Test_Ports::port_names_data() {
    // QList<Port_Info> can be a column because it is declared as a metatype at the top; QFETCH
    // looks the value up by that type, so the types here and there must match exactly.
    QTest::addColumn<QList<Port_Info>>("system");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("expected");
    // rfcomm0 is dropped for its name and COM5 for its description, so both fields have to be
    // looked at. LPT1 is dropped as well, though nothing in it mentions Bluetooth. A description
    // that merely repeats the name, as for ttyS0, does no harm.
    QTest::newRow("bluetooth left out")
        << QList<Port_Info>{{"ttyUSB0", "FT232R USB UART"},
                            {"rfcomm0", ""},
                            {"COM5", "Standard Serial over Bluetooth link"},
                            {"ttyS0", "ttyS0"},
                            {"LPT1", ""}}
        << QStringList() << QStringList{"ttyS0", "ttyUSB0"};
    // Digits compare as numbers and letter case is ignored: com3 lands between COM2 and COM10,
    // while a plain text sort would put COM10 before COM2 and com3 after all the capitals.
    QTest::newRow("natural order")
        << Names({"ttyUSB10", "COM10", "ttyUSB2", "COM2", "ttyACM0", "com3"}) << QStringList()
        << QStringList{"COM2", "com3", "COM10", "ttyACM0", "ttyUSB2", "ttyUSB10"};
    // Extras keep the order they were given in and are not sorted into the system's names. The
    // empty one and the second SIM are dropped.
    QTest::newRow("extras always listed, at the end")
        << Names({"ttyUSB0"}) << QStringList{"/dev/pts/7", "SIM", "", "SIM"}
        << QStringList{"ttyUSB0", "/dev/pts/7", "SIM"};
    // The extra wins over the system's entry: ttyUSB0 leaves its sorted place before ttyUSB1 and
    // appears once, at the end.
    QTest::newRow("an extra the system lists too")
        << Names({"ttyUSB1", "ttyUSB0"}) << QStringList{"ttyUSB0"}
        << QStringList{"ttyUSB1", "ttyUSB0"};
    QStringList many, first19;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("ttyS%1").arg(i);
    for (int i = 0; i < 19; ++i)
        first19 << QStringLiteral("ttyS%1").arg(i);
    // The limit cuts system ports, not extras: with 25 system names and one extra, 20 - 1 = 19
    // places remain, so ttyS0 to ttyS18 are kept and the extra takes the last place.
    QTest::newRow("at most 20") << Names(many) << QStringList{"/tmp/pty"}
                                << first19 + QStringList{"/tmp/pty"};
    QTest::newRow("duplicates and empty names")
        << Names({"ttyUSB0", "", "ttyUSB0"}) << QStringList() << QStringList{"ttyUSB0"};
}

// The same rows run twice, first through the bare filter and then through the whole path:
// Get_List_ComPort fills Settings.ComPort_Box and the count, and Set_List_ComPort hands that list
// to the window.
void Test_Ports::port_names() {
    QFETCH(QList<Port_Info>, system);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, expected);
    QCOMPARE(Port_Names_Filter(system, extra), expected);
    // And through the search, with the window's list filled from it.
    Ports.Enumerate = [system] { return system; };
    Ports.Extra_Ports = extra;
    // The return value tells whether there is any port to offer, so it is false for an empty list.
    QCOMPARE(Get_List_ComPort(), !expected.isEmpty());
    QCOMPARE(Settings.ComPort_Box, expected);
    QCOMPARE(Ports.Ports_Name_Num, expected.size());
    Set_List_ComPort();
    QCOMPARE(F.View.Port_List, expected);
}

// Three groups in a fixed order: system ports sorted, then extras, then the simulated device. A
// typed name joins the extras, so it becomes the fourth of five entries and SIM stays last.
void Test_Ports::simulated_device_listed_after_every_port() {
    List_System_Ports({"ttyUSB0", "ttyACM0"});
    Ports.Extra_Ports = {"/dev/pts/7"};
    Ports.Simulated_Port = "SIM";
    Get_List_ComPort();
    QCOMPARE(Settings.ComPort_Box, (QStringList{"ttyACM0", "ttyUSB0", "/dev/pts/7", "SIM"}));
    // A name the user types goes before it too.
    Form_Port_OnEnter("/dev/pts/9");
    QCOMPARE(F.View.Port_List,
             (QStringList{"ttyACM0", "ttyUSB0", "/dev/pts/7", "/dev/pts/9", "SIM"}));
}

// Started with a port of the command line that does not answer; the user picks the
// simulated device: it answers, and it is the port to save.
void Test_Ports::simulated_device_chosen_in_the_port_window() {
    List_System_Ports({"ttyUSB0"});
    Ports.Extra_Ports.clear();
    Ports.Simulated_Port = "SIM";
    Settings.ComPort_Name = "ttyUSB0";
    // Marks the name as meant for this run only. Picking a port by hand has to clear the mark,
    // which the last check of this test confirms.
    Settings.ComPort_Run_Only = true;
    Create_Connect();
    QVERIFY(F.Fake());
    // The window opens by itself here: the port did open, but nothing on it answers.
    QVERIFY(F.Run_Until([&] { return F.View.Port_Open; }, 3000));
    QCOMPARE(F.View.Port_List, (QStringList{"ttyUSB0", "SIM"}));
    // Index into the list checked just above, where 0 is ttyUSB0 and 1 is SIM.
    Form_Port_OnChange(1);
    QVERIFY(F.Run_Until([] { return KV.Device_Connect; }, 3000));
    QVERIFY(F.Sim());
    QCOMPARE(Settings.ComPort_Name, QStringLiteral("SIM"));
    QVERIFY(!Settings.ComPort_Run_Only);
}

// While no device answers the main window names the port it listens to; the hint goes with
// the first answer and comes back with the link.
void Test_Ports::search_says_where_it_listens() {
    // Set before the start, so that the port opens but the very first request already goes
    // unanswered.
    F.Device->Settings().Silent = true;
    Create_Connect();
    QCOMPARE(F.View.Search_Text, QStringLiteral("Searching for the KV-R4 on SIM"));
    // Marked as missing before the unplug; the other way round, the search could open the port
    // again at once.
    F.Missing << QStringLiteral("SIM");
    F.Sim()->Unplug();
    QVERIFY(F.Run_Until([&] { return !Ports.ComPortKV; }, 3000));
    // Still listed (named on the command line, say): tried again every second.
    QCOMPARE(F.View.Search_Text,
             QStringLiteral("Searching for the KV-R4 on SIM: waiting for the port"));
    F.Missing.clear();
    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until([] { return KV.Device_Connect; }, 5000));
    QCOMPARE(F.View.Search_Text, QString());
    QCOMPARE(F.View.ECU_Caption, QString("Disconnect")); // the caption is the device's from here

    // No port is listed any more.
    Ports.Extra_Ports.clear();
    // With the extras cleared as well, SIM is neither listed nor there to open, so the text no
    // longer names a port, unlike the waiting text above.
    F.Missing << QStringLiteral("SIM");
    F.Sim()->Unplug();
    QVERIFY(F.Run_Until([&] { return !Ports.ComPortKV && Settings.ComPort_Box.isEmpty(); }, 3000));
    QCOMPARE(F.View.Search_Text, QStringLiteral("Searching for the KV-R4: no port open"));
}

// A device that goes silent is searched for on its port: the main window says so, and the
// port window, offered while no device has answered yet, stays closed.
void Test_Ports::lost_link_searches_on_without_the_port_window() {
    QVERIFY(F.Connect_And_Poll());
    // This flag stays set after the window has been offered, even once the user closes it.
    // Checking that it is still false shows that the window stays closed below for another reason
    // than having been shown before.
    QVERIFY(!Ports.Form_Port_Show);
    F.Device->Settings().Silent = true;
    QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }, 5000));
    // Counted after the link is lost, so that the comparison below sees just the attempts made by
    // the search.
    const int opened = F.Ports_Opened;
    F.Clock->Advance(20000);
    QVERIFY(F.Ports_Opened > opened); // the search goes on
    QCOMPARE(F.View.Port_Shown, 0);
    QVERIFY(!F.View.ECU_ConnectBar_Visible); // the port button is there instead
    QCOMPARE(F.View.ECU_Caption, QString("Disconnect"));
    QCOMPARE(F.View.Search_Text, QStringLiteral("Searching for the KV-R4 on SIM"));
    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until([] { return KV.BUS_Connect; }, 10000));
    QCOMPARE(F.View.Port_Shown, 0);
    QCOMPARE(F.View.Search_Text, QString());
}

// Show_List_ComPort picks from the list made by the last Get_List_ComPort: the saved name if it is
// listed, otherwise the first entry, otherwise an empty name. With ttyUSB0 and ttyUSB1 listed, a
// saved ttyUSB1 is returned as it is, while a saved ttyUSB7 gives ttyUSB0.
void Test_Ports::saved_port_or_the_first_one() {
    QVERIFY(!Get_List_ComPort() || Settings.ComPort_Box == QStringList{"SIM"});
    // The fixture's own extra, SIM, would otherwise stay listed and the empty case at the end
    // could not be reached.
    Ports.Extra_Ports.clear();
    List_System_Ports({"ttyUSB0", "ttyUSB1"});
    Get_List_ComPort();
    Settings.ComPort_Name = QStringLiteral("ttyUSB1");
    QCOMPARE(Show_List_ComPort(), QStringLiteral("ttyUSB1"));
    Settings.ComPort_Name = QStringLiteral("ttyUSB7");
    QCOMPARE(Show_List_ComPort(), QStringLiteral("ttyUSB0"));
    List_System_Ports({});
    Get_List_ComPort();
    QCOMPARE(Show_List_ComPort(), QString());
}

// In both rows the port that appears is SIM. In the second the saved name never shows up, so the
// search has to settle for the port that is there and save its name instead.
void Test_Ports::adapter_plugged_in_later_data() {
    QTest::addColumn<QString>("saved");
    QTest::newRow("the saved port appears") << "SIM";
    QTest::newRow("another port appears") << "ttyUSB0";
}

// No port at start-up; the adapter is plugged in, pulled out while connected, plugged back.
void Test_Ports::adapter_plugged_in_later() {
    QFETCH(QString, saved);
    QStringList plugged;
    Ports.Extra_Ports.clear();
    // Captured by reference: each later assignment to plugged acts as plugging or pulling an
    // adapter, seen at the next listing.
    Ports.Enumerate = [&plugged] { return Names(plugged); };
    Settings.ComPort_Name = saved;
    Create_Connect();
    QVERIFY(F.Run_Until([&] { return F.View.Port_Open; }, 1500));
    F.View.User_Close_Port(); // closing the window does not end the search
    F.Clock->Advance(5000);
    // With nothing listed there is nothing to try, so the saved name alone must not cause an
    // opening.
    QCOMPARE(F.Ports_Opened, 0);
    // This timer repeats the listing; if it stopped here, an adapter plugged in later would go
    // unnoticed.
    QVERIFY(Timers.Timer_Port->Enabled());

    plugged = {"SIM"};
    QVERIFY(F.Run_Until([] { return KV.BUS_Connect; }, 3000));
    QCOMPARE(F.View.Port_List, QStringList{"SIM"});
    QCOMPARE(Settings.ComPort_Name, QStringLiteral("SIM"));

    // Pulled out while connected: "Disconnect" at once, not after six missed answers.
    plugged.clear();
    F.Missing << QStringLiteral("SIM");
    // The checks that follow do not move the clock, so the link must be dropped and the port
    // released within this call.
    F.Sim()->Unplug();
    QCOMPARE(F.View.ECU_Caption, QStringLiteral("Disconnect"));
    QVERIFY(!KV.Device_Connect);
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(Timers.Timer_Port->Enabled());
    // Unlike the caption, the window's list changes only with the next listing, so this needs
    // simulated time to pass.
    QVERIFY(F.Run_Until([&] { return F.View.Port_List.isEmpty(); }, 1500));

    // Plugged back: connected again without a click.
    F.Missing.clear();
    plugged = {"SIM"};
    QVERIFY(F.Run_Until([] { return KV.BUS_Connect; }, 3000));
    QCOMPARE(F.View.Port_List, QStringList{"SIM"});
}

void Test_Ports::start_up_connects_the_saved_port() {
    List_System_Ports({"FAKE"});
    QVERIFY(F.Connect_And_Poll());
    QCOMPARE(F.View.Port_List, (QStringList{"FAKE", "SIM"}));
    // SIM is the second entry on purpose: code that simply took the first port would select 0 and
    // fail here.
    QCOMPARE(F.View.Port_Selected, 1);
    QCOMPARE(F.Ports_Opened, 1);
    QCOMPARE(Settings.ComPort_Name, QStringLiteral("SIM"));
    QVERIFY(!F.View.Port_Open);
    // Once the device has answered, the search timer has to be off.
    QVERIFY(!Timers.Timer_Port->Enabled());
    QVERIFY(F.View.ECU_ConnectBar_Visible); // the link indicator instead of the port button
}

void Test_Ports::named_port_is_on_its_way_before_the_system_is_listed_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("opened_before_listing");
    QTest::addColumn<int>("selected");
    // Named on the command line: listed whatever the system reports, so opened at once.
    QTest::newRow("named") << "SIM" << 1 << 1;
    // A system port only once the system lists it (a Bluetooth one never is).
    QTest::newRow("system port") << "ttyUSB0" << 0 << 0;
}

// Enumerate serves as a probe: it notes how far the start has come at the moment the system is
// asked for its ports. Listing can take time, so a named port should have its first request
// waiting by then, while a system port must wait for the list.
void Test_Ports::named_port_is_on_its_way_before_the_system_is_listed() {
    QFETCH(QString, saved);
    QFETCH(int, opened_before_listing);
    QFETCH(int, selected);
    Settings.ComPort_Name = saved;
    // -1 cannot come from the counter, so a listing that never took place fails the comparison
    // instead of passing as zero openings.
    int opened_when_listed = -1;
    bool request_ready_when_listed = false;
    Ports.Enumerate = [&] {
        opened_when_listed = F.Ports_Opened;
        request_ready_when_listed = KV.Transmit_Execute && Timers.Timer_Transmit->Enabled();
        return Names({"rfcomm0", "ttyUSB0"});
    };
    Create_Connect();
    QCOMPARE(opened_when_listed, opened_before_listing);
    QCOMPARE(request_ready_when_listed, opened_before_listing == 1);
    // Listed, selected and opened once, as when the list came first.
    QCOMPARE(F.View.Port_List, (QStringList{"ttyUSB0", "SIM"}));
    QCOMPARE(F.View.Port_Selected, selected);
    // For the named port the listing comes after the opening and must not open it a second time.
    QCOMPARE(F.Ports_Opened, 1);
    QCOMPARE(Ports.ComPortKV->PortName(), saved);
    // Still on, because no simulated time has passed and the device has not answered yet.
    QVERIFY(Timers.Timer_Port->Enabled());
}

// A link lost because its port left the list does open the window, whereas a device that merely
// went silent does not, as lost_link_searches_on_without_the_port_window shows.
void Test_Ports::vanished_port_opens_the_port_window() {
    List_System_Ports({"ttyUSB0"});
    QVERIFY(F.Connect_And_Poll());
    // The adapter is pulled and no longer listed.
    Ports.Extra_Ports.clear();
    F.Missing << QStringLiteral("SIM");
    F.Sim()->Unplug();
    QVERIFY(F.Run_Until([&] { return F.View.Port_Open; }, 3000));
    QCOMPARE(F.View.Port_Shown, 1);
    QCOMPARE(F.View.Port_List, QStringList{"ttyUSB0"});
    // -1 means nothing is selected: the remaining ttyUSB0 is offered, but the choice is left to
    // the user.
    QCOMPARE(F.View.Port_Selected, -1);
    QVERIFY(!F.View.ECU_ConnectBar_Visible); // the port button is offered
    // The user chooses the port that is there.
    Form_Port_OnChange(0);
    QCOMPARE(Settings.ComPort_Name, QStringLiteral("ttyUSB0"));
    QVERIFY(F.Fake());
}

void Test_Ports::port_window_closed_by_the_user_stays_closed() {
    F.Device->Settings().Silent = true;
    Create_Connect();
    QVERIFY(F.Run_Until([&] { return F.View.Port_Open; }, 3000));
    F.View.User_Close_Port();
    // The flag outlives the window. It records that the window was offered, which keeps the search
    // from opening it again.
    QVERIFY(Ports.Form_Port_Show);
    const int opened = F.Ports_Opened;
    F.Clock->Advance(20000);
    // Port_Shown counts openings, so 1 is the opening before the user closed it and 20 more
    // seconds of searching added none.
    QCOMPARE(F.View.Port_Shown, 1);
    QVERIFY(F.Ports_Opened > opened); // the search goes on without the window
    // The device comes back: the program closes nothing it did not open.
    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until([] { return KV.BUS_Connect; }, 10000));
    // Port_Closed counts closings asked for by the program; the one made through User_Close_Port
    // is not among them.
    QCOMPARE(F.View.Port_Closed, 0);
}

void Test_Ports::choosing_another_port_reconnects() {
    List_System_Ports({"FAKE"});
    QVERIFY(F.Connect_And_Poll());
    Form_Port_OnShow();
    // Index 0 is FAKE, since SIM is an extra and comes after the system's ports. The checks up to
    // the clock step expect the old link to be gone as soon as this call returns.
    Form_Port_OnChange(0);
    QCOMPARE(Settings.ComPort_Name, QStringLiteral("FAKE"));
    QVERIFY(!KV.Device_Connect);
    QCOMPARE(F.View.ECU_Caption, QStringLiteral("Disconnect"));
    QVERIFY(F.Fake());
    // The first request leaves only after this delay, so the clock has to move before anything can
    // be found in Written.
    F.Clock->Advance(Settings.Delay_Answer);
    // Exactly one frame on the new port. Its last byte is the sum of the others: 0x2C + 3 * 0x21 =
    // 0x8F.
    QCOMPARE(F.Fake()->Written, QList<QByteArray>{Bytes({0x2C, 0x21, 0x21, 0x21, 0x8F})});
}

// Tried both ways, by index as the window does and by name. Opening the port again would break a
// working link just because the user confirmed the current choice.
void Test_Ports::choosing_the_open_port_does_not_reopen_it() {
    QVERIFY(F.Connect_And_Poll());
    Form_Port_OnShow();
    const int opened = F.Ports_Opened;
    Form_Port_OnChange(Port_Index(QStringLiteral("SIM")));
    Set_Num_ComPort(QStringLiteral("SIM"));
    QCOMPARE(F.Ports_Opened, opened);
    QVERIFY(KV.Device_Connect);
}

// An empty name is what Show_List_ComPort returns when no port is listed, so connecting to it must
// end in a message and no attempt to open.
void Test_Ports::ports_not_found_message() {
    Port_Connect(QString());
    QCOMPARE(F.View.Messages.size(), 1);
    QCOMPARE(F.View.Messages[0].Text, QStringLiteral("Ports not found"));
    QCOMPARE(F.View.Messages[0].Num, int(MSG_Num_Port_Error));
    QCOMPARE(F.View.Messages[0].Color, MSG_Color_Error);
    QCOMPARE(F.Ports_Opened, 0);
}

void Test_Ports::permission_message_once_per_port() {
    const QString device = F.Folder + QStringLiteral("ttyDENIED");
    Test_Write_File(device, QByteArray());
    Ports.Factory = [](const QString& in_Name) -> std::unique_ptr<TComPort> {
        // A new denied port for each attempt, so the rule of one message cannot rest on anything
        // kept in the port object.
        return std::make_unique<TDenied_ComPort>(in_Name);
    };
    Ports.Extra_Ports = {device};
    Settings.ComPort_Name = device;
    Create_Connect();
    // Long enough for several attempts, each of which fails the same way.
    F.Clock->Advance(5000);
    QCOMPARE(F.View.Messages.size(), 1);
    // Only the start and the path are compared, because the rest of the sentence depends on owner,
    // group and rights, as the rows of permission_hint_data show.
    QVERIFY(F.View.Messages[0].Text.startsWith(QStringLiteral("No permission to")));
    QVERIFY(F.View.Messages[0].Text.contains(device));
    QVERIFY(!Ports.ComPortKV);
}

// The advice to join a group is given in one row only, where joining would help: the group may
// read and write, is not root and does not bear the owner's name. In the other rows the text just
// names the missing right or rights.
void Test_Ports::permission_hint_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("group_read_write");
    QTest::addColumn<QString>("hint");
    const QString join = "No permission to use the port ttyUSB0. Add your user to the group "
                         "\"dialout\" (sudo usermod -aG dialout $USER) and log in again";
    const QString both = "No permission to read and write the port ttyUSB0";
    QTest::newRow("adapter group") << "root"
                                   << "dialout" << false << false << true << join;
    QTest::newRow("root group") << "root"
                                << "root" << false << false << true << both;
    QTest::newRow("private group") << "anna"
                                   << "anna" << false << false << true << both;
    // The same group as in the first row, but without rights of its own, so joining it would
    // change nothing.
    QTest::newRow("group may not use it") << "root"
                                          << "dialout" << false << false << false << both;
    QTest::newRow("no group") << ""
                              << "" << false << false << false << both;
    QTest::newRow("only reading missing")
        << "anna"
        << "anna" << false << true << true << "No permission to read the port ttyUSB0";
    QTest::newRow("only writing missing")
        << "anna"
        << "anna" << true << false << true << "No permission to write to the port ttyUSB0";
}

// The text is made from plain values, so no file with a special owner is needed. The three flags
// stand side by side in the braces, where a swapped pair would still compile; the order is
// readable, writable, group_read_write.
void Test_Ports::permission_hint() {
    QFETCH(QString, owner);
    QFETCH(QString, group);
    QFETCH(bool, readable);
    QFETCH(bool, writable);
    QFETCH(bool, group_read_write);
    QFETCH(QString, hint);
    QCOMPARE(Port_Permission_Text("ttyUSB0", {owner, group, readable, writable, group_read_write}),
             hint);
}

void Test_Ports::serial_port_that_does_not_exist() {
    TSerial_ComPort port(QStringLiteral("/nonexistent/ttyKV0"));
    // A failed opening leaves an object carrying an error code. The code is the same for a
    // missing, a busy and a forbidden port; Not_Found, In_Use and Permission_Denied tell them
    // apart.
    QCOMPARE(port.ERR_ComPort(), ERR_ComPort_Create);
    QVERIFY(!port.Permission_Denied());
    port.Write(QByteArray("x")); // harmless on a port that never opened

    QVERIFY(port.Not_Found());

    // Named on the command line: said once in the main window's message bar, then searched.
    Ports.Factory = nullptr;
    Ports.Extra_Ports = {QStringLiteral("/nonexistent/ttyKV0")};
    Settings.ComPort_Name = Ports.Extra_Ports[0];
    Create_Connect();
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(Timers.Timer_Port->Enabled());
    F.Clock->Advance(3000);
    // Three seconds of further attempts must not repeat the message.
    QCOMPARE(F.View.Messages.size(), 1);
    QCOMPARE(F.View.Messages[0].Parent, int(MSG_Parent_GEN));
    QCOMPARE(F.View.Messages[0].Text,
             QStringLiteral("The port /nonexistent/ttyKV0 does not exist"));
    QCOMPARE(F.View.Messages[0].Color, MSG_Color_Error);
}

void Test_Ports::serial_port_is_exclusive_and_carries_bytes() {
#ifdef Q_OS_UNIX
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
    // O_NONBLOCK lets the read further down return at once when nothing has arrived, so the wait
    // there can time out instead of hanging.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(master >= 0);
    // Granting and unlocking must both come before the other end is opened by its path.
    QCOMPARE(::grantpt(master), 0);
    QCOMPARE(::unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied right away.
    const QString path = QString::fromLocal8Bit(::ptsname(master));

    TSerial_ComPort first(path);
    QCOMPARE(first.ERR_ComPort(), 0);
    {
        // Lives only in this block, so it is gone before the program makes its own attempt; first
        // stays open and keeps the port taken.
        TSerial_ComPort second(path);
        QCOMPARE(second.ERR_ComPort(), ERR_ComPort_Create);
        QVERIFY(second.In_Use());
        QVERIFY(!second.Permission_Denied());
    }
    // A second copy of the program searching that port says why, once, and keeps searching.
    Ports.Factory = nullptr;
    Ports.Extra_Ports = {path};
    Settings.ComPort_Name = path;
    Create_Connect();
    QVERIFY(!Ports.ComPortKV);
    F.Clock->Advance(3000);
    QCOMPARE(F.View.Messages.size(), 1);
    QCOMPARE(F.View.Messages[0].Text,
             QStringLiteral("The port %1 is in use by another program").arg(path));
    QVERIFY(Timers.Timer_Port->Enabled());

    QByteArray received;
    // Appends, because the bytes may arrive in several pieces.
    first.OnRead = [&](const QByteArray& in_Bytes) { received += in_Bytes; };
    first.Write(QByteArray("\x2C\x21\x21\x21\x8F", 5));
    QByteArray request;
    // Real input and output needs real time: this macro runs the event loop between tries, which
    // moving the simulated clock would not replace.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            char buf[16];
            const ssize_t n = ::read(master, buf, sizeof buf);
            // read gives -1 while nothing is waiting, and that must not be used as a length.
            if (n > 0) request.append(buf, n);
            return request.size() >= 5;
        }(),
        5000);
    QCOMPARE(request, QByteArray("\x2C\x21\x21\x21\x8F", 5));
    // An answer whose last byte is again the sum of the rest: 0x2C + 0x21 + 0x0D + 0x20 = 0x7A.
    QCOMPARE(::write(master, "\x2C\x21\x0D\x20\x7A", 5), ssize_t(5));
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("\x2C\x21\x0D\x20\x7A", 5), 5000);

    // The other end goes away, like a pulled adapter: the port reports a read error.
    ::close(master);
    // The loss is noticed in the event loop some time after the close, so the error has to be
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(first.ERR_ComPort() != 0, 5000);
    QCOMPARE(first.ERR_ComPort(), ERR_ComPort_Read);
#else
    QSKIP("pseudo-terminals are a Unix feature");
#endif
}

// Starts a core application without a graphical platform, which is enough because F.View stands in
// for the windows. The event loop it provides is still needed by the real serial port.
QTEST_GUILESS_MAIN(Test_Ports)
#include "tst_ports.moc"
