#include "Bench_Sim.h"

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
