/*
 * Checks reading and writing of the program's INI settings file, and the conversion between port
 * names and stored port values. Load tests write chosen bytes to a file, call Create_Settings or
 * Load_Settings_DSP and compare the result; save tests fill the global Settings record and a
 * Settings_Save_Data, call Save_Settings and read the file back. Both directions find the file
 * through the global KV.Settings_File_Path, so it has to be set before either is called. An empty
 * string from Save_Settings means success, any other text is the error.
 */
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "common/Test_Common.h"
#include "util/IniFile.h"

#include <QRandomGenerator>
#include <QtTest>

using DSP_List = std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1>;

// Qt Test finds the private slots by name: init() runs before each test function and again before
// each data row, and a slot ending in _data supplies the rows for the slot without that ending.
// Renaming one of such a pair therefore means renaming both.
class Test_Settings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void missing_file_keeps_defaults();
    void load_data();
    void load();
    void random_bytes_load_safely();
    void out_of_range_values_are_noted_data();
    void out_of_range_values_are_noted();
    void utf16_without_mark_is_saved_back_readable();
    void load_dsp_data();
    void load_dsp();
    void save_with_scanning_window_closed();
    void save_with_scanning_window_open();
    void port_of_the_command_line_is_not_saved_data();
    void port_of_the_command_line_is_not_saved();
    void save_new_file_exactly();
    void save_then_load_round_trip();
    void save_failure_is_reported();
    void port_value_data();
    void port_value();
    void port_name_data();
    void port_name();

private:
    // Settings file of the running test, set by init(). Tests that need another place derive it
    // from this path's folder.
    QString FPath;
};

void Test_Settings::init() {
    // The path is set after the reset, so nothing the reset does to KV can undo it.
    Test_Reset_Records();
    FPath = Test_Temp_Folder() + "KV-R4.ini";
    KV.Settings_File_Path = FPath;
}

void Test_Settings::missing_file_keeps_defaults() {
    // Values that differ from the defaults, to prove that Create_Settings puts the defaults back
    // when there is no file and does not just leave the record alone.
    Settings.Language = "German";
    Settings.SCN_Show = true;
    Create_Settings();
    QCOMPARE(Settings.Language, QString("English"));
    QCOMPARE(Settings.Style, QString("Transparent"));
    QCOMPARE(Settings.Delay_Answer, 60);
    QCOMPARE(Settings.ComPort_Name, QString("COM1"));
    QVERIFY(Settings.GEN_Screen);
    QCOMPARE(Settings.GEN_Width, 600);
    QCOMPARE(Settings.GEN_Height, 750);
    QVERIFY(!Settings.SCN_Show);
    QVERIFY(Settings.SCN_Screen);
    QCOMPARE(Settings.SCN_Width, 700);
    for (const auto& box : Load_Settings_DSP())
        QVERIFY(!box);
    QVERIFY(!QFileInfo::exists(FPath)); // reading creates nothing
}

