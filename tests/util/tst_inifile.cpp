/*
 * Checks TIniFile through real files in a temporary folder. A test writes raw bytes, loads them
 * with one TIniFile, and compares the typed reads with literal values. Where it edits, the changes
 * must go through UpdateFile before a second TIniFile on the same path, or a raw byte read, can
 * show what reached the disk. The defaults passed to the reads mostly differ from the expected
 * values, so a key that was not found cannot pass by accident. The later tests feed damaged or
 * random content and ask that loading and saving agree.
 */
#include "common/Test_Common.h"
#include "common/Test_Encodings.h"
#include "util/IniFile.h"

#include <QRandomGenerator>
#include <QtTest>

class Test_IniFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row
    // depends on the one ahead of it.
    void init() { Test_Reset_Records(); }
    void reads_any_line_end_and_bom_the_same_data();
    void reads_any_line_end_and_bom_the_same();
    void any_encoding_round_trips_data();
    void any_encoding_round_trips();
    void windows_1252_keeps_every_byte();
    void names_ignore_case_and_values_are_trimmed();
    void integers_and_booleans();
    void update_keeps_foreign_keys_in_their_order();
    void new_file_keeps_first_written_order_with_crlf();
    void line_breaks_in_a_value_stay_on_one_line();
    void erase_section();
    void damaged_files_load_the_same_after_a_save_data();
    void damaged_files_load_the_same_after_a_save();
    void random_bytes_do_not_crash();
    void unwritable_file_reports_failure_and_keeps_old();
};

// The rows are derived from a single LF text, so a difference between them can only come from the
// line ends or the byte-order mark.
void Test_IniFile::reads_any_line_end_and_bom_the_same_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray lf = "[Main]\nName=Truck 7\nCount=12\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QTest::newRow("lf") << lf;
    QTest::newRow("crlf") << crlf;
    QTest::newRow("bom lf") << QByteArray("\xEF\xBB\xBF") + lf;
    QTest::newRow("bom crlf") << QByteArray("\xEF\xBB\xBF") + crlf;
}

// A carriage return left on the line would show as a longer name than "Truck 7". A byte-order mark
// left in front of the first line would hide [Main], and both reads would fall back to "x" and 0.
void Test_IniFile::reads_any_line_end_and_bom_the_same() {
    QFETCH(QByteArray, content);
    const QString path = Test_Temp_Folder() + "a.ini";
    Test_Write_File(path, content);
    TIniFile ini(path);
    QCOMPARE(ini.ReadString("Main", "Name", "x"), QString("Truck 7"));
    QCOMPARE(ini.ReadInteger("Main", "Count", 0), 12);
}

void Test_IniFile::any_encoding_round_trips_data() {
    Test_Encodings_Data();
}

void Test_IniFile::any_encoding_round_trips() {
    // The column of this name has to come from the shared encodings table; each row encodes the
    // same text in another way.
    QFETCH(QString, encoding);
    const QString path = Test_Temp_Folder() + "a.ini";
    Test_Write_File(path, Test_Encode("[CAR]\r\nOwner_Name=Müller\r\nMils=7\r\n", encoding));
    TIniFile ini(path);
    QCOMPARE(ini.ReadString("CAR", "Owner_Name", ""), QString("Müller"));
    QCOMPARE(ini.ReadInteger("CAR", "Mils", 0), 7);
    ini.WriteString("CAR", "Model", "X");
    QVERIFY(ini.UpdateFile());
    // The save does not return to the encoding that was read: in each row ü becomes the UTF-8
    // bytes C3 BC, with no byte-order mark in front. The new key goes behind the existing ones of
    // its section.
    QCOMPARE(Test_Read_File(path),
             QByteArray("[CAR]\r\nOwner_Name=M\xC3\xBCller\r\nMils=7\r\nModel=X\r\n"));
    QCOMPARE(TIniFile(path).ReadString("CAR", "Owner_Name", ""), QString("Müller"));
}

