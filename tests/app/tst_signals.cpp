// The program ended by the system: the running program gets the signal while its simulated
// device answers, and closes as its window's close does.

#include "common/Test_Common.h"
#include "util/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>

class Test_Signals : public QObject {
    Q_OBJECT

private slots:
    void init() { Test_Reset_Records(); }
    void signal_closes_and_keeps_the_settings_data();
    void signal_closes_and_keeps_the_settings();
};

void Test_Signals::signal_closes_and_keeps_the_settings_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
}

void Test_Signals::signal_closes_and_keeps_the_settings() {
    QFETCH(int, signal);
    QFETCH(QString, name);
    const QString program = QCoreApplication::applicationDirPath() + "/kvr4";
    QVERIFY2(QFileInfo::exists(program), qPrintable(program + " is missing: build it"));
    const QString home = Test_Temp_Folder() + "home";
    const QString settings = home + "/Documents/KV-R4/KV-R4.ini";
    // The saved port is not the simulated device the run is started with; the window's place
    // is written by the close alone.
    Test_Write_File(settings, "[Settings]\r\nComPort=ttyUSB9\r\nLanguage=Deutsch\r\n");
    const QString log = home + "/drive.csv";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess kvr4;
    kvr4.setProcessEnvironment(env);
    kvr4.start(program, {"--simulator", "--record", log});
    QVERIFY2(kvr4.waitForStarted(), qPrintable(kvr4.errorString()));
    // Live values recorded: the device answers, so the close waits for its next answer.
    QVERIFY2(QTest::qWaitFor([&] { return Test_Read_File(log).count('\n') >= 3; }, 60000),
             "no live values recorded");
    ::kill(static_cast<pid_t>(kvr4.processId()), signal);
    QVERIFY(kvr4.waitForFinished(30000));
    QCOMPARE(kvr4.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kvr4.exitCode(), 0);
    QVERIFY(kvr4.readAllStandardError().contains(QString(name + " received, closing").toUtf8()));
    const TIniFile ini(settings);
    QCOMPARE(ini.ReadString("Settings", "ComPort", ""), QString("ttyUSB9"));
    QCOMPARE(ini.ReadString("Settings", "Language", ""), QString("Deutsch"));
    QVERIFY(!ini.ReadString("GEN", "Screen", "").isEmpty());
    QVERIFY(ini.ReadInteger("GEN", "Width", 0) > 0);
    QCOMPARE(ini.ReadString("Settings", "Style", ""), QString("Transparent"));
    QVERIFY(ini.ReadSection("DSP").isEmpty());
}

QTEST_GUILESS_MAIN(Test_Signals)
#include "tst_signals.moc"