// Each row: file content, then what the fields read. A field not named keeps its default.
void Test_Settings::load_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("gen_screen");
    QTest::addColumn<int>("gen_x");
    QTest::addColumn<int>("gen_width");
    QTest::addColumn<bool>("scn_show");
    QTest::addColumn<int>("scn_height");

    // SCN has Screen=0 here, yet the rows expect scn_show to be true: the presence of the section
    // opens the scanning window, not its Screen key. ComPort=7 is the number form and loads as
    // COM7.
    const QByteArray full = "[GEN]\nScreen=0\nPos_X=-40\nPos_Y=20\nWidth=800\nHeight=900\n"
                            "[SCN]\nScreen=0\nPos_X=1\nPos_Y=2\nWidth=3\nHeight=444\n"
                            "[Settings]\nLanguage=German\nStyle=Dark\nComPort=7\n"
                            "Delay_Answer=80\n";
    // The text has bare \n line ends only, so this replacement cannot produce \r\r\n.
    QByteArray crlf = full;
    crlf.replace("\n", "\r\n");
    QTest::newRow("full") << full << "German" << 80 << "COM7" << false << -40 << 800 << true << 444;
    QTest::newRow("crlf with bom") << QByteArray("\xEF\xBB\xBF") + crlf << "German" << 80 << "COM7"
                                   << false << -40 << 800 << true << 444;
    // Without the WriteBom flag the encoder puts no byte order mark in front, so the reader has to
    // recognise UTF-16 from the content alone.
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    QTest::newRow("utf-16 without mark") << QByteArray(utf16le(QString::fromLatin1(crlf)))
                                         << "German" << 80 << "COM7" << false << -40 << 800 << true
                                         << 444;
    QTest::newRow("empty file") << QByteArray() << "English" << 60 << "COM1" << true << 0 << 600
                                << false << 700;
    // Complete lines before the cut still count: Screen=0 and Width=8 are taken. The remainder
    // "Langu" has no equals sign and leaves the language at English.
    QTest::newRow("truncated in a key")
        << QByteArray("[GEN]\nScreen=0\nWidth=8\n[Settings]\nLangu") << "English" << 60 << "COM1"
        << false << 0 << 8 << false << 700;
    // A header without its closing bracket opens no section, so the scanning window stays closed
    // while Pos_X=5 from the line before is kept.
    QTest::newRow("truncated in a section name")
        << QByteArray("[GEN]\r\nPos_X=5\r\n[SC") << "English" << 60 << "COM1" << true << 5 << 600
        << false << 700;
    QTest::newRow("empty SCN section opens the scanning window")
        << QByteArray("[scn]\n") << "English" << 60 << "COM1" << true << 0 << 600 << true << 700;
    QTest::newRow("names ignore case, values trimmed")
        << QByteArray("[gen]\nWIDTH =  640 \n[SETTINGS]\ncomport= ttyUSB0 \nlanguage=French\n")
        << "French" << 60 << "ttyUSB0" << true << 0 << 640 << false << 700;
    // This row, the next one and "delay 1 stays" fix the lower limit: 1 is the smallest delay
    // taken from the file, anything below becomes 60.
    QTest::newRow("delay 0 loads as 60") << QByteArray("[Settings]\nDelay_Answer=0\n") << "English"
                                         << 60 << "COM1" << true << 0 << 600 << false << 700;
    QTest::newRow("negative delay loads as 60")
        << QByteArray("[Settings]\nDelay_Answer=-5\n") << "English" << 60 << "COM1" << true << 0
        << 600 << false << 700;
    QTest::newRow("delay 1 stays") << QByteArray("[Settings]\nDelay_Answer=1\n") << "English" << 1
                                   << "COM1" << true << 0 << 600 << false << 700;
    // Each value fails as a whole and is not read in part: 12x does not become 12, and 99999999999
    // does not fit an int, so Pos_X stays 0. An empty ComPort counts as not given.
    QTest::newRow("values that do not parse keep defaults")
        << QByteArray("[GEN]\nScreen=yes\nWidth=12x\nPos_X=99999999999\n"
                      "[Settings]\nDelay_Answer=fast\nComPort=\n")
        << "English" << 60 << "COM1" << true << 0 << 600 << false << 700;
    // Together with the two rows below this fixes the range of port numbers at 1..255; a number
    // outside it leaves COM1 in place.
    QTest::newRow("port number 0 keeps default")
        << QByteArray("[Settings]\nComPort=0\n") << "English" << 60 << "COM1" << true << 0 << 600
        << false << 700;
    QTest::newRow("port number 256 keeps default")
        << QByteArray("[Settings]\nComPort=256\n") << "English" << 60 << "COM1" << true << 0 << 600
        << false << 700;
    QTest::newRow("port number 255") << QByteArray("[Settings]\nComPort=255\n") << "English" << 60
                                     << "COM255" << true << 0 << 600 << false << 700;
    QTest::newRow("port path") << QByteArray("[Settings]\nComPort=/dev/pts/7\n") << "English" << 60
                               << "/dev/pts/7" << true << 0 << 600 << false << 700;
    // Width stands before the first header and so belongs to no section; Language is a known key
    // but in a foreign section. Neither may reach the record.
    QTest::newRow("keys outside their sections are ignored")
        << QByteArray("Width=1\nDelay_Answer=5\n[Other]\nLanguage=Dutch\n") << "English" << 60
        << "COM1" << true << 0 << 600 << false << 700;
}

