/*
 * Tests the command table, the global CMD record that is loaded from one ini file per protocol,
 * looked up by code and byte, extended with unknown codes and saved again. The tests share the
 * globals CFG, KV and CMD: CFG selects the file and how its bytes are read, KV holds the user
 * folder, and CMD receives the result. A test therefore selects the protocol first, then writes or
 * copies the file, then loads it. Later tests cover the shipped default files: how they are
 * copied, restored and read without a user folder, and whether their formulas give known values.
 */
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "common/Test_Common.h"
#include "common/Test_Encodings.h"
#include "config/Kv_CFG.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. The helpers above the slots are plain
// members, so they are not run as tests.
class Test_CAN_Command : public QObject {
    Q_OBJECT

private:
    // The folder of the running test. File names are appended to it directly, so it has to end
    // with a separator.
    QString FFolder;
    // Sets just the protocol number and its bus flag from the preset row; slots and their codes
    // stay as they were. A test that needs the whole preset calls CFG_Set_Data instead.
    void Use_Protocol(int in_Protocol) {
        CFG.Protocol = static_cast<std::uint8_t>(in_Protocol);
        CFG.Bus = CFG_Default[in_Protocol].Bus;
    }
    // Asks for the path at the time of the call, so it follows the current protocol and user
    // folder. Calling it before Use_Protocol names the file of the previous protocol.
    QString File() const { return CMD_Get_File_Path(); }
    // Fills entries 1 to in_Cnt, since index 0 means "no entry" throughout the table. Entry n gets
    // code 1000 + n, so entry 1 holds 1001 (0x3E9). Dim, Int and the entries above in_Cnt are not
    // touched, and a test that depends on them must set them itself.
    void Fill_Table(int in_Cnt) {
        CMD.Cnt = static_cast<std::uint8_t>(in_Cnt);
        for (int n = 1; n <= in_Cnt; ++n) {
            CMD.Name[n] = QStringLiteral("Old %1").arg(n);
            CMD.Code[n] = 1000u + n;
            CMD.Byte[n] = 9;
            CMD.Math[n] = QStringLiteral("(A)");
        }
    }

private slots:
    void init();

    void file_name_follows_the_protocol_row();
    void missing_or_unreadable_file_keeps_the_table();
    void entry_without_section_loads_defaults();
    void byte_key_by_bus_data();
    void byte_key_by_bus();
    void count_is_kept_inside_the_table_data();
    void count_is_kept_inside_the_table();
    void full_file_of_more_than_128_entries();
    void bad_files_never_crash_data();
    void bad_files_never_crash();
    void line_ends_do_not_matter();
    void code_round_trip_data();
    void code_round_trip();
    void code_forms_a_hand_edited_file_may_hold_data();
    void code_forms_a_hand_edited_file_may_hold();
    void any_encoding_round_trips_data();
    void any_encoding_round_trips();
    void save_writes_byte_only_on_the_internal_bus();
    void save_keeps_keys_it_does_not_own_and_cnt_only_when_new();
    void save_of_an_entry_outside_the_table_is_refused();
    void first_save_to_a_missing_file_writes_the_whole_table_data();
    void first_save_to_a_missing_file_writes_the_whole_table();
    void lookup_by_code_and_byte();
    void noname_append_and_full_table();
    void noname_entry_keeps_nothing_of_another_table();
    void live_caption_and_value_data();
    void live_caption_and_value();
    void reload_keeps_the_entries_active_slots_hold();
    void slots_get_their_entries_before_an_append();
    void editor_list_texts();

    void default_files_are_copied_only_when_missing();
    void a_spoilt_table_is_told_once_and_restored_data();
    void a_spoilt_table_is_told_once_and_restored();
    void without_a_user_folder_the_built_in_table_is_read();
    void a_changed_file_or_bus_is_loaded_again();
    void default_files_fit_the_presets_data();
    void default_files_fit_the_presets();
    void default_formulas_give_documented_values_data();
    void default_formulas_give_documented_values();
};

// Runs before each test and before each data row. Pointing the user path at a temporary folder
// keeps the files written here out of the real user folder. J1939 is the starting protocol, so a
// test that names none works on J1939.ini.
void Test_CAN_Command::init() {
    Test_Reset_Records();
    FFolder = Test_Temp_Folder();
    KV.User_File_Path = FFolder;
    Use_Protocol(CAN_J1939_Number);
}

// The file name comes from the protocol's preset row and is appended to the user folder, so a
// change of protocol is enough to change the file.
void Test_CAN_Command::file_name_follows_the_protocol_row() {
    Use_Protocol(OBD_ISO15765_Number);
    QCOMPARE(CMD_Get_File_Path(), FFolder + "J1979.ini");
    Use_Protocol(CAN_ISO15765_Number);
    QCOMPARE(CMD_Get_File_Path(), FFolder + "J1979 Honda.ini");
    // There is no default table for the Honda row: nothing to load, nothing changes.
    Fill_Table(2);
    // Copying the defaults first shows that the load fails because no table exists for this row,
    // and not because the folder is still empty.
    Copy_Default_Command_Files();
    QVERIFY(!Load_CAN_Command());
    QCOMPARE(CMD.Cnt, std::uint8_t(2));
}

// A failed load has to return false before it changes anything. If it cleared the table first, a
// lost file would also lose the commands in use.
void Test_CAN_Command::missing_or_unreadable_file_keeps_the_table() {
    Fill_Table(4);
    QVERIFY(!Load_CAN_Command());
    QDir().mkpath(File()); // a folder where the file should be
    QVERIFY(!Load_CAN_Command());
    QCOMPARE(CMD.Cnt, std::uint8_t(4));
    QCOMPARE(CMD.Name[4], QString("Old 4"));
}

// The count decides how many entries are loaded, not the sections present. With Cnt=3 and no [CMD
// 2], entry 2 is still written, with default values, so nothing of "Old 2" may remain in it.
void Test_CAN_Command::entry_without_section_loads_defaults() {
    Fill_Table(5);
    Test_Write_File(File(), "[CMD]\nCnt=3\n[CMD 1]\nName=One\nCode=7\nByte=2\nMath=(A)\nInt=0\n"
                            "[CMD 3]\nName=Three\n");
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Cnt, std::uint8_t(3));
    QCOMPARE(CMD.Name[1], QString("One"));
    QCOMPARE(CMD.Int[1], false);
    QCOMPARE(CMD.Name[2], QString());
    QCOMPARE(CMD.Code[2], 0u);
    QCOMPARE(CMD.Math[2], QString());
    // A missing Int key reads as true. That is why entry 1 carries Int=0 in the file: only an
    // explicit 0 shows that the key is read at all.
    QCOMPARE(CMD.Int[2], true);
    QCOMPARE(CMD.Name[3], QString("Three"));
    // Entries above the count are left as they were.
    QCOMPARE(CMD.Name[4], QString("Old 4"));
}

