/*
 * Tests the vehicle configuration: the preset table, the packing of switches into the mode byte,
 * and the saving and loading of one .cfg file per vehicle number. The functions under test work on
 * the global records CFG, CAR, CMD and KV, so a test fills those, makes its call and compares the
 * records or the file left on disk. Before each test, init resets the records and points the paths
 * at a temporary folder. Tests with many cases get their rows from the function of the same name
 * ending in _data.
 */
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "common/Test_Common.h"
#include "common/Test_Config.h"
#include "common/Test_Encodings.h"
#include "config/Kv_CFG.h"
#include "util/IniFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A small command table: entry n of file `in_Name` gets code in_Codes[n - 1].
void Write_Command_File(const QString& in_Name, const QList<std::uint32_t>& in_Codes) {
    // Entries are numbered from 1, as are the command indexes in CFG, so index 3 finds the third
    // code in the list. Apart from name and code the entries are alike.
    QByteArray text = "[CMD]\r\nCnt=" + QByteArray::number(in_Codes.size()) + "\r\n";
    for (int n = 1; n <= in_Codes.size(); ++n) {
        text += "[CMD " + QByteArray::number(n) + "]\r\n";
        text += "Name=Value " + QByteArray::number(n) + "\r\n";
        // Codes are stored as signed decimals: 0x98FEF100 is written as -1728122624.
        text += "Code=" + QByteArray::number(static_cast<std::int32_t>(in_Codes[n - 1])) + "\r\n";
        text += "Byte=4\r\nMath=A\r\nDim=km/h\r\nInt=1\r\n";
    }
    // Command tables lie directly in the user folder, the .cfg files in its Config subfolder.
    Test_Write_File(KV.User_File_Path + in_Name + ".ini", text);
}

QString Cfg_Path(const QString& in_Number) {
    // Plain joining, so the folder must end in a slash. The number is used as given, so a test of
    // a number with path parts must pass the reduced name here.
    return KV.Config_File_Path + in_Number + ".cfg";
}

} // namespace

// Qt Test calls a _data function once and then init before each of its rows, so the _data
// functions must not rely on records or paths that init sets up.
class Test_CFG : public QObject {
    Q_OBJECT

private slots:
    void init();

    void presets_data();
    void presets();
    void preset_support_texts();
    void set_data_data();
    void set_data();
    void set_data_unknown_row_uses_row_0();
    void set_mode_and_get_bit_mode_data();
    void set_mode_and_get_bit_mode();
    void set_cmd_filter();

    void can_section_data();
    void can_section();
    void new_file_order();
    void round_trip();
    void code_round_trip_data();
    void code_round_trip();
    void code_forms_a_hand_edited_file_may_hold_data();
    void code_forms_a_hand_edited_file_may_hold();
    void any_encoding_round_trips_data();
    void any_encoding_round_trips();
    void stale_slot_section_removed();
    void foreign_keys_survive_save();
    void save_failure();

    void load_mode_and_defaults();
    void load_keeps_access_protocol_and_filters();
    void load_bad_input_data();
    void load_bad_input();
    void load_random_bytes();
    void missing_file_changes_nothing();
    void load_car_empties_without_file();
    void vehicle_number_stays_in_folder();
    void long_vehicle_number_keeps_whole_name();
    void no_folder_no_file();
};

void Test_CFG::init() {
    Test_Reset_Records();
    const QString folder = Test_Temp_Folder();
    KV.User_File_Path = folder;
    // The folder has to exist before a test saves: writing into a missing one is an error, as
    // save_failure checks.
    KV.Config_File_Path = folder + "Config/";
    QDir().mkpath(KV.Config_File_Path);
}

void Test_CFG::presets_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<bool>>("modes");  // Bus, Format, Scan, Connect, Request, Filters
    QTest::addColumn<QList<int>>("numbers"); // Speed, Cmd_0, Cmd_1, Cmd_2
    QTest::newRow("OBD") << OBD_ISO15765_Number << "OBD J1979"
                         << "J1979" << QList<bool>{false, true, true, true, true, false}
                         << QList<int>{0, 3, 1, 3};
    QTest::newRow("J1939") << CAN_J1939_Number << "J1939 Truck/Bus CAN"
                           << "J1939" << QList<bool>{true, true, true, false, false, false}
                           << QList<int>{0, 3, 1, 3};
    QTest::newRow("Honda") << CAN_ISO15765_Number << "Honda ISO 15765-4 CAN"
                           << "J1979 Honda" << QList<bool>{true, true, true, false, false, false}
                           << QList<int>{0, 2, 1, 2};
}

void Test_CFG::presets() {
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QList<bool>, modes);
    QFETCH(QList<int>, numbers);
    const CFG_Default_Record& r = CFG_Default[row];
    QCOMPARE(r.Name, name);
    QCOMPARE(r.FileName, file);
    QCOMPARE((QList<bool>{r.Bus, r.Format, r.Scan, r.Connect, r.Request, r.Filters}), modes);
    QCOMPARE((QList<int>{r.Speed, r.Cmd_0, r.Cmd_1, r.Cmd_2}), numbers);
    CFG.Protocol = static_cast<std::uint8_t>(row);
    // Addresses are compared, so the lookup has to return the table's own row and not an equal one
    // from elsewhere.
    QCOMPARE(&CFG_Default_Row(), &r);
}

