/*
 * Tests the look-up of the program's texts by key. A look-up asks the file of the set language
 * first, then the built-in English table, and at last hands the key back as it was spelled. The
 * tests write language files into a temporary folder, choose a language in Settings and call
 * LNG_Get_Str, either alone or inside a bracket: LNG_Set_SetringList loads the tables and
 * LNG_Clr_SetringList drops them. KV, Settings and LNG are global, so init sets up a fresh start
 * before each test. Window texts take a path of their own: they are loaded once and kept when the
 * language changes.
 */
#include "app/Kv_LNG.h"
#include "app/Kv_LNG_Eng.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "common/Test_Common.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QtTest>
#include <tuple>

// Qt Test runs the private slots as tests. A slot ending in _data gives the rows for the slot
// without that ending, and init is called before every row. Write_Language stands outside the
// slots, so it is a helper and not run as a test.
class Test_Language : public QObject {
    Q_OBJECT

    void Write_Language(const QString& in_Name, const QByteArray& in_Data) {
        // The file goes to the shipped folder; a test that needs one in the user's folder writes
        // it there itself. The case of the name counts, because many file systems take
        // "english.lng" and "English.lng" for two files.
        Test_Write_File(KV.Language_File_Path + "/" + in_Name + ".lng", in_Data);
    }

private slots:
    void init();

    void english_keys_walk_the_families_in_order();
    void english_examples_data();
    void english_examples();
    void language_file_lines_data();
    void language_file_lines();
    void language_file_keeps_only_data_lines();
    void only_exact_english_skips_the_language_file_data();
    void only_exact_english_skips_the_language_file();
    void unknown_key_comes_back_as_spelled();
    void users_file_wins_over_the_shipped_one();
    void file_encodings_data();
    void file_encodings();
    void short_or_broken_files_give_an_empty_table_data();
    void short_or_broken_files_give_an_empty_table();
    void random_bytes_do_not_crash();
    void nothing_stays_loaded_outside_a_bracket();
    void removed_file_inside_a_bracket_leaves_nothing_loaded();
    void create_language_fills_each_word_from_its_key_data();
    void create_language_fills_each_word_from_its_key();
    void shipped_german_translates_every_key();
    void languages_to_choose_data();
    void languages_to_choose();
    void chosen_language_is_used_at_once();
    void window_texts_data();
    void window_texts();
};

// Gives every row its own root, so a file written by one test cannot answer a look-up in the next.
// The two language folders are named here but not made: a test that writes no file runs without
// them.
void Test_Language::init() {
    Test_Reset_Records();
    const QString root = Test_Temp_Folder();
    KV.Language_File_Path = root + "Language";
    KV.User_Language_File_Path = root + "user/Language";
}

