/*
 * Drives the recording of bus frames against a temporary folder and checks the resulting files
 * byte for byte. A recorded frame goes two ways: its identifier is entered once in an INI index
 * and its data is appended to a file named after the identifier, while a capture writes frames to
 * one log per session. The recording code works through global state (the KV paths, CFG,
 * LSN_Index, LSN_Session, LSN_Capture), so that state is set up afresh before a test. A
 * hand-driven clock replaces real time, which makes saves, file names and stamps predictable.
 */
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "common/Test_Common.h"
#include "config/Kv_CFG.h"
#include "util/IniFile.h"
#include "util/Unit_Timers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Eight two-digit bytes, each followed by a blank, make 24 characters. The last blank belongs to
// the format: a line without it is refused.
const QString Line_1 = QStringLiteral("10 20 30 40 50 60 70 80 ");
const QString Line_2 = QStringLiteral("FF 00 A5 5A 01 02 03 04 ");
} // namespace

class Test_Listen : public QObject {
    Q_OBJECT

private:
    // FTop and FCmd must end in a slash, because file and folder names are appended to them
    // directly.
    QString FTop;
    QString FCmd;
    // The timers are created on a reference to this clock, so it has to outlive them.
    std::unique_ptr<TManual_Clock> FClock;
    // Registers the identifier first, then appends the data. The data call stands on the left of
    // the && so that it runs even when the index could not be written; the result is true only if
    // both succeeded.
    bool Record(const QString& in_ID, const QString& in_Data) {
        const bool indexed = Save_Listen_Commands(in_ID, QString());
        return Save_Listen_Commands_Data(in_ID, in_Data) && indexed;
    }
    // Builds a data file directly, bypassing the recording code. Each line is 24 characters plus
    // CR LF, 26 bytes, so the file size fixes the expected line count: 3 lines give 78 bytes.
    void Write_Lines(const QString& in_ID, int in_Lines) {
        QByteArray data;
        for (int k = 0; k < in_Lines; ++k)
            data += Line_1.toLatin1() + "\r\n";
        Test_Write_File(FCmd + in_ID + ".cmd", data);
    }
    // Writes an index in the layout the recorder produces: Cnt holds the number of entries and the
    // keys run from 1. Identifiers are written exactly as given, so a test can plant lower-case
    // ones.
    void Write_Index(const QStringList& in_IDs) {
        QByteArray text = "[ID]\r\nCnt=" + QByteArray::number(in_IDs.size()) + "\r\n";
        for (int k = 0; k < in_IDs.size(); ++k)
            text += QByteArray::number(k + 1) + "=" + in_IDs[k].toUtf8() + "\r\n";
        Test_Write_File(KV.LOG_File_Path, text);
    }
    QStringList Listing() {
        QStringList texts;
        for (const LSN_List_Item& item : LSN_Get_List().Items)
            texts << LSN_Item_Text(item);
        return texts;
    }

private slots:
    // Qt Test runs init and cleanup around each test function, and around each row of a
    // data-driven one, so no row sees the files of the row before it.
    void init();
    void cleanup();

    void first_frame_creates_index_and_file_then_only_lines_follow();
    void index_keeps_first_seen_order_and_earlier_runs();
    void index_follows_the_file_and_its_path();
    void lower_case_identifier_is_stored_upper_case();
    void hostile_identifiers_create_nothing_data();
    // Qt Test pairs this by name with the slot ending in _data and runs it once per row. Renaming
    // one without the other breaks the pairing.
    void hostile_identifiers_create_nothing();
    void malformed_lines_are_refused_data();
    void malformed_lines_are_refused();
    void unwritable_places_report_failure();

    void listing_largest_first_ties_in_index_order();
    void listing_puts_identifiers_without_data_last();
    void listing_skips_what_is_not_an_identifier();
    void listing_without_index_is_empty();
    void index_is_rebuilt_from_the_data_files();
    void item_text_back_to_identifier_data();
    void item_text_back_to_identifier();
    void line_count_and_lines();

    void capture_line_data();
    void capture_line();
    void capture_follows_the_configured_format();
    void capture_is_one_file_per_session_in_arrival_order();
    void capture_refuses_identifiers_above_29_bits();
    void a_flood_of_new_identifiers_stops_at_the_cap();
    void a_stop_between_frames_is_told_at_the_next_one();
};