void Test_CFG::preset_support_texts() {
    // These texts are compared to the letter, line breaks included, so a change in the table needs
    // the same change here.
    QCOMPARE(CFG_Default[0].Support,
             QString("ISO 15765-4\n - 11 bit 125 kbaud\n - 11 bit 250 kbaud\n - 11 bit 500 kbaud\n"
                     " - 29 bit 125 kbaud\n - 29 bit 250 kbaud\n - 29 bit 500 kbaud"));
    QCOMPARE(CFG_Default[1].Support,
             QString("Trucks: \n - Daimler\n - Mercedes-Benz\n - Man\n - Scania\n - DAF\n"
                     " - IVECO\n - Volvo\n - Renualt\nBus: \n - Daimler\n - Mercedes\n - Evo\n"
                     " - Bus AG\n - Scanis CV\n - Volvo\n - CNH IrisBus\n - VDL B.V."));
    QCOMPARE(CFG_Default[2].Support, QString("Accord\nCivic"));
    // A value out of the table falls back to the first row instead of reading past it.
    CFG.Protocol = 3;
    QCOMPARE(&CFG_Default_Row(), &CFG_Default[0]);
    // 3 is the first value past the table and 255 the largest the byte can hold, so both ends of
    // the invalid range are tried.
    CFG.Protocol = 255;
    QCOMPARE(&CFG_Default_Row(), &CFG_Default[0]);
}

void Test_CFG::set_data_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("bus");
    QTest::addColumn<bool>("connect");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("idx2");
    QTest::addColumn<std::uint32_t>("code1");
    QTest::addColumn<std::uint32_t>("code2");
    // The mode sums are bits: Bus 1, Format 2, Scan 4, Connect 8, Request 16. OBD has all but Bus,
    // 30; the other two rows have the first three, 7. Index 3 picks the third code of the J1979
    // table below, 0x02010D00.
    QTest::newRow("0 OBD") << 0 << false << true << 2 + 4 + 8 + 16 << 3 << 0x02010C00u
                           << 0x02010D00u;
    QTest::newRow("1 J1939") << 1 << true << false << 1 + 2 + 4 << 3 << 0x0CF00400u << 0x98FEF100u;
    QTest::newRow("2 Honda") << 2 << true << false << 1 + 2 + 4 << 2 << 0x000001D0u << 0x00000158u;
}

void Test_CFG::set_data() {
    QFETCH(int, row);
    QFETCH(bool, bus);
    QFETCH(bool, connect);
    QFETCH(int, mode);
    QFETCH(int, idx2);
    QFETCH(std::uint32_t, code1);
    QFETCH(std::uint32_t, code2);
    // The three tables hold different codes, so a lookup in the wrong protocol's table gives a
    // wrong code and is noticed.
    Write_Command_File("J1979", {0x02010C00u, 0x02010500u, 0x02010D00u});
    Write_Command_File("J1939", {0x0CF00400u, 0x18FEEE00u, 0x98FEF100u});
    Write_Command_File("J1979 Honda", {0x000001D0u, 0x00000158u});

    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    // Values that no preset gives: Mode, Access and the index and code of slot 2 must be replaced,
    // while the byte count and filter of slot 2 must survive.
    CFG.Mode = 0xFF;
    CFG.Access = 0xF0;
    CFG.Cmd_Idx[2] = 77;
    CFG.Cmd_Code[2] = 0x123u;
    CFG.Cmd_Byte[2] = 6;
    CFG.Cmd_Filter[2] = true;
    CFG.CLV_FAC = false; // so that Mode shows the five switches only
    CFG_Record before = CFG;
    const CAR_Record car_before = CAR;

    CFG_Set_Data(static_cast<std::uint8_t>(row));

    QCOMPARE(CFG.Protocol, row);
    QCOMPARE(CFG.Bus, bus);
    QCOMPARE(CFG.Format, true);
    QCOMPARE(CFG.Scan, true);
    QCOMPARE(CFG.Connect, connect);
    QCOMPARE(CFG.Request, connect);
    QCOMPARE(CFG.Mode, mode);
    // Access becomes 3 for each of the three presets, whatever it held before.
    QCOMPARE(CFG.Access, 3);
    QCOMPARE(CFG.Cmd_Idx[1], 1);
    QCOMPARE(CFG.Cmd_Idx[2], idx2);
    // Looked up in the table of the new protocol.
    QCOMPARE(CFG.Cmd_Code[1], code1);
    QCOMPARE(CFG.Cmd_Code[2], code2);

    // Nothing else changes.
    before.Protocol = CFG.Protocol;
    before.Bus = CFG.Bus;
    before.Format = CFG.Format;
    before.Scan = CFG.Scan;
    before.Connect = CFG.Connect;
    before.Request = CFG.Request;
    before.Mode = CFG.Mode;
    before.Access = CFG.Access;
    before.Cmd_Idx[1] = CFG.Cmd_Idx[1];
    before.Cmd_Idx[2] = CFG.Cmd_Idx[2];
    before.Cmd_Code[1] = CFG.Cmd_Code[1];
    before.Cmd_Code[2] = CFG.Cmd_Code[2];
    // The fields that the call may change were copied into the snapshot above, so this comparison
    // fails if another one moved. A field that CFG_Set_Data is newly meant to change must be added
    // to that list.
    QVERIFY(CFG == before);
    // The presets carry a Speed of 0, but it is not taken over: the speed keeps the value it had
    // before the call.
    QCOMPARE(CFG.Speed, 3);
    QVERIFY(CAR == car_before);
    // CMD now holds the new protocol's table: two entries for Honda, three for the others.
    QCOMPARE(CMD.Cnt, row == 2 ? 2 : 3);
}