void Test_Settings::load() {
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    QFETCH(int, delay);
    QFETCH(QString, port);
    QFETCH(bool, gen_screen);
    QFETCH(int, gen_x);
    QFETCH(int, gen_width);
    QFETCH(bool, scn_show);
    QFETCH(int, scn_height);
    Test_Write_File(FPath, content);
    Create_Settings();
    QCOMPARE(Settings.Language, language);
    QCOMPARE(Settings.Delay_Answer, delay);
    QCOMPARE(Settings.ComPort_Name, port);
    QCOMPARE(Settings.GEN_Screen, gen_screen);
    QCOMPARE(Settings.GEN_Pos_X, gen_x);
    QCOMPARE(Settings.GEN_Width, gen_width);
    QCOMPARE(Settings.SCN_Show, scn_show);
    QCOMPARE(Settings.SCN_Height, scn_height);
    // Loading fills in the port's name only; ComPort_Box has to stay empty whatever the file says.
    QVERIFY(Settings.ComPort_Box.isEmpty());
}

void Test_Settings::random_bytes_load_safely() {
    // A fixed seed gives the same 200 inputs in each run, so a failure can be repeated.
    QRandomGenerator random(20210324);
    for (int round = 0; round < 200; ++round) {
        // The length is 0..1999, which allows an empty file too. The bytes start uninitialised and
        // the loop below sets each of them.
        QByteArray data(int(random.bounded(2000)), Qt::Uninitialized);
        for (char& c : data)
            c = char(random.bounded(256));
        // Pure noise seldom forms a valid header, so odd rounds start with real sections and let
        // the random bytes become the value of Delay_Answer. That takes the noise past the section
        // search into number parsing.
        if (round % 2) data.prepend("[GEN]\n[SCN]\n[Settings]\nDelay_Answer="); // half framed
        Test_Write_File(FPath, data);
        // Clears what the round before loaded, so the checks judge this round's file alone.
        Settings = {};
        Create_Settings();
        // Whatever the bytes, the delay must stay at 1 or more and a box that is returned must
        // have a kind in 1..DSP_Box_Max. The same constant bounds the slots and the kinds.
        QVERIFY(Settings.Delay_Answer >= 1);
        for (const auto& box : Load_Settings_DSP())
            if (box) QVERIFY(box->Name >= 1 && box->Name <= DSP_Box_Max);
    }
}

// Covers values that parse as numbers but lie outside the limits: the default is used and
// Load_Note tells the user. The load() rows do not look at the note.
void Test_Settings::out_of_range_values_are_noted_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("gen_width");
    QTest::addColumn<int>("scn_x");
    QTest::addColumn<QString>("note"); // empty: nothing to say
    // Both values sit exactly on their upper limit, which is still allowed: 1000 for the delay and
    // 100000 for the width.
    QTest::newRow("in range") << QByteArray("[Settings]\nDelay_Answer=1000\n[GEN]\nWidth=100000\n")
                              << 1000 << 100000 << 0 << "";
    // Such a send delay would leave the device unpolled for good.
    QTest::newRow("send delay too long")
        << QByteArray("[Settings]\nDelay_Answer=100000\n") << 60 << 600 << 0
        << "Settings/Delay_Answer = 100000 is above 1000, 60 used";
    // 2000000000 still fits a 32-bit int, so it gets through parsing and is stopped by the range
    // check.
    QTest::newRow("huge width") << QByteArray("[GEN]\nWidth=2000000000\n") << 60 << 600 << 0
                                << "GEN/Width = 2000000000 is outside 1..100000, 600 used";
    QTest::newRow("zero width") << QByteArray("[GEN]\nWidth=0\n") << 60 << 600 << 0
                                << "GEN/Width = 0 is outside 1..100000, 600 used";
    // Two bad values give one text, joined by "; " with SCN before Settings. The send delay has
    // its own wording, "is above 1000", where places and sizes name both limits.
    QTest::newRow("place far off, two notes")
        << QByteArray("[SCN]\nPos_X=-300000\n[Settings]\nDelay_Answer=5000\n") << 60 << 600 << 0
        << "SCN/Pos_X = -300000 is outside -100000..100000, 0 used; Settings/Delay_Answer = 5000 "
           "is above 1000, 60 used";
}