// Builds the key list from its rules, holds the table to it in content and order, and then looks
// up every key. The 182 keys are 18 single ones, 99 for 0x00 to 0x62, 22 + 5 + 4 + 11 with a mask
// or value after the command, and 23 for 0x01 to 0x17. A key added to the table needs its place
// here and a new total.
void Test_Language::english_keys_walk_the_families_in_order() {
    QStringList expected = {"Dim_Pa_Short",      "Dim_kPa_Short",       "Dim_RPM_Short",
                            "Dim_Km_H_Short",    "Dim_Grams_Sec_Short", "Dim_Volt_Short",
                            "Dim_Sec_Long",      "Dim_Km_Short",        "Dim_mA_Short",
                            "Dim_min_Long",      "Dim_L_H_Short",       "MSG_Invalid_Response",
                            "MSG_Not_Error",     "MSG_Available",       "MSG_Incomplete",
                            "MSG_Not_Available", "ERR_Code_Error",      "OBD_Description"};
    // Two upper-case hex digits with a leading zero, as the keys are spelled: 12 gives "0C" and 98
    // gives "62".
    auto hex = [](int in_Value) {
        return QString("%1").arg(in_Value, 2, 16, QChar('0')).toUpper();
    };
    for (int pid = 0x00; pid <= 0x62; ++pid)
        expected << "OBD_Command_" + hex(pid);
    const QStringList pid01 = {"80000000_0", "80000000_1", "7F000000", "00080000_0", "00080000_1",
                               "00110000",   "00220000",   "00440000", "00080101",   "00080202",
                               "00080404",   "00082020",   "00084040", "00088080",   "00000101",
                               "00000202",   "00000404",   "00000808", "00001010",   "00002020",
                               "00004040",   "00008080"};
    for (const QString& mask : pid01)
        expected << "OBD_Command_01_" + mask;
    for (const char* value : {"01", "02", "04", "08", "10"})
        expected << QString("OBD_Command_03_") + value;
    for (const char* value : {"01", "02", "04", "08"})
        expected << QString("OBD_Command_12_") + value;
    const QStringList pid41 = {"00110000", "00220000", "00440000", "00000101",
                               "00000202", "00000404", "00000808", "00001010",
                               "00002020", "00004040", "00008080"};
    for (const QString& mask : pid41)
        expected << "OBD_Command_41_" + mask;
    for (int fuel = 0x01; fuel <= 0x17; ++fuel)
        expected << "OBD_Command_51_" + hex(fuel);
    // Checks the list built above before the table is looked at, so a slip in a loop bound shows
    // here and not as a difference in the table.
    QCOMPARE(expected.size(), 182);

    LNG_SetEnglishToStringList();
    QVERIFY(LNG.CodeStrListEng && LNG.WordStrListEng);
    QCOMPARE(*LNG.CodeStrListEng, expected);
    const QStringList words = *LNG.WordStrListEng;
    // The lists were filled directly and not by a bracket, so they are dropped by hand, after the
    // words have been copied out of them. The look-ups below then load the table for themselves.
    LNG = {};
    QCOMPARE(words.size(), 182);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The message is the key, since the failed condition alone would not tell which entry is
        // empty or has a blank at one end.
        QVERIFY2(!words[i].isEmpty() && words[i] == words[i].trimmed(), qPrintable(expected[i]));
        // Every key must be reachable: a later duplicate would be shadowed by the first.
        QCOMPARE(LNG_Get_Str(expected[i].toLower()), words[i]);
    }
}

// A sample of keys with their words written out. A text that moved to a wrong key is noticed here;
// the order test cannot see it, because it compares the look-up with the table's own words.
void Test_Language::english_examples_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const QList<QPair<QString, QString>> examples = {
        {"Dim_Pa_Short", "Pa"},
        {"Dim_kPa_Short", "kPa"},
        {"Dim_RPM_Short", "RPM"},
        {"Dim_Km_H_Short", "km/H"},
        {"Dim_Grams_Sec_Short", "g/s"},
        {"Dim_Volt_Short", "V"},
        {"Dim_Sec_Long", "sec"},
        {"Dim_Km_Short", "km"},
        {"Dim_mA_Short", "mA"},
        {"Dim_min_Long", "minutes"},
        {"Dim_L_H_Short", "L/h"},
        {"MSG_Invalid_Response", "Invalid response"},
        {"MSG_Not_Error", "Not errors"},
        {"MSG_Available", "Available"},
        {"MSG_Incomplete", "Incomplete"},
        {"MSG_Not_Available", "Not available"},
        {"ERR_Code_Error", "Error code"},
        {"OBD_Description", "Description"},
        {"OBD_Command_00", "PIDs supported [01 - 20]"},
        {"OBD_Command_0C", "Engine RPM"},
        {"OBD_Command_0D", "Vehicle speed"},
        {"OBD_Command_61", "Read errors"},
        {"OBD_Command_62", "Clear errors"},
        {"OBD_Command_01_80000000_0", "Check engine lamp : Off"},
        {"OBD_Command_01_80000000_1", "Check engine lamp : On"},
        {"OBD_Command_01_7F000000", "Number of DTC"},
        {"OBD_Command_03_01", "Open loop due to insufficient engine temperature"},
        {"OBD_Command_12_01", "Upstream"},
        {"OBD_Command_41_00110000", "Misfire"},
        {"OBD_Command_51_01", "Petrol"},
        {"OBD_Command_51_02", "Methanol"},
        {"OBD_Command_51_03", "Ethanol"},
        {"OBD_Command_51_04", "Diesel"},
        {"OBD_Command_51_05", "LPG"},
    };
    for (const auto& [key, text] : examples)
        QTest::newRow(qPrintable(key)) << key << text;
    // The case of the key does not matter: this row has to give the same text as OBD_Command_0C.
    QTest::newRow("lower-case key") << "obd_command_0c"
                                    << "Engine RPM";
}