// On the OBD connector the value position is fixed at byte 4 whatever the file says. On the
// internal bus the key is used, and a missing or unreadable one gives 0.
void Test_CAN_Command::byte_key_by_bus_data() {
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("obd ignores the file") << OBD_ISO15765_Number << "Byte=7" << 4;
    QTest::newRow("obd without key") << OBD_ISO15765_Number << "" << 4;
    QTest::newRow("can with key") << CAN_J1939_Number << "Byte=7" << 7;
    QTest::newRow("can without key") << CAN_J1939_Number << "" << 0;
    QTest::newRow("can not a number") << CAN_J1939_Number << "Byte=x" << 0;
    // 260 is 0x104, and its low 8 bits are 4. Unlike Cnt, this number is narrowed and not limited
    // to a range.
    QTest::newRow("can low 8 bits kept") << CAN_J1939_Number << "Byte=260" << 4;
}

void Test_CAN_Command::byte_key_by_bus() {
    QFETCH(int, protocol);
    QFETCH(QString, line);
    QFETCH(int, expected);
    Use_Protocol(protocol);
    // A row with an empty line leaves just a blank line in the section, which stands for the
    // missing key.
    Test_Write_File(File(), "[CMD]\nCnt=1\n[CMD 1]\nName=X\nCode=5\n" + line.toUtf8() + "\n");
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Byte[1]), expected);
}

// The count must be limited to 0..128 before it is stored in 8 bits. Stored first, 256 would
// become 0 and 300 would become 44, and a large file would load as an empty or short table. A
// number that does not fit 32 bits is treated like text and gives 0.
void Test_CAN_Command::count_is_kept_inside_the_table_data() {
    QTest::addColumn<QString>("cnt");
    QTest::addColumn<int>("expected");
    QTest::newRow("normal") << "3" << 3;
    QTest::newRow("capacity") << "128" << 128;
    QTest::newRow("one above") << "129" << 128;
    QTest::newRow("256 is not 0") << "256" << 128;
    QTest::newRow("300 is not 44") << "300" << 128;
    QTest::newRow("far out of range") << "2147483647" << 128;
    QTest::newRow("beyond 32 bits") << "99999999999" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("text") << "many" << 0;
}

void Test_CAN_Command::count_is_kept_inside_the_table() {
    QFETCH(QString, cnt);
    QFETCH(int, expected);
    // Only the last section is written, so the rows that reach the capacity also read entry 128,
    // the highest index the table has.
    Test_Write_File(File(), "[CMD]\nCnt=" + cnt.toUtf8() + "\n[CMD 128]\nName=Last\n");
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Cnt), expected);
    // A lookup that finds nothing runs through the whole counted range, so this also exercises the
    // search at the limit of the table.
    QCOMPARE(Get_CMD_Index(12345, 0), 0);
    QCOMPARE(Load_CAN_List().size(), expected);
}

// The file holds 200 complete entries but only the first 128 fit. Entry 128 can be found, 129
// cannot, and appending 129 returns 0 and leaves the count alone because there is no free place.
void Test_CAN_Command::full_file_of_more_than_128_entries() {
    QByteArray text = "[CMD]\r\nCnt=200\r\n";
    for (int n = 1; n <= 200; ++n)
        text += QStringLiteral("[CMD %1]\r\nName=E%1\r\nCode=%1\r\nByte=1\r\n").arg(n).toUtf8();
    Test_Write_File(File(), text);
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Cnt), 128);
    QCOMPARE(CMD.Name[128], QString("E128"));
    QCOMPARE(Get_CMD_Index(128, 1), 128);
    QCOMPARE(Get_CMD_Index(129, 1), 0);
    QCOMPARE(Get_CMD_Index_SetNonameCmd(129, 1), 0);
    QCOMPARE(int(CMD.Cnt), 128);
}

void Test_CAN_Command::bad_files_never_crash_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("cnt");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("truncated in a key") << QByteArray("[CMD]\nCnt=2\n[CMD 1]\nNa") << 2;
    QTest::newRow("truncated in a section") << QByteArray("[CMD]\nCnt=2\n[CMD 1") << 2;
    // The length 31 is given because the text contains NUL bytes; without it QByteArray would stop
    // at the first one, right after Cnt=1. Changing the text means counting its bytes again.
    QTest::newRow("nul bytes") << QByteArray("[CMD]\nCnt=1\0\0\n[CMD 1]\nName=A\0B\n", 31) << 1;
    // Keys above the first section header belong to no section, so this Cnt=5 is not taken for the
    // table's count.
    QTest::newRow("no sections") << QByteArray("Cnt=5\nName=x\n") << 0;
    QTest::newRow("binary header") << QByteArray("\x89PNG\r\n\x1A\n\xFF\xFE\n[CMD]\nCnt=1\n") << 1;
}

// Damaged content is no load failure: even an empty file returns true, with a count of 0. None of
// the rows contains an Int key, so the counted entries must end with the default, true.
void Test_CAN_Command::bad_files_never_crash() {
    QFETCH(QByteArray, content);
    QFETCH(int, cnt);
    Test_Write_File(File(), content);
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Cnt), cnt);
    for (int n = 1; n <= cnt; ++n)
        QVERIFY(CMD.Int[n]);
}

// Loads the same text with LF and then with CRLF and a UTF-8 byte order mark, and expects equal
// entries. A carriage return left on a value would show up in Name, Math or Dim, and an unskipped
// mark would hide the [CMD] header and with it the count.
void Test_CAN_Command::line_ends_do_not_matter() {
    const QByteArray lf = "[CMD]\nCnt=2\n[CMD 1]\nName=Speed\nCode=-1\nByte=3\nMath=(A)\n"
                          "Dim=km/h\nInt=1\n[CMD 2]\nName=Temp\nCode=65262\nMath=(A-40)\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    Test_Write_File(File(), lf);
    QVERIFY(Load_CAN_Command());
    const CMD_Data_Record from_lf = CMD;
    // Clearing the table between the loads keeps the second comparison from passing on values the
    // first load left behind.
    CMD = {};
    Test_Write_File(File(), "\xEF\xBB\xBF" + crlf);
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Cnt, from_lf.Cnt);
    for (int n = 1; n <= 2; ++n) {
        QCOMPARE(CMD.Name[n], from_lf.Name[n]);
        QCOMPARE(CMD.Code[n], from_lf.Code[n]);
        QCOMPARE(CMD.Byte[n], from_lf.Byte[n]);
        QCOMPARE(CMD.Math[n], from_lf.Math[n]);
        QCOMPARE(CMD.Dim[n], from_lf.Dim[n]);
        QCOMPARE(CMD.Int[n], from_lf.Int[n]);
    }
    QCOMPARE(CMD.Code[1], 0xFFFFFFFFu);
    QCOMPARE(CMD.Dim[1], QString("km/h"));
}