void Test_CFG::set_data_unknown_row_uses_row_0() {
    Write_Command_File("J1979", {0x02010C00u, 0x02010500u, 0x02010D00u});
    // The row number itself is corrected too: Protocol ends as 0, not 7. Only the J1979 table is
    // written, since row 0 is the one that reads it.
    CFG_Set_Data(7);
    QCOMPARE(CFG.Protocol, 0);
    QCOMPARE(CFG.Bus, false);
    QCOMPARE(CFG.Cmd_Code[2], 0x02010D00u);
}

void Test_CFG::set_mode_and_get_bit_mode_data() {
    QTest::addColumn<QList<bool>>("switches"); // Bus, Format, Scan, Connect, Request, CLV_FAC
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("mode");
    QTest::newRow("none") << QList<bool>{false, false, false, false, false, false} << 0 << 0;
    QTest::newRow("all five") << QList<bool>{true, true, true, true, true, false} << 0 << 31;
    QTest::newRow("bus request") << QList<bool>{true, false, false, false, true, false} << 0 << 17;
    // Bit 32 stands for CLV_FAC and is packed from version 111 on. Format with CLV_FAC gives 2 on
    // version 110, but 2 + 32 = 34 on 111.
    QTest::newRow("CLV on, old device")
        << QList<bool>{false, true, false, false, false, true} << 110 << 2;
    QTest::newRow("CLV on, 1.11") << QList<bool>{false, true, false, false, false, true} << 111
                                  << 34;
    QTest::newRow("CLV off, 1.20")
        << QList<bool>{true, false, false, false, false, false} << 120 << 1;
}

void Test_CFG::set_mode_and_get_bit_mode() {
    QFETCH(QList<bool>, switches);
    QFETCH(int, version);
    QFETCH(int, mode);
    KV.ECU_Version = static_cast<std::uint16_t>(version);
    CFG.Mode = 0xFF; // bits 64 and 128 must not survive a repacking
    CFG.Bus = switches[0];
    CFG.Format = switches[1];
    CFG.Scan = switches[2];
    CFG.Connect = switches[3];
    CFG.Request = switches[4];
    CFG.CLV_FAC = switches[5];
    CFG_Set_Mode();
    QCOMPARE(CFG.Mode, mode);

    // The way back: the switches follow the bits, CLV_FAC is not touched.
    CFG.Bus = CFG.Format = CFG.Scan = CFG.Connect = CFG.Request = !switches[0];
    // Set against the packed bit on purpose: with Mode 34 the flag is false here and must still be
    // false after unpacking, although bit 32 is set.
    CFG.CLV_FAC = !switches[5];
    CFG_Get_Bit_Mode();
    QCOMPARE((QList<bool>{CFG.Bus, CFG.Format, CFG.Scan, CFG.Connect, CFG.Request}),
             switches.mid(0, 5));
    QCOMPARE(CFG.CLV_FAC, !switches[5]);
}

void Test_CFG::set_cmd_filter() {
    CFG.Cmd_Filter[0] = false;
    CFG_Set_Cmd_Filter(true);
    // Slots count from 1, so the upper bound is included. Switching on and then off shows that
    // both values reach each slot.
    for (int k = 1; k <= Max_CAN_Num; ++k)
        QVERIFY(CFG.Cmd_Filter[k]);
    CFG_Set_Cmd_Filter(false);
    for (int k = 1; k <= Max_CAN_Num; ++k)
        QVERIFY(!CFG.Cmd_Filter[k]);
}

void Test_CFG::can_section_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("bus");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("format");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("format_text");
    // The speed is a code and not a rate: 0 means 500, 1 means 250, 3 means 125 and 5 means 83.
    QTest::newRow("83k") << 5 << false << 0 << false << "83"
                         << "OBD J1979"
                         << "Standart (11 bit)";
    QTest::newRow("125k") << 3 << false << 0 << true << "125"
                          << "OBD J1979"
                          << "Extendet (29 bit)";
    QTest::newRow("500k") << 0 << true << 1 << true << "500"
                          << "J1939 Truck/Bus CAN"
                          << "Extendet (29 bit)";
    // The type follows the bus, not the protocol row.
    QTest::newRow("bus, Honda row") << 1 << true << 2 << false << "250"
                                    << "J1939 Truck/Bus CAN"
                                    << "Standart (11 bit)";
    QTest::newRow("OBD, Honda row") << 1 << false << 2 << false << "250"
                                    << "OBD J1979"
                                    << "Standart (11 bit)";
}

void Test_CFG::can_section() {
    QFETCH(int, speed);
    QFETCH(bool, bus);
    QFETCH(int, protocol);
    QFETCH(bool, format);
    QFETCH(QString, rate);
    QFETCH(QString, type);
    QFETCH(QString, format_text);
    // The vehicle number names the file, so it has to be set before saving.
    CFG.CAR_Data_Num = "V1";
    CFG.Speed = static_cast<std::uint8_t>(speed);
    CFG.Bus = bus;
    CFG.Protocol = static_cast<std::uint8_t>(protocol);
    CFG.Format = format;
    CFG.Scan = true;
    CFG.Request = true;
    // Saving returns an error text, and an empty one means success. The file is then read back
    // from disk instead of trusting the records.
    QCOMPARE(CFG_Save_Data(), QString());
    const TIniFile ini(Cfg_Path("V1"));
    QCOMPARE(ini.ReadString("CAN", "Type", ""), type);
    QCOMPARE(ini.ReadString("CAN", "Format", ""), format_text);
    QCOMPARE(ini.ReadString("CAN", "Bit_Rate", ""), rate);
    QCOMPARE(ini.ReadString("CAN", "Scanning", ""), QString("On"));
    // Connect was not set after the reset, so this key shows Off between two switches that are On,
    // and a mix-up of the three would show.
    QCOMPARE(ini.ReadString("CAN", "Connect_Request", ""), QString("Off"));
    QCOMPARE(ini.ReadString("CAN", "Always_Request", ""), QString("On"));
}