// No language file is written, so the answers come from the English table. Each key is asked twice
// because a look-up alone loads and drops the table for itself, while one in a bracket uses the
// table already loaded.
void Test_Language::english_examples() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(LNG_Get_Str(key), text);
    // The same answer from inside a bracket.
    LNG_Set_SetringList();
    QCOMPARE(LNG_Get_Str(key), text);
    LNG_Clr_SetringList();
}

namespace {
const char* const Deutsch_File = "OBD_Command_04 Motorlast\n"
                                 "OBD_Command_61   Fehler lesen  \n"
                                 "obd_command_62\tFehler l\xC3\xB6schen\n"
                                 "\n"
                                 "   \t\n"
                                 "  {OBD_Command_0C Drehzahl\n"
                                 "OBD_Command_0D Geschwindigkeit\n"
                                 "OBD_COMMAND_0d Tempo\n"
                                 "MSG_Not_Available  Nicht  verfugbar \t\n"
                                 "\t\x01\x1f Dim_RPM_Short U/min\n"
                                 "MSG_Available\n"
                                 "Dim_Pa_Short   \n"
                                 "Dim_Km_Short=Kilometer\n"
                                 "my_key Eigener Text\n";
} // namespace

// Rows over Deutsch_File: the key asked and the text due. Where the file has the key but no text
// for it, the English text is expected, as with "Available" and "Pa".
void Test_Language::language_file_lines_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("blanks between key and text") << "OBD_Command_61"
                                                 << "Fehler lesen";
    QTest::newRow("lower-case key in file")
        << "OBD_Command_62" << QString::fromUtf8("Fehler l\xC3\xB6schen");
    // The file has this key twice in different case, Geschwindigkeit before Tempo. Both are stored
    // under the same upper-case key and the look-up takes the earlier.
    QTest::newRow("first of two wins") << "OBD_Command_0D"
                                       << "Geschwindigkeit";
    QTest::newRow("inner blanks kept") << "MSG_Not_Available"
                                       << "Nicht  verfugbar";
    QTest::newRow("leading tab and control chars") << "Dim_RPM_Short"
                                                   << "U/min";
    QTest::newRow("comment after blanks") << "OBD_Command_0C"
                                          << "Engine RPM";
    QTest::newRow("line 1 is not read") << "OBD_Command_04"
                                        << "Calculated engine load";
    QTest::newRow("key without text falls back") << "MSG_Available"
                                                 << "Available";
    QTest::newRow("blanks only after key fall back") << "Dim_Pa_Short"
                                                     << "Pa";
    // That line has no blank, so the whole of it becomes the key DIM_KM_SHORT=KILOMETER without a
    // text. Dim_Km_Short itself is then not in the file and the English "km" answers.
    QTest::newRow("equals sign does not separate") << "Dim_Km_Short"
                                                   << "km";
    // A file may hold keys that the English table does not have. The row asks in another case than
    // the file's my_key.
    QTest::newRow("key only in the file") << "my_KEY"
                                          << "Eigener Text";
    QTest::newRow("key in neither") << "Not_A_Key"
                                    << "Not_A_Key";
}

void Test_Language::language_file_lines() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    // Setting and file must carry the same name, since the file is found as the set language with
    // .lng after it.
    Settings.Language = "Deutsch";
    Write_Language("Deutsch", Deutsch_File);
    QCOMPARE(LNG_Get_Str(key), text);
}

// Looks at the loaded lists themselves, because a look-up would hide an empty word behind its
// English fallback. The two lists run side by side, a word standing at the place of its key, so a
// key without text must still add an empty word; otherwise the later texts would shift to wrong
// keys.
void Test_Language::language_file_keeps_only_data_lines() {
    Settings.Language = "Deutsch";
    Write_Language("Deutsch", Deutsch_File);
    LNG_Set_SetringList();
    QVERIFY(LNG.CodeStrListLng && LNG.WordStrListLng);
    QCOMPARE(*LNG.CodeStrListLng,
             QStringList({"OBD_COMMAND_61", "OBD_COMMAND_62", "OBD_COMMAND_0D", "OBD_COMMAND_0D",
                          "MSG_NOT_AVAILABLE", "DIM_RPM_SHORT", "MSG_AVAILABLE", "DIM_PA_SHORT",
                          "DIM_KM_SHORT=KILOMETER", "MY_KEY"}));
    // Places 2 and 3 are the two spellings of OBD_Command_0D, both kept in file order. Places 6
    // and 8 are MSG_Available and the line with the equals sign, which have no text.
    QCOMPARE(LNG.WordStrListLng->at(2), QString("Geschwindigkeit"));
    QCOMPARE(LNG.WordStrListLng->at(3), QString("Tempo"));
    QCOMPARE(LNG.WordStrListLng->at(6), QString());
    QCOMPARE(LNG.WordStrListLng->at(8), QString());
    LNG_Clr_SetringList();
}

