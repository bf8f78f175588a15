/*
 * Tests how the folders are worked out from the program's own folder and the documents folder.
 * Set_Application_Paths takes both, fills the global KV record and makes the user's folders;
 * Get_Folder_Problems then reports program folders not found and why nothing can be saved. Most
 * tests build a tree in a temporary folder, make that call and compare paths, disk content and
 * message. Three layouts recur: vendor and program folder, development build, and bin beside
 * share. The last tests look files up in the user's and the shipped folder and join paths.
 */
#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "common/Test_Common.h"
#include "util/Unit_Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>

namespace {

// A program installed in <root>/usr: its bin folder and its read-only folders.
const QStringList Installed_Tree{"usr/bin", "usr/share/kvr4/Styles", "usr/share/kvr4/Language",
                                 "usr/share/kvr4/Hex"};

} // namespace

// KV and the working folder belong to the whole process, so init and cleanup frame every row: the
// records are reset before it and the working folder is put back after it, which Qt Test does even
// when the row has failed.
class Test_Paths : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void folders_data();
    void folders();
    void file_paths_and_separators();
    void second_start_reuses_folders();
    void development_build_without_platform_folder_uses_working_folder();
    void empty_documents_folder_never_means_root();
    void folder_problems_say_what_is_wrong_data();
    void folder_problems_say_what_is_wrong();
    void running_program_folders();
    void installation_prefix_data();
    void installation_prefix();
    void user_folder_that_cannot_be_made_is_reported();
    void users_file_wins_over_the_shipped_one_data();
    void users_file_wins_over_the_shipped_one();
    void file_names_to_choose_from_data();
    void file_names_to_choose_from();
    void path_combine_data();
    void path_combine();

private:
    // The working folder before the test. Two tests move it into their temporary folder.
    QString FOld_Current;
};

void Test_Paths::init() {
    Test_Reset_Records();
    FOld_Current = QDir::currentPath();
}

// A working folder left behind would change the next test, since a development build may take it
// as the user's folder.
void Test_Paths::cleanup() {
    QDir::setCurrent(FOld_Current);
}

// Folders relative to a fresh temporary root; "<docs>" is the documents folder there.
void Test_Paths::folders_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("user");
    // The last two folders are taken as vendor and program: Programs/Tools/KV-R4 gives
    // <docs>/Tools/KV-R4/. The user's folder ends in KV-R4 whatever the program's folder is
    // called, as the row with Configurator shows.
    QTest::newRow("vendor folder") << "Programs/Tools/KV-R4"
                                   << "Programs/Tools/KV-R4/"
                                   << "<docs>/Tools/KV-R4/";
    QTest::newRow("trailing separator given") << "Programs/Tools/KV-R4/"
                                              << "Programs/Tools/KV-R4/"
                                              << "<docs>/Tools/KV-R4/";
    QTest::newRow("other program folder name") << "Programs/Acme/Configurator"
                                               << "Programs/Acme/Configurator/"
                                               << "<docs>/Acme/KV-R4/";
    // A path with "Debug" in it and a Win32 or Win64 folder is a development build. It is cut
    // before the platform folder, so src/KV-R4/Win32/Debug gives src/KV-R4/, which serves as both
    // program and user folder.
    QTest::newRow("development build Win32") << "src/KV-R4/Win32/Debug"
                                             << "src/KV-R4/"
                                             << "src/KV-R4/";
    QTest::newRow("development build Win64") << "src/Win64/Debug"
                                             << "src/"
                                             << "src/";
    // "Debug" counts anywhere in the path, even inside a parent's name, so this Release folder is
    // treated as a development build as well.
    QTest::newRow("Debug in a parent name") << "Debugging/Win32/Release"
                                            << "Debugging/"
                                            << "Debugging/";
    // A build tree or a prefix has no vendor level: the same folder as the installed program.
    QTest::newRow("build tree") << "home/src/kvr4/build-release/bin"
                                << "home/src/kvr4/build-release/bin/"
                                << "<docs>/KV-R4/";
    QTest::newRow("program folder inside a bin folder") << "usr/local/bin/KV-R4"
                                                        << "usr/local/bin/KV-R4/"
                                                        << "<docs>/KV-R4/";
    // A bin folder is recognised in any case, but "Debug" just as spelled: in the next row "debug"
    // is an ordinary folder and becomes the vendor level.
    QTest::newRow("bin in capitals") << "Programs/Acme/BIN"
                                     << "Programs/Acme/BIN/"
                                     << "<docs>/KV-R4/";
    QTest::newRow("lower-case debug is a normal folder") << "Programs/debug/KV-R4"
                                                         << "Programs/debug/KV-R4/"
                                                         << "<docs>/debug/KV-R4/";
}