void Test_Settings::out_of_range_values_are_noted() {
    QFETCH(QByteArray, content);
    QFETCH(int, delay);
    QFETCH(int, gen_width);
    QFETCH(int, scn_x);
    QFETCH(QString, note);
    Test_Write_File(FPath, content);
    Create_Settings();
    QCOMPARE(Settings.Delay_Answer, delay);
    QCOMPARE(Settings.GEN_Width, gen_width);
    QCOMPARE(Settings.SCN_Pos_X, scn_x);
    // The file path and the closing full stop appear once around all the notes. Without a note the
    // whole text has to be empty, not just the path with nothing after it.
    if (note.isEmpty())
        QCOMPARE(Settings.Load_Note, QString());
    else
        QCOMPARE(Settings.Load_Note, "Settings file " + QDir::toNativeSeparators(FPath) + ": " +
                                         note + ".");
    // The file is not rewritten for it.
    QCOMPARE(Test_Read_File(FPath), content);
}

// Saving turns a UTF-16 file into single-byte text and must carry foreign sections over. If the
// old bytes were misread, [MyKey] would be lost or garbled.
void Test_Settings::utf16_without_mark_is_saved_back_readable() {
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    Test_Write_File(FPath, utf16le(QStringLiteral("[MyKey]\r\nName=Wert\r\n")));
    Create_Settings();
    QCOMPARE(Save_Settings({}), QString());
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadString("MyKey", "Name", ""), QString("Wert"));
    // Comparing raw bytes shows that no mark and no zero bytes remain, and that the foreign
    // section is still first in the file.
    QVERIFY(Test_Read_File(FPath).startsWith("[MyKey]\r\nName=Wert\r\n"));
}

void Test_Settings::load_dsp_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // "slot:kind@left,top,width,height" joined by " "
    // The file names the top before the left, the expected text has the left first: Box_Left_2=40
    // and Box_Top_2=30 give "2:5@40,30,500,300".
    QTest::newRow("one full window")
        << QByteArray("[DSP]\nBox_Name_2=5\nBox_Top_2=30\nBox_Left_2=40\nBox_Width_2=500\n"
                      "Box_Height_2=300\n")
        << "2:5@40,30,500,300";
    // For these boxes -1 means a left or top that is not set, and 0 a width or height that is not
    // set. A valid kind alone is enough for the slot to be returned.
    QTest::newRow("kind without place keeps the window's own")
        << QByteArray("[DSP]\nBox_Name_1=8\n") << "1:8@-1,-1,0,0";
    QTest::newRow("kinds 0 and 9 reopen nothing")
        << QByteArray("[DSP]\nBox_Name_3=9\nBox_Name_4=0\nBox_Name_5=-1\nBox_Name_6=x\n") << "";
    // Top 0 is a real place and is kept, while left -20 turns into -1 and height -4 into 0. This
    // differs from GEN and SCN, where negative positions such as -40 are loaded as they are.
    QTest::newRow("negative left and zero size are not set")
        << QByteArray("[DSP]\nBox_Name_3=2\nBox_Left_3=-20\nBox_Top_3=0\nBox_Width_3=0\n"
                      "Box_Height_3=-4\n")
        << "3:2@-1,0,0,0";
    // 2147483647 parses as an int, but as both left and width it would overflow the right edge of
    // a QRect, so it is treated as not set. 99999999999 already fails to parse.
    QTest::newRow("absurd values are not set")
        << QByteArray("[DSP]\nBox_Name_1=1\nBox_Left_1=2147483647\nBox_Top_1=2000000\n"
                      "Box_Width_1=2147483647\nBox_Height_1=99999999999\n")
        << "1:1@-1,-1,0,0";
    // Two slots may hold the same kind, here kind 3 in slots 1 and 5, and both come back. The
    // order in the file has no influence.
    QTest::newRow("slot order, duplicates kept")
        << QByteArray("[DSP]\nBox_Name_8=1\nBox_Name_1=3\nBox_Name_5=3\n")
        << "1:3@-1,-1,0,0 5:3@-1,-1,0,0 8:1@-1,-1,0,0";
    // Key names must match exactly: Box_Name_01 is not another spelling of Box_Name_1.
    QTest::newRow("slots beyond 8 ignored")
        << QByteArray("[DSP]\nBox_Name_0=1\nBox_Name_9=1\nBox_Name_01=1\n") << "";
    QTest::newRow("other sections ignored") << QByteArray("[GEN]\nBox_Name_1=1\n") << "";
}