// The name is compared with its case: "English" leaves the file out of the look-up, while
// "english" and "ENGLISH" are languages like others and are answered from their file.
void Test_Language::only_exact_english_skips_the_language_file_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "English"
                             << "Read errors";
    QTest::newRow("english") << "english"
                             << "Lire les erreurs";
    QTest::newRow("ENGLISH") << "ENGLISH"
                             << "Lire les erreurs";
}

void Test_Language::only_exact_english_skips_the_language_file() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    Settings.Language = language;
    // The "x" takes the unread first line; without it the key would stand there and be skipped.
    Write_Language(language, "x\nOBD_Command_61 Lire les erreurs\n");
    QCOMPARE(LNG_Get_Str("OBD_Command_61"), text);
    // The file is loaded in either case; only the lookup ignores it.
    LNG_Set_SetringList();
    QVERIFY(LNG.CodeStrListLng);
    // The one entry comes from the second line. In the row "English" it is loaded too, and still
    // the English text has to come back.
    QCOMPARE(LNG.CodeStrListLng->size(), 1);
    QCOMPARE(LNG_Get_Str("OBD_Command_61"), text);
    LNG_Clr_SetringList();
}

// A key found in neither table is its own answer. It comes back in the spelling asked for, not in
// the upper case used for comparing, and an empty key gives an empty text. The second half asks
// again with a file loaded that holds another key.
void Test_Language::unknown_key_comes_back_as_spelled() {
    QCOMPARE(LNG_Get_Str("No_Such_Key"), QString("No_Such_Key"));
    QCOMPARE(LNG_Get_Str("no such key"), QString("no such key"));
    QCOMPARE(LNG_Get_Str(""), QString(""));
    Settings.Language = "Deutsch";
    Write_Language("Deutsch", "Deutsch\nOther_Key Text\n");
    LNG_Set_SetringList();
    QCOMPARE(LNG_Get_Str("No_Such_Key"), QString("No_Such_Key"));
    LNG_Clr_SetringList();
}

// The shipped file answers as long as the user has none. The second look-up finds the new file
// without any call to reload, because a look-up outside a bracket reads the files again.
void Test_Language::users_file_wins_over_the_shipped_one() {
    Settings.Language = "Deutsch";
    Write_Language("Deutsch", "Deutsch\nOBD_Command_61 Fehler lesen\n");
    QCOMPARE(LNG_Get_Str("OBD_Command_61"), QString("Fehler lesen"));
    Test_Write_File(KV.User_Language_File_Path + "/Deutsch.lng",
                    "Deutsch\nOBD_Command_61 Fehlerspeicher lesen\n");
    QCOMPARE(LNG_Get_Str("OBD_Command_61"), QString("Fehlerspeicher lesen"));
}

// The same two lines in several encodings and line ends. The accented text comes out right only if
// the bytes were read in the right encoding, and the two blanks after the key must not become part
// of it.
void Test_Language::file_encodings_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    const QString content = QString::fromUtf8("Français\r\nOBD_Command_0C  Régime moteur\r\n");
    const QString expected = QString::fromUtf8("Régime moteur");
    // Made without flags, these encoders write no byte order mark. The rows with a mark therefore
    // put it in front by hand, and the rows without one use the plain output.
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    QTest::newRow("utf-8 crlf") << content.toUtf8() << expected;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + content.toUtf8() << expected;
    QTest::newRow("utf-16 le bom")
        << QByteArray("\xFF\xFE") + QByteArray(utf16le(content)) << expected;
    QTest::newRow("utf-16 be bom")
        << QByteArray("\xFE\xFF") + QByteArray(utf16be(content)) << expected;
    // In Latin-1 the accented letters are single bytes, here each followed by a plain letter. That
    // is not valid UTF-8, so reading the file as UTF-8 could not give the expected text.
    QTest::newRow("latin-1 without bom") << content.toLatin1() << expected;
    QTest::newRow("cr only") << QString(content).replace("\r\n", "\r").toUtf8() << expected;
    QTest::newRow("no final line end")
        << QString::fromUtf8("x\nOBD_Command_0C Régime moteur").toUtf8() << expected;
    // Without a mark, UTF-16 is told by its zero bytes.
    QTest::newRow("utf-16 le without bom") << QByteArray(utf16le(content)) << expected;
    QTest::newRow("utf-16 be without bom") << QByteArray(utf16be(content)) << expected;
}