// Records are reset before the new paths are set, so nothing remembered from an earlier test is
// applied to this folder.
void Test_Listen::init() {
    Test_Reset_Records();
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    FTop = Test_Temp_Folder();
    FCmd = FTop + "Command/";
    QDir().mkpath(FCmd);
    KV.User_File_Path = FTop;
    KV.CMD_File_Path = FCmd;
    // The index lies in the same folder as the data files and shares their extension, so a "*.cmd"
    // listing includes it.
    KV.LOG_File_Path = FCmd + "KV-R4.cmd";
}

// The timers go first because they were created on the clock that is released next.
void Test_Listen::cleanup() {
    Destroy_Timers();
    FClock.reset();
}

void Test_Listen::first_frame_creates_index_and_file_then_only_lines_follow() {
    QVERIFY(Record("18FEF100", Line_1));
    QCOMPARE(Test_Read_File(KV.LOG_File_Path), QByteArray("[ID]\r\nCnt=1\r\n1=18FEF100\r\n"));
    QCOMPARE(Test_Read_File(FCmd + "18FEF100.cmd"), QByteArray("10 20 30 40 50 60 70 80 \r\n"));
    // The modification time is kept to show that a second frame of a known identifier does not
    // rewrite the index, which equal contents alone could not prove.
    const QDateTime index_time = QFileInfo(KV.LOG_File_Path).lastModified();

    QVERIFY(Record("18FEF100", Line_2));
    QCOMPARE(Test_Read_File(KV.LOG_File_Path), QByteArray("[ID]\r\nCnt=1\r\n1=18FEF100\r\n"));
    QCOMPARE(QFileInfo(KV.LOG_File_Path).lastModified(), index_time);
    QCOMPARE(Test_Read_File(FCmd + "18FEF100.cmd"),
             QByteArray("10 20 30 40 50 60 70 80 \r\nFF 00 A5 5A 01 02 03 04 \r\n"));
    QCOMPARE(QDir(FCmd).entryList(QDir::Files), QStringList({"18FEF100.cmd", "KV-R4.cmd"}));
}

void Test_Listen::index_keeps_first_seen_order_and_earlier_runs() {
    // Two entries left by an earlier run. Of the four frames recorded below, three bring new
    // identifiers, so Cnt must end at 2 + 3 = 5, with the new ones at keys 3 to 5 in order of
    // arrival.
    Write_Index({"0CF00400", "18FEEE00"});
    Write_Lines("0CF00400", 3);
    QVERIFY(Record("18FEF100", Line_1));
    QVERIFY(Record("0CF00400", Line_1));
    QVERIFY(Record("00000000", Line_1));
    // Recording takes any eight hex digits, even a value above 29 bits; the capture is stricter
    // and refuses this one.
    QVERIFY(Record("FFFFFFFF", Line_1));
    // Saved in batches, and whole at the session's end.
    QCOMPARE(LSN_Session_End(), QString());
    TIniFile ini(KV.LOG_File_Path);
    QCOMPARE(ini.ReadInteger("ID", "Cnt", 0), 5);
    QCOMPARE(ini.ReadSection("ID"), QStringList({"Cnt", "1", "2", "3", "4", "5"}));
    QCOMPARE(ini.ReadString("ID", "3", ""), QString("18FEF100"));
    QCOMPARE(ini.ReadString("ID", "4", ""), QString("00000000"));
    QCOMPARE(ini.ReadString("ID", "5", ""), QString("FFFFFFFF"));
    QCOMPARE(LSN_Get_Line_Count("0CF00400"), qint64(4)); // appended to the earlier file
}

