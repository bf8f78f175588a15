#pragma once
// Shared by the benchmarks that run the link against kvr4-sim on a real pseudo-terminal.

#include <QProcess>
#include <QString>

// Starts in_Program with --wire (the real line rate) and returns the pseudo-terminal it
// serves; empty, with a message naming in_Bench, when the program is missing or silent.
QString Bench_Start_Sim(QProcess& io_Sim, const QString& in_Program, const char* in_Bench);