void Test_Language::file_encodings() {
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    // The language name has an accented letter as well, so the file name is tested beyond ASCII
    // along with the content.
    Settings.Language = QString::fromUtf8("Français");
    Write_Language(Settings.Language, data);
    QCOMPARE(LNG_Get_Str("OBD_Command_0C"), text);
}

void Test_Language::short_or_broken_files_give_an_empty_table_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("missing") << false << QByteArray() << false;
    QTest::newRow("empty") << true << QByteArray() << true;
    QTest::newRow("one line, key on it") << true << QByteArray("OBD_Command_0C Drehzahl") << true;
    QTest::newRow("one line with end") << true << QByteArray("OBD_Command_0C Drehzahl\r\n") << true;
    QTest::newRow("bom only") << true << QByteArray("\xFF\xFE") << true;
    // A mark, one whole character and half of the next, five bytes in all. The length is given
    // because the data has a zero byte inside, where a plain C string would end.
    QTest::newRow("odd utf-16 length") << true << QByteArray("\xFF\xFEx\0O", 5) << true;
}

void Test_Language::short_or_broken_files_give_an_empty_table() {
    QFETCH(bool, write);
    QFETCH(QByteArray, data);
    QFETCH(bool, loaded);
    Settings.Language = "Deutsch";
    if (write) Write_Language("Deutsch", data);
    LNG_Set_SetringList();
    QCOMPARE(LNG.CodeStrListLng.has_value(), loaded);
    if (loaded) {
        QVERIFY(LNG.CodeStrListLng->isEmpty());
        QVERIFY(LNG.WordStrListLng && LNG.WordStrListLng->isEmpty());
    }
    QCOMPARE(LNG_Get_Str("OBD_Command_0C"), QString("Engine RPM"));
    LNG_Clr_SetringList();
    // Asked once more after the bracket, where the look-up has to load the file for itself and
    // meets the same data again.
    QCOMPARE(LNG_Get_Str("OBD_Command_0C"), QString("Engine RPM"));
}

// Loads 60 files of random bytes and checks what must hold for any content: as many words as keys,
// and keys that are not empty, hold no blank or tab and do not begin with a control character or a
// brace. The seed is fixed, so a failing round comes back on the next run.
void Test_Language::random_bytes_do_not_crash() {
    Settings.Language = "Random";
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 60; ++round) {
        // The upper bound is left out, so the size is 0 to 2999 bytes and an empty file is
        // possible.
        QByteArray data(rng.bounded(0, 3000), '\0');
        for (char& c : data)
            c = static_cast<char>(rng.bounded(256));
        // Some rounds start with a mark, so the UTF-16 decoders see garbage too.
        if (round % 3 == 1) data.prepend("\xFF\xFE");
        if (round % 3 == 2) data.prepend("\xFE\xFF");
        Write_Language("Random", data);
        LNG_Set_SetringList();
        QVERIFY(LNG.CodeStrListLng && LNG.WordStrListLng);
        QCOMPARE(LNG.CodeStrListLng->size(), LNG.WordStrListLng->size());
        for (const QString& key : *LNG.CodeStrListLng) {
            QVERIFY(!key.isEmpty());
            QVERIFY(!key.contains(u' ') && !key.contains(u'\t'));
            QVERIFY(key.front().unicode() > 0x20 && key.front() != u'{');
        }
        QVERIFY(!LNG_Get_Str("Dim_Volt_Short").isEmpty());
        LNG_Clr_SetringList();
    }
}