void Test_Listen::index_follows_the_file_and_its_path() {
    QVERIFY(Record("18FEF100", Line_1));
    // The user deletes the index while listening: it is written again.
    QVERIFY(QFile::remove(KV.LOG_File_Path));
    // The identifier was registered a moment ago, so this passes only if the recorder notices that
    // the file is gone instead of relying on what it remembers.
    QVERIFY(Record("18FEF100", Line_1));
    QCOMPARE(Test_Read_File(KV.LOG_File_Path), QByteArray("[ID]\r\nCnt=1\r\n1=18FEF100\r\n"));
    // Someone else adds an identifier to the file: the next one follows it.
    Write_Index({"18FEF100", "0CF00400", "18FEEE00"});
    // Already in the edited file, so it adds no entry. The identifier after it is new and takes
    // key 4, behind the three just written.
    QVERIFY(Record("0CF00400", Line_1));
    QVERIFY(Record("18FEF200", Line_1));
    QCOMPARE(TIniFile(KV.LOG_File_Path).ReadString("ID", "4", ""), QString("18FEF200"));
    QCOMPARE(TIniFile(KV.LOG_File_Path).ReadInteger("ID", "Cnt", 0), 4);
    // Another folder starts its own index.
    const QString other = FTop + "Other/";
    // The folder is not created here, so recording has to create it. An identifier registered
    // under the old path counts as new under this one.
    KV.CMD_File_Path = other;
    KV.LOG_File_Path = other + "KV-R4.cmd";
    QVERIFY(Record("18FEF100", Line_1));
    QCOMPARE(Test_Read_File(KV.LOG_File_Path), QByteArray("[ID]\r\nCnt=1\r\n1=18FEF100\r\n"));
    QCOMPARE(Test_Read_File(other + "18FEF100.cmd").size(), LSN_Line_Size);
}

void Test_Listen::lower_case_identifier_is_stored_upper_case() {
    // The planted entry is lower case. Cnt staying at 1 shows that identifiers are matched without
    // regard to case, and both spellings end up in one upper-case data file.
    Write_Index({"18fef100"});
    QVERIFY(Record("18fef100", "0a 0b 0c 0d 0e 0f 10 11 "));
    QVERIFY(Record("18FEF100", Line_1));
    QCOMPARE(TIniFile(KV.LOG_File_Path).ReadInteger("ID", "Cnt", 0), 1);
    QCOMPARE(QDir(FCmd).entryList({"*.cmd"}, QDir::Files),
             QStringList({"18FEF100.cmd", "KV-R4.cmd"}));
    QCOMPARE(LSN_Get_Lines("18FEF100"), QStringList({"0A 0B 0C 0D 0E 0F 10 11 ", Line_1}));
}

// Apart from the empty, seven-digit and nine-digit rows, the texts are exactly eight characters
// long, so a length check alone would let them through and each character has to be tested.
void Test_Listen::hostile_identifiers_create_nothing_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("seven digits") << "18FEF10";
    QTest::newRow("nine digits") << "18FEF1000";
    QTest::newRow("not hex") << "18FEF10G";
    QTest::newRow("parent folder") << "../../x1";
    QTest::newRow("eight dots") << "........";
    QTest::newRow("slash") << "1A2B/C3D";
    QTest::newRow("backslash") << "1A2B\\C3D";
    QTest::newRow("drive") << "C:\\x.cmd";
    QTest::newRow("blank inside") << "18FE F10";
    QTest::newRow("leading blank") << " 18FEF10";
    // The explicit length of 8 keeps the characters after the NUL; without it the text would end
    // at "18FE" and be refused merely for its length.
    QTest::newRow("nul") << QString::fromLatin1("18FE\0F10", 8);
    QTest::newRow("line break") << "18FE\nF10";
    // These digits count as digits in Unicode but are not ASCII, so a test based on QChar::isDigit
    // would accept them.
    QTest::newRow("full-width digits") << QString::fromUtf8("１８FEF100");
    QTest::newRow("device name") << "CON.cmd0";
}

