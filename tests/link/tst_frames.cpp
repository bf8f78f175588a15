// Frames, the send delay and answer time-out, answer assembly, retries and disconnects.

#include "Link_Fixture.h"

#include <QtTest>

class Test_Frames : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;

    // Opens the fake port "FAKE" and lets the identification request go out.
    TTest_ComPort* Open_Fake() {
        Port_Connect(QStringLiteral("FAKE"));
        F.Clock->Advance(Settings.Delay_Answer);
        return F.Fake();
    }

private slots:
    void init() { F.Reset(); }
    void cleanup() { F.Done(); }

    void read_requests_data();
    void read_requests();
    void request_goes_out_after_the_send_delay();
    void split_answer_is_assembled();
    void stray_bytes_are_not_an_answer();
    void bytes_after_an_answer_are_not_another_answer();
    void bytes_beyond_the_buffer_are_dropped();
    void wrong_checksum_is_repeated_300ms_after_the_write();
    void six_silent_answers_close_the_port_and_the_search_reopens_it();
    void identification_time_out_restarts_the_connect_script();
    void capabilities_time_out_restarts_the_connect_script();
    void announcement_ack_does_not_reset_the_counter();
    void program_close_waits_for_the_next_answer();
    void port_error_on_delivery_closes_the_port();
    void failed_write_keeps_the_frame_pending();
    void unplugged_device_is_reconnected();
    void unparsable_version_closes_the_port();
};

void Test_Frames::read_requests_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("payload"); // the length the device announced for it
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answer");
    QTest::newRow("identification")
        << SCR_FUN_Get_Block_ECU << 0 << Bytes({0x2C, 0x21, 0x21, 0x21, 0x8F}) << 5;
    QTest::newRow("capabilities") << SCR_FUN_Get_Block_CAP << 32
                                  << Bytes({0x2C, 0x24, 0x24, 0x24, 0x98}) << 35;
    QTest::newRow("general data") << SCR_FUN_Get_Block_GEN << 46
                                  << Bytes({0x2C, 0x25, 0x25, 0x25, 0x9B}) << 49;
    QTest::newRow("configuration")
        << SCR_FUN_Get_Block_CFG << 128 << Bytes({0x2C, 0x26, 0x26, 0x26, 0x9E}) << 131;
    QTest::newRow("PIDs") << SCR_FUN_Get_Block_PID << 0 << Bytes({0x2C, 0x28, 0x28, 0x28, 0xA4})
                          << 19;
    QTest::newRow("scan status") << SCR_FUN_Get_Block_SCN << 4
                                 << Bytes({0x2C, 0x29, 0x29, 0x29, 0xA7}) << 7;
    QTest::newRow("listen length")
        << SCR_FUN_Get_Bytes_LSN << 0 << Bytes({0x2C, 0x2B, 0x2B, 0x2B, 0xAD}) << 5;
    QTest::newRow("listen data") << SCR_FUN_Get_Block_LSN << 36
                                 << Bytes({0x2C, 0x2C, 0x2C, 0x2C, 0xB0}) << 39;
    // A length that cannot fit the frame buffer is expected as the longest frame, never
    // as a wrapped-around short one.
    QTest::newRow("announced 253")
        << SCR_FUN_Get_Block_GEN << 253 << Bytes({0x2C, 0x25, 0x25, 0x25, 0x9B}) << 255;
    QTest::newRow("announced 255")
        << SCR_FUN_Get_Block_LSN << 255 << Bytes({0x2C, 0x2C, 0x2C, 0x2C, 0xB0}) << 255;
    QTest::newRow("announced 0") << SCR_FUN_Get_Block_SCN << 0
                                 << Bytes({0x2C, 0x29, 0x29, 0x29, 0xA7}) << 3;
}

void Test_Frames::read_requests() {
    QFETCH(int, step);
    QFETCH(int, payload);
    QFETCH(QByteArray, frame);
    QFETCH(int, answer);
    KV.Transmit_Mass[1] = ECU_Header;
    const Byte n = static_cast<Byte>(payload);
    KV.CAP_Answer_Data_Num = KV.GEN_Answer_Data_Num = KV.CFG_Answer_Data_Num = n;
    KV.SCN_Answer_Data_Num = KV.LSN_Answer_Data_Num = n;
    SCR.SCR_Block[1] = step;
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block();

    QCOMPARE(KV.Transmit_Byte, 5);
    QCOMPARE(KV.Answer_byte, answer);
    QByteArray built;
    for (int i = 1; i <= 5; ++i)
        built.append(static_cast<char>(KV.Buf[i]));
    QCOMPARE(built, frame);
    QVERIFY(KV.Transmit_Execute);
    QVERIFY(Timers.Timer_Transmit->Enabled());
    QCOMPARE(Timers.Timer_Transmit->Interval(), Settings.Delay_Answer);
}