// A look-up outside a bracket leaves none of the four lists behind, with or without a language
// file; inside one both tables stay until LNG_Clr_SetringList. A table left over could answer
// later for a language that is no longer set.
void Test_Language::nothing_stays_loaded_outside_a_bracket() {
    auto nothing_loaded = [] {
        return !LNG.CodeStrListEng && !LNG.WordStrListEng && !LNG.CodeStrListLng &&
               !LNG.WordStrListLng;
    };
    QCOMPARE(LNG_Get_Str("Dim_Volt_Short"), QString("V"));
    QVERIFY(nothing_loaded());

    Settings.Language = "Deutsch";
    Write_Language("Deutsch", "Deutsch\nDim_Volt_Short Volt\n");
    QCOMPARE(LNG_Get_Str("Dim_Volt_Short"), QString("Volt"));
    QVERIFY(nothing_loaded());

    LNG_Set_SetringList();
    QVERIFY(LNG.CodeStrListEng && LNG.CodeStrListLng);
    QCOMPARE(LNG_Get_Str("Dim_Volt_Short"), QString("Volt"));
    // This key is not in the file, so the English table has to be at hand in the same bracket.
    QCOMPARE(LNG_Get_Str("Dim_Km_Short"), QString("km"));
    LNG_Clr_SetringList();
    QVERIFY(nothing_loaded());
}

// The file is deleted while its texts are loaded. LNG_Clr_SetringList has to drop them all the
// same, so it must not depend on finding the file.
void Test_Language::removed_file_inside_a_bracket_leaves_nothing_loaded() {
    Settings.Language = "Deutsch";
    Write_Language("Deutsch", "Deutsch\nDim_Volt_Short Volt\n");
    LNG_Set_SetringList();
    QVERIFY(LNG.CodeStrListLng);
    QVERIFY(QFile::remove(KV.Language_File_Path + "/Deutsch.lng"));
    LNG_Clr_SetringList();
    QVERIFY(!LNG.CodeStrListLng && !LNG.WordStrListLng);
    // Stale texts from the removed file must not answer later lookups.
    QCOMPARE(LNG_Get_Str("Dim_Volt_Short"), QString("V"));
}

void Test_Language::create_language_fills_each_word_from_its_key_data() {
    QTest::addColumn<bool>("with_file");
    QTest::newRow("english table") << false;
    QTest::newRow("language file") << true;
}

// Checks through pointers to members that each listed word of LNG is filled from its own key. In
// the file a text is "T " and the key, for instance "T Dim_Pa_Short", so two mixed-up fields would
// show and an English text could not pass for one from the file.
void Test_Language::create_language_fills_each_word_from_its_key() {
    QFETCH(bool, with_file);
    const QList<std::tuple<QString Kv_LNG_Record::*, QString, QString>> words = {
        {&Kv_LNG_Record::LNG_Dim_Pa_Str, "Dim_Pa_Short", "Pa"},
        {&Kv_LNG_Record::LNG_Dim_kPa_Str, "Dim_kPa_Short", "kPa"},
        {&Kv_LNG_Record::LNG_Dim_RPM_Str, "Dim_RPM_Short", "RPM"},
        {&Kv_LNG_Record::LNG_Dim_Km_H_Str, "Dim_Km_H_Short", "km/H"},
        {&Kv_LNG_Record::LNG_Dim_Grams_Sec_Str, "Dim_Grams_Sec_Short", "g/s"},
        {&Kv_LNG_Record::LNG_Dim_Volt_Str, "Dim_Volt_Short", "V"},
        {&Kv_LNG_Record::LNG_Dim_Sec_Str, "Dim_Sec_Long", "sec"},
        {&Kv_LNG_Record::LNG_Dim_Km_Str, "Dim_Km_Short", "km"},
        {&Kv_LNG_Record::LNG_Dim_mA_Str, "Dim_mA_Short", "mA"},
        {&Kv_LNG_Record::LNG_Dim_min_Str, "Dim_min_Long", "minutes"},
        {&Kv_LNG_Record::LNG_Dim_L_H_Str, "Dim_L_H_Short", "L/h"},
        {&Kv_LNG_Record::LNG_OBD_NotError_Str, "MSG_Not_Error", "Not errors"},
        {&Kv_LNG_Record::LNG_OBD_Error_Str, "ERR_Code_Error", "Error code"},
        {&Kv_LNG_Record::LNG_OBD_Description_Str, "OBD_Description", "Description"},
    };
    if (with_file) {
        Settings.Language = "Test";
        QByteArray data = "Test\n";
        for (const auto& [member, key, english] : words)
            data += key.toUtf8() + " T " + key.toUtf8() + "\n";
        Write_Language("Test", data);
    }
    // If a word were filled already, the comparison after Create_Language would prove nothing.
    for (const auto& [member, key, english] : words)
        QVERIFY((LNG.*member).isEmpty());
    Create_Language();
    for (const auto& [member, key, english] : words)
        QCOMPARE(LNG.*member, with_file ? "T " + key : english);
    QVERIFY(!LNG.CodeStrListEng && !LNG.CodeStrListLng);
}