// Codes are unsigned 32-bit values but are written as signed decimals. From 0x80000000 on the text
// is the value minus 2^32: 0xF0F0F0F0 is 4042322160, and 4042322160 - 4294967296 gives -252645136.
void Test_CAN_Command::code_round_trip_data() {
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("written");
    QTest::newRow("zero") << 0u << "0";
    QTest::newRow("obd pid") << 0x02010C00u << "33623040";
    QTest::newRow("j1939") << 0x18FEF100u << "419361024";
    QTest::newRow("top bit") << 0x80000000u << "-2147483648";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "-1";
    QTest::newRow("f0 j1939 like") << 0xF0F0F0F0u << "-252645136";
}

void Test_CAN_Command::code_round_trip() {
    QFETCH(uint, code);
    QFETCH(QString, written);
    CMD.Cnt = 1;
    CMD.Name[1] = "N";
    CMD.Code[1] = code;
    QCOMPARE(Edit_CAN_List(1, true), QString());
    // Reads the raw text with "?" as the fallback, so a key that was not written cannot be
    // mistaken for the "0" of the zero row.
    QCOMPARE(TIniFile(File()).ReadString("CMD 1", "Code", "?"), written);
    CMD = {};
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Code[1], code);
}

// The loader accepts more forms than the saver writes: unsigned decimals, hex after $ or 0x, and
// blanks around the number. The rows from 2^31 up matter because such values do not fit a signed
// 32-bit integer: 2566844672 is 0x98FEF100. Text and numbers past 32 bits give 0.
void Test_CAN_Command::code_forms_a_hand_edited_file_may_hold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("code");
    QTest::newRow("unsigned form") << "4294967295" << 0xFFFFFFFFu;
    QTest::newRow("hex with dollar") << "$18FEF100" << 0x18FEF100u;
    QTest::newRow("hex with 0x") << "0x0CF00400" << 0x0CF00400u;
    QTest::newRow("hex of 2^31 and above with dollar") << "$98FEF100" << 0x98FEF100u;
    QTest::newRow("hex of 2^31 and above with 0x") << "0x98FEF100" << 0x98FEF100u;
    QTest::newRow("unsigned of 2^31 and above") << "2566844672" << 0x98FEF100u;
    QTest::newRow("beyond 32 bits") << "4294967296" << 0u;
    QTest::newRow("text") << "speed" << 0u;
    QTest::newRow("blanks around") << "  77  " << 77u;
}

void Test_CAN_Command::code_forms_a_hand_edited_file_may_hold() {
    QFETCH(QString, text);
    QFETCH(uint, code);
    Test_Write_File(File(), "[CMD]\nCnt=1\n[CMD 1]\nCode=" + text.toUtf8() + "\n");
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Code[1], code);
}

void Test_CAN_Command::any_encoding_round_trips_data() {
    Test_Encodings_Data();
}

// The first pass reads the file in the row's encoding and saves it; the second reads what that
// save wrote. The name is checked as raw UTF-8 bytes after both saves, so a file in another
// encoding is converted as a whole, and ü and ° must survive the change.
void Test_CAN_Command::any_encoding_round_trips() {
    QFETCH(QString, encoding);
    Test_Write_File(File(), Test_Encode("[CMD]\r\nCnt=1\r\n[CMD 1]\r\nName=Müller\r\n"
                                        "Code=$98FEF100\r\nMath=(A)\r\nDim=°C\r\n",
                                        encoding));
    for (int pass = 0; pass < 2; ++pass) {
        CMD = {};
        QVERIFY(Load_CAN_Command());
        QCOMPARE(CMD.Name[1], QString("Müller"));
        QCOMPARE(CMD.Dim[1], QString("°C"));
        QCOMPARE(CMD.Code[1], 0x98FEF100u);
        QCOMPARE(Edit_CAN_List(1, false), QString());
        QVERIFY(Test_Read_File(File()).contains("Name=M\xC3\xBCller\r\n"));
    }
}

// Byte is left out on the OBD connector, where loading ignores it, and written between Code and
// Math on the internal bus. ReadSection returns the keys in file order, so these lists also fix
// the order in which a new section is written.
void Test_CAN_Command::save_writes_byte_only_on_the_internal_bus() {
    Use_Protocol(OBD_ISO15765_Number);
    CMD.Cnt = 1;
    CMD.Name[1] = "Speed";
    CMD.Code[1] = 0x02010D00;
    CMD.Byte[1] = 4;
    CMD.Math[1] = "(A)";
    CMD.Dim[1] = "km/h";
    CMD.Int[1] = true;
    QCOMPARE(Edit_CAN_List(1, true), QString());
    {
        TIniFile ini(File());
        QCOMPARE(ini.ReadSection("CMD 1"), QStringList({"Name", "Code", "Math", "Dim", "Int"}));
        QCOMPARE(ini.ReadString("CMD 1", "Code", ""), QString("33623296"));
        QCOMPARE(ini.ReadString("CMD 1", "Int", ""), QString("1"));
        QCOMPARE(ini.ReadString("CMD", "Cnt", ""), QString("1"));
    }
    Use_Protocol(CAN_J1939_Number);
    // The J1939 file must be new here, because a save into an existing section leaves the keys in
    // the places they already have.
    QFile::remove(File());
    CMD.Byte[1] = 2;
    CMD.Int[1] = false;
    QCOMPARE(Edit_CAN_List(1, true), QString());
    TIniFile ini(File());
    QCOMPARE(ini.ReadSection("CMD 1"), QStringList({"Name", "Code", "Byte", "Math", "Dim", "Int"}));
    QCOMPARE(ini.ReadString("CMD 1", "Byte", ""), QString("2"));
    QCOMPARE(ini.ReadString("CMD 1", "Int", ""), QString("0"));
}