void Test_Frames::request_goes_out_after_the_send_delay() {
    Settings.Delay_Answer = 60;
    Port_Connect(QStringLiteral("FAKE"));
    F.Clock->Advance(59);
    QVERIFY(F.Fake()->Written.isEmpty());
    F.Clock->Advance(1);
    QCOMPARE(F.Fake()->Written, QList<QByteArray>{Bytes({0x2C, 0x21, 0x21, 0x21, 0x8F})});
    QVERIFY(!KV.Transmit_Execute);
    QCOMPARE(Timers.Timer_Transmit->Interval(), ECU_Answer_Timeout);
    QVERIFY(!F.View.ECU_Bar_Full); // the link indicator blinks off with the request
    QCOMPARE(F.View.Bus_Text, QStringLiteral("Disconnect"));
}

void Test_Frames::split_answer_is_assembled() {
    TTest_ComPort* port = Open_Fake();
    const QByteArray answer = Make_Frame(0x2C, 0x21, Bytes({13, 32}));
    for (int i = 0; i < answer.size() - 1; ++i) {
        port->Feed(answer.mid(i, 1));
        QVERIFY(!KV.Device_Connect);
    }
    port->Feed(answer.right(1));
    QVERIFY(KV.Device_Connect);
    QCOMPARE(KV.CAP_Answer_Data_Num, 32);
    QVERIFY(F.View.ECU_Bar_Full);
    QVERIFY(F.View.ECU_ConnectBar_Visible);
    // The script went on: the capabilities request waits for its send delay.
    QVERIFY(KV.Transmit_Execute);
    QCOMPARE(KV.Buf[2], Get_Block_CAP_Command);
}

void Test_Frames::stray_bytes_are_not_an_answer() {
    Port_Connect(QStringLiteral("FAKE"));
    // The identification request is still waiting for its send delay: an answer-shaped
    // frame now cannot belong to it.
    F.Fake()->Feed(Make_Frame(0x2C, 0x21, Bytes({13, 32})));
    F.Fake()->Feed(Make_Frame(0x2C, 0x21, Bytes({13, 32})));
    QVERIFY(!KV.Device_Connect);
    F.Clock->Advance(Settings.Delay_Answer);
    QCOMPARE(F.Fake()->Written.size(), 1);
    QCOMPARE(KV.Answer_Count, 0);
}

void Test_Frames::bytes_after_an_answer_are_not_another_answer() {
    // The device repeats the 0x22 acknowledgement after every answer, byte by byte. Read as
    // a second answer it would make the script skip the configuration frame.
    Sim_Settings device;
    device.Extra_Bytes = Make_Frame(0x2C, 0x22);
    F.Reset(device);
    F.Sim_Split = 1;
    QVERIFY(F.Connect_And_Poll());
    CFG.CLV_Limit = 77;
    F.Device->Clear_Received();
    Set_SCR_Event_Command(Event_Set_CFG);
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() >= 4; }, 5000));
    const QList<int> sent = F.Commands_Received();
    const qsizetype announce = sent.indexOf(Set_Block_URT_Command);
    QVERIFY(announce >= 0);
    QCOMPARE(sent.at(announce + 1), int(Set_Block_CFG_Command));
    QCOMPARE(static_cast<Byte>(F.Device->Config_Block().at(CFG_CLV_Limit_b - 3)), 77);
}

void Test_Frames::bytes_beyond_the_buffer_are_dropped() {
    TTest_ComPort* port = Open_Fake();
    port->Feed(Make_Frame(0x2C, 0x21, Bytes({13, 252}))); // capabilities: 255-byte frame
    F.Clock->Advance(Settings.Delay_Answer);
    QCOMPARE(KV.Answer_byte, 255);
    port->Feed(QByteArray(200, '\x2C'));
    port->Feed(QByteArray(400, '\x11'));
    QCOMPARE(KV.Answer_Count, 255);
    QCOMPARE(KV.Answer_Mass[255], 0x11);
    QCOMPARE(KV.Answer_Mass[1], 0x2C);
    QVERIFY(KV.Device_Connect); // still waiting; the time-out decides
}