void Test_Listen::hostile_identifiers_create_nothing() {
    QFETCH(QString, id);
    QVERIFY(!Save_Listen_Commands(id, QString()));
    QVERIFY(!Save_Listen_Commands_Data(id, Line_1));
    QVERIFY(!LSN_Capture_Frame(id, Line_1));
    QCOMPARE(LSN_Capture.Frames, qint64(0));
    // Hidden entries are listed too, so that a dot file left behind would also fail the test.
    QCOMPARE(QDir(FTop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"Command"}));
    QCOMPARE(QDir(FCmd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(LSN_Get_File_Path(id), QString());
    // -1 means there is no data file, as distinct from 0 for a file that holds no complete line.
    QCOMPARE(LSN_Get_Line_Count(id), qint64(-1));
}

// The rows from the line break on are all 24 characters long, the length of a valid line: "10 20
// 30" is 8, CR LF is 2 and the rest is 14. They can only be refused by checking what stands at
// each position.
void Test_Listen::malformed_lines_are_refused_data() {
    QTest::addColumn<QString>("data");
    QTest::newRow("empty") << "";
    QTest::newRow("without last blank") << "10 20 30 40 50 60 70 80";
    QTest::newRow("nine bytes") << "10 20 30 40 50 60 70 80 90 ";
    QTest::newRow("line break inside") << "10 20 30\r\n40 50 60 70 80";
    QTest::newRow("not hex") << "10 20 30 40 50 60 70 8Z ";
    QTest::newRow("no blanks") << "102030405060708090A0B0C0";
    QTest::newRow("non latin") << QString::fromUtf8("10 20 30 40 50 60 70 8é ");
}

void Test_Listen::malformed_lines_are_refused() {
    QFETCH(QString, data);
    // One valid line is recorded first, so the size check at the end shows that the refused line
    // added nothing to an existing file.
    QVERIFY(Record("18FEF100", Line_1));
    QVERIFY(!Save_Listen_Commands_Data("18FEF100", data));
    QVERIFY(!LSN_Capture_Frame("18FEF100", data));
    QCOMPARE(QDir(FCmd).entryList({"*.log"}), QStringList());
    // Every line stays 26 bytes, so the line count stays true.
    QCOMPARE(QFileInfo(FCmd + "18FEF100.cmd").size(), qint64(LSN_Line_Size));
}

void Test_Listen::a_stop_between_frames_is_told_at_the_next_one() {
    // A plain file stands where the path expects a folder, so no folder can be created there and
    // writing fails.
    Test_Write_File(FTop + "plain", "x");
    KV.CMD_File_Path = FTop + "plain/";
    // Stopped outside a frame's recording: nobody has been told yet.
    QVERIFY(!Save_Listen_Commands_Data("18FEF100", Line_1));
    // The failure came from a direct call whose caller received only false. The next recorded
    // frame carries the message, and the one after it returns an empty text, so the user is told
    // once.
    QVERIFY(LSN_Record_Frame("18FEF100", Line_1).startsWith("Could not save "));
    QCOMPARE(LSN_Record_Frame("18FEF100", Line_1), QString());
}

// Both paths lead through a plain file, so index, data and capture all fail. Frames must stay 0
// because it counts written frames only, and the session's end reports that the index could not be
// saved.
void Test_Listen::unwritable_places_report_failure() {
    Test_Write_File(FTop + "plain", "x");
    KV.LOG_File_Path = FTop + "plain/KV-R4.cmd";
    KV.CMD_File_Path = FTop + "plain/";
    QVERIFY(!Save_Listen_Commands("18FEF100", QString()));
    QVERIFY(!Save_Listen_Commands("18FEF100", QString())); // not remembered as registered
    QVERIFY(!Save_Listen_Commands_Data("18FEF100", Line_1));
    QVERIFY(!LSN_Capture_Frame("18FEF100", Line_1));
    QCOMPARE(LSN_Capture.Frames, qint64(0));
    QVERIFY(LSN_Session_End().startsWith("Could not save "));
    // A missing command folder is created again.
    KV.CMD_File_Path = FTop + "gone/";
    KV.LOG_File_Path = FTop + "gone/KV-R4.cmd";
    QVERIFY(Record("18FEF100", Line_1));
    QVERIFY(QFile::exists(FTop + "gone/18FEF100.cmd"));
    // With an empty index path there is nowhere to register an identifier, so the call has to
    // fail.
    KV.LOG_File_Path.clear();
    QVERIFY(!Save_Listen_Commands("18FEF100", QString()));
}

void Test_Listen::listing_largest_first_ties_in_index_order() {
    // The index order differs from the size order: 30 lines come first, then the three files of 20
    // lines in the order they hold here, then 10.
    Write_Index({"00000010", "00000030", "00000020", "0000002A", "0000002B"});
    Write_Lines("00000010", 10);
    Write_Lines("00000030", 30);
    Write_Lines("00000020", 20);
    Write_Lines("0000002A", 20);
    Write_Lines("0000002B", 20);
    const LSN_List list = LSN_Get_List();
    QCOMPARE(list.Cnt, 5);
    QCOMPARE(Listing(), QStringList({"00000030 = 30", "00000020 = 20", "0000002A = 20",
                                     "0000002B = 20", "00000010 = 10"}));
}

void Test_Listen::listing_puts_identifiers_without_data_last() {
    Write_Index({"000000A1", "000000A2", "000000A3", "000000A4"});
    Test_Write_File(FCmd + "000000A2.cmd", "");         // empty
    // At 8 bytes this file has no complete 26-byte line and shows 0, yet it is listed ahead of the
    // other two zeros: the order follows file size, not line count. The absent file and the empty
    // one tie and keep their index order.
    Test_Write_File(FCmd + "000000A3.cmd", "12 34 56"); // shorter than a line
    Write_Lines("000000A4", 1);
    QCOMPARE(Listing(),
             QStringList({"000000A4 = 1", "000000A3 = 0", "000000A1 = 0", "000000A2 = 0"}));
}

void Test_Listen::listing_skips_what_is_not_an_identifier() {
    // With Cnt=6 only keys 1 to 6 are read. Key 2 is no identifier, 3 is empty, 4 repeats key 1 in
    // lower case and 5 is absent, which leaves 1 and 6. Key 7 lies beyond the count and X is no
    // number, so neither is listed, although 7 has the most data.
    Test_Write_File(KV.LOG_File_Path, "[ID]\r\nCnt=6\r\n2=../../etc/pass\r\n1=0CF00400\r\n"
                                      "3=\r\n4=0cf00400\r\n6=18FEF100\r\n7=18FEEE00\r\n"
                                      "X=18FEF200\r\n");
    Write_Lines("18FEF100", 2);
    Write_Lines("18FEEE00", 9);
    const LSN_List list = LSN_Get_List();
    // Cnt is reported as the file states it, not as the number of entries that proved usable.
    QCOMPARE(list.Cnt, 6);
    QCOMPARE(Listing(), QStringList({"18FEF100 = 2", "0CF00400 = 0"}));
    // A count far beyond the keys present costs nothing.
    Test_Write_File(KV.LOG_File_Path, "[ID]\r\nCnt=2147483647\r\n1=0CF00400\r\n");
    QCOMPARE(Listing(), QStringList({"0CF00400 = 0"}));
    // No key number is left after it: the index is numbered again, its order kept.
    QVERIFY(Record("18FEEE00", Line_1));
    QCOMPARE(LSN_Session_End(), QString());
    const TIniFile renumbered(KV.LOG_File_Path);
    QCOMPARE(renumbered.ReadSection("ID"), QStringList({"Cnt", "1", "2"}));
    QCOMPARE(renumbered.ReadInteger("ID", "Cnt", 0), 2);
    QCOMPARE(renumbered.ReadString("ID", "1", ""), QString("0CF00400"));
    QCOMPARE(renumbered.ReadString("ID", "2", ""), QString("18FEEE00"));
    // A negative count is taken as 0, so the existing key 1 is not counted as an entry and the
    // next new identifier takes its place.
    Test_Write_File(KV.LOG_File_Path, "[ID]\r\nCnt=-4\r\n1=0CF00400\r\n");
    QCOMPARE(LSN_Get_List().Cnt, 0);
    QVERIFY(Record("18FEEE00", Line_1));
    QCOMPARE(TIniFile(KV.LOG_File_Path).ReadString("ID", "1", ""), QString("18FEEE00"));
}

// Data files left out of the index (a kill, a crash, a second copy) are listed again after
// the index's own entries, in name order; files that are no identifier's stay out.
void Test_Listen::index_is_rebuilt_from_the_data_files() {
    // These two keep their keys although they are not in name order. Only 00000000 and 1FFFFFFF
    // are added, as keys 3 and 4.
    Write_Index({"18FEF100", "0CF00400"});
    // The lower-case 18fe0000 is left out of the expected index: a data file counts only under the
    // upper-case name the recorder gives it.
    for (const QString id : {"18FEF100", "1FFFFFFF", "00000000", "0CF00400", "18fe0000"})
        Write_Lines(id, 1);
    Test_Write_File(FCmd + "notes.cmd", "");
    Test_Write_File(FCmd + "18FEF1.cmd", "");
    Test_Write_File(FCmd + "0000000G.cmd", "");
    QVERIFY(QDir().mkpath(FCmd + "18FEE900.cmd")); // a folder of that name
    QCOMPARE(LSN_Index_Rebuild(), QString());
    QCOMPARE(Test_Read_File(KV.LOG_File_Path),
             QByteArray("[ID]\r\nCnt=4\r\n1=18FEF100\r\n2=0CF00400\r\n3=00000000\r\n"
                        "4=1FFFFFFF\r\n"));
    QCOMPARE(Listing(),
             QStringList({"18FEF100 = 1", "0CF00400 = 1", "00000000 = 1", "1FFFFFFF = 1"}));
    // Nothing more to add: the file is left as it is.
    const QDateTime saved = QFileInfo(KV.LOG_File_Path).lastModified();
    QCOMPARE(LSN_Index_Rebuild(), QString());
    QCOMPARE(QFileInfo(KV.LOG_File_Path).lastModified(), saved);
    // Without an index at all, it is made from the files.
    QVERIFY(QFile::remove(KV.LOG_File_Path));
    // Clears what is remembered of the index, so that the entries can only come from the files in
    // the folder.
    LSN_Index = {};
    QCOMPARE(LSN_Index_Rebuild(), QString());
    QCOMPARE(TIniFile(KV.LOG_File_Path).ReadInteger("ID", "Cnt", 0), 4);
    // An index that cannot be saved is said, and nothing else is written.
    QVERIFY(QFile::remove(KV.LOG_File_Path));
    // A folder at the index path makes saving fail, whatever rights the user has. The message
    // names the path with the platform's own separators.
    QVERIFY(QDir().mkpath(KV.LOG_File_Path));
    LSN_Index = {};
    QVERIFY(LSN_Index_Rebuild().startsWith("Could not save " +
                                           QDir::toNativeSeparators(KV.LOG_File_Path) + ": "));
}

// A listing reads the index alone and does not search the folder, so the data file written here
// stays unlisted. Adding such files is the work of LSN_Index_Rebuild.
void Test_Listen::listing_without_index_is_empty() {
    Write_Lines("18FEF100", 2);
    const LSN_List list = LSN_Get_List();
    QCOMPARE(list.Cnt, 0);
    QVERIFY(list.Items.isEmpty());
    // The explicit length keeps the bytes after the leading NUL; otherwise the array would be
    // empty. Unreadable content must give an empty list, not a failure.
    Test_Write_File(KV.LOG_File_Path, QByteArray("\x00\xFF\xFE garbage [ID", 16));
    QVERIFY(LSN_Get_List().Items.isEmpty());
}

// Text that does not have the form of a list item comes back unchanged, so a caller may pass a
// bare identifier as well as an item.
void Test_Listen::item_text_back_to_identifier_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::newRow("item") << "18FEF100 = 42"
                          << "18FEF100";
    QTest::newRow("no equals sign") << "18FEF100"
                                    << "18FEF100";
    QTest::newRow("equals first") << "= 5"
                                  << "= 5";
    QTest::newRow("short before equals") << "AB = 5"
                                         << "AB = 5";
    QTest::newRow("empty") << ""
                           << "";
}