// Follows one file through four saves. Editing an entry replaces its own keys in place, appends
// the ones the section lacks, and leaves foreign keys, other sections and the count alone. The
// later saves show how entries that exist only at run time are left out of the file's numbering.
void Test_CAN_Command::save_keeps_keys_it_does_not_own_and_cnt_only_when_new() {
    Test_Write_File(File(), "; my notes\r\n[CMD]\r\nCnt=2\r\nAuthor=me\r\n[CMD 1]\r\nName=A\r\n"
                            "Note=keep\r\nCode=1\r\n[CMD 2]\r\nName=B\r\n[Other]\r\nX=1\r\n");
    QVERIFY(Load_CAN_Command());
    CMD.Name[1] = "A2";
    QCOMPARE(Edit_CAN_List(1, false), QString()); // "Edit old"
    {
        TIniFile ini(File());
        QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), 2);
        QCOMPARE(ini.ReadString("CMD", "Author", ""), QString("me"));
        QCOMPARE(ini.ReadString("CMD 1", "Name", ""), QString("A2"));
        QCOMPARE(ini.ReadString("CMD 1", "Note", ""), QString("keep"));
        QCOMPARE(ini.ReadString("CMD 2", "Name", ""), QString("B"));
        QCOMPARE(ini.ReadString("Other", "X", ""), QString("1"));
        QCOMPARE(ini.ReadSection("CMD 1"),
                 QStringList({"Name", "Note", "Code", "Byte", "Math", "Dim", "Int"}));
    }
    // A device's unknown code is no entry of the file, and the user's next one takes its
    // place there.
    QCOMPARE(Get_CMD_Index_SetNonameCmd(0x1AB, 0), 3);
    // Saving entry 3 while it is a run-time one reports success but must leave the file byte for
    // byte the same.
    const QByteArray before = Test_Read_File(File());
    QCOMPARE(Edit_CAN_List(3, false), QString());
    QCOMPARE(Test_Read_File(File()), before);
    // The caller raises the count and fills the entry before it saves. Entry 4 of the table goes
    // to [CMD 3], because the run-time entry 3 before it is skipped: 4 - 1 = 3. The count in the
    // file becomes 3 as well.
    CMD.Cnt = 4;
    CMD.Name[4] = "Oil";
    QCOMPARE(Edit_CAN_List(4, true), QString()); // "Add new"
    {
        TIniFile ini(File());
        QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), 3);
        QCOMPARE(ini.ReadString("CMD 3", "Name", ""), QString("Oil"));
        QCOMPARE(ini.ReadSections(), QStringList({"CMD", "CMD 1", "CMD 2", "Other", "CMD 3"}));
    }
    // Named by the user in the editor, the unknown code's entry is the user's and is saved
    // with the count, even by "Edit old".
    CMD.Run_Only[3] = false;
    // With its Run_Only flag cleared, entry 3 counts in the file too. It takes over [CMD 3], and
    // "Oil", stored there until now, has to move to [CMD 4] or it would be overwritten.
    CMD.Name[3] = "Coolant";
    QCOMPARE(Edit_CAN_List(3, false), QString());
    TIniFile ini(File());
    QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), 4);
    QCOMPARE(ini.ReadString("CMD 3", "Name", ""), QString("Coolant"));
    QCOMPARE(ini.ReadInteger("CMD 3", "Code", 0), 0x1AB);
    QCOMPARE(ini.ReadString("CMD 4", "Name", ""), QString("Oil"));
}

// Valid indexes run from 1 to OBD_Command_Max. Anything outside is answered with an error text,
// and no file is created on the way.
void Test_CAN_Command::save_of_an_entry_outside_the_table_is_refused() {
    QVERIFY(!Edit_CAN_List(0, true).isEmpty());
    QVERIFY(!Edit_CAN_List(-3, false).isEmpty());
    QVERIFY(!Edit_CAN_List(OBD_Command_Max + 1, true).isEmpty());
    QVERIFY(!QFile::exists(File()));
    // An unwritable place is reported, not taken for success.
    Test_Write_File(FFolder + "plain", "x");
    // "plain" is a regular file, so no folder or file can exist below it and the write has to
    // fail.
    KV.User_File_Path = FFolder + "plain/";
    CMD.Cnt = 1;
    QVERIFY(!Edit_CAN_List(1, true).isEmpty());
}

void Test_CAN_Command::first_save_to_a_missing_file_writes_the_whole_table_data() {
    QTest::addColumn<bool>("add_new");
    QTest::newRow("Add new") << true;
    QTest::newRow("Edit old") << false;
}

// No command file ships for the Honda row: the table in use is the other OBD protocol's.
void Test_CAN_Command::first_save_to_a_missing_file_writes_the_whole_table() {
    // Both ways of saving must write the whole table when there is no file yet. If just the edited
    // entry were written, the next load would give the other entries default values.
    QFETCH(bool, add_new);
    Use_Protocol(CAN_ISO15765_Number);
    Fill_Table(34);
    CMD.Dim[7] = "km/h";
    CMD.Int[7] = true;
    int index = 12;
    if (add_new) {
        // Raising the count yields the new index: 34 entries become 35, and entry 35 is the one
        // saved.
        index = ++CMD.Cnt;
        CMD.Name[index] = "Fuel";
        CMD.Code[index] = 0x02012F00;
    } else {
        CMD.Name[index] = "Changed";
    }
    QVERIFY(!QFile::exists(File()));
    QCOMPARE(Edit_CAN_List(index, add_new), QString());
    const CMD_Data_Record saved = CMD;
    CMD = {};
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Cnt, saved.Cnt);
    for (int n = 1; n <= saved.Cnt; ++n) {
        QCOMPARE(CMD.Name[n], saved.Name[n]);
        QCOMPARE(CMD.Code[n], saved.Code[n]);
        QCOMPARE(CMD.Math[n], saved.Math[n]);
        QCOMPARE(CMD.Dim[n], saved.Dim[n]);
        QCOMPARE(CMD.Int[n], saved.Int[n]);
    }
    // Once the file exists, a change writes only its entry again.
    const QByteArray before = Test_Read_File(File());
    CMD.Name[3] = "Third";
    QCOMPARE(Edit_CAN_List(3, false), QString());
    QByteArray expected = before;
    // The line end in the pattern matters: without it "Name=Old 3" would also match "Old 30" to
    // "Old 34", and the expected text would change in places the save must not touch.
    expected.replace("Name=Old 3\r\n", "Name=Third\r\n");
    QCOMPARE(Test_Read_File(File()), expected);
}

// Code and byte must both match, and the result 0 means not found. Entries 2 and 4 share the pair
// (0x200, 3), and the lower index wins. The first element of the lists is the unused index 0.
void Test_CAN_Command::lookup_by_code_and_byte() {
    QCOMPARE(Get_CMD_Index(0, 0), 0); // empty table
    CMD.Cnt = 4;
    CMD.Code = {0, 0x100, 0x200, 0x200, 0x200};
    CMD.Byte = {0, 1, 3, 5, 3};
    QCOMPARE(Get_CMD_Index(0x200, 5), 3);
    QCOMPARE(Get_CMD_Index(0x200, 3), 2);
    QCOMPARE(Get_CMD_Index(0x200, 1), 0);
    QCOMPARE(Get_CMD_Index(0x100, 1), 1);
    // Entries above the count are not searched.
    CMD.Code[5] = 0x300;
    QCOMPARE(Get_CMD_Index(0x300, 0), 0);
}