void Test_Frames::wrong_checksum_is_repeated_300ms_after_the_write() {
    QVERIFY(F.Connect_And_Poll());
    F.Device->Settings().Wrong_Checksum = true;
    const int n = F.Device->Requests_Received();
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() == n + 1; }, 1000));
    const std::int64_t first = F.Clock->Now();
    const int rpm = F.View.Count(QStringLiteral("GEN_RPM"));
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() == n + 2; }, 1000));
    QCOMPARE(F.Clock->Now() - first, std::int64_t{ECU_Answer_Timeout});
    const QList<QByteArray>& frames = F.Device->Received_Frames();
    QCOMPARE(frames.at(frames.size() - 1), frames.at(frames.size() - 2));
    QCOMPARE(F.View.Count(QStringLiteral("GEN_RPM")), rpm); // never parsed
    QCOMPARE(KV.DisConnect_Cnt, 1);

    F.Device->Settings().Wrong_Checksum = false;
    QVERIFY(F.Run_Until([&] { return F.View.Count(QStringLiteral("GEN_RPM")) > rpm; }, 1000));
    QCOMPARE(KV.DisConnect_Cnt, 0);
}

void Test_Frames::six_silent_answers_close_the_port_and_the_search_reopens_it() {
    QVERIFY(F.Connect_And_Poll());
    QVERIFY(F.Run_Until([] { return KV.Transmit_Execute; }, 1000)); // a request is built
    F.Device->Settings().Silent = true;
    QVERIFY(F.Run_Until([] { return !KV.Transmit_Execute; }, 1000)); // and goes unanswered
    const std::int64_t last_write = F.Clock->Now();
    const int opened = F.Ports_Opened;
    const int sends = F.View.Count(QStringLiteral("GEN_ECU_Bar(0)"));

    QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }, 5000));
    QCOMPARE(F.Clock->Now() - last_write, std::int64_t{6 * ECU_Answer_Timeout});
    QCOMPARE(F.View.Count(QStringLiteral("GEN_ECU_Bar(0)")) - sends, 5); // five repeats
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(Timers.Timer_Port->Enabled());
    QCOMPARE(F.View.ECU_Caption, QStringLiteral("Disconnect"));
    QVERIFY(!KV.BUS_Connect);
    QCOMPARE(KV.DisConnect_Cnt, 0);

    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until([&] { return F.Ports_Opened > opened; }, 1100));
    QVERIFY(F.Run_Until([] { return KV.Device_Connect && KV.BUS_Connect; }, 3000));
    QVERIFY(!Timers.Timer_Port->Enabled());
    QVERIFY(!F.View.Port_Open); // offered during the search, closed by the answer
}

void Test_Frames::identification_time_out_restarts_the_connect_script() {
    TTest_ComPort* port = Open_Fake();
    QCOMPARE(port->Written.size(), 1);
    F.Clock->Advance(ECU_Answer_Timeout - 1);
    QCOMPARE(port->Written.size(), 1);
    F.Clock->Advance(1);
    // Not repeated at once: the script starts again and its request has a send delay.
    QCOMPARE(port->Written.size(), 1);
    QCOMPARE(KV.DisConnect_Cnt, 1);
    QCOMPARE(SCR.SCR_Block[1], SCR_FUN_Get_Block_ECU);
    F.Clock->Advance(Settings.Delay_Answer);
    QCOMPARE(port->Written.size(), 2);
    QCOMPARE(port->Written.at(1), port->Written.at(0));
}

void Test_Frames::capabilities_time_out_restarts_the_connect_script() {
    Create_Connect();
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() == 1; }, 1000));
    F.Device->Settings().Skip_Answers = 1; // the capabilities answer is lost
    QVERIFY(F.Run_Until([&] { return F.Device->Requests_Received() == 4; }, 2000));
    QCOMPARE(F.Commands_Received(), (QList<int>{Get_Block_ECU_Command, Get_Block_CAP_Command,
                                                Get_Block_ECU_Command, Get_Block_CAP_Command}));
}

