/*
 * Takes the place of the program's data: helpers fill the command table CMD and the supported-PID
 * bitmap in Scan_Types, Build() turns the two into the list of OBD commands, and the tests compare
 * the names or the stored entry numbers. Both inputs are shared records, so init() resets them
 * before each test function and data row, and a test must fill them before it builds. Two tests go
 * further, reading a hand-made list and looking up the item that matches a slot's code and byte.
 */
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "common/Test_Common.h"

#include <QtTest>

class Test_Scan_Types : public QObject {
    Q_OBJECT

private slots:
    void init();
    void all_supported_lists_value_pids_in_pid_order();
    void no_bitmap_lists_only_disable();
    void unsupported_missing_or_wrong_byte_not_listed_data();
    void unsupported_missing_or_wrong_byte_not_listed();
    void freeze_dtc_is_a_value_command();
    void status_and_bitmap_pids_never_listed();
    void pids_above_0x60_never_listed();
    void single_bits_pick_their_pid_data();
    void single_bits_pick_their_pid();
    void rebuild_clears_the_old_list();
    void list_skips_zero_and_out_of_table_entries();
    void item_a_slot_holds_data();
    void item_a_slot_holds();
};

namespace {

// The PID goes into the second-lowest byte: 0x0C gives 0x02010000 + 0x0C00 = 0x02010C00.
std::uint32_t PID_Code(int pid) {
    return 0x02010000u + static_cast<std::uint32_t>(pid) * 256;
}

// Appends a table entry for one PID and returns its entry number.
int Add_PID_Entry(int pid, std::uint8_t byte = 4) {
    // The count goes up first, so entries are numbered from 1; the tests expect these numbers in
    // the built list.
    const int e = ++CMD.Cnt;
    CMD.Code[e] = PID_Code(pid);
    CMD.Byte[e] = byte;
    CMD.Name[e] = QStringLiteral("PID %1").arg(pid, 2, 16, QLatin1Char('0'));
    return e;
}

// Byte i covers PIDs 8*i-7 to 8*i, so the default range reaches 0x80 and bytes 1..12 end at 0x60.
// Old values are overwritten, whereas Set_PID_Bit adds to them.
void Set_Bitmaps(std::uint8_t value, int first = 1, int last = 16) {
    for (int i = first; i <= last; ++i)
        Scan_Types.CMD_OBD_PIDs[i] = value;
}

// Bit of PID p: byte (p-1)/8+1, from the most significant bit down.
void Set_PID_Bit(int pid) {
    // PID 0x0C gives byte 11/8+1 = 2 and mask 0x80 >> 3 = 0x10. PIDs must be 1..128 to keep both
    // index and shift in range.
    Scan_Types.CMD_OBD_PIDs[(pid - 1) / 8 + 1] |=
        static_cast<std::uint8_t>(0x80 >> ((pid - 1) % 8));
}

QStringList Build() {
    Type_OBD_Scan_Create_Command_List();
    return Type_OBD_Scan_Command_List();
}

} // namespace

void Test_Scan_Types::init() {
    Test_Reset_Records();
}

void Test_Scan_Types::all_supported_lists_value_pids_in_pid_order() {
    // Entries deliberately out of PID order, with status PIDs among them.
    Add_PID_Entry(0x0D);
    Add_PID_Entry(OBD_Status_Number_DTC_Command);
    Add_PID_Entry(0x04);
    Add_PID_Entry(OBD_Monitor_Status_Command);
    Add_PID_Entry(0x0C);
    Set_Bitmaps(0xFF, 1, 12);
    QCOMPARE(Build(), QStringList({"Disable", "PID 04", "PID 0c", "PID 0d"}));
    // Element 0 is the count, without "Disable"; entry numbers follow. PID 04 was added third, 0c
    // fifth and 0d first, hence 3, 5, 1.
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[0]), 3);
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[1]), 3);
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[2]), 5);
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[3]), 1);
}

