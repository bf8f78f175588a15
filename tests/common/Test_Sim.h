#pragma once
// kvr4-sim for the end-to-end tests: the program is built next to the test programs, and a
// missing or silent program fails the test, so an end-to-end test never quietly stops running.

#include <QProcess>
#include <QString>
#include <QStringList>

QString Test_Sim_Program();

// Starts kvr4-sim with in_Arguments in io_Sim and sets out_Path to its terminal, the first
// line it prints. Fails the calling test otherwise: check QTest::currentTestFailed() after.
void Test_Start_Sim(QProcess& io_Sim, const QStringList& in_Arguments, QString& out_Path);