void Test_CFG::new_file_order() {
    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    const CFG_Record cfg = CFG;
    const CAR_Record car = CAR;
    QCOMPARE(CFG_Save_Data(), QString());
    // Saving changes nothing in memory.
    QVERIFY(CFG == cfg);
    QVERIFY(CAR == car);

    QByteArray raw = Test_Read_File(Cfg_Path("AB 123"));
    // The code 0x80000001 has its top bit set and so appears as a negative decimal.
    QVERIFY(raw.contains("\r\nCmd=-2147483647\r\n"));
    // With the CRLF pairs taken out, a remaining line feed would be a bare one. replace changes
    // raw itself, so this check has to come after the one above.
    QVERIFY(!raw.replace("\r\n", "").contains('\n'));

    const TIniFile ini(Cfg_Path("AB 123"));
    // Only slots with a code get a section, hence CMD1 and CMD3 alone. The order in the file is
    // part of what is tested.
    QCOMPARE(ini.ReadSections(), QStringList({"CAN", "CFG", "CMD1", "CMD3", "CAR"}));
    QCOMPARE(ini.ReadSection("CAN"), QStringList({"Type", "Format", "Bit_Rate", "Scanning",
                                                  "Connect_Request", "Always_Request"}));
    QCOMPARE(
        ini.ReadSection("CFG"),
        QStringList({"Mode",         "Speed",        "Access",     "Start",       "Transmit",
                     "Scanning",     "CLV_Limit_On", "CLV_Limit",  "CLV_Off",     "CLV_Speed",
                     "CLV_Cruise",   "CLV_CruiseBy", "CLV_FAC_On", "CLV_FAC_Off", "CLV_SpeedDiv",
                     "Max_Speed_On", "Max_Speed",    "CLV_Mul2",   "Software",    "Firmware"}));
    QCOMPARE(ini.ReadSection("CMD1"), QStringList({"Cmd", "Idx", "Byte", "Name", "Filter"}));
    QCOMPARE(ini.ReadSection("CAR"),
             QStringList({"Model", "Engine", "Mils", "Date_Last", "Date_Install", "Date_Installer",
                          "Owner_Name", "Owner_Phone", "Owner_Address", "Owner_eMail",
                          "Inst_Comments"}));

    // 11 is 8 + 2 + 1: Connect, Format and Bus.
    QCOMPARE(ini.ReadString("CFG", "Mode", ""), QString("11"));
    QCOMPARE(ini.ReadString("CFG", "Access", ""), QString("5"));
    QCOMPARE(ini.ReadString("CFG", "CLV_Limit_On", ""), QString("1"));
    QCOMPARE(ini.ReadString("CFG", "CLV_FAC_On", ""), QString("130"));
    QCOMPARE(ini.ReadString("CMD1", "Filter", ""), QString("1"));
    QCOMPARE(ini.ReadString("CMD3", "Filter", ""), QString("0"));
    QCOMPARE(ini.ReadString("CMD3", "Name", ""), QString("Ölstand, %"));
    QCOMPARE(ini.ReadString("CAR", "Owner_Name", ""), QString("Müller GmbH"));
}

void Test_CFG::round_trip() {
    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    CFG.Max_Speed_On = false;
    CFG.Max_Speed = 120;
    QCOMPARE(CFG_Save_Data(), QString());
    const CFG_Record saved = CFG;
    const CAR_Record car = CAR;

    // Both records are emptied so that whatever matches afterwards must have come from the file.
    CFG = {};
    CAR = {};
    // Loading leaves these three fields alone, so they are put back by hand; otherwise the
    // comparison of whole records would fail.
    CFG.Protocol = saved.Protocol;
    CFG.Access = saved.Access;
    CFG.ADR_Filters = saved.ADR_Filters;
    CFG_Load_Data("AB 123");

    CFG_Record expected = saved;
    // Loading adds the bit that marks a vehicle number, 128: the 11 in the file comes back as 11 +
    // 128 = 139.
    expected.Mode = saved.Mode | CFG_Mode_Number;
    QCOMPARE(CFG.Mode, expected.Mode);
    QCOMPARE(CFG.Max_Speed_On, false);
    QCOMPARE(CFG.Max_Speed, 120);
    QCOMPARE(CFG.Cmd_Code[1], 0x80000001u);
    QCOMPARE(CFG.Cmd_Name[3], QString("Ölstand, %"));
    QVERIFY(CFG == expected);
    QVERIFY(CAR == car);
}

