#include "Bench_Sim.h"

#include "app/Kv_SET.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR_View.h"
#include "util/Unit_Timers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

QString Bench_Start_Sim(QProcess& io_Sim, const QString& in_Program, const char* in_Bench) {
    if (!QFileInfo::exists(in_Program)) {
        std::fprintf(stderr, "%s: %s not found\n", in_Bench, qPrintable(in_Program));
        return {};
    }
    io_Sim.start(in_Program, {QStringLiteral("--wire")});
    if (!io_Sim.waitForStarted(5000) || !io_Sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "%s: kvr4-sim did not start\n", in_Bench);
        return {};
    }
    return QString::fromLocal8Bit(io_Sim.readLine()).trimmed();
}

TBench_Link::TBench_Link(const QString& in_Port, TGEN_View& in_View) {
    Create_Timers(FClock);
    ECU_Set_Timers();
    GEN_View.Set(&in_View);
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    Ports.Extra_Ports = {in_Port};
    Settings.ComPort_Name = in_Port;
}

TBench_Link::~TBench_Link() {
    GEN_View.Set(nullptr);
    LDR_View.Set(nullptr);
    Ports = {};
    Destroy_Timers();
}

bool Bench_Run_Until(const std::function<bool()>& in_Done, const QElapsedTimer& in_Wall,
                     qint64 in_Until_ms) {
    // processEvents() with a time limit drops WaitForMoreEvents and never sleeps, which would
    // take a whole core from the program measured. It waits for events instead, and this
    // timer bounds each wait so that the end time is still seen.
    QTimer wake;
    wake.start(50);
    while (!in_Done() && in_Wall.elapsed() < in_Until_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return in_Done();
}
