// kvr4-sim on a real pseudo-terminal, reached through Qt's serial port at 9600 8N1.
// Kept short; every wait has a time-out and returns as soon as the bytes are there.

#include "Sim_Test_Frames.h"
#include "common/Test_Common.h"
#include "common/Test_Sim.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

namespace {

// Limits a single wait, so a test that waits several times can take a multiple of this before it
// fails.
constexpr int Wait_ms = 5000;

// Accepts a frame made of 0x2C, the command, the payload and a checksum, which is the low byte of
// the sum of everything before it. For 2C 21 0D 80 the sum is 0xDA, so the fifth byte must be DA.
// The size test stands first because at() and back() need those bytes to exist. The payload length
// is not judged here, so callers compare the size themselves.
bool Valid(const QByteArray& in_Frame, std::uint8_t in_Command) {
    if (in_Frame.size() < 3 || in_Frame.at(0) != char(0x2C) || in_Frame.at(1) != char(in_Command))
        return false;
    unsigned s = 0;
    for (qsizetype i = 0; i + 1 < in_Frame.size(); ++i)
        s += static_cast<std::uint8_t>(in_Frame[i]);
    return in_Frame.back() == char(s & 0xFF);
}

} // namespace

class tst_Sim_Pty : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void identification_and_capabilities_data();
    void identification_and_capabilities();
    void bus_and_slots_options_data();
    void bus_and_slots_options();
    void client_reopens_terminal();
    void ends_on_sigterm();
    void bad_option();

private:
    QString Start(const QStringList& in_Arguments);
    bool Open(QSerialPort& in_Port, const QString& in_Path);
    QByteArray Exchange(QSerialPort& in_Port, const QByteArray& in_Request, int in_Length);

    // Held by the object and not by a test, because a failing QVERIFY returns from the test at
    // once and cleanup() must still find the process. It stays null in bad_option().
    std::unique_ptr<QProcess> FSim;
};

void tst_Sim_Pty::init() {
    Test_Reset_Records();
}

// Runs after each test row, failed ones included, so no simulator outlives its row. The wait lets
// the killed process end before the QProcess object is destroyed.
void tst_Sim_Pty::cleanup() {
    if (FSim && FSim->state() != QProcess::NotRunning) {
        FSim->kill();
        FSim->waitForFinished(Wait_ms);
    }
    FSim.reset();
}

// Starts kvr4-sim and returns the terminal path of its first output line.
QString tst_Sim_Pty::Start(const QStringList& in_Arguments) {
    FSim = std::make_unique<QProcess>();
    QString path;
    Test_Start_Sim(*FSim, in_Arguments, path);
    return path;
}

bool tst_Sim_Pty::Open(QSerialPort& in_Port, const QString& in_Path) {
    in_Port.setPortName(in_Path);
    in_Port.setBaudRate(QSerialPort::Baud9600);
    in_Port.setDataBits(QSerialPort::Data8);
    in_Port.setParity(QSerialPort::NoParity);
    in_Port.setStopBits(QSerialPort::OneStop);
    in_Port.setFlowControl(QSerialPort::NoFlowControl);
    return in_Port.open(QIODevice::ReadWrite);
}

// Sends one request and gathers bytes until in_Length have come or the time is up. A time-out
// gives back the partial answer, and readAll() can deliver more than was asked for, so callers
// compare for the exact size. Nothing is drained before the write: bytes left from an earlier
// exchange would stand at the front.
QByteArray tst_Sim_Pty::Exchange(QSerialPort& in_Port, const QByteArray& in_Request,
                                 int in_Length) {
    QByteArray answer;
    in_Port.write(in_Request);
    // qWaitFor() runs the event loop between checks, which the port needs to send the queued
    // request and to take in the answer.
    const bool complete = QTest::qWaitFor(
        [&] {
            answer += in_Port.readAll();
            return answer.size() >= in_Length;
        },
        Wait_ms);
    Q_UNUSED(complete); // the caller compares the length
    return answer;
}

void tst_Sim_Pty::identification_and_capabilities_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("default") << QStringList() << QByteArray("1.20");
    QTest::newRow("1.11 on the wire")
        << QStringList{"--firmware", "1.11", "--wire"} << QByteArray("1.11");
}