// An unknown code is appended right after the last entry, here as number 6. Its byte must be
// stored along with the code: with the old 7 left in place, the lookup for (0x18FEF100, 3) would
// return 0. A full table refuses the append and stays unchanged.
void Test_CAN_Command::noname_append_and_full_table() {
    Fill_Table(5);
    CMD.Byte[6] = 7; // left by an earlier, longer table
    QCOMPARE(Get_CMD_Index_SetNonameCmd(0x18FEF100, 3), 6);
    QCOMPARE(CMD.Cnt, std::uint8_t(6));
    QCOMPARE(CMD.Code[6], 0x18FEF100u);
    QCOMPARE(CMD.Name[6], QString("Noname"));
    // The slot's pair finds its entry again.
    QCOMPARE(int(CMD.Byte[6]), 3);
    QCOMPARE(Get_CMD_Index(0x18FEF100, 3), 6);
    Fill_Table(OBD_Command_Max);
    const CMD_Data_Record before = CMD;
    QCOMPARE(Get_CMD_Index_SetNonameCmd(0x1234, 1), 0);
    QCOMPARE(CMD.Cnt, before.Cnt);
    QVERIFY(CMD.Code == before.Code);
    QVERIFY(CMD.Name == before.Name);
}

// The OBD table is longer than the J1939 one: its entry 29 is where the J1939 table appends.
void Test_CAN_Command::noname_entry_keeps_nothing_of_another_table() {
    // Both shipped files are needed, as the test loads first the longer table and then the shorter
    // one.
    QCOMPARE(Copy_Default_Command_Files(), 2);
    Use_Protocol(OBD_ISO15765_Number);
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Dim[29], QString("min"));
    Use_Protocol(CAN_J1939_Number);
    QVERIFY(Load_CAN_Command());
    // Loading the 28 J1939 entries leaves entry 29 of the OBD table in memory, unit "min"
    // included. The append takes that place, so it must clear the remaining fields or the new code
    // would be shown with a foreign unit and formula.
    const int n = CFG_Cmd_Entry(0x00FEF100, 2);
    QCOMPARE(n, 29);
    QCOMPARE(CMD.Name[n], QString("Noname"));
    QCOMPARE(CMD.Math[n], QString());
    QCOMPARE(CMD.Dim[n], QString());
    // An appended entry starts with Int false, unlike one loaded from a file without the key,
    // which gets true.
    QCOMPARE(CMD.Int[n], false);
    QCOMPARE(CMD_Caption(n), QString("Noname"));
    QCOMPARE(CMD_Value_Text(n, 0x50, 0x4B), QString("\u2014"));
}

// The caption is the name, followed by a comma and the unit if there is one. A and B are both 0x50
// (80). The first row's 80 comes from working left to right: 80 * 256 = 20480, + 80 = 20560, / 256
// = 80.3, shown whole. Values that are not whole get two decimals, so 80 * 0.4 gives 32.00. An
// empty or blank formula shows a dash.
void Test_CAN_Command::live_caption_and_value_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("math");
    QTest::addColumn<QString>("dim");
    QTest::addColumn<bool>("is_int");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::newRow("formula and unit") << "Speed" << "(B*256+A/256)" << "km/h" << true
                                      << "Speed, km/h" << "80";
    QTest::newRow("decimal") << "Pedal" << "(A*0.4)" << "%" << false << "Pedal, %" << "32.00";
    QTest::newRow("no unit") << "Cruise" << "(A&3)" << "" << true << "Cruise" << "0";
    QTest::newRow("no formula") << "Raw" << "" << "bar" << true << "Raw, bar" << "\u2014";
    QTest::newRow("blank formula") << "Raw" << "  " << "" << false << "Raw" << "\u2014";
}

void Test_CAN_Command::live_caption_and_value() {
    QFETCH(QString, name);
    QFETCH(QString, math);
    QFETCH(QString, dim);
    QFETCH(bool, is_int);
    Fill_Table(2);
    CMD.Name[2] = name;
    CMD.Math[2] = math;
    CMD.Dim[2] = dim;
    CMD.Int[2] = is_int;
    QTEST(CMD_Caption(2), "caption");
    QTEST(CMD_Value_Text(2, 0x50, 0x50), "value");
}

// A reload must not renumber or drop entries that active slots refer to by index, or a slot would
// show another command's value. The steps below shrink the set of active slots and watch the count
// follow.
void Test_CAN_Command::reload_keeps_the_entries_active_slots_hold() {
    Fill_Table(3);
    QCOMPARE(Edit_CAN_List(3, true), QString());
    QVERIFY(Load_CAN_Command());
    // A device's codes the file does not know, held by slots 2 and 5; slot 7 is off.
    CFG.Access = 0x12;
    CFG.Cmd_Idx[2] = static_cast<std::uint8_t>(Get_CMD_Index_SetNonameCmd(0x18FEEE00, 2));
    CFG.Cmd_Idx[5] = static_cast<std::uint8_t>(Get_CMD_Index_SetNonameCmd(0x18FEF200, 5));
    CFG.Cmd_Idx[7] = static_cast<std::uint8_t>(Get_CMD_Index_SetNonameCmd(0x0CF00400, 1));
    QCOMPARE(CFG.Cmd_Idx[5], std::uint8_t(5));
    QVERIFY(Load_CAN_Command());
    // The file has 3 entries and the active slots hold 4 and 5, so the table ends at 5. Entry 6 is
    // dropped, because only the inactive slot 7 refers to it.
    QCOMPARE(int(CMD.Cnt), 5);
    QCOMPARE(Get_CMD_Index(0x18FEEE00, 2), 4);
    QCOMPARE(Get_CMD_Index(0x18FEF200, 5), 5);
    // Only the highest a slot holds counts; without it the file's count is the table again.
    CFG.Access = 0x02;
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Cnt), 4);
    CFG.Access = 0;
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Cnt), 3);
    // An entry appended after a run-time one is saved without it; reading the file again
    // keeps both numbers, also once no slot holds the run-time one.
    CFG.Access = 0x02;
    CFG.Cmd_Idx[2] = static_cast<std::uint8_t>(Get_CMD_Index_SetNonameCmd(0x18FEEE00, 2));
    // The run-time entry is number 4 and "Oil" becomes number 5, while the file stores it as [CMD
    // 4]. The two numberings differ from here on.
    const int added = ++CMD.Cnt;
    CMD.Name[added] = "Oil";
    CMD.Code[added] = 0x18FEEF00;
    QCOMPARE(Edit_CAN_List(added, true), QString());
    const TIniFile ini(File());
    QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), 4);
    QCOMPARE(ini.ReadString("CMD 4", "Name", ""), QString("Oil"));
    QVERIFY(!ini.SectionExists("CMD 5"));
    // With slot 2 active and then with no slot active, "Oil" must stay at 5. If the run-time entry
    // vanished once no slot held it, "Oil" would slide down to 4 and indexes kept elsewhere would
    // point to the wrong command.
    for (const int access : {0x02, 0x00}) {
        CFG.Access = static_cast<std::uint8_t>(access);
        QVERIFY(Load_CAN_Command());
        QCOMPARE(int(CMD.Cnt), 5);
        QCOMPARE(CMD.Name[4], QString("Noname"));
        QCOMPARE(Get_CMD_Index(0x18FEEE00, 2), 4);
        QCOMPARE(CMD.Name[5], QString("Oil"));
    }
    // A new run knows only the file.
    CMD = {};
    QVERIFY(Load_CAN_Command());
    QCOMPARE(Load_CAN_List(), QStringList({"000003E9 Old 1", "000003EA Old 2", "000003EB Old 3",
                                           "18FEEF00 Oil"}));
}