void Test_Scan_Types::no_bitmap_lists_only_disable() {
    Add_PID_Entry(0x04);
    Add_PID_Entry(0x0C);
    QCOMPARE(Build(), QStringList({"Disable"}));
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[0]), 0);
    // The start state lists only "Disable" as well.
    Scan_Types = {};
    QCOMPARE(Type_OBD_Scan_Command_List(), QStringList({"Disable"}));
}

// Each row breaks one condition for being listed: the PID's bit is set, an entry has its code, and
// that entry's byte is 4.
void Test_Scan_Types::unsupported_missing_or_wrong_byte_not_listed_data() {
    QTest::addColumn<int>("entry_pid");
    QTest::addColumn<int>("entry_byte");
    QTest::addColumn<int>("supported_pid");
    QTest::newRow("not supported") << 0x05 << 4 << 0x0C;
    QTest::newRow("no entry") << 0x0C << 4 << 0x0D;
    QTest::newRow("byte 3") << 0x0C << 3 << 0x0C;
    QTest::newRow("byte 5") << 0x0C << 5 << 0x0C;
}

void Test_Scan_Types::unsupported_missing_or_wrong_byte_not_listed() {
    QFETCH(int, entry_pid);
    QFETCH(int, entry_byte);
    QFETCH(int, supported_pid);
    Add_PID_Entry(entry_pid, static_cast<std::uint8_t>(entry_byte));
    Set_PID_Bit(supported_pid);
    QCOMPARE(Build(), QStringList({"Disable"}));
}

void Test_Scan_Types::freeze_dtc_is_a_value_command() {
    Add_PID_Entry(OBD_Freeze_DTC_Command);
    Set_PID_Bit(OBD_Freeze_DTC_Command);
    QCOMPARE(Build(), QStringList({"Disable", "PID 02"}));
}

void Test_Scan_Types::status_and_bitmap_pids_never_listed() {
    for (int pid :
         {OBD_PIDs_Support_21_40_Command, OBD_PIDs_Support_41_60_Command,
          OBD_PIDs_Support_61_80_Command, OBD_Status_Number_DTC_Command,
          OBD_Fuel_System_Status_Command, OBD_Secondary_Air_Status_Command,
          OBD_Vehicle_Conforms_Command, OBD_Monitor_Status_Command, OBD_Fuel_Type_Command})
        Add_PID_Entry(pid);
    Add_PID_Entry(0x11);
    // With every bit set and byte 4 in all entries, only the PID itself can keep an entry out;
    // 0x11 shows that the list is still built.
    Set_Bitmaps(0xFF);
    QCOMPARE(Build(), QStringList({"Disable", "PID 11"}));
}

void Test_Scan_Types::pids_above_0x60_never_listed() {
    Add_PID_Entry(0x61);
    Add_PID_Entry(0x7F);
    Add_PID_Entry(0x80);
    Add_PID_Entry(0x5F);
    Set_Bitmaps(0xFF);
    QCOMPARE(Build(), QStringList({"Disable", "PID 5f"}));
    // Bytes 13..16 alone give nothing.
    Scan_Types = {};
    // These bytes stand for PIDs 0x61..0x80. The table still has entries for three of them,
    // because only Scan_Types was cleared.
    Set_Bitmaps(0xFF, 13, 16);
    QCOMPARE(Build(), QStringList({"Disable"}));
}

void Test_Scan_Types::single_bits_pick_their_pid_data() {
    QTest::addColumn<int>("pid");
    // Bits count from 0 at the low end, so 0x04 has mask 0x10. 0x08 and 0x09 sit on either side of
    // a byte border, 0x21 opens byte 5, and 0x5F is mask 0x02 of byte 12.
    QTest::newRow("0x04 bit 4 of byte 1") << 0x04;
    QTest::newRow("0x08 lowest bit of byte 1") << 0x08;
    QTest::newRow("0x09 highest bit of byte 2") << 0x09;
    QTest::newRow("0x21 first of the second map") << 0x21;
    QTest::newRow("0x5F last value PID") << 0x5F;
}