// Load_Settings_DSP reads the file by itself, so Create_Settings is not called first.
void Test_Settings::load_dsp() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    Test_Write_File(FPath, content);
    QStringList actual;
    const DSP_List boxes = Load_Settings_DSP();
    // Slots count from 1 as in the key names; element 0 exists only so that the slot number can be
    // used as the index.
    QVERIFY(!boxes[0]);
    for (int n = 1; n <= DSP_Box_Max; ++n)
        if (const auto& box = boxes[n])
            actual << QString("%1:%2@%3,%4,%5,%6")
                          .arg(n)
                          .arg(box->Name)
                          .arg(box->Rect.left())
                          .arg(box->Rect.top())
                          .arg(box->Rect.width())
                          .arg(box->Rect.height());
    QCOMPARE(actual.join(' '), expected);
}

namespace {
// Window state for the save tests. SCN gets a full place even when in_SCN_Open is false, so a test
// with a closed window shows that the flag alone decides whether the section is written. Slots 2
// and 7 are filled, with gaps around them.
Settings_Save_Data Sample_Save_Data(bool in_SCN_Open) {
    Settings_Save_Data data;
    data.GEN = {false, QRect(10, 20, 800, 600)};
    data.SCN_Open = in_SCN_Open;
    data.SCN = {true, QRect(-5, 7, 640, 480)};
    data.DSP[2] = Settings_DSP_Box{4, QRect(100, 50, 300, 200)};
    data.DSP[7] = Settings_DSP_Box{1, QRect(0, 0, 320, 240)};
    return data;
}
} // namespace

void Test_Settings::save_with_scanning_window_closed() {
    // Each section mixes keys the program writes with foreign ones, to show which survive. Slots 1
    // and 4 are left from an earlier session and are not in the data to be saved.
    Test_Write_File(FPath, "; user comment\r\n[GEN]\r\nMine=keep\r\nScreen=1\r\n"
                           "[SCN]\r\nScreen=1\r\nWidth=5\r\n"
                           "[Settings]\r\nLanguage=German\r\nComPort=3\r\nExtra=yes\r\n"
                           "[DSP]\r\nBox_Name_1=3\r\nBox_Name_4=2\r\nForeign=1\r\n"
                           "[Other]\r\nA=1\r\n");
    Settings.Language = "French";
    Settings.ComPort_Name = "ttyUSB1";
    QCOMPARE(Save_Settings(Sample_Save_Data(false)), QString());
    const TIniFile ini(FPath);
    // GEN is updated key by key, so the user's own key stays next to the new values.
    QCOMPARE(ini.ReadString("GEN", "Mine", ""), QString("keep"));
    QCOMPARE(ini.ReadString("GEN", "Screen", ""), QString("0"));
    QCOMPARE(ini.ReadInteger("GEN", "Pos_X", 0), 10);
    QCOMPARE(ini.ReadInteger("GEN", "Pos_Y", 0), 20);
    QCOMPARE(ini.ReadInteger("GEN", "Width", 0), 800);
    QCOMPARE(ini.ReadInteger("GEN", "Height", 0), 600);
    // The whole section has to go, not just its keys: an empty [SCN] would open the scanning
    // window at the next start.
    QVERIFY(!ini.SectionExists("SCN"));
    // The Settings section is written whether or not the scanning window is open: this run's
    // port and language are kept, other keys stay where they were.
    QCOMPARE(ini.ReadSection("Settings"),
             (QStringList{"Language", "ComPort", "Extra", "Style", "Delay_Answer"}));
    QCOMPARE(ini.ReadString("Settings", "Language", ""), QString("French"));
    QCOMPARE(ini.ReadString("Settings", "ComPort", ""), QString("ttyUSB1"));
    QCOMPARE(ini.ReadString("Settings", "Extra", ""), QString("yes"));
    // DSP is written afresh, unlike GEN and Settings: old slots 1 and 4 and even the key Foreign
    // disappear. An old slot left behind would reopen a window that had been closed.
    QCOMPARE(ini.ReadSection("DSP"),
             (QStringList{"Box_Name_2", "Box_Top_2", "Box_Left_2", "Box_Width_2", "Box_Height_2",
                          "Box_Name_7", "Box_Top_7", "Box_Left_7", "Box_Width_7", "Box_Height_7"}));
    QCOMPARE(ini.ReadInteger("Other", "A", 0), 1);
    const QByteArray text = Test_Read_File(FPath);
    QVERIFY(text.contains("; user comment\r\n"));
    // Equal counts mean that no line ends in a bare \n, so old and new lines share the same line
    // ends.
    QVERIFY(!text.contains("\n\n") && text.count('\n') == text.count("\r\n"));
    // The next start does not open the scanning window.
    Create_Settings();
    QVERIFY(!Settings.SCN_Show);
    QCOMPARE(Settings.ComPort_Name, QString("ttyUSB1"));
    QCOMPARE(Settings.Language, QString("French"));
}