void Test_IniFile::windows_1252_keeps_every_byte() {
    const QString path = Test_Temp_Folder() + "a.ini";
    QByteArray high;
    // 0x80 cannot start a UTF-8 character, so this run of 128 bytes forces the reading as
    // Windows-1252.
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(static_cast<char>(b));
    Test_Write_File(path, "[A]\r\nv=" + high + "\r\n");
    TIniFile ini(path);
    const QString text = ini.ReadString("A", "v", "");
    // One character for each byte, 128 in all. The few codes that Windows-1252 leaves undefined,
    // such as 0x81, must also keep their place, or the positions checked below would shift.
    QCOMPARE(text.size(), high.size());
    QCOMPARE(text.left(1), QString("€"));
    // 0x9F - 0x80 = 31, the index of byte 0x9F in the run. It is Ÿ in Windows-1252 but a control
    // character in Latin-1, so this tells the two apart, as € does for 0x80.
    QCOMPARE(text.mid(0x9F - 0x80, 1), QString("Ÿ"));
    QCOMPARE(text.right(2), QString("þÿ"));
    ini.WriteString("A", "w", "1");
    QVERIFY(ini.UpdateFile());
    // The same characters must come back after the save, although the bytes that stand for them in
    // the file may now differ.
    QCOMPARE(TIniFile(path).ReadString("A", "v", ""), text);
}

