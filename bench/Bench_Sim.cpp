#include "Bench_Sim.h"

#include <QFileInfo>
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