// A port given on the command line is used for the run; the file keeps the saved one, or
// none, while the user has chosen no port in the port window.
void Test_Settings::port_of_the_command_line_is_not_saved_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("run_only");
    QTest::addColumn<QString>("saved");
    QTest::newRow("saved port kept") << QByteArray("[Settings]\r\nComPort=ttyUSB0\r\n") << true
                                     << "ttyUSB0";
    // Empty content means that no file is written before the load, so this row starts without a
    // settings file.
    QTest::newRow("no saved port, none written") << QByteArray() << true << "";
    QTest::newRow("chosen in the port window") << QByteArray("[Settings]\r\nComPort=ttyUSB0\r\n")
                                               << false << "Simulated KV-R4";
}

void Test_Settings::port_of_the_command_line_is_not_saved() {
    QFETCH(QByteArray, content);
    QFETCH(bool, run_only);
    QFETCH(QString, saved);
    if (!content.isEmpty()) Test_Write_File(FPath, content);
    Create_Settings();
    // Set after Create_Settings, because loading would replace the port name with the one in the
    // file.
    Settings.ComPort_Name = "Simulated KV-R4";
    Settings.ComPort_Run_Only = run_only;
    Settings.Language = "Deutsch";
    QCOMPARE(Save_Settings(Sample_Save_Data(false)), QString());
    const TIniFile ini(FPath);
    // A missing key reads as the empty default, which is what the row without a saved port
    // expects.
    QCOMPARE(ini.ReadString("Settings", "ComPort", ""), saved);
    // The run-only mark holds back the port alone; the language is saved in all three rows.
    QCOMPARE(ini.ReadString("Settings", "Language", ""), QString("Deutsch"));
}

void Test_Settings::save_with_scanning_window_open() {
    // Own and Extra are foreign keys that must survive. With the window open SCN is updated key by
    // key, not replaced as a whole.
    Test_Write_File(FPath, "[Settings]\nExtra=yes\nDelay_Answer=70\n[SCN]\nOwn=1\n");
    Settings.Language = "French";
    Settings.Style = "Dark";
    // The file says 70 and is not loaded first, so reading 45 afterwards shows that the record
    // wins over the old file.
    Settings.Delay_Answer = 45;
    Settings.ComPort_Name = "/dev/pts/4";
    QCOMPARE(Save_Settings(Sample_Save_Data(true)), QString());
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadString("SCN", "Screen", ""), QString("1"));
    QCOMPARE(ini.ReadInteger("SCN", "Pos_X", 0), -5);
    QCOMPARE(ini.ReadInteger("SCN", "Pos_Y", 0), 7);
    QCOMPARE(ini.ReadInteger("SCN", "Width", 0), 640);
    QCOMPARE(ini.ReadInteger("SCN", "Height", 0), 480);
    QCOMPARE(ini.ReadString("SCN", "Own", ""), QString("1"));
    QCOMPARE(ini.ReadString("Settings", "Extra", ""), QString("yes"));
    QCOMPARE(ini.ReadString("Settings", "Language", ""), QString("French"));
    QCOMPARE(ini.ReadString("Settings", "Style", ""), QString("Dark"));
    QCOMPARE(ini.ReadString("Settings", "ComPort", ""), QString("/dev/pts/4"));
    QCOMPARE(ini.ReadInteger("Settings", "Delay_Answer", 0), 45);
}