void Test_Paths::folders() {
    QFETCH(QString, exe);
    QFETCH(QString, app);
    QFETCH(QString, user);
    const QString root = Test_Temp_Folder();
    const QString docs = root + "Documents";
    // Turns "<docs>/Tools/KV-R4/" into "Documents/Tools/KV-R4/", relative to root like the other
    // columns. Root ends in a separator, so mid leaves none at the front.
    user.replace("<docs>/", docs.mid(root.size()) + "/");
    Set_Application_Paths(root + exe, docs);
    QCOMPARE(KV.Application_Path, root + app);
    QCOMPARE(KV.User_File_Path, root + user);
    QVERIFY(QFileInfo(KV.User_File_Path).isDir());
    QVERIFY(QFileInfo(KV.Config_File_Path).isDir());
    QVERIFY(QFileInfo(KV.CMD_File_Path).isDir());
    // The program's own folders are never created.
    QVERIFY(!QFileInfo::exists(KV.Language_File_Path));
    QVERIFY(!QFileInfo::exists(KV.Styles_File_Path));
    QVERIFY(!QFileInfo::exists(KV.HEX_File_Path));
    // A development build keeps nothing in the documents folder.
    if (app == user) QVERIFY(!QFileInfo::exists(docs));
}

// Spells out the paths of one layout with the vendor folder V. The separator at the end matters:
// Config and Command have one and a file name can be added directly, while Language, Styles and
// Hex have none and need Get_PathCombine.
void Test_Paths::file_paths_and_separators() {
    const QString root = Test_Temp_Folder();
    Set_Application_Paths(root + "P/V/KV-R4", root + "D");
    const QString user = root + "D/V/KV-R4/";
    QCOMPARE(KV.User_File_Path, user);
    QCOMPARE(KV.Settings_File_Path, user + "KV-R4.ini");
    QCOMPARE(KV.Config_File_Path, user + "Config/");
    QCOMPARE(KV.CMD_File_Path, user + "Command/");
    QCOMPARE(KV.LOG_File_Path, user + "Command/KV-R4.cmd");
    QCOMPARE(KV.Language_File_Path, root + "P/V/KV-R4/Language");
    QCOMPARE(KV.Styles_File_Path, root + "P/V/KV-R4/Styles");
    QCOMPARE(KV.HEX_File_Path, root + "P/V/KV-R4/Hex");
    QCOMPARE(Get_PathCombine(KV.Styles_File_Path, "Transparent.style"),
             root + "P/V/KV-R4/Styles/Transparent.style");
    QVERIFY(!QFileInfo::exists(KV.Settings_File_Path)); // the settings file is not made here
}