// The German file as shipped: every key of the English table once, each with a text, and
// no other key but the windows' texts (which the main window's test holds to the windows).
void Test_Language::shipped_german_translates_every_key() {
    KV.Language_File_Path = KVR4_RESOURCES_DIR "/Language";
    Settings.Language = "Deutsch";
    // Without the file the lists read below would not be set, so the test has to stop here.
    QVERIFY(QFileInfo(LNG_Get_File_Name()).isFile());
    LNG_SetEnglishToStringList();
    const QStringList english = *LNG.CodeStrListEng;
    const QStringList english_words = *LNG.WordStrListEng;
    LNG_Get_StringList();
    const QStringList keys = *LNG.CodeStrListLng;
    const QStringList words = *LNG.WordStrListLng;
    // Faults are collected before they are checked, so a failure names all keys of its kind and
    // not just the first.
    QStringList missing, unknown, twice, same;
    for (qsizetype i = 0; i < english.size(); ++i) {
        // The file's keys are stored in upper case, the English ones as written. The place is
        // tested before the word is read, as it is -1 for a key not found.
        const qsizetype at = keys.indexOf(english[i].toUpper());
        if (at < 0 || words[at].isEmpty())
            missing << english[i];
        else if (words[at] == english_words[i])
            same << english[i];
    }
    for (const QString& key : keys) {
        // The opposite direction: a key the English table lacks is reported. "UI_" can be tested
        // in capitals because the stored keys are in capitals.
        if (!english.contains(key, Qt::CaseInsensitive) && !key.startsWith("UI_")) unknown << key;
        if (keys.count(key) > 1 && !twice.contains(key)) twice << key;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("not translated: " + missing.join(", ")));
    QVERIFY2(unknown.isEmpty(), qPrintable("not in the English table: " + unknown.join(", ")));
    QVERIFY2(twice.isEmpty(), qPrintable("twice: " + twice.join(", ")));
    // Only units, abbreviations and fuel names that German writes as English does.
    const QStringList alike = {"Dim_Pa_Short",      "Dim_kPa_Short",     "Dim_Grams_Sec_Short",
                               "Dim_Volt_Short",    "Dim_Km_Short",      "Dim_mA_Short",
                               "OBD_Command_51_02", "OBD_Command_51_03", "OBD_Command_51_04",
                               "OBD_Command_51_12", "OBD_Command_51_13"};
    // Both lists follow the order of the English table. A word that becomes equal to the English
    // one, or stops being so, must be entered or removed at its place.
    QCOMPARE(same, alike);
    // Both tables were filled without a bracket. Once emptied by hand, the last two look-ups read
    // the file in the ordinary way.
    LNG = {};
    QCOMPARE(LNG_Get_Str("OBD_Command_0C"), QString("Motordrehzahl"));
    QCOMPARE(LNG_Get_Str("MSG_Not_Available"), QString("Nicht verfügbar"));
}

// Language files of both folders ("user/" or "shipped/"), the language set, the list offered.
void Test_Language::languages_to_choose_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("no language folder") << QStringList() << "English" << QStringList{"English"};
    // Deutsch stands in both folders and is offered once; notes.txt is no language file. English
    // comes first although it has no file.
    QTest::newRow("shipped and the user's")
        << QStringList{"shipped/Deutsch.lng", "user/Polski.lng", "user/Deutsch.lng",
                       "shipped/notes.txt"}
        << "English" << QStringList{"English", "Deutsch", "Polski"};
    QTest::newRow("an English file is no second English")
        << QStringList{"shipped/English.lng", "shipped/Deutsch.lng"} << "Deutsch"
        << QStringList{"English", "Deutsch"};
    // A set language whose file is absent stays in the list, at its end.
    QTest::newRow("the set language without its file")
        << QStringList{"shipped/Deutsch.lng"} << "Klingon"
        << QStringList{"English", "Deutsch", "Klingon"};
}

void Test_Language::languages_to_choose() {
    QFETCH(QStringList, files);
    QFETCH(QString, language);
    QFETCH(QStringList, offered);
    // init made the path as root + "Language", so cutting off the last part gives the root back.
    // The folders are then named after the prefixes used in the rows.
    const QString root = QFileInfo(KV.Language_File_Path).path() + "/";
    KV.Language_File_Path = root + "shipped";
    KV.User_Language_File_Path = root + "user";
    // The content does not matter here: the languages offered are the file names, not the "Name"
    // on the first line.
    for (const QString& file : files)
        Test_Write_File(root + file, "Name\r\n");
    Settings.Language = language;
    QCOMPARE(LNG_Get_Language_List(), offered);
}