void Test_Listen::item_text_back_to_identifier() {
    QFETCH(QString, text);
    QFETCH(QString, id);
    QCOMPARE(LSN_Get_Item_ID(text), id);
}

void Test_Listen::line_count_and_lines() {
    // The content is no valid data, yet 52 / 26 gives 2: the count comes from the file size,
    // without looking at the lines.
    Test_Write_File(FCmd + "18FEF100.cmd", QByteArray(52, 'x'));
    QCOMPARE(LSN_Get_Line_Count("18FEF100"), qint64(2));
    QCOMPARE(LSN_Get_Line_Count("18FEF101"), qint64(-1));
    QCOMPARE(LSN_Get_File_Path("18fef100"), FCmd + "18FEF100.cmd");
    QVERIFY(QFile::remove(FCmd + "18FEF100.cmd"));
    QVERIFY(Record("18FEF100", Line_1));
    QVERIFY(Record("18FEF100", Line_2));
    QCOMPARE(LSN_Get_Lines("18FEF100"), QStringList({Line_1, Line_2}));
    QCOMPARE(LSN_Get_Lines("18FEF101"), QStringList());
}

// The time is split into whole seconds and a six-digit fraction, so 1700000000123 ms becomes
// 1700000000.123000 and 5 ms becomes 0.005000. Identifiers are padded to three digits in 11-bit
// format and to eight in 29-bit format.
void Test_Listen::capture_line_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<uint>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("line");
    const QByteArray bytes = QByteArray::fromHex("0102030405060708");
    QTest::newRow("29-bit") << qint64(1700000000123) << 0x18FEF100u << bytes << true
                            << "(1700000000.123000) can0 18FEF100#0102030405060708";
    QTest::newRow("11-bit") << qint64(1700000000001) << 0x7E8u << bytes << false
                            << "(1700000000.001000) can0 7E8#0102030405060708";
    QTest::newRow("11-bit, small") << qint64(5) << 0x0C9u << QByteArray::fromHex("ABcd") << false
                                   << "(0.005000) can0 0C9#ABCD";
    QTest::newRow("largest 11-bit")
        << qint64(0) << 0x7FFu << bytes << false << "(0.000000) can0 7FF#0102030405060708";
    // The bus's format decides, not the size of the identifier.
    QTest::newRow("29-bit format, small identifier")
        << qint64(0) << 0x7E8u << bytes << true << "(0.000000) can0 000007E8#0102030405060708";
    QTest::newRow("29-bit format, identifier 0")
        << qint64(0) << 0x0u << bytes << true << "(0.000000) can0 00000000#0102030405060708";
    // 0x800 is one above the 11-bit limit of 0x7FF. It is written with eight digits even though
    // the format says 11-bit, since three digits would mark it as a short identifier.
    QTest::newRow("11-bit format, too large for 11 bits")
        << qint64(0) << 0x800u << bytes << false << "(0.000000) can0 00000800#0102030405060708";
    QTest::newRow("largest 29-bit")
        << qint64(0) << 0x1FFFFFFFu << bytes << true << "(0.000000) can0 1FFFFFFF#0102030405060708";
    // 0x20000000 is one above the 29-bit limit, and the empty text means that no line can be made
    // for it.
    QTest::newRow("above 29 bits") << qint64(0) << 0x20000000u << bytes << true << "";
}