// A later start has to find the same folders and leave the files in them as they are. Emptying KV
// stands for the new start; the first record is a copy and outlives that.
void Test_Paths::second_start_reuses_folders() {
    const QString root = Test_Temp_Folder();
    Set_Application_Paths(root + "P/V/KV-R4", root + "D");
    Test_Write_File(KV.Config_File_Path + "1234.cfg", "[CFG]\r\nX=1\r\n");
    Test_Write_File(KV.Settings_File_Path, "[GEN]\r\n");
    const Kv_Variables_Record first = KV;
    KV = {};
    Set_Application_Paths(root + "P/V/KV-R4", root + "D");
    QCOMPARE(KV.User_File_Path, first.User_File_Path);
    QCOMPARE(KV.Config_File_Path, first.Config_File_Path);
    QCOMPARE(Test_Read_File(KV.Config_File_Path + "1234.cfg"), QByteArray("[CFG]\r\nX=1\r\n"));
    QCOMPARE(Test_Read_File(KV.Settings_File_Path), QByteArray("[GEN]\r\n"));
    // The three entries are Config, Command and the settings file, so anything more made by the
    // second start would show.
    QCOMPARE(QDir(KV.User_File_Path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

// A path with "Debug" but no folder named exactly Win32 or Win64 gives no place to cut.
// Application_Path is then empty and the program's folders become relative, as "Language", while
// the user's folders get the full path of the working folder.
void Test_Paths::development_build_without_platform_folder_uses_working_folder() {
    const QString root = Test_Temp_Folder();
    QVERIFY(QDir().mkpath(root + "work"));
    QVERIFY(QDir::setCurrent(root + "work"));
    // "Win32" only as part of a folder name is no platform folder.
    for (const QString& exe : {root + "build-Debug/bin", root + "MyWin32/Debug"}) {
        KV = {};
        Set_Application_Paths(exe, root + "D");
        // The user's files are written only to a named folder: the working one.
        const QString work = QDir::currentPath() + "/";
        QCOMPARE(KV.Application_Path, QString());
        // Compared with currentPath and not with root + "work", because the system may give the
        // working folder with symbolic links resolved.
        QCOMPARE(KV.User_File_Path, work);
        QCOMPARE(KV.Settings_File_Path, work + "KV-R4.ini");
        QCOMPARE(KV.Config_File_Path, work + "Config/");
        QCOMPARE(KV.CMD_File_Path, work + "Command/");
        QCOMPARE(KV.Language_File_Path, QString("Language"));
    }
    QVERIFY(QFileInfo(root + "work/Config").isDir());
    QVERIFY(QFileInfo(root + "work/Command").isDir());
    QVERIFY(!QFileInfo::exists(root + "D"));
}

// No home folder: nothing is made, not at the root, not in the working folder, and nothing
// can be saved; the window says so.
void Test_Paths::empty_documents_folder_never_means_root() {
    const QString root = Test_Temp_Folder();
    // The working folder is the empty root itself, so a relative path used by mistake would leave
    // something that the listings below find.
    QVERIFY(QDir::setCurrent(root));
    for (const QString& exe : {root + "P/V/KV-R4", root + "usr/bin"}) {
        KV = {};
        Set_Application_Paths(exe, QString());
        for (const QString& path : {KV.User_File_Path, KV.Settings_File_Path, KV.Config_File_Path,
                                    KV.CMD_File_Path, KV.LOG_File_Path, KV.User_HEX_File_Path})
            QCOMPARE(path, QString());
        QCOMPARE(KV.Language_File_Path, exe + "/Language");
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // The message may begin with the program files not found. Its parts are joined by ". " and
        // the last one is about the user's folder.
        QCOMPARE(Get_Folder_Problems().section(". ", -1),
                 QString("There is no home folder (HOME is not set): settings and files are not "
                         "saved"));
        QCOMPARE(Lock_User_Folder(), QString());
        // An empty folder adds no separator, so the path passed here is the bare "KV-R4.ini".
        // Written as it stands, it would land in the working folder; the save has to refuse it,
        // and the listing that follows shows that no file was made.
        QCOMPARE(File_Save_All(Get_PathCombine(KV.User_File_Path, "KV-R4.ini"), "x"),
                 QString("there is no folder to keep it in"));
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// <user> stands for the user's folder with its final separator. The rows hold just the cause; the
// test adds the common ending about settings and files.
void Test_Paths::folder_problems_say_what_is_wrong_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only") << "read-only"
                               << "The folder <user> is read-only";
    QTest::newRow("not a folder") << "file"
                                  << "<user>Config/ is not a folder";
    QTest::newRow("missing") << "missing"
                             << "Cannot create the folder <user>";
}

// A documents folder made before the start, then spoilt as a user or an attacker might.
void Test_Paths::folder_problems_say_what_is_wrong() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString root = Test_Temp_Folder();
    const QString user = root + "D/V/KV-R4/";
    // The fault is laid before the call: a file in place of Config, a file in place of the vendor
    // folder V, so that nothing below it can be made, or a user folder that takes no writing.
    if (fault == "file") {
        Test_Write_File(root + "D/V/KV-R4/Config", "a file");
    } else if (fault == "missing") {
        Test_Write_File(root + "D/V", "a file where a folder is made");
    } else {
        // Made beforehand, so the call has no folder left to create and the message is about
        // writing, not about creating.
        QVERIFY(QDir().mkpath(user + "Config"));
        QVERIFY(QDir().mkpath(user + "Command"));
        QVERIFY(QFile::setPermissions(user, QFile::ReadOwner | QFile::ExeOwner));
        // File permissions do not stop an administrator such as root. The fault cannot be set up
        // then, so the row is skipped.
        if (QFileInfo(user).isWritable()) QSKIP("this user writes to read-only folders");
    }
    Set_Application_Paths(root + "P/V/KV-R4", root + "D");
    const QString problems = Get_Folder_Problems();
    // Given back before the comparison, because a failed QCOMPARE leaves the function at once and
    // a read-only folder is hard to delete afterwards. In the row "missing" the path does not
    // exist and this changes nothing.
    QFile::setPermissions(user, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(problems.section(". ", -1),
             QString(message).replace("<user>", QDir::toNativeSeparators(user)) +
                 ": settings and files are not saved");
}

void Test_Paths::running_program_folders() {
    const QString exe_dir = QCoreApplication::applicationDirPath();
    // With "Debug" in its path the test program could be taken for a development build, and the
    // checks below would not hold.
    if (exe_dir.contains("Debug")) QSKIP("the test program runs from a development build folder");
    Test_Temp_Folder(); // the documents folder is inside the test's own home folder
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    Set_Application_Paths();
    QCOMPARE(KV.Application_Path, exe_dir + "/");
    QVERIFY(KV.User_File_Path.startsWith(docs + "/"));
    // The part between documents folder and KV-R4 is left open: whether there is a vendor level
    // depends on where the tests were built.
    QVERIFY(KV.User_File_Path.endsWith("/KV-R4/"));
    QVERIFY(QFileInfo(KV.Config_File_Path).isDir());
}

// A fake tree in a fresh temporary root: the folders made before the start, a plain file
// standing where a folder is looked for, and the program folders the message must name.
void Test_Paths::installation_prefix_data() {
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("missing");
    const QStringList& installed = Installed_Tree;
    // The language folder is optional: never named.
    const QStringList fallback{"usr/share/kvr4", "usr/bin/Styles", "usr/bin/Hex"};
    // The program is in usr/bin and usr/share/kvr4 exists beside it, so the read-only folders are
    // looked for there.
    QTest::newRow("installed") << installed << ""
                               << "usr/bin"
                               << "usr/share/kvr4/"
                               << "KV-R4/" << QStringList();
    QTest::newRow("installed, trailing separator") << installed << ""
                                                   << "usr/bin/"
                                                   << "usr/share/kvr4/"
                                                   << "KV-R4/" << QStringList();
    // One absent subfolder does not undo the choice: the kvr4 folder exists, so it is still used
    // and just Styles is named.
    QTest::newRow("installed without styles")
        << QStringList{"usr/bin", "usr/share/kvr4/Language", "usr/share/kvr4/Hex"} << ""
        << "usr/bin"
        << "usr/share/kvr4/"
        << "KV-R4/" << QStringList{"usr/share/kvr4/Styles"};
    // Without the share folder the program's own folder is used instead. The message then names
    // the share folder first, followed by Styles and Hex at the place where they were looked for.
    QTest::newRow("share folder missing") << QStringList{"usr/bin"} << ""
                                          << "usr/bin"
                                          << "usr/bin/"
                                          << "KV-R4/" << fallback;
    QTest::newRow("share folder is a file") << QStringList{"usr/bin"} << "usr/share/kvr4"
                                            << "usr/bin"
                                            << "usr/bin/"
                                            << "KV-R4/" << fallback;
    // The program is one level below bin, so its own folder is used although usr/share/kvr4
    // exists. The bin above it still takes the vendor level away.
    QTest::newRow("program folder inside bin")
        << installed +
               QStringList{"usr/bin/KV-R4/Styles", "usr/bin/KV-R4/Language", "usr/bin/KV-R4/Hex"}
        << ""
        << "usr/bin/KV-R4"
        << "usr/bin/KV-R4/"
        << "KV-R4/" << QStringList();
    QTest::newRow("own folder named bin, nothing beside it")
        << QStringList{"opt/bin"} << ""
        << "opt/bin"
        << "opt/bin/"
        << "KV-R4/" << QStringList{"opt/share/kvr4", "opt/bin/Styles", "opt/bin/Hex"};
    QTest::newRow("installed without languages")
        << QStringList{"usr/bin", "usr/share/kvr4/Styles", "usr/share/kvr4/Hex"} << ""
        << "usr/bin"
        << "usr/share/kvr4/"
        << "KV-R4/" << QStringList();
}

void Test_Paths::installation_prefix() {
    QFETCH(QStringList, made);
    QFETCH(QString, file);
    QFETCH(QString, exe);
    QFETCH(QString, app);
    QFETCH(QString, user);
    QFETCH(QStringList, missing);
    const QString root = Test_Temp_Folder();
    for (const QString& folder : made)
        QVERIFY(QDir().mkpath(root + folder));
    if (!file.isEmpty()) Test_Write_File(root + file, "not a folder");
    // Ends in a separator here and has none in folders(), so both spellings have to work.
    const QString docs = root + "Documents/";
    Set_Application_Paths(root + exe, docs);
    QCOMPARE(KV.Application_Path, root + app);
    QCOMPARE(KV.Styles_File_Path, root + app + "Styles");
    QCOMPARE(KV.HEX_File_Path, root + app + "Hex");
    QCOMPARE(KV.User_File_Path, docs + user);
    QCOMPARE(KV.User_Styles_File_Path, docs + user + "Styles");
    QCOMPARE(KV.User_Language_File_Path, docs + user + "Language");
    QCOMPARE(KV.User_HEX_File_Path, docs + user + "Hex");
    QVERIFY(QFileInfo(KV.Config_File_Path).isDir());
    // Nothing else is made in the documents folder, no vendor level once installed.
    QCOMPARE(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{user.section('/', 0, 0)});
    QStringList named;
    for (const QString& folder : missing)
        named << QDir::toNativeSeparators(root + folder);
    // The whole message is compared, so an empty one also proves that the user's folder gave no
    // trouble. The names must come in the order of the row.
    QCOMPARE(Get_Folder_Problems(),
             named.isEmpty() ? QString() : "Program files not found: " + named.join(", "));
}

// A home that cannot hold a documents folder: the paths are still set, nothing is made,
// and the message names the folder.
void Test_Paths::user_folder_that_cannot_be_made_is_reported() {
    const QString root = Test_Temp_Folder();
    for (const QString& folder : Installed_Tree)
        QVERIFY(QDir().mkpath(root + folder));
    // A plain file in the way makes every folder below it impossible to create, also for an
    // administrator, whom permissions would not stop.
    Test_Write_File(root + "home", "a file where the home folder should be");
    // The first program has its folders and the second does not, so the second message begins with
    // the program files. That is why just the end is compared.
    for (const QString& exe : {root + "usr/bin", root + "Programs/Tools/KV-R4"}) {
        KV = {};
        Set_Application_Paths(exe, root + "home/Documents");
        QVERIFY(KV.User_File_Path.startsWith(root + "home/Documents/"));
        QCOMPARE(KV.Config_File_Path, KV.User_File_Path + "Config/");
        QVERIFY(!QFileInfo::exists(KV.Config_File_Path));
        const QString problems = Get_Folder_Problems();
        QVERIFY2(problems.endsWith("Cannot create the folder " +
                                   QDir::toNativeSeparators(KV.User_File_Path) +
                                   ": settings and files are not saved"),
                 qPrintable(problems));
    }
}

// Files of both folders ("user/" or "shipped/" and a name); the names listed, and the file
// each name opens, by the folder it is taken from.
void Test_Paths::users_file_wins_over_the_shipped_one_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("one_folder"); // a development build: both are the same folder
    QTest::addColumn<QStringList>("opened");
    // a.hex is in both folders and the user's is opened. c.HEX shows that the suffix is matched in
    // any case, and notes.txt is left out.
    QTest::newRow("both") << QStringList{"user/a.hex", "shipped/a.hex", "shipped/b.hex",
                                         "user/c.HEX", "shipped/notes.txt"}
                          << false << QStringList{"user/a.hex", "user/c.HEX", "shipped/b.hex"};
    // Names are compared with their case here, so A.hex and a.hex are two files and both are
    // listed.
    QTest::newRow("names differ in case only")
        << QStringList{"user/A.hex", "shipped/a.hex"} << false
        << QStringList{"user/A.hex", "shipped/a.hex"};
    QTest::newRow("no user folder")
        << QStringList{"shipped/a.hex"} << false << QStringList{"shipped/a.hex"};
    // Both arguments are the same folder, and still each file must be listed once.
    QTest::newRow("one folder") << QStringList{"user/a.hex", "user/b.hex"} << true
                                << QStringList{"user/a.hex", "user/b.hex"};
}

void Test_Paths::users_file_wins_over_the_shipped_one() {
    QFETCH(QStringList, files);
    QFETCH(bool, one_folder);
    QFETCH(QStringList, opened);
    const QString root = Test_Temp_Folder();
    const QString user = root + "user";
    const QString shipped = one_folder ? user : root + "shipped";
    for (const QString& file : files)
        Test_Write_File(root + file, file.toUtf8());
    QStringList listed = Get_Program_File_List(user, shipped, "hex");
    // Has to come before the sorting, which divides the list at a place counted from the expected
    // files and would run past the end of a shorter list.
    QCOMPARE(listed.size(), opened.size());
    QStringList expected;
    for (const QString& file : opened)
        expected << file.section('/', 1);
    // Each folder in the order the file system gives; the user's first.
    const auto user_count = std::count_if(opened.begin(), opened.end(),
                                          [](const QString& f) { return f.startsWith("user/"); });
    // The two parts are sorted apart, so a shipped file listed before a user's file still fails.
    // In the row "both" the count is 2: a.hex and c.HEX, then b.hex. The rows must give each part
    // already sorted.
    std::sort(listed.begin(), listed.begin() + user_count);
    std::sort(listed.begin() + user_count, listed.end());
    QCOMPARE(listed, expected);
    for (const QString& file : opened)
        QCOMPARE(Get_Program_File(user, shipped, file.section('/', 1)), root + file);
}

void Test_Paths::file_names_to_choose_from_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("names");
    // Names come without suffix and are sorted without regard to case; by character code Zebra
    // would stand before light. Dark is the current name and already listed, so it is not added
    // again.
    QTest::newRow("sorted, both folders")
        << QStringList{"user/Zebra.style", "shipped/light.style", "shipped/Dark.style"}
        << "Dark" << QStringList{"Dark", "light", "Zebra"};
    // Unlike in the list of files, names that differ in case alone count as one here. An empty
    // current name adds nothing.
    QTest::newRow("one name in another case once, the user's")
        << QStringList{"user/LIGHT.style", "shipped/Light.style"} << "" << QStringList{"LIGHT"};
    // The current name goes to the end and is not sorted in, or None would stand between Light and
    // Transparent.
    QTest::newRow("current without a file last")
        << QStringList{"shipped/Light.style", "shipped/Transparent.style"} << "None"
        << QStringList{"Light", "Transparent", "None"};
    QTest::newRow("other kinds left out")
        << QStringList{"shipped/Light.style", "shipped/Light.lng", "shipped/Light.style.bak"}
        << "Light" << QStringList{"Light"};
    QTest::newRow("no files") << QStringList{} << "Transparent" << QStringList{"Transparent"};
}

void Test_Paths::file_names_to_choose_from() {
    QFETCH(QStringList, files);
    QFETCH(QString, current);
    QFETCH(QStringList, names);
    const QString root = Test_Temp_Folder();
    // Both folders are made even if a row puts nothing in them, so "no files" is about empty
    // folders and not missing ones.
    QDir().mkpath(root + "user");
    QDir().mkpath(root + "shipped");
    for (const QString& file : files)
        Test_Write_File(root + file, "{}");
    QCOMPARE(Get_Program_File_Names(root + "user", root + "shipped", "style", current), names);
}

void Test_Paths::path_combine_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    QTest::newRow("adds separator") << "/a/Styles"
                                    << "x.style"
                                    << "/a/Styles/x.style";
    QTest::newRow("keeps existing separator") << "/a/Config/"
                                              << "1.cfg"
                                              << "/a/Config/1.cfg";
    // A backslash at the end counts as a separator too, so no slash is added after it.
    QTest::newRow("windows separator kept") << "C:\\a\\"
                                            << "b"
                                            << "C:\\a\\b";
    // No separator is put before the name here, since "/x.lng" would be a file at the root.
    QTest::newRow("empty folder is the working folder") << ""
                                                        << "x.lng"
                                                        << "x.lng";
    QTest::newRow("empty name") << "/a"
                                << ""
                                << "/a/";
}

void Test_Paths::path_combine() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(Get_PathCombine(path, name), joined);
}

QTEST_GUILESS_MAIN(Test_Paths)
#include "tst_paths.moc"
