// The script sequencer: the connect sequence by firmware, the bus search, steady polling
// with the user's requests between polls, the event queue, the interpreter's control
// codes, script errors and the switch to and from the loader.

#include "Link_Fixture.h"

#include <QtTest>

// Needed so that Sim_Settings can be stored in a QVariant: the data table of connect_sequence
// keeps a whole device description in a column and QFETCH takes it out again.
Q_DECLARE_METATYPE(Sim_Settings)

namespace {

// The request built by the last run, read from the frame buffer.
int Built() {
    // The frame buffer is counted from 1: the header is in 1 and the command in 2, so this tells
    // which request was built without looking at its data.
    return KV.Buf[2];
}

// Loader steps that build their frames like the loader does; answers are fed by hand.
void Install_Test_Loader(bool* in_Programming) {
    // The third hook keeps the pointer, not the value, so the flag must outlive every call the
    // sequencer may make to it.
    SCR_Loader.FUN_set_Connect_LDR = [] {
        KV.Transmit_Mass[1] = LDR_Header;
        KV.Transmit_Byte = 5;
        // An answer of five bytes is header, command, two data bytes and checksum, the shape the
        // loader test feeds by hand.
        KV.Answer_byte = 5;
        set_Buf_2_3_4(LDR_Connect_Command);
    };
    SCR_Loader.FUN_get_Connect_LDR = [] {
        KV.Loader_Connect = true;
        return true;
    };
    SCR_Loader.LDR_Programming = [in_Programming] { return *in_Programming; };
}

} // namespace

// Three ways of driving the sequencer are used: against the simulated device in virtual time, with
// answers fed by hand to a fake port, and by filling the script store and calling check_SCR_Block
// directly. The results are read from the requests the device received, from the global KV, CFG
// and SCR records and from what F.View recorded.
class Test_Sequencer : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;

private slots:
    // Qt Test calls this before each test and before each data row, so the global records start
    // fresh; tests that need another device call F.Reset again with its settings.
    void init() { F.Reset(); }
    void cleanup() { F.Done(); }

    void connect_sequence_data();
    void connect_sequence();
    void bus_search_counts_then_connects();
    void bus_not_found_keeps_polling_scan_status();
    void queued_request_is_served_between_two_polls();
    void events_are_served_once_and_in_order();
    void event_queue_keeps_ten_distinct_codes();
    void configuration_write_reads_back_equal();
    void unsupported_device_repeats_identification();
    void counted_jump_repeats_then_goes_on();
    void script_errors_show_once_and_never_stall();
    void loader_button_switches_to_the_loader_and_back();
    void loader_button_without_loader_steps_keeps_the_link();
};

// Each row lists the first commands the device must receive, in order. From 1.05 an extra
// configuration read stands between CAP and SCN.
void Test_Sequencer::connect_sequence_data() {
    QTest::addColumn<Sim_Settings>("device");
    QTest::addColumn<QList<int>>("commands");
    const int ECU = Get_Block_ECU_Command, CAP = Get_Block_CAP_Command,
              CFG_ = Get_Block_CFG_Command, SCN = Get_Block_SCN_Command,
              CMD_ = Set_Block_CMD_Command, GEN = Get_Block_GEN_Command;
    // Before 1.05 the configuration is not read while connecting.
    QTest::newRow("1.04 OBD") << Sim_Settings::Firmware_1_04()
                              << QList<int>{ECU, CAP, SCN, CFG_, CMD_, GEN};
    QTest::newRow("1.05 OBD") << Sim_Settings::Firmware_1_05()
                              << QList<int>{ECU, CAP, CFG_, SCN, CFG_, CMD_, GEN};
    QTest::newRow("1.12 OBD") << Sim_Settings::Firmware_1_12()
                              << QList<int>{ECU, CAP, CFG_, SCN, CFG_, CMD_, GEN};
    // On the internal bus no PIDs are switched on: straight to general data.
    Sim_Settings j1939 = Sim_Settings::Firmware_1_20();
    j1939.J1939 = true;
    QTest::newRow("1.20 J1939") << j1939 << QList<int>{ECU, CAP, CFG_, SCN, CFG_, GEN, GEN};
}

