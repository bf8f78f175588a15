// End to end: the link on the real serial port against kvr4-sim through pseudo-terminals
// at 9600 baud, in real time on QTimer. Between the two sits a relay of this test, a
// second pseudo-terminal whose far end the program opens by a fixed name; it passes the
// bytes on and, when asked, splits answers into single bytes, or disappears like a pulled
// adapter and comes back under the same name. Timing rules (answer time-outs, six missed
// answers) are tested exactly in virtual time; here only what the real port adds.

#include "Link_Fixture.h"
#include "common/Test_Sim.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>
#include <deque>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

void Make_Raw(int in_Fd) {
    termios tio{};
    if (::tcgetattr(in_Fd, &tio) != 0) return;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(in_Fd, TCSANOW, &tio);
}

class TPty_Relay {
public:
    bool Split = false; // answers go out one byte at a time, set by the test

    TPty_Relay(const QString& in_Device_Path, const QString& in_Link) : FLink(in_Link) {
        FDevice = ::open(in_Device_Path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FDevice >= 0) Make_Raw(FDevice);
        FDevice_Read = std::make_unique<QSocketNotifier>(FDevice, QSocketNotifier::Read);
        QObject::connect(FDevice_Read.get(), &QSocketNotifier::activated,
                         [this] { From_Device(); });
        // One byte per pass of the event loop, which the program shares: each byte reaches
        // it as a chunk of its own.
        FPace.setInterval(0);
        FPace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FPace, &QTimer::timeout, [this] { Pace(); });
        Plug();
    }
    ~TPty_Relay() {
        Unplug();
        if (FDevice >= 0) ::close(FDevice);
    }
    bool Ok() const { return FDevice >= 0 && FMaster >= 0; }

    // The adapter is pulled: the program's end of the line goes away with its name.
    void Unplug() {
        FProgram_Read.reset();
        FPace.stop();
        FPaced.clear();
        if (FMaster >= 0) ::close(FMaster);
        FMaster = -1;
        QFile::remove(FLink);
    }

    // Plugged in again: a new line under the same name.
    void Plug() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) return;
        const QByteArray slave = ::ptsname(FMaster);
        const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            Make_Raw(fd);
            ::close(fd);
        }
        QFile::remove(FLink);
        QFile::link(QString::fromLocal8Bit(slave), FLink);
        FProgram_Read = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
        QObject::connect(FProgram_Read.get(), &QSocketNotifier::activated,
                         [this] { From_Program(); });
    }

private:
    static QByteArray Read_All(int in_Fd) {
        QByteArray out;
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(in_Fd, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return out; // EAGAIN, or the other end is closed
        }
    }

    static void Write_All(int in_Fd, const QByteArray& in_Bytes) {
        qsizetype done = 0;
        while (in_Fd >= 0 && done < in_Bytes.size()) {
            const ssize_t n = ::write(in_Fd, in_Bytes.constData() + done,
                                      static_cast<size_t>(in_Bytes.size() - done));
            if (n > 0)
                done += n;
            else if (!(n < 0 && errno == EINTR))
                return;
        }
    }

    void From_Program() {
        const QByteArray bytes = Read_All(FMaster);
        if (bytes.isEmpty()) {
            // Nobody holds the program's end open right now: look again shortly.
            FProgram_Read->setEnabled(false);
            QTimer::singleShot(20, [this] {
                if (FProgram_Read) FProgram_Read->setEnabled(true);
            });
            return;
        }
        Write_All(FDevice, bytes);
    }

    void From_Device() {
        const QByteArray bytes = Read_All(FDevice);
        if (FMaster < 0) return; // unplugged: the answer is lost
        if (!Split) {
            Write_All(FMaster, bytes);
            return;
        }
        for (const char c : bytes)
            FPaced.push_back(c);
        if (!FPace.isActive()) FPace.start();
    }

    void Pace() {
        if (FPaced.empty()) {
            FPace.stop();
            return;
        }
        Write_All(FMaster, QByteArray(1, FPaced.front()));
        FPaced.pop_front();
    }

    QString FLink;
    int FDevice = -1;
    int FMaster = -1;
    std::unique_ptr<QSocketNotifier> FDevice_Read;
    std::unique_ptr<QSocketNotifier> FProgram_Read;
    QTimer FPace;
    std::deque<char> FPaced;
};

#endif

} // namespace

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
        KV_View = nullptr;
    }

    void connects_and_polls();
    void configuration_write_reads_back_equal();
    void listen_session_records_frames();
    void answers_split_into_single_bytes();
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
    KV.BIT_Commands = Bit_CMD_Listen_On;
    KV.CAN_Listen_Mode = true;
    Set_SCR_Event_Command(Event_Set_CMD);
    // The device reports listening; the program asks for the frames on its own.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(KV.LOG_File_Path), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(KV.CMD_File_Path).entryList({"????????.cmd"}, QDir::Files).isEmpty(), 5000);
    QVERIFY(F.View.Memo_Answer.last().contains(QStringLiteral(" : ")));
    KV.BIT_Commands = Bit_CMD_Listen_Off;
    KV.CAN_Listen_Mode = false;
    Set_SCR_Event_Command(Event_Set_CMD);
    const int polls = Polls();
    QTRY_VERIFY_WITH_TIMEOUT((KV.CAN_Status & CAN_Status_Listen) == 0 && Polls() >= polls + 2,
                             5000);
}

void Test_Pty::answers_split_into_single_bytes() {
#ifdef Q_OS_UNIX
    Count_Chunks();
    Relay->Split = true;
    const int polls = Polls();
    Chunks = 0;
    QTRY_VERIFY_WITH_TIMEOUT(Polls() >= polls + 3, 5000);
    QVERIFY2(Chunks >= 3 * 40, qPrintable(QString::number(Chunks))); // byte by byte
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