void Test_CFG::code_round_trip_data() {
    QTest::addColumn<std::uint32_t>("code");
    QTest::newRow("1") << 1u;
    QTest::newRow("29-bit") << 0x18FEF100u;
    // The rows sit on both sides of the signed limit: 0x7FFFFFFF is the largest positive number,
    // and 0x80000000 is written as -2147483648.
    QTest::newRow("2^31 - 1") << 0x7FFFFFFFu;
    QTest::newRow("2^31") << 0x80000000u;
    QTest::newRow("top bit") << 0x98FEF100u;
    QTest::newRow("all ones") << 0xFFFFFFFFu;
}

void Test_CFG::code_round_trip() {
    QFETCH(std::uint32_t, code);
    CFG.CAR_Data_Num = "C";
    // Each slot gets its own code, so swapped slots are noticed. For code 1, slot 8 holds 1 ^ 8 =
    // 9 and slot 1 holds 1 ^ 1 = 0, which counts as no code and must also read back as 0.
    for (int k = 1; k <= Max_CAN_Num; ++k)
        CFG.Cmd_Code[k] = code ^ static_cast<std::uint32_t>(k);
    QCOMPARE(CFG_Save_Data(), QString());
    const TIniFile ini(Cfg_Path("C"));
    // The top bit must turn into a sign: for all ones, slot 8 holds 0xFFFFFFF7, which is written
    // as -9.
    QCOMPARE(ini.ReadString("CMD8", "Cmd", ""),
             QString::number(static_cast<std::int32_t>(code ^ 8u)));
    CFG = {};
    CFG_Load_Data("C");
    for (int k = 1; k <= Max_CAN_Num; ++k)
        QCOMPARE(CFG.Cmd_Code[k], code ^ static_cast<std::uint32_t>(k));
}

void Test_CFG::code_forms_a_hand_edited_file_may_hold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::uint32_t>("code");
    QTest::newRow("signed") << "-1728122624" << 0x98FEF100u;
    // The signed and the unsigned form name the same 32 bits: -1728122624 + 4294967296 =
    // 2566844672.
    QTest::newRow("unsigned") << "2566844672" << 0x98FEF100u;
    QTest::newRow("hex with dollar") << "$98FEF100" << 0x98FEF100u;
    QTest::newRow("hex with 0x") << "0x98FEF100" << 0x98FEF100u;
    // 2^32 needs 33 bits; it has to come back as 0, the value of a slot without a code.
    QTest::newRow("beyond 32 bits") << "$100000000" << 0u;
}

void Test_CFG::code_forms_a_hand_edited_file_may_hold() {
    QFETCH(QString, text);
    QFETCH(std::uint32_t, code);
    Test_Write_File(Cfg_Path("H"), "[CFG]\r\nMode=3\r\n[CMD1]\r\nCmd=" + text.toUtf8() + "\r\n");
    CFG_Load_Data("H");
    QCOMPARE(CFG.Cmd_Code[1], code);
}

void Test_CFG::any_encoding_round_trips_data() {
    // The rows come from a shared helper, so an encoding added there is tested here as well.
    Test_Encodings_Data();
}

void Test_CFG::any_encoding_round_trips() {
    QFETCH(QString, encoding);
    Test_Write_File(Cfg_Path("E"),
                    Test_Encode("[CFG]\r\nMode=3\r\n[CMD1]\r\nCmd=$98FEF100\r\nName=Drehzahl "
                                "Müller, U/min\r\n[CAR]\r\nOwner_Name=Müller\r\n",
                                encoding));
    // The first pass reads the file in the row's encoding and saves it; the second reads what the
    // first has saved. After either pass the name must be in UTF-8, where the bytes C3 BC are the
    // letter ü.
    for (int pass = 0; pass < 2; ++pass) {
        CFG = {};
        CAR = {};
        CFG_Load_Data("E");
        QCOMPARE(CAR.Owner_Name, QString("Müller"));
        QCOMPARE(CFG.Cmd_Name[1], QString("Drehzahl Müller, U/min"));
        QCOMPARE(CFG.Cmd_Code[1], 0x98FEF100u);
        QCOMPARE(CFG_Save_Data(), QString());
        QVERIFY(Test_Read_File(Cfg_Path("E")).contains("Owner_Name=M\xC3\xBCller\r\n"));
    }
}

void Test_CFG::stale_slot_section_removed() {
    // The file starts with slots 3 and 8 filled, the latter under a lower case header, so removing
    // old sections must not depend on case.
    Test_Write_File(Cfg_Path("S"), "[CFG]\r\nMode=3\r\n[CMD3]\r\nCmd=5\r\nIdx=4\r\nByte=2\r\n"
                                   "Name=Old, km/h\r\nFilter=1\r\n[cmd8]\r\nCmd=9\r\n");
    CFG.CAR_Data_Num = "S";
    CFG.Cmd_Code[1] = 0x7E8u;
    CFG.Cmd_Idx[3] = 9; // a slot without a code leaves no section, whatever else it holds
    CFG.Access = 0xFF;
    QCOMPARE(CFG_Save_Data(), QString());
    {
        const TIniFile ini(Cfg_Path("S"));
        QVERIFY(ini.SectionExists("CMD1"));
        QVERIFY(!ini.SectionExists("CMD3"));
        QVERIFY(!ini.SectionExists("CMD8"));
    }
    // The old values are put back into memory, so the zeros checked below prove that loading
    // empties a slot that has no section, rather than leaving it as it was.
    CFG.Cmd_Code[3] = 5;
    CFG.Cmd_Byte[3] = 2;
    CFG.Cmd_Name[3] = "Old, km/h";
    CFG.Cmd_Filter[3] = true;
    CFG_Load_Data("S");
    QCOMPARE(CFG.Cmd_Code[1], 0x7E8u);
    QCOMPARE(CFG.Cmd_Code[3], 0u);
    QCOMPARE(CFG.Cmd_Idx[3], 0);
    QCOMPARE(CFG.Cmd_Byte[3], 0);
    QCOMPARE(CFG.Cmd_Name[3], QString());
    QCOMPARE(CFG.Cmd_Filter[3], false);
}

