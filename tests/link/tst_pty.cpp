// End to end: the link on the real serial port against kvr4-sim through pseudo-terminals
// at 9600 baud, in real time on QTimer. Between the two sits the relay of the tests, a
// second pseudo-terminal whose far end the program opens by a fixed name; it passes the
// bytes on and, when asked, splits answers into single bytes, or disappears like a pulled
// adapter and comes back under the same name. Timing rules (answer time-outs, six missed
// answers) are tested exactly in virtual time; here only what the real port adds.

#include "link/Kv_Session.h"
#include "Link_Fixture.h"
#include "common/Pty_Relay.h"
#include "common/Test_Sim.h"

#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

class Test_Pty : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;
    TQt_Clock Clock;
    QProcess Sim;
#ifdef Q_OS_UNIX
    std::unique_ptr<TPty_Relay> Relay;
#endif
    QString Link;
    int Chunks = 0;

    int Polls() const {
        return F.View.Count(QStringLiteral("GEN_RPM"));
    }

    // Counts the chunks the open serial port hands over.
    void Count_Chunks() {
        if (!Ports.ComPortKV) return;
        Ports.ComPortKV->OnRead = [this](const QByteArray& in_Bytes) {
            ++Chunks;
            OnRead_ComPortKV(in_Bytes);
        };
    }

private slots:
    void initTestCase() {
#ifndef Q_OS_UNIX
        QSKIP("pseudo-terminals are a Unix feature");
#endif
        QString device;
        Test_Start_Sim(Sim, {QStringLiteral("--firmware"), QStringLiteral("1.20")}, device);
        if (QTest::currentTestFailed()) return;

        F.Reset();
        Destroy_Timers();
        Create_Timers(Clock); // real time from here on
        ECU_Set_Timers();
        Link = F.Folder + QStringLiteral("ttyKV");
#ifdef Q_OS_UNIX
        Relay = std::make_unique<TPty_Relay>(device, Link);
        QVERIFY(Relay->Ok());
#endif
        Ports.Factory = nullptr; // the real serial port
        Ports.Extra_Ports = {Link};
        Settings.ComPort_Name = Link;
        F.View.SCN_Open = true;
    }

    void cleanupTestCase() {
        Ports = {};
        Destroy_Timers();
#ifdef Q_OS_UNIX
        Relay.reset();
#endif
        Sim.terminate();
        Sim.waitForFinished(5000);
        F.View.Uninstall();
    }

    void connects_and_polls();
    void configuration_write_reads_back_equal();
    void listen_session_records_frames();
    void answers_split_into_single_bytes_come_whole();
    void unplugged_adapter_disconnects_at_once_and_reconnects();
};

void Test_Pty::connects_and_polls() {
    Create_Connect();
    QTRY_VERIFY_WITH_TIMEOUT(Polls() >= 3, 10000);
    QCOMPARE(KV.ECU_Version, 120);
    QVERIFY(KV.BUS_Connect);
    QCOMPARE(F.View.ECU_Caption, QStringLiteral("KV-R4 1.20 2021.03.24"));
    QVERIFY(dynamic_cast<TSerial_ComPort*>(Ports.ComPortKV.get()));
}

void Test_Pty::configuration_write_reads_back_equal() {
    CFG.CLV_Limit = 66;
    CFG.CLV_Off = 61;
    CFG.Max_Speed_On = true;
    CFG.Max_Speed = 110;
    CFG.CAR_Data_Num = QStringLiteral("E2E 1");
    Set_SCR_Event_Command(Event_Set_CFG);
    QTRY_VERIFY_WITH_TIMEOUT(KV.Transmit_Mass[2] == Set_Block_CFG_Command, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(KV.Transmit_Mass[2] == Get_Block_GEN_Command, 5000);
    CFG = CFG_Record();
    Set_SCR_Event_Command(Event_Get_CFG);
    QTRY_VERIFY_WITH_TIMEOUT(KV.Transmit_Mass[2] == Get_Block_CFG_Command, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(KV.Transmit_Mass[2] == Get_Block_GEN_Command, 5000);
    QCOMPARE(CFG.CLV_Limit, 66);
    QCOMPARE(CFG.CLV_Off, 61);
    QVERIFY(CFG.Max_Speed_On);
    QCOMPARE(CFG.Max_Speed, 110);
    QCOMPARE(CFG.CAR_Data_Num, QStringLiteral("E2E 1"));
}

void Test_Pty::listen_session_records_frames() {
    KV.CAN_Listen_Mode = true;
    Session_Queue_Bit(Bit_CMD_Listen_On);
    // The device reports listening; the program asks for the frames on its own.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(KV.LOG_File_Path), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(KV.CMD_File_Path).entryList({"????????.cmd"}, QDir::Files).isEmpty(), 5000);
    QVERIFY(F.View.Memo_Answer.last().contains(QStringLiteral(" : ")));
    KV.CAN_Listen_Mode = false;
    Session_Queue_Bit(Bit_CMD_Listen_Off);
    const int polls = Polls();
    QTRY_VERIFY_WITH_TIMEOUT((KV.CAN_Status & CAN_Status_Listen) == 0 && Polls() >= polls + 2,
                             5000);
}

void Test_Pty::answers_split_into_single_bytes_come_whole() {
#ifdef Q_OS_UNIX
    Count_Chunks();
    Relay->Split = true;
    const int polls = Polls();
    Chunks = 0;
    QTRY_VERIFY_WITH_TIMEOUT(Polls() >= polls + 3, 5000);
    // The line brings each answer's 40-odd bytes one by one; the terminal hands them over
    // together, so the program is not woken for every byte.
    QVERIFY2(Chunks < 3 * 10, qPrintable(QString::number(Chunks)));
    Relay->Split = false;
#endif
}

void Test_Pty::unplugged_adapter_disconnects_at_once_and_reconnects() {
#ifdef Q_OS_UNIX
    QTRY_VERIFY_WITH_TIMEOUT(KV.Device_Connect, 5000);
    QElapsedTimer pulled;
    pulled.start();
    Relay->Unplug();
    // The port's own error, not six missed answers, ends the link.
    QTRY_VERIFY_WITH_TIMEOUT(!Ports.ComPortKV, 5000);
    QVERIFY2(pulled.elapsed() < ECU_Retry_Max * ECU_Answer_Timeout,
             qPrintable(QString::number(pulled.elapsed())));
    QVERIFY(!KV.Device_Connect);
    QCOMPARE(F.View.ECU_Caption, QStringLiteral("Disconnect"));
    Relay->Plug();
    const int polls = Polls();
    QTRY_VERIFY_WITH_TIMEOUT(KV.Device_Connect && Polls() >= polls + 3, 10000);
    QVERIFY(dynamic_cast<TSerial_ComPort*>(Ports.ComPortKV.get()));
#endif
}

QTEST_GUILESS_MAIN(Test_Pty)
#include "tst_pty.moc"
