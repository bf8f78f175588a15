/*
 * Launches the simulator as a child process and hands its terminal path to an end-to-end test,
 * failing that test at the first step that goes wrong.
 */
#include "common/Test_Sim.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

namespace {
constexpr int Start_Wait_ms = 5000;
}

QString Test_Sim_Program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-sim");
}

void Test_Start_Sim(QProcess& io_Sim, const QStringList& in_Arguments, QString& out_Path) {
    out_Path.clear();
    const QString program = Test_Sim_Program();
    QVERIFY2(QFileInfo::exists(program),
             qPrintable(program + " is missing: build it with the tests"));
    io_Sim.setProcessChannelMode(QProcess::SeparateChannels);
    io_Sim.start(program, in_Arguments);
    QVERIFY2(io_Sim.waitForStarted(Start_Wait_ms), qPrintable(io_Sim.errorString()));
    // qWaitFor keeps events running meanwhile, and canReadLine holds out for a whole line, so a
    // half printed path is not taken.
    QVERIFY2(QTest::qWaitFor([&] { return io_Sim.canReadLine(); }, Start_Wait_ms),
             "kvr4-sim printed no terminal path");
    out_Path = QString::fromLocal8Bit(io_Sim.readLine()).trimmed();
    QVERIFY2(out_Path.startsWith(QLatin1Char('/')), qPrintable(out_Path));
}