void Test_CFG::foreign_keys_survive_save() {
    // Mixes keys the program does not write, such as Remark and Extra, with known ones it must
    // overwrite, such as Type. The former have to survive with their values.
    Test_Write_File(Cfg_Path("F"), "[Notes]\nWho=me\n[CAN]\nRemark=by hand\nType=old\n"
                                   "[CFG]\nExtra=7\nMode=0\n[CAR]\nColour=red\n");
    CFG.CAR_Data_Num = "F";
    CFG.Speed = 1;
    CAR.Data_Model = "Citaro";
    QCOMPARE(CFG_Save_Data(), QString());
    const TIniFile ini(Cfg_Path("F"));
    QCOMPARE(ini.ReadSections().first(), QString("Notes"));
    QCOMPARE(ini.ReadString("Notes", "Who", ""), QString("me"));
    QCOMPARE(ini.ReadString("CAN", "Remark", ""), QString("by hand"));
    QCOMPARE(ini.ReadString("CAN", "Type", ""), QString("OBD J1979"));
    QCOMPARE(ini.ReadString("CFG", "Extra", ""), QString("7"));
    // Extra is still first, so keys already in the file keep their place and new ones follow them.
    QCOMPARE(ini.ReadSection("CFG").first(), QString("Extra"));
    QCOMPARE(ini.ReadString("CAR", "Colour", ""), QString("red"));
    QCOMPARE(ini.ReadString("CAR", "Model", ""), QString("Citaro"));
}

void Test_CFG::save_failure() {
    // The folder has gone: nothing is written and the caller hears of it.
    KV.Config_File_Path = KV.User_File_Path + "Gone/";
    CFG.CAR_Data_Num = "X";
    QVERIFY(!CFG_Save_Data().isEmpty());
    QVERIFY(!QFile::exists(Cfg_Path("X")));

    // A folder in the file's place stays as it is.
    KV.Config_File_Path = KV.User_File_Path + "Config/";
    // Creates a folder named X.cfg. The inner folder keeps it from being empty, so a save that
    // tried to clear the place for its file would be noticed.
    QDir().mkpath(Cfg_Path("X") + "/inner");
    QVERIFY(!CFG_Save_Data().isEmpty());
    QVERIFY(QFileInfo(Cfg_Path("X")).isDir());
    QVERIFY(QFileInfo::exists(Cfg_Path("X") + "/inner"));

    // Loading that name finds no file.
    CFG.Speed = 4;
    CFG_Load_Data("X");
    QCOMPARE(CFG.Speed, 4);
}

void Test_CFG::load_mode_and_defaults() {
    // Holds just a few keys, so nearly everything checked below is a default. Slot 4 has a filter
    // that is not a number, while the 2 in slot 2 counts as on.
    Test_Write_File(Cfg_Path("M"), "[CFG]\r\nMode=31\r\n[CMD2]\r\nCmd=1\r\nFilter=2\r\n"
                                   "[CMD4]\r\nFilter=abc\r\n");
    // Starting from filled records shows that defaults replace old values. With empty records a
    // skipped field could pass unnoticed.
    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    CFG.CLV_FAC = true;
    CFG_Load_Data("M");
    QCOMPARE(CFG.CAR_Data_Num, QString("M"));
    // 31 from the file plus 128 for the vehicle number bit.
    QCOMPARE(CFG.Mode, 159);
    QVERIFY(CFG.Bus && CFG.Format && CFG.Scan && CFG.Connect && CFG.Request);
    QCOMPARE(CFG.Cmd_Filter[2], true);
    QCOMPARE(CFG.Cmd_Filter[4], false);
    // Every missing key takes its default.
    QCOMPARE(CFG.Speed, 0);
    QCOMPARE(CFG.Start, 0);
    QCOMPARE(CFG.Transmit, 0);
    QCOMPARE(CFG.Scanning, 0);
    QCOMPARE(CFG.CLV_FAC, false);
    // Several defaults are not zero: 10 and 6 here, 128 for both CLV_FAC values, 6 for the divider
    // and 120 for the top speed.
    QCOMPARE(CFG.CLV_Limit, 10);
    QCOMPARE(CFG.CLV_Off, 6);
    QCOMPARE(CFG.CLV_Speed, false);
    QCOMPARE(CFG.CLV_Cruise, false);
    QCOMPARE(CFG.CLV_CruiseBy, false);
    QCOMPARE(CFG.CLV_FAC_On, 128);
    QCOMPARE(CFG.CLV_FAC_Off, 128);
    QCOMPARE(CFG.CLV_SpeedDiv, 6);
    QCOMPARE(CFG.Max_Speed_On, false);
    QCOMPARE(CFG.Max_Speed, 120);
    QCOMPARE(CFG.CLV_Mul2, false);
    QCOMPARE(CFG.Software, QString());
    QCOMPARE(CFG.Firmware, QString());
    QCOMPARE(CFG.Cmd_Code[1], 0u);
    QCOMPARE(CFG.Cmd_Name[1], QString());
    QCOMPARE(CFG.Cmd_Code[2], 1u);
    // The file has no CAR section, so the vehicle data are emptied rather than kept.
    QVERIFY(CAR == CAR_Record{});
}