void Test_IniFile::names_ignore_case_and_values_are_trimmed() {
    const QString path = Test_Temp_Folder() + "a.ini";
    Test_Write_File(path, "[gen]\nPOS_X =   17  \n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("GEN", "Pos_X", 0), 17);
    QVERIFY(ini.SectionExists("Gen"));
    QVERIFY(ini.ValueExists("GEN", "pos_x"));
    // Writing under another spelling must find the existing entry. The file keeps its own [gen]
    // and POS_X, gets no second key, and loses the blanks around the equals sign.
    ini.WriteInteger("GEN", "Pos_x", 3);
    QVERIFY(ini.UpdateFile());
    QCOMPARE(Test_Read_File(path), QByteArray("[gen]\r\nPOS_X=3\r\n"));
}

void Test_IniFile::integers_and_booleans() {
    const QString path = Test_Temp_Folder() + "a.ini";
    // The default is 7 in the integer reads below, a value no key holds, so 7 always means that
    // the text was refused.
    Test_Write_File(path,
                    "[S]\nText=abc\nTwo=2\nZero=0\nNeg=-5\nHuge=99999999999\nHex=0x1F\n"
                    "Empty=\nFloat=1.5\nDollar=$98FEF100\nHex2=0x98FEF100\nUnsigned=2566844672\n"
                    "Ones=$FFFFFFFF\nBeyond=$100000000\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("S", "Text", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "Neg", 7), -5);
    // 99999999999 does not fit in 32 bits, so the default is returned instead of a cut-off number.
    QCOMPARE(ini.ReadInteger("S", "Huge", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "Hex", 7), 31);
    // Codes of 2^31 and above: the same 32 bits in every form.
    for (const char* key : {"Dollar", "Hex2", "Unsigned"})
        QCOMPARE(static_cast<std::uint32_t>(ini.ReadInteger("S", key, 7)), 0x98FEF100u);
    // All 32 bits set is -1 as a signed integer. One more, $100000000, needs a 33rd bit and is
    // refused.
    QCOMPARE(ini.ReadInteger("S", "Ones", 7), -1);
    QCOMPARE(ini.ReadInteger("S", "Beyond", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "Empty", 7), 7);
    // A fraction is refused as a whole; it is not cut to 1.
    QCOMPARE(ini.ReadInteger("S", "Float", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "Missing", 7), 7);
    // A number other than 0 or 1 still reads as true.
    QCOMPARE(ini.ReadBool("S", "Two", false), true);
    QCOMPARE(ini.ReadBool("S", "Zero", true), false);
    // Text that is no number gives back the caller's default, so it is asked once with each
    // default.
    QCOMPARE(ini.ReadBool("S", "Text", true), true);
    QCOMPARE(ini.ReadBool("S", "Text", false), false);
}

void Test_IniFile::update_keeps_foreign_keys_in_their_order() {
    const QString path = Test_Temp_Folder() + "a.ini";
    Test_Write_File(path, "[A]\r\nUser=1\r\nMine=old\r\nOther=x\r\n[B]\r\nK=v\r\n");
    TIniFile ini(path);
    // Three places for a write: an existing key is replaced where it stands, a new key goes to the
    // end of its section, and a new section goes to the end of the file. The save also puts a
    // blank line before [B] and [C], but none before the first section.
    ini.WriteString("A", "Mine", "new");
    ini.WriteString("A", "Added", "y");
    ini.WriteString("C", "Z", "1");
    QVERIFY(ini.UpdateFile());
    QCOMPARE(Test_Read_File(path),
             QByteArray("[A]\r\nUser=1\r\nMine=new\r\nOther=x\r\nAdded=y\r\n\r\n[B]\r\nK=v\r\n"
                        "\r\n[C]\r\nZ=1\r\n"));
}

void Test_IniFile::new_file_keeps_first_written_order_with_crlf() {
    const QString path = Test_Temp_Folder() + "new.ini";
    // The file does not exist yet; loading it has to give an empty object that can be filled and
    // saved.
    TIniFile ini(path);
    ini.WriteString("Second", "b", "2");
    ini.WriteString("First", "a", "1");
    // Coming back to "Second" after "First" adds to the section already there. Neither sections
    // nor keys are sorted, so b stays ahead of a.
    ini.WriteString("Second", "a", "3");
    ini.WriteBool("First", "flag", true);
    QVERIFY(ini.UpdateFile());
    TIniFile again(path);
    QCOMPARE(again.ReadSections(), QStringList({"Second", "First"}));
    QCOMPARE(again.ReadSection("Second"), QStringList({"b", "a"}));
    QCOMPARE(again.ReadString("First", "flag", ""), QString("1"));
    // With the CRLF pairs taken out, a line feed that remains would be one written without its
    // carriage return.
    QVERIFY(!Test_Read_File(path).replace("\r\n", "").contains('\n'));
    QVERIFY(!Test_Read_File(path).startsWith("\xEF\xBB\xBF"));
}

void Test_IniFile::line_breaks_in_a_value_stay_on_one_line() {
    const QString path = Test_Temp_Folder() + "a.ini";
    TIniFile ini(path);
    // If a break reached the file, [CMD1] would load as a section and Owner_Name, written next,
    // would land in it. Each break becomes one blank, and the pair CR LF counts as one break.
    ini.WriteString("CAR", "Inst_Comments", "line one\r\nline two\n[CMD1]");
    ini.WriteString("CAR", "Owner_Name", "Müller");
    QVERIFY(ini.UpdateFile());
    TIniFile again(path);
    QCOMPARE(again.ReadSections(), QStringList({"CAR"}));
    QCOMPARE(again.ReadString("CAR", "Inst_Comments", ""), QString("line one line two [CMD1]"));
    QCOMPARE(again.ReadString("CAR", "Owner_Name", ""), QString("Müller"));
}

void Test_IniFile::erase_section() {
    const QString path = Test_Temp_Folder() + "a.ini";
    Test_Write_File(path, "[A]\nx=1\n[DSP]\nBox_Name_1=2\n");
    TIniFile ini(path);
    // Erased under another spelling than the file's, then checked both in memory and in the saved
    // bytes.
    ini.EraseSection("dsp");
    QVERIFY(!ini.SectionExists("DSP"));
    QVERIFY(ini.UpdateFile());
    QVERIFY(!Test_Read_File(path).contains("DSP"));
}

// Every section as "[section]", followed by its keys as "[section] key=value", in order.
static QStringList Contents(const TIniFile& in_Ini) {
    // A key that is listed but cannot be read shows up as "?", so it is not mistaken for an empty
    // value. The values go into the pattern in one step, which keeps a percent sign inside them
    // from being taken for a place holder.
    QStringList out;
    for (const QString& section : in_Ini.ReadSections()) {
        out << QString("[%1]").arg(section);
        for (const QString& key : in_Ini.ReadSection(section))
            out << QString("[%1] %2=%3").arg(section, key, in_Ini.ReadString(section, key, "?"));
    }
    return out;
}

// In the NUL row the explicit length 6 is needed, since the text would otherwise end at its first
// NUL. Its a, b, NUL, blank, NUL, c must load as "ab", three blanks and "c".
void Test_IniFile::damaged_files_load_the_same_after_a_save_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("value"); // written as [A] New
    QTest::addColumn<QStringList>("expected");
    // An unclosed section line is a comment: the key after it stays in its section.
    QTest::newRow("unclosed section") << QByteArray("[A]\r\nx=1\r\n[Broken=3\r\ny=2\r\n") << "v"
                                      << QStringList{"[A]", "[A] x=1", "[A] y=2", "[A] New=v"};
    // With no closed section line above it, k belongs to the section with the empty name, which
    // Contents prints as "[]" and lists first.
    QTest::newRow("unclosed section on the first line")
        << QByteArray("[Broken\r\nk=1\r\n[A]\r\n") << "v"
        << QStringList{"[]", "[] k=1", "[A]", "[A] New=v"};
    // A NUL ends nothing: it is a blank, in the file as in memory.
    QTest::newRow("NUL in a value") << QByteArray("[A]\r\n") << QString::fromUtf8("ab\0 \0c", 6)
                                    << QStringList{"[A]", "[A] New=ab   c"};
    // Only one byte-order mark opens the file; a second one belongs to the first key.
    QTest::newRow("two byte-order marks")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFk=1\r\n[A]\r\n") << "v"
        << QStringList{"[]", "[] " + QString(QChar(0xFEFF)) + "k=1", "[A]", "[A] New=v"};
    // A value is trimmed of blanks only, on writing as on reading.
    QTest::newRow("form feed at the end of a value")
        << QByteArray("[A]\r\nk=x\f\r\n") << "v\f "
        << QStringList{"[A]", "[A] k=x\f", "[A] New=v\f"};
    // Bytes that end a name inside a character make the file not UTF-8: it reads as
    // Windows-1252, and the bytes stay characters.
    QTest::newRow("name ending inside a character")
        << QByteArray("[A \xF3\xB9]\r\n[A]\r\n") << "v"
        << QStringList{"[A \u00F3\u00B9]", "[A]", "[A] New=v"};
}

void Test_IniFile::damaged_files_load_the_same_after_a_save() {
    QFETCH(QByteArray, content);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    const QString path = Test_Temp_Folder() + "a.ini";
    Test_Write_File(path, content);
    TIniFile ini(path);
    ini.WriteString("A", "New", value);
    QVERIFY(ini.UpdateFile());
    // First the reloaded file against the object that wrote it, then against the literal list. The
    // first comparison alone would pass if loading had already lost the same data in both.
    QCOMPARE(Contents(TIniFile(path)), Contents(ini));
    QCOMPARE(Contents(TIniFile(path)), expected);
}

void Test_IniFile::random_bytes_do_not_crash() {
    const QString folder = Test_Temp_Folder();
    // The fixed seed repeats the same 50 files on each run, so a failing round can be run again.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 50; ++round) {
        // 1 to 4095 bytes, as the upper bound is exclusive; each byte is then drawn from the full
        // range 0 to 255.
        QByteArray data(rng.bounded(1, 4096), '\0');
        for (char& c : data)
            c = static_cast<char>(rng.bounded(256));
        const QString path = folder + QString("r%1.ini").arg(round);
        Test_Write_File(path, data);
        TIniFile ini(path);
        // The results are dropped on purpose: random content has no expected value, and the calls
        // only have to return.
        ini.ReadInteger("CFG", "Mode", 0);
        ini.ReadSections();
        ini.WriteInteger("CFG", "Mode", 1);
        QVERIFY(ini.UpdateFile());
        // Whatever the random bytes held, a key written on top of them must be found again after a
        // reload.
        QCOMPARE(TIniFile(path).ReadInteger("CFG", "Mode", 0), 1);
    }
}

void Test_IniFile::unwritable_file_reports_failure_and_keeps_old() {
    const QString folder = Test_Temp_Folder();
    // The folder is not created, so the file cannot be opened for writing. UpdateFile has to
    // report that by returning false.
    const QString path = folder + "missing-folder/a.ini";
    TIniFile ini(path);
    ini.WriteString("A", "b", "c");
    QVERIFY(!ini.UpdateFile());
    QVERIFY(!QFile::exists(path));
}

// No widgets are used here, so a main function without a GUI application is enough.
QTEST_GUILESS_MAIN(Test_IniFile)
#include "tst_inifile.moc"
