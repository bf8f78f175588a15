/*
 * Keeps test programs inside temporary folders and puts the core's global records into known
 * states. A static object redirects HOME and the XDG folders before main(), and Test_Check_Folders
 * later compares what QStandardPaths really returns with that root. The command helpers build on
 * this: Test_Use_Command_Folder sets the paths and the protocol, which Test_Write_Commands needs
 * before it writes and reloads a file.
 */
#include "common/Test_Common.h"

#include "app/Kv_Records.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// The test program's own home folder, made before main() so that the first QStandardPaths
// call already sees it (Qt's test mode moves settings and data, but not the documents).
struct TTest_Home {
    QTemporaryDir Dir;
    TTest_Home() {
        if (!Dir.isValid()) qFatal("no temporary folder for the test's home folder");
        const QByteArray root = QFile::encodeName(Dir.path());
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        qputenv("XDG_STATE_HOME", root + "/.local/state");
    }
};
const TTest_Home Test_Home;

// Stops the test program before it writes to a folder of the user's.
void Test_Check_Folders() {
    // The slash at the end of both paths lets the root itself pass, but not a neighbour that
    // merely starts with the same letters, such as /tmp/ab beside /tmp/a.
    const QString root = Test_Home.Dir.path() + QLatin1Char('/');
    for (const auto location :
         {QStandardPaths::HomeLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
          QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
          QStandardPaths::CacheLocation}) {
        const QString path = QStandardPaths::writableLocation(location) + QLatin1Char('/');
        if (!path.startsWith(root))
            qFatal("test folder %s is outside the test's home %s", qPrintable(path),
                   qPrintable(root));
    }
}

} // namespace

QString Test_Temp_Folder() {
    // Test mode moves several of these locations, so it is switched on before the check looks at
    // them.
    QStandardPaths::setTestModeEnabled(true);
    Test_Check_Folders();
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

// An empty result can mean an empty file, a missing one or one that could not be opened.
QByteArray Test_Read_File(const QString& in_Path) {
    QFile file(in_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Test_Use_Command_Folder() {
    const QString folder = Test_Temp_Folder();
    KV.User_File_Path = folder;
    KV.CMD_File_Path = folder + QStringLiteral("Command/");
    KV.LOG_File_Path = KV.CMD_File_Path + QStringLiteral("KV-R4.cmd");
    CFG.Protocol = CAN_J1939_Number;
    CFG.Bus = true;
}

// in_Cnt must fit both the table's arrays and a byte, as Cnt is cast to 8 bits. Entry 1 gets code
// 0x18FEF101, entry 2 gets 0x18FEF102.
bool Test_Write_Commands(int in_Cnt) {
    CMD = {};
    CMD.Cnt = static_cast<std::uint8_t>(in_Cnt);
    for (int n = 1; n <= in_Cnt; ++n) {
        CMD.Name[n] = QStringLiteral("Value %1").arg(n);
        CMD.Code[n] = 0x18FEF100u + std::uint32_t(n);
        CMD.Byte[n] = 2;
        CMD.Math[n] = QStringLiteral("(A)");
    }
    // An empty return counts as success here; any text makes the helper fail.
    if (!Edit_CAN_List(in_Cnt, true).isEmpty()) return false;
    // Emptied before loading, so that what the test finds in CMD came from the file and not from
    // the loop above.
    CMD = {};
    return Load_CAN_Command();
}

void Test_Reset_Records() {
    Core_Reset_Records();
    Test_Check_Folders();
}

// The limit holds for the whole process, not just for one file or thread. The signal is ignored
// before the limit drops, because by default SIGXFSZ ends the program.
TFull_Disk::TFull_Disk(rlim_t in_Bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOld_Handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    // Only the soft limit is lowered; with the hard limit untouched, the destructor may raise it
    // again without special rights.
    limit.rlim_cur = in_Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TFull_Disk::~TFull_Disk() {
    // The reverse order of the constructor: the old handler returns only once the low limit is
    // gone.
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOld_Handler);
}
