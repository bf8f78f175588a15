// End to end: kvr4-tool from bin/ against kvr4-sim --wire on pseudo-terminals, in real time.
// Each case checks the exit code and what the device holds afterwards (kvr4-sim --memory-out),
// not only the text. Kept short: small files, a few exchanges each.

#include "common/Pty_Relay.h"
#include "common/Test_Common.h"
#include "common/Test_Sim.h"
#include "config/Kv_CFG.h"
#include "loader/Kv_LDR_Writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

constexpr int Tool_Wait_ms = 60000;
// Frame byte 65 of the configuration, the CLV threshold limit, at its place in the block the
// device keeps (frame byte 3 first), and its factory value.
constexpr int CLV_Limit_Frame_Byte = 65;
constexpr int CLV_Limit_At = CLV_Limit_Frame_Byte - 3;
constexpr char CLV_Limit_Factory = 80;
constexpr int Number_At = 49 - 3; // the vehicle number, frame bytes 49..64

struct Tool_Result {
    int Code = -1;
    QString Out;
    QString Err;
};

QString Tool_Program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-tool");
}

} // namespace

class Test_Commands_Pty : public QObject {
    Q_OBJECT

    QString FFolder;
    std::unique_ptr<QProcess> FSim;
    QString FMemory_File;

    // Starts kvr4-sim --wire with in_Arguments and returns its terminal.
    QString Start_Sim(const QStringList& in_Arguments, QProcess* io_Sim = nullptr) {
        if (!io_Sim) {
            FSim = std::make_unique<QProcess>();
            io_Sim = FSim.get();
        }
        FMemory_File = FFolder + QStringLiteral("memory-%1").arg(quintptr(io_Sim));
        QString path;
        Test_Start_Sim(*io_Sim,
                       QStringList{QStringLiteral("--wire"), QStringLiteral("--memory-out"),
                                   FMemory_File} +
                           in_Arguments,
                       path);
        return path;
    }

    // Ends the simulator and returns what its device held: "config", "program", "eeprom".
    QMap<QString, QByteArray> Sim_Memory() {
        FSim->terminate();
        FSim->waitForFinished(5000);
        QMap<QString, QByteArray> memory;
        for (const QByteArray& line : Test_Read_File(FMemory_File).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2) memory[QString::fromLatin1(fields[0])] = QByteArray::fromHex(fields[1]);
        }
        return memory;
    }

    static void Start_Tool(QProcess& io_Tool, const QStringList& in_Arguments) {
        io_Tool.setWorkingDirectory(QDir::tempPath());
        io_Tool.start(Tool_Program(), in_Arguments);
    }

    static Tool_Result Run_Tool(const QStringList& in_Arguments) {
        QProcess tool;
        Start_Tool(tool, in_Arguments);
        Tool_Result result;
        if (!tool.waitForFinished(Tool_Wait_ms)) {
            tool.kill();
            tool.waitForFinished();
        }
        result.Code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        result.Out = QString::fromUtf8(tool.readAllStandardOutput());
        result.Err = QString::fromUtf8(tool.readAllStandardError());
        return result;
    }

    // A vehicle file of the simulated device's configuration, as read by the tool, with the
    // CLV threshold limit in_CLV_Limit.
    QString Vehicle_File(const QString& in_Port, const QString& in_Number, int in_CLV_Limit) {
        const QString path = FFolder + in_Number + QStringLiteral(".cfg");
        QFile::remove(path);
        const Tool_Result read = Run_Tool({"--port", in_Port, "--quiet", "read", path});
        if (read.Code != 0) {
            qWarning() << read.Err;
            return {};
        }
        QByteArray text = Test_Read_File(path);
        text.replace("CLV_Limit=80", "CLV_Limit=" + QByteArray::number(in_CLV_Limit));
        Test_Write_File(path, text);
        return path;
    }

    // A firmware file of in_Program_Bytes of program, and the program.
    QByteArray Firmware_File(const QString& in_Path, int in_Program_Bytes) {
        LDR_Writer_Description d;
        d.Info = true;
        d.Name = QStringLiteral("TOOL");
        d.Date = QStringLiteral("2024.06.01");
        d.Version = QStringLiteral("1.21");
        d.Program = LDR_Writer_Random_Payload(in_Program_Bytes, 38);
        if (!LDR_Write_HEX_File(in_Path, 0x43, LDR_Writer_Blocks(d))) return {};
        return d.Program;
    }