void Test_Settings::save_new_file_exactly() {
    Settings.ComPort_Name = "ttyACM0";
    Settings_Save_Data data = Sample_Save_Data(true);
    // One slot is enough to fix the order of the keys inside DSP; the empty slots must leave no
    // lines at all.
    data.DSP[7].reset();
    QCOMPARE(Save_Settings(data), QString());
    // Blank lines between sections are the INI class's layout, not checked here.
    QByteArray text = Test_Read_File(FPath);
    // One pass is not enough: three line ends in a row become two, which still form a blank line.
    while (text.contains("\r\n\r\n"))
        text.replace("\r\n\r\n", "\r\n");
    // Fixes the order of sections and keys in a new file. Slot 2 at left 100, top 50 gives
    // Box_Top_2=50 before Box_Left_2=100.
    QCOMPARE(text,
             QByteArray("[GEN]\r\nScreen=0\r\nPos_X=10\r\nPos_Y=20\r\nWidth=800\r\nHeight=600\r\n"
                        "[SCN]\r\nScreen=1\r\nPos_X=-5\r\nPos_Y=7\r\nWidth=640\r\nHeight=480\r\n"
                        "[Settings]\r\nLanguage=English\r\nStyle=Transparent\r\n"
                        "ComPort=ttyACM0\r\nDelay_Answer=60\r\n"
                        "[DSP]\r\nBox_Name_2=4\r\nBox_Top_2=50\r\nBox_Left_2=100\r\n"
                        "Box_Width_2=300\r\nBox_Height_2=200\r\n"));
}

void Test_Settings::save_then_load_round_trip() {
    Settings.Language = "Polish";
    Settings.Delay_Answer = 120;
    Settings.ComPort_Name = "COM12";
    const Settings_Save_Data data = Sample_Save_Data(true);
    QCOMPARE(Save_Settings(data), QString());
    // Empties the record so that the values checked below can only come from the file.
    Settings = {};
    Create_Settings();
    QCOMPARE(Settings.Language, QString("Polish"));
    QCOMPARE(Settings.Delay_Answer, 120);
    QCOMPARE(Settings.ComPort_Name, QString("COM12"));
    QCOMPARE(Settings.GEN_Screen, false);
    QCOMPARE(Settings.GEN_Pos_X, 10);
    QCOMPARE(Settings.GEN_Height, 600);
    QVERIFY(Settings.SCN_Show);
    QCOMPARE(Settings.SCN_Screen, true);
    QCOMPARE(Settings.SCN_Pos_X, -5);
    QCOMPARE(Settings.SCN_Width, 640);
    const DSP_List boxes = Load_Settings_DSP();
    for (int n = 1; n <= DSP_Box_Max; ++n) {
        // Compares presence first, so a slot that was empty must stay empty, and data.DSP[n] is
        // read below only when both sides hold a box.
        QCOMPARE(bool(boxes[n]), bool(data.DSP[n]));
        if (boxes[n]) {
            QCOMPARE(boxes[n]->Name, data.DSP[n]->Name);
            QCOMPARE(boxes[n]->Rect, data.DSP[n]->Rect);
        }
    }
}