void Test_Listen::capture_line() {
    QFETCH(qint64, ms);
    QFETCH(uint, id);
    QFETCH(QByteArray, data);
    QFETCH(bool, extended);
    QFETCH(QString, line);
    QCOMPARE(
        LSN_Capture_Line(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()), id, data, extended),
        line);
}

void Test_Listen::capture_follows_the_configured_format() {
    // The format is read for each frame, so changing it between two frames changes the width of
    // the same identifier within one session file.
    CFG.Format = true;
    QVERIFY(LSN_Capture_Frame("000007E8", Line_1));
    CFG.Format = false;
    QVERIFY(LSN_Capture_Frame("000007E8", Line_1));
    QVERIFY(LSN_Capture_Frame("18FEF100", Line_1));
    const QList<QByteArray> lines = Test_Read_File(LSN_Capture.Path).split('\n');
    // Each of the three lines ends in a line feed, so the split yields a fourth, empty part.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].endsWith(" can0 000007E8#1020304050607080"));
    QVERIFY(lines[1].endsWith(" can0 7E8#1020304050607080"));
    QVERIFY(lines[2].endsWith(" can0 18FEF100#1020304050607080"));
}

void Test_Listen::capture_is_one_file_per_session_in_arrival_order() {
    FClock->Set_Today(QDate(2026, 3, 14));
    // Five hours and 250 ms after midnight: the file name takes 05-00-00 and the first stamp ends
    // in .250000. One more millisecond gives .251000, which the second and third frames share
    // because the clock does not move between them.
    FClock->Advance(5 * 3600 * 1000 + 250);
    QVERIFY(LSN_Capture_Frame("18FEF100", Line_1));
    FClock->Advance(1);
    QVERIFY(LSN_Capture_Frame("0cf00400", "0a 0b 0c 0d 0e 0f 10 11 "));
    QVERIFY(LSN_Capture_Frame("000007E8", Line_2));
    const QString first = FCmd + "2026-03-14_05-00-00.log";
    QCOMPARE(LSN_Capture.Path, first);
    QCOMPARE(LSN_Capture.Frames, qint64(3));
    const qint64 seconds =
        QDateTime(QDate(2026, 3, 14), QTime(5, 0), QTimeZone::utc()).toSecsSinceEpoch();
    const QByteArray stamp = QByteArray::number(seconds);
    QCOMPARE(Test_Read_File(first), "(" + stamp + ".250000) can0 18FEF100#1020304050607080\n(" +
                                        stamp + ".251000) can0 0CF00400#0A0B0C0D0E0F1011\n(" +
                                        stamp + ".251000) can0 7E8#FF00A55A01020304\n");

    // The next session has a file of its own; the first one is left as it was.
    LSN_Session_End();
    QCOMPARE(LSN_Capture.Frames, qint64(0));
    // The clock stands at 05:00:00.251, so 61 seconds more give the name 05-01-01, distinct from
    // the first file's.
    FClock->Advance(61 * 1000);
    QVERIFY(LSN_Capture_Frame("000007E8", Line_1));
    QCOMPARE(LSN_Capture.Path, FCmd + "2026-03-14_05-01-01.log");
    QCOMPARE(LSN_Capture.Frames, qint64(1));
    QCOMPARE(Test_Read_File(first).count('\n'), 3);
    QCOMPARE(QDir(FCmd).entryList({"*.log"}),
             QStringList({"2026-03-14_05-00-00.log", "2026-03-14_05-01-01.log"}));
}