// Works in two steps, as the answer to 0x21 carries in byte 3 the payload length of the answer to
// 0x24.
void tst_Sim_Pty::identification_and_capabilities() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, version);
    const QString path = Start(arguments);
    QVERIFY2(path.startsWith(QLatin1Char('/')), qPrintable(path));

    QSerialPort port;
    QVERIFY2(Open(port, path), qPrintable(port.errorString()));
    const QByteArray id = Exchange(port, Req(0x21), 5);
    QCOMPARE(id.size(), 5);
    QVERIFY(Valid(id, 0x21));
    QCOMPARE(id.at(2), char(13));
    // Goes through an unsigned byte, since a length of 128 or more would turn negative where char
    // is signed.
    const int cap = static_cast<std::uint8_t>(id.at(3));
    const QByteArray caps = Exchange(port, Req(0x24), cap + 3);
    // The 3 extra bytes are the start byte, the command and the checksum.
    QCOMPARE(caps.size(), cap + 3);
    QVERIFY(Valid(caps, 0x24));
    QCOMPARE(caps.mid(2, 5), QByteArray("KV-R4"));
    // Offsets count from the start of the frame, so 28 is payload byte 26.
    QCOMPARE(caps.mid(28, 4), version);
}

void tst_Sim_Pty::bus_and_slots_options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("j1939");
    QTest::addColumn<int>("slots_used"); // one bit a live slot
    QTest::newRow("default: OBD, speed and engine speed") << QStringList() << false << 0x03;
    QTest::newRow("--all-slots") << QStringList{"--all-slots"} << false << 0xFF;
    QTest::newRow("--j1939") << QStringList{"--j1939"} << true << 0x03;
    // The bus option wins here: --all-slots alone gives 0xFF, but together with --j1939 the mask
    // stays 0x03.
    QTest::newRow("--j1939 keeps two slots")
        << QStringList{"--j1939", "--all-slots"} << true << 0x03;
}

// The factory configuration block the device reads out shows the bus and the slots asked for.
void tst_Sim_Pty::bus_and_slots_options() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, j1939);
    QFETCH(int, slots_used);
    const QString path = Start(arguments);
    QVERIFY(!path.isEmpty());
    QSerialPort port;
    QVERIFY2(Open(port, path), qPrintable(port.errorString()));
    // Fixed and not asked from the device, so it holds only while no row passes another
    // --firmware.
    const int block = 128; // firmware 1.20
    const QByteArray config = Exchange(port, Req(0x26), block + 3);
    QCOMPARE(config.size(), block + 3);
    QVERIFY(Valid(config, 0x26));
    constexpr std::uint8_t Mode_J1939 = 0x01;
    // Masks out one bit, so other bits set in the same byte do not disturb the comparison.
    QCOMPARE(bool(std::uint8_t(config.at(2)) & Mode_J1939), j1939);
    QCOMPARE(int(std::uint8_t(config.at(4))), slots_used);
}

// Each round opens, closes and reopens the terminal, then expects a correct answer. Round 1 also
// leaves two bytes of a frame behind, which must not swallow the request that follows; round 2
// shows that the simulator still serves afterwards.
void tst_Sim_Pty::client_reopens_terminal() {
    const QString path = Start({"--generation", "12"});
    QVERIFY(!path.isEmpty());
    for (int round = 0; round < 3; ++round) {
        QSerialPort port;
        QVERIFY2(Open(port, path), qPrintable(port.errorString()));
        if (round == 1) port.write(QByteArray("\x2C\x25", 2)); // leaves a frame unfinished
        // Writes are buffered, so without this wait close() could drop the two bytes of round 1.
        // In the other rounds nothing is queued.
        port.waitForBytesWritten(Wait_ms);
        port.close();
        QVERIFY(Open(port, path));
        const QByteArray id = Exchange(port, Req(0x21), 5);
        QCOMPARE(id.size(), 5);
        QVERIFY(Valid(id, 0x21));
        QCOMPARE(id.at(2), char(12));
    }
    QCOMPARE(FSim->state(), QProcess::Running);
}

void tst_Sim_Pty::ends_on_sigterm() {
    QVERIFY(!Start({"--bus", "search"}).isEmpty());
    // Set up before terminate(), so the signal cannot slip past. The count is checked first
    // because wait() only notices a signal that arrives later.
    QSignalSpy finished(FSim.get(), &QProcess::finished);
    FSim->terminate();
    QVERIFY(finished.count() > 0 || finished.wait(Wait_ms));
    // A process that dies from an unhandled SIGTERM is reported as CrashExit, so this shows that
    // the simulator catches the signal and leaves by itself.
    QCOMPARE(FSim->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FSim->exitCode(), 0);
}

void tst_Sim_Pty::bad_option() {
    QProcess sim;
    sim.start(Test_Sim_Program(), {"--bus", "sideways"});
    // Also fails if the program could not be started, so a missing program does not pass as a
    // refused option.
    QVERIFY(sim.waitForFinished(Wait_ms));
    QVERIFY(sim.exitCode() != 0);
    // A client reads the terminal path from standard output, so a refused option must leave
    // nothing there.
    QVERIFY(sim.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Sim_Pty)
#include "tst_sim_pty.moc"