void Test_Frames::announcement_ack_does_not_reset_the_counter() {
    QVERIFY(F.Connect_And_Poll());
    Set_SCR_Event_Command(Event_Set_CFG);
    // The announcement is built; its first answer is lost.
    QVERIFY(F.Run_Until([] { return KV.Transmit_Execute && KV.Buf[2] == Set_Block_URT_Command; },
                        2000));
    F.Device->Settings().Skip_Answers = 1;
    QVERIFY(F.Run_Until([] { return KV.Transmit_Execute && KV.Buf[2] == Set_Block_CFG_Command; },
                        2000));
    QCOMPARE(KV.DisConnect_Cnt, 1); // its acknowledgement proved nothing
    QVERIFY(F.Run_Until([] { return KV.Transmit_Execute && KV.Buf[2] == Get_Block_GEN_Command; },
                        2000));
    QCOMPARE(KV.DisConnect_Cnt, 0); // the configuration's did
}

void Test_Frames::program_close_waits_for_the_next_answer() {
    QVERIFY(F.Connect_And_Poll());
    KV.Program_Close = true;
    QCOMPARE(F.View.GEN_Closed, 0);
    QVERIFY(F.Run_Until([&] { return F.View.GEN_Closed == 1; }, 1000));
    QVERIFY(!KV.Device_Connect);
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(!Timers.Timer_Transmit->Enabled());
    const int received = F.Device->Requests_Received();
    F.Clock->Advance(5000);
    QCOMPARE(F.Device->Requests_Received(), received);
    QCOMPARE(F.View.GEN_Closed, 1);
}

void Test_Frames::port_error_on_delivery_closes_the_port() {
    TTest_ComPort* port = Open_Fake();
    port->Fail(ERR_ComPort_Read);
    port->Feed(Make_Frame(0x2C, 0x21, Bytes({13, 32})));
    QVERIFY(!KV.Device_Connect);
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(Timers.Timer_Port->Enabled());
}

void Test_Frames::failed_write_keeps_the_frame_pending() {
    Port_Connect(QStringLiteral("FAKE"));
    F.Fake()->Fail_Writes = true;
    F.Clock->Advance(Settings.Delay_Answer);
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(KV.Transmit_Execute);
    QVERIFY(Timers.Timer_Port->Enabled());
    // Tried again at every tick until the search has opened a port again.
    const int tries = F.View.Count(QStringLiteral("GEN_ECU_Bar(0)"));
    F.Clock->Advance(3 * Settings.Delay_Answer);
    QCOMPARE(F.View.Count(QStringLiteral("GEN_ECU_Bar(0)")) - tries, 3);
}

void Test_Frames::unplugged_device_is_reconnected() {
    QVERIFY(F.Connect_And_Poll());
    const int opened = F.Ports_Opened;
    F.Sim()->Unplug();
    QVERIFY(F.Run_Until([] { return !Ports.ComPortKV; }, 1000));
    QVERIFY(F.Run_Until([&] { return F.Ports_Opened > opened; }, 1100));
    const int rpm = F.View.Count(QStringLiteral("GEN_RPM"));
    QVERIFY(F.Run_Until([&] { return F.View.Count(QStringLiteral("GEN_RPM")) >= rpm + 3; }, 5000));
    QVERIFY(KV.Device_Connect);
}

void Test_Frames::unparsable_version_closes_the_port() {
    Sim_Settings device;
    device.Version_Text = "1.x0";
    F.Reset(device);
    Create_Connect();
    QVERIFY(F.Run_Until([] { return !Ports.ComPortKV; }, 1000));
    QVERIFY(Timers.Timer_Port->Enabled());
    QCOMPARE(KV.ECU_Version, 0);
    // No caption made of it; said once, however often the search meets it again.
    QCOMPARE(F.View.ECU_Caption, QStringLiteral("Disconnect"));
    // The search comes back to the same device and meets the same answer: no crash, no hang.
    const int opened = F.Ports_Opened;
    QVERIFY(F.Run_Until([&] { return F.Ports_Opened >= opened + 2; }, 5000));
    QCOMPARE(F.View.Count(QStringLiteral("MSG_Create")), 1);
    QVERIFY(F.View.Messages.last().Text.contains("\"1.x0\", which is not a version"));
}

QTEST_GUILESS_MAIN(Test_Frames)
#include "tst_frames.moc"