void Test_Listen::capture_refuses_identifiers_above_29_bits() {
    QVERIFY(!LSN_Capture_Frame("FFFFFFFF", Line_1));
    QVERIFY(!LSN_Capture_Frame("20000000", Line_1));
    // A refused frame must not open a session file, so the log appears only with the first
    // accepted frame, here the largest 29-bit value.
    QCOMPARE(QDir(FCmd).entryList({"*.log"}), QStringList());
    QVERIFY(LSN_Capture_Frame("1FFFFFFF", Line_1));
    QCOMPARE(LSN_Capture.Frames, qint64(1));
}

void Test_Listen::a_flood_of_new_identifiers_stops_at_the_cap() {
    Write_Index({"0CF00400"});
    // Starting at 0x10000000 keeps each generated identifier at eight digits and within 29 bits,
    // so none is refused for its form.
    auto id = [](int in_K) { return QString::number(0x10000000 + in_K, 16).toUpper(); };
    auto saved_cnt = [this] { return TIniFile(KV.LOG_File_Path).ReadInteger("ID", "Cnt", 0); };
    // A new identifier a millisecond: the index file is saved at most once a second.
    for (int k = 0; k < LSN_Session_IDs_Max; ++k) {
        QCOMPARE(LSN_Record_Frame(id(k), Line_1), QString());
        // Cnt is 2 from the planted entry plus the first new one. Half a second of clock time
        // later the others are still held in memory.
        if (k == 500) QCOMPARE(saved_cnt(), 2); // saved at the first, not since
        FClock->Advance(1);
    }
    // The frames span about ten seconds, and those since the last save are not in the file yet, so
    // Cnt lags behind. The stop then saves the rest.
    QVERIFY(saved_cnt() < 1 + LSN_Session_IDs_Max);
    QCOMPARE(LSN_Session.IDs, LSN_Session_IDs_Max);
    // One more stops the session, once, with everything so far in the index.
    QCOMPARE(LSN_Record_Frame(id(LSN_Session_IDs_Max), Line_1),
             QString("Listening stopped: this session has recorded 10000 new identifiers, the "
                     "most one session keeps."));
    QCOMPARE(saved_cnt(), 1 + LSN_Session_IDs_Max);
    // The loop begins with the identifier that was just refused. Empty results show that the
    // message is not repeated, and no data file is created for it.
    for (int k = LSN_Session_IDs_Max; k < 2 * LSN_Session_IDs_Max; ++k)
        QCOMPARE(LSN_Record_Frame(id(k), Line_2), QString());
    QCOMPARE(LSN_Get_Line_Count(id(0)), qint64(1));
    QCOMPARE(LSN_Get_Line_Count(id(LSN_Session_IDs_Max)), qint64(-1));
    // The index and a data file per identifier recorded.
    QCOMPARE(QDir(FCmd).entryList({"*.cmd"}).size(), 1 + LSN_Session_IDs_Max);
    // The next session records again.
    QCOMPARE(LSN_Session_End(), QString());
    // Ending the session resets the count of new identifiers, so the one refused before is now
    // accepted and gets its first line.
    QCOMPARE(LSN_Record_Frame(id(LSN_Session_IDs_Max), Line_1), QString());
    QCOMPARE(LSN_Get_Line_Count(id(LSN_Session_IDs_Max)), qint64(1));
}

// The tests need no GUI, so this main creates only a QCoreApplication. The moc include that
// follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(Test_Listen)
#include "tst_listen.moc"