void Test_Sequencer::connect_sequence() {
    QFETCH(Sim_Settings, device);
    QFETCH(QList<int>, commands);
    F.Reset(device);
    Create_Connect();
    // Polling goes on after the connect sequence, so at least as many requests as the row lists
    // are awaited and only that many are compared.
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() >= commands.size(); }, 5000));
    QCOMPARE(F.Commands_Received().mid(0, commands.size()), commands);
    QVERIFY(KV.Device_Connect);
    QVERIFY(KV.BUS_Connect);
    // The long configuration block starts with 1.12: the 1.04 and 1.05 rows expect 64, the 1.12
    // and 1.20 rows 128.
    QCOMPARE(KV.CFG_Answer_Data_Num, device.Firmware >= 112 ? 128 : 64);
    QCOMPARE(CFG.Bus, device.J1939);
    // The configuration answer reached the windows.
    QCOMPARE(F.View.Events_Title, QStringLiteral("Cars support"));
    QCOMPARE(F.View.Bus_Status_Text, QStringLiteral("Connect"));
    QVERIFY(F.View.Bus_Text.startsWith(CFG_Default_Row().Name + QLatin1Char('\n')));
}

void Test_Sequencer::bus_search_counts_then_connects() {
    F.Reset(Sim_Settings::Bus_Searching(5));
    Create_Connect();
    QStringList texts;
    QList<int> bars;
    // The condition also takes the samples: each time it is checked it stores the bus text if that
    // differs from the last one stored, so a text that stays on for many checks is kept once.
    QVERIFY(F.Run_Until(
        [&] {
            if (texts.isEmpty() || texts.last() != F.View.Bus_Text) {
                texts << F.View.Bus_Text;
                bars << F.View.Bus_Bar;
            }
            return KV.BUS_Connect;
        },
        10000));
    QStringList searching;
    for (const QString& t : texts)
        if (t.startsWith(QLatin1String("Search ("))) searching << t;
    // Three stored search texts mean the text changed while searching, since equal neighbours are
    // not stored.
    QVERIFY(searching.size() >= 3);
    // While searching the status label is hidden and the bar spans the panel.
    QVERIFY(F.View.Log.contains(QStringLiteral("GEN_Bus_Status_Visible(0)")));
    // The bar is small again by now, so its wide state during the search can only be seen in the
    // log of calls.
    QVERIFY(F.View.Log.contains(QStringLiteral("GEN_Bus_Bar_Wide(1)")));
    // Connected: the scanning window offers PIDs on the OBD connector, the bar is small again.
    QVERIFY(F.View.Bus_Status_Visible);
    QVERIFY(!F.View.Bus_Bar_Wide);
    QVERIFY(F.View.PIDs_Visible);
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Get_Block_GEN_Command; }, 2000));
}

void Test_Sequencer::bus_not_found_keeps_polling_scan_status() {
    F.Reset(Sim_Settings::Bus_Not_Found(3));
    Create_Connect();
    QVERIFY(F.Run_Until(
        [&] { return F.View.Bus_Text == QLatin1String("Search stopped.\nProtocol not detected"); },
        5000));
    const int received = F.Device->Requests_Received();
    // More than ten requests in 2000 of virtual time means the status is still asked at least
    // every 200 on average, not just once after the search has stopped.
    F.Clock->Advance(2000);
    QVERIFY(F.Device->Requests_Received() > received + 10);
    for (int c : F.Commands_Received().mid(received))
        QCOMPARE(c, int(Get_Block_SCN_Command));
    QVERIFY(!KV.BUS_Connect);
}