// Resolving gives each active slot a valid entry. An index inside the table is kept, as for slot
// 1. Otherwise the slot's code and byte are looked up, which sends slot 2 to entry 1 (1001, 9),
// and a pair that is not found is appended, which makes entry 4 for slot 3.
void Test_CAN_Command::slots_get_their_entries_before_an_append() {
    Fill_Table(3);
    CFG.Access = 0x07;
    CFG.Cmd_Idx = {};
    CFG.Cmd_Idx[1] = 2;
    CFG.Cmd_Idx[2] = 9; // past the table, as a vehicle file of another table may hold
    CFG.Cmd_Code[2] = 1001;
    CFG.Cmd_Byte[2] = 9;
    CFG.Cmd_Idx[3] = 0; // a code the table does not know
    CFG.Cmd_Code[3] = 0x7E8;
    CFG.Cmd_Byte[3] = 4;
    CFG.Cmd_Idx[4] = 6; // slot 4 is off: left as it is
    QVERIFY(CFG_Resolve_Cmd_Idx(true));
    QCOMPARE(int(CMD.Cnt), 4);
    QCOMPARE(CFG.Cmd_Idx[1], std::uint8_t(2));
    QCOMPARE(CFG.Cmd_Idx[2], std::uint8_t(1));
    QCOMPARE(CFG.Cmd_Idx[3], std::uint8_t(4));
    QCOMPARE(CMD.Code[4], 0x7E8u);
    QCOMPARE(int(CMD.Byte[4]), 4);
    QCOMPARE(CFG.Cmd_Idx[4], std::uint8_t(6));
    // The full table holds codes 1001 to 1128, so slot 3's 0x7E8 (2024) is neither found nor
    // appendable. The call reports false and the count stays at the maximum.
    Fill_Table(OBD_Command_Max);
    CFG.Cmd_Idx[3] = 0;
    QVERIFY(!CFG_Resolve_Cmd_Idx(true));
    QCOMPARE(int(CMD.Cnt), OBD_Command_Max);
}

// A list line is the code as eight upper-case hex digits, a blank and the name. An empty name
// keeps the blank, so the name starts at the same column in every line.
void Test_CAN_Command::editor_list_texts() {
    QCOMPARE(Load_CAN_List(), QStringList());
    CMD.Cnt = 3;
    CMD.Code = {0, 0x1AB, 0x18FEF100, 0xFFFFFFFF};
    CMD.Name = {"", "Noname", "Speed", ""};
    QCOMPARE(Load_CAN_List(), QStringList({"000001AB Noname", "18FEF100 Speed", "FFFFFFFF "}));
}

void Test_CAN_Command::default_files_are_copied_only_when_missing() {
    Test_Write_File(FFolder + "J1939.ini", "[CMD]\nCnt=1\n[CMD 1]\nName=Mine\n");
    // The result is the number of files copied. It is 1 here because the user's own J1939.ini
    // exists and must not be overwritten.
    QCOMPARE(Copy_Default_Command_Files(), 1);
    QCOMPARE(Test_Read_File(FFolder + "J1939.ini"),
             QByteArray("[CMD]\nCnt=1\n[CMD 1]\nName=Mine\n"));
    QFile resource(":/Command/J1979.ini");
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(Test_Read_File(FFolder + "J1979.ini"), resource.readAll());
    QVERIFY(!QFile::exists(FFolder + "J1979 Honda.ini"));
    // The copy is an ordinary writable file of the user.
    QVERIFY(QFileInfo(FFolder + "J1979.ini").isWritable());
    QCOMPARE(Copy_Default_Command_Files(), 0);
    // A missing user folder is created.
    KV.User_File_Path = FFolder + "new/sub/";
    QCOMPARE(Copy_Default_Command_Files(), 2);
}

void Test_CAN_Command::a_spoilt_table_is_told_once_and_restored_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("problem");
    const QString empty = "The command table <file> holds no commands";
    QTest::newRow("empty file") << QByteArray() << true << empty;
    QTest::newRow("count 0") << QByteArray("[CMD]\r\nCnt=0\r\n[CMD 1]\r\nName=A\r\n") << true
                             << empty;
    QTest::newRow("too large to read") << QByteArray(File_Cap_Text + 1, ' ') << false
                                       << "Could not read <file>: it is larger than 4194304 bytes";
}

// Taking the error returns it and clears it. Loading the same bad file again must not raise it
// anew, or the user would see the message after each configuration answer.
void Test_CAN_Command::a_spoilt_table_is_told_once_and_restored() {
    QFETCH(QByteArray, file);
    QFETCH(bool, loaded);
    QFETCH(QString, problem);
    Test_Write_File(File(), file);
    QCOMPARE(Load_CAN_Command(), loaded);
    QCOMPARE(CMD_File_Take_Error(),
             QString(problem).replace("<file>", QDir::toNativeSeparators(File())));
    // Told once: the next configuration answers load it again without a word.
    QCOMPARE(Load_CAN_Command(), loaded);
    QCOMPARE(CMD_File_Take_Error(), QString());
    QVERIFY(CMD_Default_Exists());
    QCOMPARE(CMD_Restore_Default_File(), QString());
    QFile shipped(":/Command/J1939.ini");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QCOMPARE(Test_Read_File(File()), shipped.readAll());
    // Load_CAN_Command is not called after the restore, so the restore itself must also fill the
    // table.
    QVERIFY(CMD.Cnt > 0);
    QCOMPARE(CMD.Cnt, TIniFile(File()).ReadInteger("CMD", "Cnt", 0));
    QCOMPARE(CMD_File_Take_Error(), QString());
    // A protocol the program ships no table for has nothing to restore.
    Use_Protocol(CAN_ISO15765_Number);
    Test_Write_File(File(), file);
    QVERIFY(!CMD_Default_Exists());
    QVERIFY(CMD_Restore_Default_File().endsWith(": the program ships no table of that name"));
    // A restore that has nothing to offer must leave the user's file as it is, even a spoilt one.
    QCOMPARE(Test_Read_File(File()), file);
}

