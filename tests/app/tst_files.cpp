// Every file the program writes, against the disks and files that lose data elsewhere: a full
// disk, a read-only folder, a file that cannot be read, and special files in a file's place.
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "common/Test_Common.h"
#include "config/Kv_CFG.h"
#include "util/IniFile.h"
#include "util/Unit_Files.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A valid INI file of every writer's kind, longer than the full disk lets through.
const QByteArray Old_Content = "[ID]\r\nCnt=1\r\n1=0CF00400\r\n[GEN]\r\nWidth=640\r\n";

// What stands at a path: the bytes of a regular file, or what else it is.
QString Kind_Of(const QString& in_Path) {
    const QFileInfo info(in_Path);
    if (info.isSymLink()) return "link to " + info.symLinkTarget();
    struct stat st {};
    if (::lstat(QFile::encodeName(in_Path).constData(), &st) != 0) return "nothing";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "folder of " + QDir(in_Path).entryList(QDir::Files).join(',');
    return "file " + QString::fromLatin1(Test_Read_File(in_Path).toHex());
}

} // namespace

class Test_Files : public QObject {
    Q_OBJECT

private:
    QString FTop;
    std::unique_ptr<TManual_Clock> FClock;

    // The path the writer in_Writer saves to, with the program's folders set for it.
    QString Target(const QString& in_Writer) {
        if (in_Writer == "settings") return KV.Settings_File_Path;
        if (in_Writer == "vehicle file") return KV.Config_File_Path + CFG.CAR_Data_Num + ".cfg";
        if (in_Writer == "command table") return CMD_Get_File_Path();
        return KV.LOG_File_Path; // listen index
    }

    // Runs in_Writer as the program does; the message it shows.
    QString Save(const QString& in_Writer) {
        if (in_Writer == "settings") {
            Settings_Save_Data data;
            data.GEN.Rect = QRect(10, 20, 600, 700);
            return Save_Settings(data);
        }
        if (in_Writer == "vehicle file") return CFG_Save_Data();
        if (in_Writer == "command table") return Edit_CAN_List(1, true);
        const bool taken = Save_Listen_Commands("18FEF100", QString());
        const QString end = LSN_Session_End();
        return taken && end.isEmpty() ? LSN_Session.Stop_Reason : end;
    }

    // A folder that cannot be written, unless the tests run with rights that ignore it.
    static bool Read_Only(const QString& in_Folder) {
        QFile::setPermissions(in_Folder, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(in_Folder + "/probe");
        if (!probe.open(QIODevice::WriteOnly)) return true;
        probe.remove();
        return false;
    }

private slots:
    void init() {
        Test_Reset_Records();
        FClock = std::make_unique<TManual_Clock>();
        Create_Timers(*FClock);
        FTop = Test_Temp_Folder();
        KV.User_File_Path = FTop;
        KV.Settings_File_Path = FTop + "KV-R4.ini";
        KV.Config_File_Path = FTop + "Config/";
        KV.CMD_File_Path = FTop + "Command/";
        KV.LOG_File_Path = KV.CMD_File_Path + "KV-R4.cmd";
        QDir().mkpath(KV.Config_File_Path);
        QDir().mkpath(KV.CMD_File_Path);
        CFG.CAR_Data_Num = "TEST1";
        CFG.Protocol = CAN_J1939_Number;
        CFG.Bus = true;
        CMD.Cnt = 1;
        CMD.Name[1] = "Engine speed";
        CMD.Code[1] = 0x0CF00400;
    }
    void cleanup() {
        for (const QString& folder : {FTop, KV.Config_File_Path, KV.CMD_File_Path})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Destroy_Timers();
        FClock.reset();
    }

    void saves_keep_what_is_there_data();
    void saves_keep_what_is_there();
    void appends_leave_no_part_line_data();
    void appends_leave_no_part_line();
    void reads_refuse_special_and_huge_files_data();
    void reads_refuse_special_and_huge_files();
    void settings_from_special_files_start_with_defaults();
    void listings_hold_regular_files_only();
};

void Test_Files::saves_keep_what_is_there_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("condition");
    for (const char* writer : {"settings", "vehicle file", "command table", "listen index"})
        for (const char* condition : {"full disk", "read-only folder", "unreadable file",
                                      "too large to read", "folder", "fifo", "link to a device"})
            QTest::addRow("%s, %s", writer, condition) << QString(writer) << QString(condition);
}