void Test_Settings::save_failure_is_reported() {
    // The parent folders do not exist, so the save cannot succeed and has to return a text.
    KV.Settings_File_Path = QFileInfo(FPath).path() + "/missing/folder/KV-R4.ini";
    QVERIFY(!Save_Settings(Sample_Save_Data(true)).isEmpty());
    // Without a settings folder (said at start-up) there is nothing to save.
    KV.Settings_File_Path.clear();
    QCOMPARE(Save_Settings(Sample_Save_Data(true)), QString());
    // An unwritable place leaves the old file as it was.
    Test_Write_File(FPath, "[GEN]\r\nWidth=1\r\n");
    // The folder loses its write permission while the old file stays in place, readable for the
    // comparison at the end.
    QVERIFY(QFile::setPermissions(QFileInfo(FPath).path(), QFile::ReadOwner | QFile::ExeOwner));
    KV.Settings_File_Path = FPath;
    // The result is kept and checked later, because a failing check returns at once and would
    // leave the folder locked for whatever has to clean it up.
    const bool saved = Save_Settings(Sample_Save_Data(true)).isEmpty();
    QFile::setPermissions(QFileInfo(FPath).path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With such rights the save succeeds and the old content is rightly gone, so the last
    // comparison would mean nothing. The checks above have already run by then.
    if (saved) QSKIP("running with rights that ignore folder permissions");
    QCOMPARE(Test_Read_File(FPath), QByteArray("[GEN]\r\nWidth=1\r\n"));
}

// as_number selects the form in which COM1 to COM255 are stored as a bare number. It is passed in
// as an argument, so both forms are tested on whatever system runs the test.
void Test_Settings::port_value_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("as_number");
    QTest::addColumn<QString>("value");
    QTest::newRow("windows COM7") << "COM7" << true << "7";
    QTest::newRow("windows lower case") << "com12" << true << "12";
    QTest::newRow("windows COM255") << "COM255" << true << "255";
    // A bare 0 or 256 would be refused when loaded, so names outside 1..255 are written in full
    // and come back as text.
    QTest::newRow("windows COM0 stays a name") << "COM0" << true << "COM0";
    QTest::newRow("windows COM256 stays a name") << "COM256" << true << "COM256";
    QTest::newRow("windows other name") << "\\\\.\\CNCA0" << true << "\\\\.\\CNCA0";
    QTest::newRow("elsewhere COM7 is text") << "COM7" << false << "COM7";
    QTest::newRow("elsewhere tty") << "ttyUSB0" << false << "ttyUSB0";
    QTest::newRow("elsewhere path") << "/dev/pts/3" << false << "/dev/pts/3";
}

void Test_Settings::port_value() {
    QFETCH(QString, name);
    QFETCH(bool, as_number);
    QFETCH(QString, value);
    QCOMPARE(Settings_ComPort_Value(name, as_number), value);
    // Whatever is written loads back as the same port.
    const QString back = Settings_ComPort_Name(value, "none");
    QCOMPARE(back.compare(name, Qt::CaseInsensitive), 0);
}

// The second argument of Settings_ComPort_Name is the port to keep when the value is unusable;
// "current" in a row means that this fallback was returned.
void Test_Settings::port_name_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("number") << "7"
                            << "COM7";
    QTest::newRow("number with blanks") << " 7 "
                                        << "COM7";
    // The value is read as a number and the name built from the result, so 007 gives COM7 and not
    // COM007.
    QTest::newRow("leading zeros") << "007"
                                   << "COM7";
    QTest::newRow("zero keeps current") << "0"
                                        << "current";
    QTest::newRow("negative keeps current") << "-2"
                                            << "current";
    QTest::newRow("too large keeps current") << "256"
                                             << "current";
    // Too long for an int, yet still treated as a bad number: it must not pass as a port name just
    // because the conversion fails.
    QTest::newRow("huge keeps current") << "99999999999999999999"
                                        << "current";
    QTest::newRow("empty keeps current") << ""
                                         << "current";
    QTest::newRow("name") << "ttyUSB0"
                          << "ttyUSB0";
    QTest::newRow("COM name") << "COM3"
                              << "COM3";
}

void Test_Settings::port_name() {
    QFETCH(QString, value);
    QFETCH(QString, name);
    QCOMPARE(Settings_ComPort_Name(value, "current"), name);
}

// Runs with a QCoreApplication only, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(Test_Settings)
#include "tst_settings.moc"