void Test_Scan_Types::single_bits_pick_their_pid() {
    QFETCH(int, pid);
    // With entries for this many PIDs, a wrong byte or bit can show up as another PID's name
    // instead of just an empty list.
    for (int p = 0x02; p <= 0x5F; ++p)
        if (p != 0x03 && p != 0x12 && p != 0x1C && p != 0x20 && p != 0x40 && p != 0x41 && p != 0x51)
            Add_PID_Entry(p);
    Set_PID_Bit(pid);
    QCOMPARE(Build(),
             QStringList({"Disable", QStringLiteral("PID %1").arg(pid, 2, 16, QLatin1Char('0'))}));
}

void Test_Scan_Types::rebuild_clears_the_old_list() {
    Add_PID_Entry(0x04);
    // Stale values everywhere, count included, so anything the rebuild leaves behind fails the
    // zero check below.
    for (int k = 0; k <= OBD_Command_Max; ++k)
        Scan_Types.CMD_OBD_Commands[k] = 1;
    Set_PID_Bit(0x04);
    Type_OBD_Scan_Create_Command_List();
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[0]), 1);
    QCOMPARE(int(Scan_Types.CMD_OBD_Commands[1]), 1);
    for (int k = 2; k <= OBD_Command_Max; ++k)
        QCOMPARE(int(Scan_Types.CMD_OBD_Commands[k]), 0);
}

void Test_Scan_Types::list_skips_zero_and_out_of_table_entries() {
    Add_PID_Entry(0x04);
    Add_PID_Entry(0x05);
    // This entry lies beyond CMD.Cnt, which is 2 here, yet its name is expected: the table size is
    // the limit, not the count.
    CMD.Name[OBD_Command_Max] = "Last";
    auto& list = Scan_Types.CMD_OBD_Commands;
    // A count beyond the array and entry numbers beyond the table read nothing outside.
    list[0] = 255;
    // Entry 2 stands before entry 1, so PID 05 must come first: list order counts, not entry
    // order. The 0 and the 200 are skipped without ending the walk.
    list[1] = 2;
    list[2] = 0;
    list[3] = 200;
    list[4] = 1;
    list[OBD_Command_Max] = OBD_Command_Max;
    QCOMPARE(Type_OBD_Scan_Command_List(), QStringList({"Disable", "PID 05", "PID 04", "Last"}));
}

void Test_Scan_Types::item_a_slot_holds_data() {
    QTest::addColumn<bool>("used");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("item"); // in the list "Disable", "PID 04", "PID 0c", "PID 0d"
    // The item is the position in the list. An unused slot gives 0, "Disable", even though its
    // code is listed at 2; -1 means a used slot whose code and byte match no listed command.
    QTest::newRow("not in use") << false << 0x0C << 4 << 0;
    QTest::newRow("first listed") << true << 0x04 << 4 << 1;
    QTest::newRow("last listed") << true << 0x0D << 4 << 3;
    QTest::newRow("listed code, other byte") << true << 0x0C << 5 << -1;
    QTest::newRow("in the table, not supported") << true << 0x05 << 4 << -1;
    QTest::newRow("a code no entry has") << true << 0x33 << 4 << -1;
}

void Test_Scan_Types::item_a_slot_holds() {
    QFETCH(bool, used);
    QFETCH(int, pid);
    QFETCH(int, byte);
    QFETCH(int, item);
    // Added out of PID order so that entry and item numbers differ: PID 04 is entry 3 but item 1,
    // PID 0d is entry 1 but item 3.
    for (int p : {0x0D, 0x05, 0x04, 0x0C})
        Add_PID_Entry(p);
    for (int p : {0x04, 0x0C, 0x0D})
        Set_PID_Bit(p);
    QCOMPARE(Build(), QStringList({"Disable", "PID 04", "PID 0c", "PID 0d"}));
    QCOMPARE(Type_OBD_Scan_Command_Item(used, PID_Code(pid), static_cast<std::uint8_t>(byte)),
             item);
}

QTEST_GUILESS_MAIN(Test_Scan_Types)
#include "tst_scan_types.moc"