// Chosen in the program: the words are looked up again at once, the windows' texts at the
// next start, and said so; a language without its file says that English answers.
void Test_Language::chosen_language_is_used_at_once() {
    Write_Language("Deutsch", "Deutsch\r\nDim_RPM_Short U/min\r\nUI_Form_SCN Scannen\r\n");
    // Loaded before the language changes, so the file's "Scannen" must not appear after the switch
    // below.
    LNG_Load_Window_Texts();
    Create_Language();
    QCOMPARE(LNG.LNG_Dim_RPM_Str, QString("RPM"));
    QCOMPARE(LNG_Set_Language("Deutsch"),
             QString("Language: Deutsch, used at once for units and OBD-II texts, for the "
                     "windows' texts from the next start"));
    QCOMPARE(LNG_Window_Text("Form_SCN", "Scanning"), QString("Scanning"));
    QCOMPARE(Settings.Language, QString("Deutsch"));
    QCOMPARE(LNG.LNG_Dim_RPM_Str, QString("U/min"));
    QCOMPARE(LNG_Set_Language("English"),
             QString("Language: English, used at once and kept for the next start"));
    QCOMPARE(LNG.LNG_Dim_RPM_Str, QString("RPM"));
    // The message holds the path in the temporary folder, so its start and end are compared
    // instead of the whole.
    const QString said = LNG_Set_Language("Klingon");
    QVERIFY2(said.startsWith("No language file ") && said.endsWith("Klingon.lng: English is used"),
             qPrintable(said));
    QCOMPARE(LNG.LNG_Dim_RPM_Str, QString("RPM"));
}

// A window's text is the language file's under "UI_" + the control's name, in any case, the
// first line of a key counting; else, and in English, the design text.
void Test_Language::window_texts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Shared by the rows: a key with a text, a key twice in different case, a key without text,
    // and a control's name that lacks "UI_" and therefore must not be found.
    const QByteArray file = "Deutsch\r\nUI_Button_Set_Config Schreiben\r\n"
                            "ui_groupbox_cfg Konfiguration\r\nUI_GroupBox_CFG Zweite\r\n"
                            "UI_Label_Bus\r\nButton_Get_Config Lesen\r\n";
    QTest::newRow("from the file") << "Deutsch" << file << "Button_Set_Config"
                                   << "Schreiben";
    QTest::newRow("any case, first line") << "Deutsch" << file << "GroupBox_CFG"
                                          << "Konfiguration";
    QTest::newRow("no text on the line") << "Deutsch" << file << "Label_Bus"
                                         << "Set";
    QTest::newRow("key without UI_") << "Deutsch" << file << "Button_Get_Config"
                                     << "Set";
    QTest::newRow("not in the file") << "Deutsch" << file << "Button_Load_Config"
                                     << "Set";
    // The file is written as English.lng too, so this row shows that it is passed over although it
    // exists. Klingon has no file at all.
    QTest::newRow("English") << "English" << file << "Button_Set_Config"
                             << "Set";
    QTest::newRow("no file") << "Klingon" << file << "Button_Set_Config"
                             << "Set";
}

void Test_Language::window_texts() {
    QFETCH(QString, language);
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    Write_Language("Deutsch", file);
    Write_Language("English", file);
    // The language must be set before the load, which takes the file of the language set at that
    // moment.
    Settings.Language = language;
    LNG_Load_Window_Texts();
    QCOMPARE(LNG_Window_Text(name, "Set"), shown);
    // The tables' look-up is left as it is: a key found nowhere comes back as spelled.
    QCOMPARE(LNG_Get_Str("UI_Label_Protocol"), QString("UI_Label_Protocol"));
    // Chosen later, the windows keep the texts they were read with.
    const QString before = LNG_Window_Text(name, "Set");
    // Picks a language other than the row's, Deutsch for English and English for the rest, so
    // there is a real change for the window texts to withstand.
    LNG_Set_Language(language == "English" ? "Deutsch" : "English");
    QCOMPARE(LNG_Window_Text(name, "Set"), before);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(Test_Language)
#include "tst_language.moc"