void Test_Sequencer::queued_request_is_served_between_two_polls() {
    QVERIFY(F.Connect_And_Poll());
    // Waiting for Transmit_Execute to clear before emptying the device's record keeps the earlier
    // poll out of the list, which is compared exactly below.
    QVERIFY(F.Run_Until([] { return !KV.Transmit_Execute; }, 1000));
    F.Device->Clear_Received();
    Set_SCR_Event_Command(Event_Get_CFG);
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() >= 3; }, 2000));
    // The poll in flight is answered first, then the request, then polling goes on.
    QCOMPARE(F.Commands_Received(),
             (QList<int>{Get_Block_CFG_Command, Get_Block_GEN_Command, Get_Block_GEN_Command}));
}

void Test_Sequencer::events_are_served_once_and_in_order() {
    QVERIFY(F.Connect_And_Poll());
    QVERIFY(F.Run_Until([] { return !KV.Transmit_Execute; }, 1000));
    F.Device->Clear_Received();
    Set_SCR_Event_Command(Event_Get_CFG);
    Set_SCR_Event_Command(Event_Get_CAP);
    Set_SCR_Event_Command(Event_Get_CFG);
    // Element 0 holds the number of waiting codes, not a code. It is 2 after three calls because
    // the second Event_Get_CFG was already waiting.
    QCOMPARE(SCR.SCR_Event_Command[0], 2);
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() >= 5; }, 2000));
    // One poll stands between the two events, so a full queue cannot hold up the general data.
    QCOMPARE(F.Commands_Received(),
             (QList<int>{Get_Block_CFG_Command, Get_Block_GEN_Command, Get_Block_CAP_Command,
                         Get_Block_GEN_Command, Get_Block_GEN_Command}));
}

// Twelve codes are offered and ten kept: 11 and 12 are dropped, and the first ten come out in the
// order they went in. An empty queue returns 0, so 0 cannot be used as an event code.
void Test_Sequencer::event_queue_keeps_ten_distinct_codes() {
    for (int code = 1; code <= 12; ++code)
        Set_SCR_Event_Command(static_cast<Byte>(code));
    QCOMPARE(SCR.SCR_Event_Command[0], SCR_Event_Command_Max);
    for (int code = 1; code <= 10; ++code)
        QCOMPARE(Get_SCR_Event_Command(), code);
    QCOMPARE(Get_SCR_Event_Command(), 0);
    QCOMPARE(SCR.SCR_Event_Command[0], 0);
}

void Test_Sequencer::configuration_write_reads_back_equal() {
    QVERIFY(F.Connect_And_Poll());
    // Bits 0 and 2 put slots 1 and 3 in use; the filter boxes checked at the end follow the same
    // bits.
    CFG.Access = 0b101;
    CFG.Cmd_Code[3] = 0x18FEF100;
    CFG.Cmd_Byte[3] = 2;
    CFG.CLV_Limit = 90;
    CFG.CLV_Off = 85;
    CFG.CLV_Speed = true;
    CFG.CLV_SpeedDiv = 9;
    CFG.Max_Speed_On = true;
    CFG.Max_Speed = 120;
    CFG.ADR_Filters = 0x05;
    CFG.CAR_Data_Num = QStringLiteral("AB123");
    // A copy is needed because CFG is wiped before the second read.
    const CFG_Record sent = CFG;
    Set_SCR_Event_Command(Event_Set_CFG);
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Set_Block_CFG_Command; }, 2000));
    QByteArray frame;
    // Takes the data without header, command and checksum; in a frame of 131 bytes these are bytes
    // 3 to 130, 128 in all. It must be done now, as the next request overwrites Transmit_Mass.
    for (int i = 3; i < KV.Transmit_Byte; ++i)
        frame.append(static_cast<char>(KV.Transmit_Mass[i]));
    // The vehicle file follows the device's read-back.
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Get_Block_CFG_Command; }, 2000));
    // A general data request after the configuration read shows that the script has moved on from
    // the read-back, so the stored block and the vehicle file can be checked.
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Get_Block_GEN_Command; }, 2000));
    QCOMPARE(F.Device->Config_Block(), frame);
    QVERIFY(QFileInfo::exists(KV.Config_File_Path + QStringLiteral("AB123.cfg")));

    // With the record blank, the values compared below can only come from the device's answer.
    CFG = CFG_Record();
    Set_SCR_Event_Command(Event_Get_CFG);
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Get_Block_CFG_Command; }, 2000));
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Get_Block_GEN_Command; }, 2000));
    QCOMPARE(CFG.Access, sent.Access);
    QCOMPARE(CFG.Cmd_Code[3], sent.Cmd_Code[3]);
    QCOMPARE(CFG.Cmd_Byte[3], sent.Cmd_Byte[3]);
    QCOMPARE(CFG.CLV_Limit, sent.CLV_Limit);
    QCOMPARE(CFG.CLV_Off, sent.CLV_Off);
    QCOMPARE(CFG.CLV_Speed, true);
    QCOMPARE(CFG.CLV_SpeedDiv, 9);
    QCOMPARE(CFG.Max_Speed_On, true);
    QCOMPARE(CFG.Max_Speed, 120);
    QCOMPARE(CFG.ADR_Filters, 0x05);
    QCOMPARE(CFG.CAR_Data_Num, QStringLiteral("AB123"));
    QVERIFY(F.View.Boxes[1].Filter && !F.View.Boxes[2].Filter && F.View.Boxes[3].Filter);
}