void Test_CAN_Command::a_changed_file_or_bus_is_loaded_again() {
    // The file is parsed once and kept; what the table gets must still follow the file and
    // the bus.
    Test_Write_File(File(), "[CMD]\r\nCnt=1\r\n[CMD 1]\r\nName=First\r\nCode=256\r\nByte=5\r\n");
    QVERIFY(Load_CAN_Command());
    QCOMPARE(CMD.Name[1], QString("First"));
    QCOMPARE(int(CMD.Byte[1]), 5);
    // Only the bus flag changes; path and content stay the same. The kept parse may be used again,
    // but the byte has to be worked out anew: 4 for the connector, 5 from the file for the
    // internal bus.
    CFG.Bus = false; // the same file read for the OBD connector: the value is at byte 4
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Byte[1]), 4);
    CFG.Bus = true;
    Test_Write_File(File(), "[CMD]\r\nCnt=2\r\n[CMD 1]\r\nName=Changed\r\nByte=6\r\n"
                            "[CMD 2]\r\nName=Second\r\n");
    QVERIFY(Load_CAN_Command());
    QCOMPARE(int(CMD.Cnt), 2);
    QCOMPARE(CMD.Name[1], QString("Changed"));
    QCOMPARE(int(CMD.Byte[1]), 6);
    QCOMPARE(CMD.Name[2], QString("Second"));
    // A file that can no longer be read leaves the table as it was.
    QVERIFY(QFile::remove(File()));
    // A folder under the file's name makes the path exist but unreadable. The load must then fail
    // and not fall back on what it kept from the last good read.
    QVERIFY(QDir().mkpath(File()));
    QVERIFY(!Load_CAN_Command());
    QCOMPARE(CMD.Name[2], QString("Second"));
    QCOMPARE(CMD_File.Error, "Could not read " + QDir::toNativeSeparators(File()) +
                                 ": it is not a regular file");
}

void Test_CAN_Command::without_a_user_folder_the_built_in_table_is_read() {
    Test_Write_File(FFolder + "home", "a file where the home folder should be");
    // "home" is a regular file, so the user folder below it cannot be created. Nothing is copied,
    // and the load has to read the table built into the program.
    KV.User_File_Path = FFolder + "home/Documents/KV-R4/";
    QCOMPARE(Copy_Default_Command_Files(), 0);
    QVERIFY(Load_CAN_Command());
    const TIniFile built_in(":/Command/J1939.ini");
    QCOMPARE(int(CMD.Cnt), built_in.ReadInteger("CMD", "Cnt", 0));
    QCOMPARE(CMD.Name[1], built_in.ReadString("CMD 1", "Name", QString()));
    QVERIFY(!CMD.Name[1].isEmpty());
    // A preset without a built-in table still loads nothing.
    Fill_Table(2);
    Use_Protocol(CAN_ISO15765_Number);
    QVERIFY(!Load_CAN_Command());
    QCOMPARE(CMD.Cnt, std::uint8_t(2));
}

// The engine speed code and byte are written out here and not taken from the files, so a reordered
// or edited default file that no longer fits its preset row is caught.
void Test_CAN_Command::default_files_fit_the_presets_data() {
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("slot1");
    QTest::addColumn<uint>("rpm_code");
    QTest::addColumn<int>("rpm_byte");
    QTest::newRow("J1979") << OBD_ISO15765_Number << "Vehicle speed" << 0x02010C00u << 4;
    QTest::newRow("J1939") << CAN_J1939_Number << "Wheel-based vehicle speed" << 0x0CF00400u << 4;
}

void Test_CAN_Command::default_files_fit_the_presets() {
    QFETCH(int, protocol);
    QFETCH(QString, slot1);
    QFETCH(uint, rpm_code);
    QFETCH(int, rpm_byte);
    Copy_Default_Command_Files();
    Use_Protocol(protocol);
    QVERIFY(Load_CAN_Command());
    // The preset row refers to commands by entry number. Inserting or moving an entry in a shipped
    // file shifts those numbers, and the checks below then fail until the row is adapted.
    const CFG_Default_Record& row = CFG_Default[protocol];
    QCOMPARE(CMD.Name[row.Cmd_0], QString("Engine speed"));
    QCOMPARE(CMD.Code[row.Cmd_0], rpm_code);
    QCOMPARE(int(CMD.Byte[row.Cmd_0]), rpm_byte);
    QCOMPARE(CMD.Name[row.Cmd_1], slot1);
    QCOMPARE(CMD.Dim[row.Cmd_1], QString("km/h"));
    QCOMPARE(row.Cmd_2, row.Cmd_0);
    // Every entry is complete and the (code, byte) keys are unique, so lookups find it.
    for (int n = 1; n <= CMD.Cnt; ++n) {
        QVERIFY2(!CMD.Name[n].isEmpty() && CMD.Math[n].startsWith('('), qPrintable(CMD.Name[n]));
        // A value position is a byte of a CAN frame's data, which has at most 8 bytes, counted
        // from 1.
        QVERIFY2(CMD.Byte[n] >= 1 && CMD.Byte[n] <= 8, qPrintable(CMD.Name[n]));
        // The lookup returns the first match, so an earlier entry with the same pair would give a
        // number below n.
        QCOMPARE(Get_CMD_Index(CMD.Code[n], CMD.Byte[n]), n);
        // In the OBD codes only one byte may differ between commands, the one that holds the PID:
        // engine speed has 0x0C there, in 0x02010C00.
        if (!CFG.Bus) QCOMPARE((CMD.Code[n] & 0xFFFF00FFu), 0x02010000u);
    }
    // The start-up default applies the row and finds its entries.
    CFG_Set_Data(static_cast<std::uint8_t>(protocol));
    QCOMPARE(CFG.Cmd_Code[2], rpm_code);
}