void Test_Files::saves_keep_what_is_there() {
    QFETCH(QString, writer);
    QFETCH(QString, condition);
    const QString path = Target(writer);
    const QString folder = QFileInfo(path).absolutePath();
    Test_Write_File(path, Old_Content);
    QString message;
    if (condition == "full disk") {
        const TFull_Disk full(8);
        message = Save(writer);
    } else {
        if (condition == "read-only folder" && !Read_Only(folder))
            QSKIP("running with rights that ignore folder permissions");
        if (condition == "unreadable file") {
            QFile::setPermissions(path, QFile::WriteOwner);
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("running with rights that ignore file permissions");
        }
        if (condition == "too large to read")
            Test_Write_File(path, Old_Content + QByteArray(File_Cap_Text, ';'));
        if (condition == "folder" || condition == "fifo" || condition == "link to a device") {
            QFile::remove(path);
            if (condition == "folder") Test_Write_File(path + "/inside", "x");
            if (condition == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path), 0600), 0);
            if (condition == "link to a device") QVERIFY(QFile::link("/dev/zero", path));
        }
        const QString before = Kind_Of(path);
        message = Save(writer);
        QCOMPARE(Kind_Of(path), before);
    }
    if (condition == "unreadable file")
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (condition == "full disk" || condition == "read-only folder" ||
        condition == "unreadable file")
        QCOMPARE(Test_Read_File(path), Old_Content);
    QVERIFY2(message.startsWith("Could not save " + QDir::toNativeSeparators(path) + ": "),
             qPrintable(message));
    // Nothing is left beside it.
    QCOMPARE(QDir(folder).entryList({"*.ini.*", "*.cfg.*", "*.cmd.*"}, QDir::Files),
             QStringList());
}

void Test_Files::appends_leave_no_part_line_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("condition");
    for (const char* file : {"data file", "capture"})
        for (const char* condition :
             {"full disk", "full disk, new file", "folder", "fifo", "link to a device"})
            QTest::addRow("%s, %s", file, condition) << QString(file) << QString(condition);
}

void Test_Files::appends_leave_no_part_line() {
    QFETCH(QString, file);
    QFETCH(QString, condition);
    // The capture is named by the session's start, the clock's fixed date.
    const QString path = file == "data file"
                             ? LSN_Get_File_Path("18FEF100")
                             : KV.CMD_File_Path + Timers_Now().toUTC().toString(
                                                      "yyyy-MM-dd_HH-mm-ss") + ".log";
    const QByteArray old = "10 20 30 40 50 60 70 80 \r\n";
    Test_Write_File(path, old);
    auto record = [&] {
        return file == "data file" ? Save_Listen_Commands_Data("18FEF100", "FF 00 A5 5A 01 02 03 04 ")
                                   : LSN_Capture_Frame("18FEF100", "FF 00 A5 5A 01 02 03 04 ");
    };
    if (condition == "full disk") {
        const TFull_Disk full(old.size() + 10);
        QVERIFY(!record());
        QCOMPARE(Test_Read_File(path), old);
    } else if (condition == "full disk, new file") {
        QFile::remove(path);
        const TFull_Disk full(10);
        QVERIFY(!record());
        QVERIFY(!QFileInfo::exists(path)); // no empty file left in the way of the next one
    } else {
        QFile::remove(path);
        if (condition == "folder") Test_Write_File(path + "/inside", "x");
        if (condition == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path), 0600), 0);
        if (condition == "link to a device") QVERIFY(QFile::link("/dev/null", path));
        const QString before = Kind_Of(path);
        QVERIFY(!record());
        QCOMPARE(Kind_Of(path), before);
    }
    QVERIFY2(LSN_Session.Stop_Reason.startsWith("Could not save " + QDir::toNativeSeparators(path)),
             qPrintable(LSN_Session.Stop_Reason));
    // Once stopped, the session writes nothing more, even where it could.
    QVERIFY(!Save_Listen_Commands_Data("0CF00400", "10 20 30 40 50 60 70 80 "));
    QVERIFY(!QFile::exists(LSN_Get_File_Path("0CF00400")));
}

