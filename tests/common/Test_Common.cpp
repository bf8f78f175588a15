#include "common/Test_Common.h"

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "loader/Kv_LDR.h"
#include "widgets/Unit_Timers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>
#include <vector>

QString Test_Temp_Folder() {
    QStandardPaths::setTestModeEnabled(true);
    // Kept for the life of the test program; every call gets a new folder.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path() + QLatin1Char('/');
}

void Test_Write_File(const QString& in_Path, const QByteArray& in_Data) {
    QDir().mkpath(QFileInfo(in_Path).absolutePath());
    QFile file(in_Path);
    if (file.open(QIODevice::WriteOnly)) file.write(in_Data);
}

QByteArray Test_Read_File(const QString& in_Path) {
    QFile file(in_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Test_Reset_Records() {
    KV = {};
    SCR = {};
    SCR_Loader = {};
    ECU = {};
    LDR = {};
    SCN_Command = {};
    SCR_Answer = {};
    CFG = {};
    CAR = {};
    CMD = {};
    Scan_Types = {};
    Settings = {};
    LSN_Index = {};
    LSN_Capture = {};
    Timer_Events = {};
    Timer_Event_Clear_Actions();
}
