#pragma once
// Shared test set-up. Every test program runs with its home, settings, data, cache and
// documents folders inside a temporary folder of its own, set before main() runs; a path
// outside it stops the program (qFatal), so no test ever reaches the user's own folders.

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// Turns on QStandardPaths test mode and returns a fresh empty folder for the test's files.
QString Test_Temp_Folder();

// Returns every shared record of the core to its start state (Core_Reset_Records) and
// checks the folders; every test's init() calls it, window tests through
// Test_Reset_GUI_Records (common/Test_GUI.h).
void Test_Reset_Records();

// Writes in_Data to in_Path, creating folders as needed.
void Test_Write_File(const QString& in_Path, const QByteArray& in_Data);
QByteArray Test_Read_File(const QString& in_Path);
// The user's, command and listen files in a fresh temporary folder, for a vehicle found on
// the J1939 bus: the command windows' tests start there.
void Test_Use_Command_Folder();
// A command file of in_Cnt entries ("Value N", 29-bit codes, byte 2, "(A)") for the current
// protocol, written as the program writes it and loaded into CMD; false when either failed.
bool Test_Write_Commands(int in_Cnt);

// A full disk for as long as it lives: writing past in_Bytes of any file fails (EFBIG, as
// ENOSPC does on a full disk), and SIGXFSZ is ignored so that the write returns instead.
class TFull_Disk {
public:
    explicit TFull_Disk(rlim_t in_Bytes);
    ~TFull_Disk();
    TFull_Disk(const TFull_Disk&) = delete;
    TFull_Disk& operator=(const TFull_Disk&) = delete;

private:
    rlimit FOld{};
    void (*FOld_Handler)(int) = nullptr;
};