private slots:
    void initTestCase() {
#ifndef Q_OS_UNIX
        QSKIP("pseudo-terminals are a Unix feature");
#endif
        FFolder = Test_Temp_Folder();
        QVERIFY2(QFileInfo::exists(Tool_Program()), "kvr4-tool is missing: build it with the tests");
    }

    void cleanup() {
        if (FSim && FSim->state() != QProcess::NotRunning) {
            FSim->kill();
            FSim->waitForFinished(5000);
        }
        FSim.reset();
    }

    void command_line_errors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::newRow("no command") << QStringList() << 1;
        QTest::newRow("unknown command") << QStringList{"flash"} << 1;
        QTest::newRow("write without a file") << QStringList{"write"} << 1;
        QTest::newRow("info with a file") << QStringList{"info", "A.cfg"} << 1;
        QTest::newRow("--each with info") << QStringList{"--each", "info"} << 1;
        QTest::newRow("--seconds with write") << QStringList{"--seconds", "2", "write", "A.cfg"} << 1;
        QTest::newRow("--seconds not a number") << QStringList{"--seconds", "x", "listen"} << 1;
        QTest::newRow("--simulator and --port") << QStringList{"--simulator", "--port", "/dev/null", "info"} << 1;
        QTest::newRow("unknown option") << QStringList{"--flash", "info"} << 1;
        QTest::newRow("--version") << QStringList{"--version"} << 0;
        QTest::newRow("--help") << QStringList{"--help"} << 0;
    }

    void command_line_errors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        const Tool_Result result = Run_Tool(arguments);
        QCOMPARE(result.Code, code);
        if (code != 0) QVERIFY2(result.Err.contains("kvr4-tool: "), qPrintable(result.Err));
        if (arguments == QStringList{"--version"}) QCOMPARE(result.Out, QStringLiteral("kvr4-tool " KVR4_VERSION "\n"));
        if (arguments == QStringList{"--help"}) QVERIFY(result.Out.contains("Exit codes: 0 done and verified"));
    }

    // A file that fails its check touches no device: the line stays silent.
    void invalid_files_touch_no_device_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("told");
        QTest::newRow("write: not a configuration")
            << "write" << "AB1.cfg" << QByteArray("[CAN]\nType=x\n") << "Not a configuration file: AB1.cfg";
        QTest::newRow("write: not named by a number")
            << "write" << "a.b.txt" << QByteArray("[CFG]\nMode=1\n") << "a.b.txt is not named by a vehicle number";
        QTest::newRow("diff: missing") << "diff" << "GONE.cfg" << QByteArray() << "Not a configuration file: GONE.cfg";
        QTest::newRow("firmware: another device's")
            << "firmware" << "other.hex" << QByteArray("\x44\x01\x02", 3) << "Not compatible system and HEX file";
    }

    void invalid_files_touch_no_device() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, told);
        const QString port = Start_Sim({QStringLiteral("--line-times")});
        QVERIFY(!port.isEmpty());
        const QString path = FFolder + name;
        QFile::remove(path);
        if (!contents.isEmpty()) Test_Write_File(path, contents);
        const Tool_Result result = Run_Tool({"--port", port, "--json", command, path});
        QCOMPARE(result.Code, 4);
        QVERIFY2(result.Err.contains(told), qPrintable(result.Err));
        QVERIFY2(result.Out.contains("\"exit\":4"), qPrintable(result.Out));
        FSim->terminate();
        FSim->waitForFinished(5000);
        QVERIFY2(!FSim->readAllStandardOutput().contains("request"), "the tool sent a request");
    }

    void write_then_read_gives_back_the_file() {
        const QString port = Start_Sim({});
        QVERIFY(!port.isEmpty());
        const QString file = Vehicle_File(port, QStringLiteral("AB123"), 66);
        QVERIFY(!file.isEmpty());

        const Tool_Result write = Run_Tool({"--port", port, "--quiet", "write", file});
        QCOMPARE(write.Code, 0);
        QCOMPARE(write.Out, QStringLiteral("The device kept the configuration.\n"));
        const Tool_Result diff = Run_Tool({"--port", port, "--quiet", "diff", file});
        QCOMPARE(diff.Code, 0);

        const QString back = FFolder + QStringLiteral("back/AB123.cfg");
        QDir().mkpath(FFolder + QStringLiteral("back"));
        QCOMPARE(Run_Tool({"--port", port, "--quiet", "read", back}).Code, 0);
        CFG_Record wanted, got;
        CAR_Record wanted_car, got_car;
        QVERIFY(CFG_Read_File(file, wanted, wanted_car));
        QVERIFY(CFG_Read_File(back, got, got_car));
        QCOMPARE(got.CLV_Limit, 66);
        QCOMPARE(got.CAR_Data_Num, QStringLiteral("AB123"));
        QVERIFY(got == wanted);

        const QByteArray config = Sim_Memory().value("config");
        QCOMPARE(config.at(CLV_Limit_At), char(66));
        QCOMPARE(config.mid(Number_At, 5), QByteArray("AB123"));
    }

    void refused_byte_is_listed_and_not_kept() {
        const QString port =
            Start_Sim({QStringLiteral("--drop-config-byte"), QString::number(CLV_Limit_Frame_Byte)});
        QVERIFY(!port.isEmpty());
        const QString file = Vehicle_File(port, QStringLiteral("CD45"), 66);
        QVERIFY(!file.isEmpty());
        const Tool_Result write = Run_Tool({"--port", port, "--json", "write", file});
        QCOMPARE(write.Code, 3);
        const QJsonObject result = QJsonDocument::fromJson(write.Out.toUtf8()).object();
        QCOMPARE(result.value("not_kept").toArray(), QJsonArray{"CLV threshold limit"});
        QCOMPARE(result.value("kept").toBool(true), false);
        QCOMPARE(result.value("exit").toInt(), 3);
        QVERIFY2(write.Err.contains("reading back"), qPrintable(write.Err));

        const Tool_Result diff = Run_Tool({"--port", port, "--quiet", "diff", file});
        QCOMPARE(diff.Code, 3);
        QCOMPARE(diff.Out, QStringLiteral("CLV threshold limit: device 80, file 66\n"));
        const QByteArray config = Sim_Memory().value("config");
        QCOMPARE(config.at(CLV_Limit_At), CLV_Limit_Factory);
        QCOMPARE(config.mid(Number_At, 4), QByteArray("CD45")); // the rest was kept
    }

    void silent_device_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("silent from the start: no device")
            << QStringList{"--silent-at", "0", "--silent-for", "60000"} << "info" << 2
            << "No KV-R4 answered on";
        QTest::newRow("silent while writing: the link lost, nothing kept")
            << QStringList{"--cut-at-config-write", "30"} << "write" << 5
            << "The device did not confirm the configuration";
        QTest::newRow("silent while recording values")
            << QStringList{"--silent-at", "2500", "--silent-for", "60000"} << "values" << 5
            << "The link was lost.";
    }

    void silent_device() {
        QFETCH(QStringList, faults);
        QFETCH(QString, command);
        QFETCH(int, code);
        QFETCH(QString, told);
        QString file;
        if (command == QLatin1String("write")) {
            // Read from a device that answers; the faulty one gets the write.
            const QString good = Start_Sim({});
            file = Vehicle_File(good, QStringLiteral("EF6"), 66);
            QVERIFY(!file.isEmpty());
            cleanup();
        }
        const QString port = Start_Sim(faults);
        QVERIFY(!port.isEmpty());
        QStringList arguments{"--port", port, command};
        if (!file.isEmpty()) arguments << file;
        if (command == QLatin1String("values")) arguments << "--seconds" << "30";
        const Tool_Result result = Run_Tool(arguments);
        QCOMPARE(result.Code, code);
        QVERIFY2(result.Err.contains(told), qPrintable(result.Err));
        // The tool ends there: nothing is promised for when the device answers again.
        QVERIFY2(!result.Err.contains("answers again"), qPrintable(result.Err));
        if (command == QLatin1String("values")) {
            QVERIFY(result.Out.startsWith(QLatin1String("Time,Slot,Command,Raw,Value,Event,Name,Unit\r\n")));
            QVERIFY2(result.Out.contains(",link lost,"), qPrintable(result.Out));
        }
        QCOMPARE(Sim_Memory().value("config").at(CLV_Limit_At), CLV_Limit_Factory);
    }

    void firmware_transfer_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("whole");
        QTest::newRow("sent whole") << QStringList() << 0 << true;
        QTest::newRow("the line cut at block 2") << QStringList{"--cut-at-block", "2"} << 5 << false;
    }

    void firmware_transfer() {
        QFETCH(QStringList, faults);
        QFETCH(int, code);
        QFETCH(bool, whole);
        const QString hex = FFolder + QStringLiteral("tool.hex");
        const QByteArray program = Firmware_File(hex, 250);
        QVERIFY(!program.isEmpty());
        const QString port = Start_Sim(faults);
        QVERIFY(!port.isEmpty());
        const Tool_Result result = Run_Tool({"--port", port, "firmware", hex});
        QCOMPARE(result.Code, code);
        // Progress on standard error, plain lines off a terminal.
        QVERIFY2(result.Err.contains("firmware 0%\n"), qPrintable(result.Err));
        if (whole) {
            QVERIFY2(result.Err.contains("firmware 100%\n"), qPrintable(result.Err));
            QVERIFY2(result.Out.contains("Firmware sent: Loader C 1.05 \"File: TOOL 1.21 2024.06.01\""),
                     qPrintable(result.Out));
        } else {
            QVERIFY2(result.Err.contains("Finish it with: kvr4-tool --port " + port + " firmware " + hex),
                     qPrintable(result.Err));
        }
        const QByteArray image = Sim_Memory().value("program");
        QCOMPARE(image == program, whole);
    }

    void interrupted_firmware_says_the_device_state() {
        const QString hex = FFolder + QStringLiteral("long.hex");
        const QByteArray program = Firmware_File(hex, 4000);
        const QString port = Start_Sim({});
        QVERIFY(!port.isEmpty());
        QProcess tool;
        Start_Tool(tool, {"--port", port, "firmware", hex});
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += tool.readAllStandardError()).contains("firmware 10%"), 30000);
        ::kill(static_cast<pid_t>(tool.processId()), SIGINT);
        QVERIFY(tool.waitForFinished(10000));
        err += tool.readAllStandardError();
        QCOMPARE(tool.exitCode(), 5);
        QVERIFY2(err.contains("the device holds part of the new firmware"), err.constData());
        QVERIFY2(err.contains("Finish it with"), err.constData());
        const QByteArray image = Sim_Memory().value("program");
        QVERIFY(!image.isEmpty());
        QVERIFY(image.size() < program.size());
    }

    void listen_output_is_read_by_python_can() {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ||
            QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import can"}) != 0)
            QSKIP("python-can (Debian's python3-can) is not installed");
        const QString port = Start_Sim({QStringLiteral("--j1939")});
        QVERIFY(!port.isEmpty());
        const Tool_Result result = Run_Tool({"--port", port, "--quiet", "listen", "--seconds", "2"});
        QCOMPARE(result.Code, 0);
        const QStringList lines = result.Out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 5, qPrintable(result.Out));
        const QString log = FFolder + QStringLiteral("listen.log");
        Test_Write_File(log, result.Out.toLatin1());

        // The tool's lines, taken apart here, against what python-can reads from them.
        static const QRegularExpression line_re(
            QStringLiteral("^\\((\\d+\\.\\d{6})\\) can0 ([0-9A-F]{8}|[0-9A-F]{3})#([0-9A-F]*)$"));
        QStringList expected;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = line_re.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            expected << m.captured(2) + '#' + m.captured(3) + ' ' + m.captured(1);
        }
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KVR4_TESTS_DIR "/tool/can_log_frames.py"), log});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 expected);
    }

    void ports_and_the_automatic_choice() {
        const QString first = Start_Sim({});
        QProcess second_sim;
        const QString second = Start_Sim({}, &second_sim);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QProcess silent_sim;
        const QString silent = Start_Sim({"--silent-at", "0", "--silent-for", "60000"}, &silent_sim);
        const QString missing = FFolder + QStringLiteral("ttyNone");

        // A port looked at after one that answered is not taken for it.
        const Tool_Result ports =
            Run_Tool({"--port", first, "--port", silent, "--port", missing, "--quiet", "ports"});
        QCOMPARE(ports.Code, 0);
        QCOMPARE(ports.Out, first + "  KV-R4 1.20 2021.03.24\n" + silent + "  no KV-R4 answers\n" +
                                missing + "  no KV-R4 answers\n");
        const Tool_Result one = Run_Tool({"--port", first, "--port", missing, "--json", "info"});
        QCOMPARE(one.Code, 0);
        QCOMPARE(QJsonDocument::fromJson(one.Out.toUtf8()).object().value("port").toString(), first);
        const Tool_Result two = Run_Tool({"--port", first, "--port", second, "info"});
        QCOMPARE(two.Code, 2);
        QVERIFY2(two.Err.contains("Several ports answer as a KV-R4: " + first + ", " + second +
                                  ". Choose one with --port."),
                 qPrintable(two.Err));
        QVERIFY(two.Out.isEmpty());
        const Tool_Result none = Run_Tool({"--port", missing, "info"});
        QCOMPARE(none.Code, 2);
        for (QProcess* sim : {&second_sim, &silent_sim}) {
            sim->terminate();
            sim->waitForFinished(5000);
        }
    }

    // The line's installer plugs one device after the other into the same adapter.
    void each_device_in_turn() {
        const QString port = Start_Sim({});
        QVERIFY(!port.isEmpty());
        const QString file = Vehicle_File(port, QStringLiteral("FLEET7"), 70);
        QVERIFY(!file.isEmpty());
        const QString link = FFolder + QStringLiteral("ttyEach");
        TPty_Relay relay(port, link);
        QVERIFY(relay.Ok());
        QProcess tool;
        Start_Tool(tool, {"--port", link, "--each", "write", file});
        QByteArray out, err;
        auto lines = [&] {
            out += tool.readAllStandardOutput();
            return out.count('\n');
        };
        auto waits = [&] {
            err += tool.readAllStandardError();
            return err.count("waiting for a device on " + link.toUtf8());
        };
        QTRY_COMPARE_WITH_TIMEOUT(lines(), 1, 20000);
        relay.Unplug();
        QTRY_COMPARE_WITH_TIMEOUT(waits(), 2, 10000); // the tool saw it go
        relay.Plug();
        QTRY_COMPARE_WITH_TIMEOUT(lines(), 2, 20000);
        QCOMPARE(out, QByteArray("The device kept the configuration.\n"
                                 "The device kept the configuration.\n"));
        ::kill(static_cast<pid_t>(tool.processId()), SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 10000);
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(Sim_Memory().value("config").at(CLV_Limit_At), char(70));
    }
};

QTEST_GUILESS_MAIN(Test_Commands_Pty)
#include "tst_commands_pty.moc"