void Test_Files::reads_refuse_special_and_huge_files_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("tail");
    const QByteArray big = QByteArray(100, 'a') + "end";
    QTest::newRow("missing") << "missing" << int(File_Status::Missing) << QByteArray();
    QTest::newRow("regular") << "regular" << int(File_Status::Read) << big;
    QTest::newRow("larger than the cap") << "large" << int(File_Status::Failed) << big.right(10);
    QTest::newRow("folder") << "folder" << int(File_Status::Failed) << QByteArray();
    QTest::newRow("fifo") << "fifo" << int(File_Status::Failed) << QByteArray();
    QTest::newRow("link to a device") << "device" << int(File_Status::Failed) << QByteArray();
    QTest::newRow("link to a file") << "link" << int(File_Status::Read) << big;
}

void Test_Files::reads_refuse_special_and_huge_files() {
    QFETCH(QString, condition);
    QFETCH(int, status);
    QFETCH(QByteArray, tail);
    const QString path = FTop + "file";
    const QByteArray content = QByteArray(100, 'a') + "end";
    const qint64 cap = condition == "large" ? 10 : 1000;
    if (condition == "regular" || condition == "large") Test_Write_File(path, content);
    if (condition == "folder") QVERIFY(QDir().mkpath(path));
    if (condition == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path), 0600), 0);
    if (condition == "device") QVERIFY(QFile::link("/dev/zero", path));
    if (condition == "link") {
        Test_Write_File(FTop + "target", content);
        QVERIFY(QFile::link(FTop + "target", path));
    }
    const File_Read_Result whole = File_Read_All(path, cap);
    QCOMPARE(int(whole.Status), status);
    QCOMPARE(whole.Status == File_Status::Failed, !whole.Reason.isEmpty());
    if (whole.Status == File_Status::Read) QCOMPARE(whole.Data, content);
    // A growing store reads its end instead.
    const File_Read_Result end = File_Read_Tail(path, cap);
    QCOMPARE(end.Data, tail);
}

void Test_Files::settings_from_special_files_start_with_defaults() {
    // A link to an endless device, and a FIFO no one writes: neither is waited on or read.
    for (const QString& target : {QString("/dev/zero"), QString("fifo")}) {
        QFile::remove(KV.Settings_File_Path);
        if (target == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(KV.Settings_File_Path), 0600), 0);
        else
            QVERIFY(QFile::link(target, KV.Settings_File_Path));
        Create_Settings();
        QCOMPARE(Settings.GEN_Width, 600);
        QVERIFY2(Settings.Load_Note.startsWith("Could not read " +
                                               QDir::toNativeSeparators(KV.Settings_File_Path)),
                 qPrintable(Settings.Load_Note));
        QVERIFY(!Save_Settings({}).isEmpty());
    }
}

void Test_Files::listings_hold_regular_files_only() {
    const QString folder = FTop + "Hex/";
    Test_Write_File(folder + "real.hex", "x");
    QVERIFY(QFile::link(folder + "real.hex", folder + "link.hex"));
    QVERIFY(QFile::link(folder + "gone", folder + "dangling.hex"));
    QVERIFY(QDir().mkpath(folder + "folder.hex"));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "fifo.hex"), 0600), 0);
    // A name in Windows-1252 from an older system: listed, and opening it says why it fails.
    const int latin1 = ::open(QFile::encodeName(folder) + "caf\xE9.hex", O_CREAT | O_WRONLY, 0600);
    QVERIFY(latin1 >= 0);
    ::close(latin1);
    QStringList names = GetFileListByExt(folder, "hex");
    names.sort();
    const QString undecoded = QString("caf") + QChar::ReplacementCharacter + ".hex";
    QCOMPARE(names, QStringList({undecoded, "link.hex", "real.hex"}));
    const File_Read_Result read = File_Read_All(folder + undecoded, File_Cap_Text);
    QCOMPARE(read.Status, File_Status::Failed);
    QCOMPARE(read.Reason,
             QString("its name is not UTF-8, which this program cannot open: rename the file"));
}

QTEST_GUILESS_MAIN(Test_Files)
#include "tst_files.moc"