void Test_Sequencer::unsupported_device_repeats_identification() {
    Sim_Settings device;
    device.Generation = 14;
    F.Reset(device);
    Create_Connect();
    F.Clock->Advance(3000);
    QVERIFY(F.Device->Requests_Received() > 10);
    for (int c : F.Commands_Received())
        QCOMPARE(c, int(Get_Block_ECU_Command));
    QVERIFY(KV.Program_Update);
    QVERIFY(!KV.Device_Connect);
    QCOMPARE(F.View.Messages.size(), 1); // shown once, later answers are ignored
    QCOMPARE(F.View.Messages[0].Num, int(MSG_Num_Old_Version));
    QCOMPARE(F.View.Messages[0].Color, MSG_Color_Error);
    QCOMPARE(F.View.Messages[0].Text,
             QStringLiteral(
                 "This program does not support this device and will be closed. Update Software"));
    // The message's countdown sets Program_Close; the next answer closes the program.
    KV.Program_Close = true;
    QVERIFY(F.Run_Until([&] { return F.View.GEN_Closed == 1; }, 1000));
}

void Test_Sequencer::counted_jump_repeats_then_goes_on() {
    // General data three times (the counter runs to its limit 2), then scan status.
    SCR.SCR_Block_Cnt = 0;
    for (int e : {SCR_FUN_Get_Block_GEN, SCR_Global_GoTo, 1, 2, 0, SCR_FUN_Get_Block_SCN,
                  SCR_Global_Loop, 1})
        set_SCR_Block(e);
    // Filling the store moves the same counter that running it uses, so it is set to 0 before
    // both.
    SCR.SCR_Block_Cnt = 0;
    QList<int> built;
    for (int run = 0; run < 5; ++run) {
        // Each call runs the script up to the next built frame. The steps stand at 1 to 8, with
        // the jump's target 1, limit 2 and counter in 3, 4 and 5. Runs 1 to 3 build general data,
        // the last two by jumping back; run 4 finds the limit reached and goes on to scan status;
        // run 5 loops to step 1.
        check_SCR_Block();
        built << Built();
    }
    QCOMPARE(built, (QList<int>{Get_Block_GEN_Command, Get_Block_GEN_Command, Get_Block_GEN_Command,
                                Get_Block_SCN_Command, Get_Block_GEN_Command}));
    QCOMPARE(SCR.SCR_Block[5], 0); // the counter starts again after its limit
    QVERIFY(F.View.Script_Errors.isEmpty());
}