void Test_CFG::load_keeps_access_protocol_and_filters() {
    // The file offers other values for all three fields, and loading has to pass over them. Access
    // is written on saving but not read back.
    Test_Write_File(Cfg_Path("K"), "[CFG]\nAccess=255\nProtocol=2\nADR_Filters=0\n"
                                   "[CMD1]\nCmd=1\nFilter=0\n");
    CFG.Protocol = 1;
    CFG.Access = 3;
    CFG.ADR_Filters = 0x81;
    CFG_Load_Data("K");
    QCOMPARE(CFG.Protocol, 1);
    QCOMPARE(CFG.Access, 3);
    QCOMPARE(CFG.ADR_Filters, 0x81);
    QCOMPARE(CFG.Cmd_Filter[1], false);
}

// A Mode of 128 in the expected values is the vehicle number bit alone, meaning that no usable
// mode was read. Likewise 120 for Max_Speed and 128 for CLV_FAC_On are defaults.
void Test_CFG::load_bad_input_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("bytes"); // Mode, Speed, Start, Transmit, Max_Speed, Idx[1]
    QTest::addColumn<QList<int>>("more");  // Byte[1], CLV_FAC_On, Scanning
    QTest::addColumn<QString>("model");

    QTest::newRow("empty") << QByteArray() << QList<int>{128, 0, 0, 0, 120, 0}
                           << QList<int>{0, 128, 0} << "";
    // What stands before the cut still counts: Mode is 3 + 128 = 131 and Speed is 5. The broken
    // last line has no value, so Max_Speed takes its default.
    QTest::newRow("truncated") << QByteArray("[CFG]\r\nMode=3\r\nSpeed=5\r\nMax_Spe")
                               << QList<int>{131, 5, 0, 0, 120, 0} << QList<int>{0, 128, 0} << "";
    QTest::newRow("cut header") << QByteArray("[CFG]\nSpeed=1\n[CA")
                                << QList<int>{128, 1, 0, 0, 120, 0} << QList<int>{0, 128, 0} << "";
    // Integers keep their low 8 bits; what the INI layer cannot read takes the default.
    const QByteArray far = "[CFG]\nMode=287\nSpeed=1000\nStart=-1\nTransmit=99999999999\n"
                           "Max_Speed=2147483647\nCLV_FAC_On=-2147483648\nScanning=256\n"
                           "[CMD1]\nCmd=1\nIdx=384\nByte=-2\n[CAR]\nModel=Bus\n";
    // Mode 287 keeps 287 - 256 = 31, plus 128 is 159. Speed 1000 keeps 1000 - 768 = 232, Start -1
    // becomes 255, Idx 384 becomes 128 and Byte -2 becomes 254. Transmit does not fit an integer
    // at all and so takes its default, 0.
    QTest::newRow("far out of range")
        << far << QList<int>{159, 232, 255, 0, 255, 128} << QList<int>{254, 0, 0} << "Bus";
    QByteArray crlf = far;
    crlf.replace("\n", "\r\n");
    QTest::newRow("crlf") << crlf << QList<int>{159, 232, 255, 0, 255, 128} << QList<int>{254, 0, 0}
                          << "Bus";
    // The byte order mark stands right before the first header and must not hide it, or the whole
    // CFG section would fall back to defaults.
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF") + crlf
                         << QList<int>{159, 232, 255, 0, 255, 128} << QList<int>{254, 0, 0}
                         << "Bus";
    // An index past the command table means no entry.
    QTest::newRow("index past table")
        << QByteArray("[CMD1]\nIdx=200\n[cfg]\nSPEED=3\n") << QList<int>{128, 3, 0, 0, 120, 0}
        << QList<int>{0, 128, 0} << "";
    // Words and an empty value are not numbers, so the defaults apply. Text loses the blanks
    // around it.
    QTest::newRow("words") << QByteArray("[CFG]\nMode=on\nSpeed=fast\nMax_Speed=\n"
                                         "[CAR]\nModel=  Sprinter  \n")
                           << QList<int>{128, 0, 0, 0, 120, 0} << QList<int>{0, 128, 0}
                           << "Sprinter";
}

void Test_CFG::load_bad_input() {
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, bytes);
    QFETCH(QList<int>, more);
    QFETCH(QString, model);
    Test_Write_File(Cfg_Path("B"), content);
    // Filled records again, so a field that the load fails to set keeps its old value and is
    // caught below.
    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    CFG_Load_Data("B");
    QCOMPARE(CFG.CAR_Data_Num, QString("B"));
    QCOMPARE(
        (QList<int>{CFG.Mode, CFG.Speed, CFG.Start, CFG.Transmit, CFG.Max_Speed, CFG.Cmd_Idx[1]}),
        bytes);
    QCOMPARE((QList<int>{CFG.Cmd_Byte[1], CFG.CLV_FAC_On, CFG.Scanning}), more);
    QCOMPARE(CAR.Data_Model, model);
}