// Byte order is what these samples check best. OBD sends the high byte first, so engine speed 26,
// 248 is (26 * 256 + 248) / 4 = 1726. J1939 sends the low byte first, so 0xE0, 0x15 is 0x15E0 =
// 5600, and 5600 / 8 = 700. Swapping A and B in a formula would fail here.
void Test_CAN_Command::default_formulas_give_documented_values_data() {
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("value");
    const int obd = OBD_ISO15765_Number;
    const int j1939 = CAN_J1939_Number;
    struct Row {
        int protocol;
        const char* name;
        int a, b;
        const char* value;
    };
    // Worked samples from the public definitions (SAE J1979 service 01, J1939 SPNs).
    const Row rows[] = {
        {obd, "Vehicle speed", 60, 0, "60"},
        {obd, "Engine coolant temperature", 130, 0, "90"},
        {obd, "Engine speed", 26, 248, "1726"},
        {obd, "Calculated engine load", 128, 0, "50.20"},
        {obd, "Intake air temperature", 65, 0, "25"},
        {obd, "Throttle position", 255, 0, "100.00"},
        {obd, "Intake manifold absolute pressure", 101, 0, "101"},
        {obd, "MAF air flow rate", 1, 44, "3.00"},
        {obd, "Timing advance", 150, 0, "11.00"},
        {obd, "Short term fuel trim bank 1", 138, 0, "7.81"},
        {obd, "Long term fuel trim bank 1", 118, 0, "-7.81"},
        {obd, "Short term fuel trim bank 2", 128, 0, "0.00"},
        {obd, "Long term fuel trim bank 2", 0, 0, "-100.00"},
        {obd, "Fuel pressure", 100, 0, "300"},
        {obd, "Run time since engine start", 1, 44, "300"},
        {obd, "Distance traveled with MIL on", 0, 25, "25"},
        {obd, "Fuel rail pressure", 1, 0, "2560"},
        {obd, "Commanded EGR", 51, 0, "20.00"},
        {obd, "Fuel tank level input", 204, 0, "80.00"},
        {obd, "Warm-ups since codes cleared", 7, 0, "7"},
        {obd, "Distance traveled since codes cleared", 4, 0, "1024"},
        {obd, "Barometric pressure", 99, 0, "99"},
        {obd, "Catalyst temperature bank 1 sensor 1", 17, 112, "406.40"},
        {obd, "Control module voltage", 55, 240, "14.32"},
        {obd, "Absolute load value", 0, 255, "100.00"},
        {obd, "Relative throttle position", 0, 0, "0.00"},
        {obd, "Ambient air temperature", 40, 0, "0"},
        {obd, "Accelerator pedal position D", 102, 0, "40.00"},
        {obd, "Time run with MIL on", 0, 90, "90"},
        {obd, "Time since trouble codes cleared", 1, 0, "256"},
        {obd, "Ethanol fuel percentage", 255, 0, "100.00"},
        {obd, "Engine oil temperature", 135, 0, "95"},
        {obd, "Engine fuel rate", 0, 50, "2.50"},
        // J1939 values are little-endian: A is the first byte, B the next one.
        {j1939, "Wheel-based vehicle speed", 128, 80, "80"},
        {j1939, "Engine coolant temperature", 130, 0, "90"},
        {j1939, "Engine speed", 0xE0, 0x15, "700"},
        {j1939, "Accelerator pedal position 1", 125, 0, "50.00"},
        {j1939, "Engine percent load at current speed", 75, 0, "75"},
        {j1939, "Actual engine percent torque", 200, 0, "75"},
        {j1939, "Driver's demand engine percent torque", 100, 0, "-25"},
        {j1939, "Engine fuel temperature", 80, 0, "40"},
        {j1939, "Engine oil temperature", 0x60, 0x2D, "90"},
        {j1939, "Engine intercooler temperature", 90, 0, "50"},
        {j1939, "Engine fuel delivery pressure", 100, 0, "400"},
        {j1939, "Engine oil level", 200, 0, "80.00"},
        {j1939, "Engine oil pressure", 75, 0, "300"},
        {j1939, "Engine coolant pressure", 60, 0, "120"},
        {j1939, "Engine coolant level", 250, 0, "100.00"},
        {j1939, "Engine fuel rate", 0xE8, 0x03, "50.00"},
        {j1939, "Instantaneous fuel economy", 0, 8, "4.00"},
        {j1939, "Engine throttle position", 50, 0, "20.00"},
        {j1939, "Boost pressure", 100, 0, "200"},
        {j1939, "Intake manifold 1 temperature", 75, 0, "35"},
        {j1939, "Exhaust gas temperature", 0x20, 0x54, "400"},
        {j1939, "Barometric pressure", 201, 0, "100.50"},
        {j1939, "Ambient air temperature", 0xA0, 0x24, "20"},
        {j1939, "Air inlet temperature", 60, 0, "20"},
        {j1939, "Battery potential", 0x26, 0x02, "27.50"},
        {j1939, "Cruise control active", 0xFD, 0, "1"},
        {j1939, "Parking brake switch", 0xF7, 0, "1"},
        {j1939, "Cruise control set speed", 90, 0, "90"},
    };
    // The protocol number is part of the row name because both tables have commands of the same
    // name, "Engine speed" for one, and the rows would otherwise be hard to tell apart.
    for (const Row& r : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(r.protocol).arg(r.name)))
            << r.protocol << QString(r.name) << r.a << r.b << QString(r.value);
}

// The entry is found by name, so the samples do not depend on its number in the file. The bytes go
// straight into the formula, which leaves the entry's byte position out of this test. Int decides
// whether the text is a whole number or has two decimals, and is thereby checked too.
void Test_CAN_Command::default_formulas_give_documented_values() {
    QFETCH(int, protocol);
    QFETCH(QString, name);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, value);
    Copy_Default_Command_Files();
    Use_Protocol(protocol);
    QVERIFY(Load_CAN_Command());
    // 0 stands for not found, as in the table itself, and also ends the loop at the first match.
    int entry = 0;
    for (int n = 1; n <= CMD.Cnt && entry == 0; ++n)
        if (CMD.Name[n] == name) entry = n;
    QVERIFY2(entry > 0, "entry missing from the default file");
    QCOMPARE(Calc_Formula_Str(CMD.Math[entry], static_cast<std::uint8_t>(a),
                              static_cast<std::uint8_t>(b), CMD.Int[entry]),
             value);
}

// Provides a main without a GUI application, so the tests run without a display. The moc file has
// to be included after the class because a Q_OBJECT class defined in a .cpp file has no header for
// moc to process.
QTEST_GUILESS_MAIN(Test_CAN_Command)
#include "tst_can_command.moc"