void Test_Sequencer::script_errors_show_once_and_never_stall() {
    // Unknown steps are reported once and skipped.
    SCR.SCR_Block_Cnt = 0;
    for (int e : {99, 150, SCR_FUN_Set_Block_SCN, SCR_FUN_Get_Block_GEN})
        set_SCR_Block(e);
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block();
    QCOMPARE(Built(), int(Get_Block_GEN_Command));
    // The message names position 1 and code 99, the first unknown step; 150 adds no second
    // message.
    QCOMPARE(F.View.Script_Errors,
             QStringList{QStringLiteral("Error Script\n\rScript number : 1\n\rScript : 99")});

    // A script that never builds a frame, or leaves the store, falls back to connecting.
    for (const QList<int>& script :
         {QList<int>{SCR_Global_Loop, 1}, QList<int>{SCR_Global_Jump, 500},
          QList<int>{SCR_Global_NEW_Script, set_SCR_Block_get_LDR_Connect_Number}}) {
        // Clearing the whole store keeps steps of the previous script from following the shorter
        // one.
        SCR.SCR_Block = {};
        SCR.SCR_Block_Cnt = 0;
        for (int e : script)
            set_SCR_Block(e);
        SCR.SCR_Block_Cnt = 0;
        // Without this a command left from the previous pass could pass for a newly built one.
        KV.Buf[2] = 0;
        check_SCR_Block();
        QCOMPARE(Built(), int(Get_Block_ECU_Command));
    }
    QCOMPARE(F.View.Script_Errors.size(), 1);
}

void Test_Sequencer::loader_button_switches_to_the_loader_and_back() {
    bool programming = false;
    Install_Test_Loader(&programming);
    Port_Connect(QStringLiteral("FAKE"));
    F.Clock->Advance(Settings.Delay_Answer);
    TTest_ComPort* port = F.Fake();
    F.View.LDR_Pressed = true;
    // The button is already pressed when this identification answer arrives, so the next frame
    // sent is the loader's and not the next step of the connect sequence.
    port->Feed(Make_Frame(0x2C, 0x21, Bytes({13, 32})));
    F.Clock->Advance(Settings.Delay_Answer);
    // The last byte is the low byte of the sum: FC + 81 + 81 + 81 = 27F, so 7F.
    QCOMPARE(port->Written.last(), Bytes({0xFC, 0x81, 0x81, 0x81, 0x7F}));

    port->Feed(Make_Frame(0xFC, 0x81, Bytes({1, 2})));
    QVERIFY(KV.Loader_Connect);
    F.Clock->Advance(Settings.Delay_Answer);
    QCOMPARE(port->Written.last().at(1), char(0x81)); // not programming: connect again

    // The button is looked at when a loader answer comes in: after release the next one ends
    // loader mode, and the following request is the identification again.
    F.View.LDR_Pressed = false;
    port->Feed(Make_Frame(0xFC, 0x81, Bytes({1, 2})));
    QVERIFY(!KV.Loader_Connect);
    F.Clock->Advance(Settings.Delay_Answer);
    QCOMPARE(port->Written.last(), Bytes({0x2C, 0x21, 0x21, 0x21, 0x8F}));
    QVERIFY(F.View.Script_Errors.isEmpty());
}

void Test_Sequencer::loader_button_without_loader_steps_keeps_the_link() {
    QVERIFY(F.Connect_And_Poll());
    F.View.LDR_Pressed = true;
    F.Clock->Advance(1000);
    // The button was held for the whole 1000, yet the missing steps are reported once.
    QCOMPARE(F.View.Script_Errors.size(), 1);
    F.View.LDR_Pressed = false;
    F.Device->Clear_Received();
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Get_Block_GEN_Command; }, 3000));
    QVERIFY(KV.Device_Connect);
    QVERIFY(Timers.Timer_Transmit->Enabled());
}

// No GUI application is needed, as F.View only records what would be shown. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(Test_Sequencer)
#include "tst_sequencer.moc"