void Test_CFG::load_random_bytes() {
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    QRandomGenerator rng(31);
    for (int round = 0; round < 40; ++round) {
        QByteArray data(rng.bounded(1, 3000), '\0');
        for (char& c : data)
            c = static_cast<char>(rng.bounded(256));
        // In odd rounds the noise follows directly after "Mode=", so it is parsed as a value and
        // not just passed over as text before the first header.
        if (round % 2) data.prepend("[CFG]\nMode=");
        if (round % 4 == 1) data.prepend("[CMD5]\nIdx=");
        Test_Write_File(Cfg_Path("R"), data);
        CFG = {};
        CFG_Load_Data("R");
        QCOMPARE(CFG.CAR_Data_Num, QString("R"));
        QVERIFY(CFG.Mode & CFG_Mode_Number);
        // The index selects an entry in the command table, so whatever the file says, it must stay
        // within the table's range.
        for (int k = 1; k <= Max_CAN_Num; ++k)
            QVERIFY(CFG.Cmd_Idx[k] <= OBD_Command_Max);
        // Whatever was read saves again.
        QCOMPARE(CFG_Save_Data(), QString());
    }
}

void Test_CFG::missing_file_changes_nothing() {
    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    CFG.CAR_Data_Num = "Here";
    Test_Write_File(Cfg_Path("Here"), "[CAR]\nModel=From file\nOwner_Name=Owner\n");
    CAR.Data_Model = "Edited";
    const CFG_Record before = CFG;
    // No file for this number, so CFG keeps everything, the number Here included. The vehicle data
    // are still read again for that number: Edited gives way to From file, and fields that file
    // lacks become empty.
    CFG_Load_Data("Nowhere");
    QVERIFY(CFG == before);
    CAR_Record expected;
    expected.Data_Model = "From file";
    expected.Owner_Name = "Owner";
    QVERIFY(CAR == expected);
    // Loading must not create the file it looked for.
    QVERIFY(!QFile::exists(Cfg_Path("Nowhere")));
}

void Test_CFG::load_car_empties_without_file() {
    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    CFG.CAR_Data_Num = "None";
    // Takes its number from CFG instead of an argument. Without a file the record is emptied, so
    // one vehicle's data do not stay under another's number.
    CFG_Load_Data_CAR();
    QVERIFY(CAR == CAR_Record{});

    CFG = Test_Full_Config();
    CAR = Test_Full_Car();
    CFG.CAR_Data_Num = "C2";
    // Section and key names are in the wrong case on purpose; they have to match all the same.
    Test_Write_File(Cfg_Path("C2"), "[car]\r\nmodel=Atego\r\nINST_COMMENTS=a b\r\n");
    CFG_Load_Data_CAR();
    CAR_Record expected;
    expected.Data_Model = "Atego";
    expected.Inst_Comments = "a b";
    QVERIFY(CAR == expected);
}

void Test_CFG::vehicle_number_stays_in_folder() {
    // Lies one level above the Config folder, just where "../x" would lead if it were used as a
    // path.
    const QString outside = KV.User_File_Path + "x.cfg";
    Test_Write_File(outside, "[CFG]\nSpeed=7\n");
    CFG.CAR_Data_Num = "../x";
    // The save succeeds, but under the last part of the number alone: Config/x.cfg is written and
    // the outer file keeps its content.
    QCOMPARE(CFG_Save_Data(), QString());
    QCOMPARE(Test_Read_File(outside), QByteArray("[CFG]\nSpeed=7\n"));
    QVERIFY(QFile::exists(Cfg_Path("x")));

    CFG = {};
    CFG_Load_Data("../x");
    // 0 and not 7, so the file inside the folder was read. The number kept in CFG is the reduced
    // one.
    QCOMPARE(CFG.Speed, 0);
    QCOMPARE(CFG.CAR_Data_Num, QString("x"));

    CFG = {};
    // Only the last part would be looked up in the Config folder, and no such file is there. So
    // CFG stays empty: Mode is 0, without the 128 that a successful load adds.
    CFG_Load_Data("/tmp/../../etc/passwd");
    QCOMPARE(CFG.CAR_Data_Num, QString());
    QCOMPARE(CFG.Mode, 0);
}

void Test_CFG::long_vehicle_number_keeps_whole_name() {
    // 24 characters, more than the 16 bytes a number takes in the device's block. The file name
    // must not be cut to that length.
    const QString number = "ABCDEFGHIJKLMNOPQRSTUVWX";
    CFG.CAR_Data_Num = number;
    // A value other than the default, so finding it after the load proves that this file was read.
    CFG.Start = 9;
    QCOMPARE(CFG_Save_Data(), QString());
    QVERIFY(QFile::exists(Cfg_Path(number)));
    CFG = {};
    CFG_Load_Data(number);
    QCOMPARE(CFG.CAR_Data_Num, number);
    QCOMPARE(CFG.Start, 9);
}

void Test_CFG::no_folder_no_file() {
    // Without a folder the joined path would be just "N.cfg". Saving has to report an error
    // instead of writing to the working directory or the root folder.
    KV.Config_File_Path.clear();
    CFG.CAR_Data_Num = "N";
    QVERIFY(!CFG_Save_Data().isEmpty());
    QVERIFY(!QFile::exists("N.cfg"));
    QVERIFY(!QFile::exists("/N.cfg"));
    CFG.Speed = 2;
    CAR.Data_Model = "Kept?";
    // Behaves as with a missing file: CFG keeps its values while the vehicle data are emptied, so
    // the model set above is gone.
    CFG_Load_Data("N");
    QCOMPARE(CFG.Speed, 2);
    QVERIFY(CAR == CAR_Record{});
}

// Needs no display, as it sets up a core application only. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(Test_CFG)
#include "tst_cfg.moc"
