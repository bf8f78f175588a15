// The write requests: the configuration frame byte for byte by firmware, its length
// announcement and the command bits.

#include "Link_Fixture.h"
#include "config/Kv_CFG_Edit.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Request.h"

#include <QtTest>

namespace {

QByteArray Hex(const char* in_Text) {
    return QByteArray::fromHex(QByteArray(in_Text));
}

QByteArray Buf_Bytes(int in_From, int in_To) {
    QByteArray out;
    for (int i = in_From; i <= in_To; ++i)
        out.append(static_cast<char>(KV.Buf[i]));
    return out;
}

Byte Sum(const QByteArray& in_Bytes) {
    unsigned sum = 0;
    for (const char c : in_Bytes)
        sum += static_cast<Byte>(c);
    return static_cast<Byte>(sum);
}

// The configuration every row sends, with every switch on.
void Set_Test_Configuration() {
    CFG.Bus = true;
    CFG.Format = true;
    CFG.Scan = false;
    CFG.Connect = true;
    CFG.Request = false;
    CFG.CLV_FAC = true;
    CFG.Speed = 1;
    CFG.Access = 0b00000101;
    CFG.Start = 0x10;
    CFG.Transmit = 0x20;
    CFG.Scanning = 0x30;
    CFG.Cmd_Code = {0, 0x18FEF100, 0x11111111, 0x0CF00400, 0x22222222, 0, 0, 0, 0};
    CFG.Cmd_Byte = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    CFG.CAR_Data_Num = QStringLiteral("AB123");
    CFG.CLV_Limit = 90;
    CFG.CLV_Off = 85;
    CFG.CLV_Speed = true;
    CFG.CLV_Cruise = true;
    CFG.CLV_CruiseBy = true;
    CFG.CLV_FAC_On = 0x70;
    CFG.CLV_FAC_Off = 0x90;
    CFG.CLV_SpeedDiv = 9;
    CFG.Max_Speed_On = true;
    CFG.Max_Speed = 120;
    CFG.ADR_Filters = 0x5A;
    CFG.CLV_Mul2 = true;
}

// Runs the configuration script as the event step does, up to the configuration frame.
void Build_Configuration_Frame() {
    KV.CFG_Answer_Data_Num = check_ECU_Program_Ver_112() ? 128 : 64;
    set_SCR_Block_set_CFG_Commands();
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block(); // size, then the 0x22 announcement
    check_SCR_Block(); // after its acknowledgement: the 0x27 frame
}

} // namespace

class Test_Requests : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;

private slots:
    void init() { F.Reset(); }
    void cleanup() { F.Done(); }

    void configuration_frame_data();
    void configuration_frame();
    void announcement_carries_the_frame_length_data();
    void announcement_carries_the_frame_length();
    void no_slot_and_no_vehicle_number();
    void unfilled_bytes_are_sent_as_zero();
    void functions_switched_off_keep_their_values();
    void configuration_is_stamped_and_saved();
    void command_bits();
};

void Test_Requests::configuration_frame_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("tail"); // bytes 67..73 of the long block
    // Before 1.11 the mode byte has no cruise-factor bit; before 1.12 the frame is 67 bytes
    // and its last byte is the checksum.
    QTest::newRow("1.05") << 105 << Hex("8B") << QByteArray();
    QTest::newRow("1.11") << 111 << Hex("AB") << QByteArray();
    QTest::newRow("1.12") << 112 << Hex("AB") << Hex("07 00 70 90 06 00 00");
    QTest::newRow("1.13") << 113 << Hex("AB") << Hex("07 00 70 90 09 00 00");
    QTest::newRow("1.14") << 114 << Hex("AB") << Hex("0F 00 70 90 09 78 00");
    QTest::newRow("1.16") << 116 << Hex("AB") << Hex("0F 00 70 90 09 78 5A");
    QTest::newRow("1.20") << 120 << Hex("AB") << Hex("1F 00 70 90 09 78 5A");
}

void Test_Requests::configuration_frame() {
    QFETCH(int, version);
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, tail);
    KV.ECU_Version = static_cast<std::uint16_t>(version);
    Set_Test_Configuration();
    const CFG_Record device = CFG;
    Build_Configuration_Frame();

    QByteArray expected = Hex("2C 27") + mode +
                          Hex("01 05 10 20 30"          // speed, access, start, transmit, scan
                              "FE 18 00 F1 FF FF FF FF" // slot 1 in use, slot 2 not
                              "F0 0C 00 04 FF FF FF FF" // slot 3 in use, slot 4 not
                              "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"
                              "01 02 03 04 05 06 07 08" // every slot's first byte
                              "41 42 31 32 33 FF FF FF FF FF FF FF FF FF FF FF" // AB123
                              "5A 55");                                         // 90, 85
    QCOMPARE(expected.size(), 66);
    if (!tail.isEmpty()) expected += tail + QByteArray(130 - 73, '\0');
    expected.append(static_cast<char>(Sum(expected)));

    QCOMPARE(int(KV.Transmit_Byte), expected.size());
    QCOMPARE(Buf_Bytes(1, KV.Transmit_Byte), expected);
    QCOMPARE(KV.Answer_byte, 3);
    // The record of what the device holds changes with its read-back, not with the frame.
    QVERIFY(CFG == device);
}

void Test_Requests::announcement_carries_the_frame_length_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("short block") << 111 << Hex("2C 22 00 43 91");
    QTest::newRow("long block") << 112 << Hex("2C 22 00 83 D1");
}

void Test_Requests::announcement_carries_the_frame_length() {
    QFETCH(int, version);
    QFETCH(QByteArray, frame);
    KV.ECU_Version = static_cast<std::uint16_t>(version);
    KV.CFG_Answer_Data_Num = check_ECU_Program_Ver_112() ? 128 : 64;
    set_SCR_Block_set_CFG_Commands();
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block();
    QCOMPARE(Buf_Bytes(1, 5), frame);
    QCOMPARE(KV.Answer_byte, 3);
}

void Test_Requests::no_slot_and_no_vehicle_number() {
    KV.ECU_Version = 120;
    Set_Test_Configuration();
    CFG.Access = 0;
    CFG.CAR_Data_Num.clear();
    Build_Configuration_Frame();
    QCOMPARE(Buf_Bytes(9, 40), QByteArray(32, '\xFF'));
    QCOMPARE(Buf_Bytes(41, 48), Hex("01 02 03 04 05 06 07 08"));
    QCOMPARE(Buf_Bytes(49, 64), QByteArray(16, '\xFF'));
    QCOMPARE(KV.Buf[3] & CFG_Mode_Number, 0);
}

void Test_Requests::unfilled_bytes_are_sent_as_zero() {
    // Whatever an earlier frame left in the buffer does not reach the device.
    KV.Buf.fill(0xEE);
    KV.ECU_Version = 115;
    Set_Test_Configuration();
    CFG.Max_Speed_On = false;
    Build_Configuration_Frame();
    QCOMPARE(KV.Buf[CFG_ADR_Filter_b], 0); // filters only from 1.16
    QCOMPARE(Buf_Bytes(74, 130), QByteArray(130 - 73, '\0'));
}

void Test_Requests::functions_switched_off_keep_their_values() {
    // The device keeps what it is sent; a 0 there came back as the user's limit. The cruise
    // factors are the exception: off, the device applies none, and neutral ones say so.
    KV.ECU_Version = 120;
    Set_Test_Configuration();
    CFG.Max_Speed_On = false;
    CFG.CLV_Cruise = false;
    Build_Configuration_Frame();
    QCOMPARE(Buf_Bytes(CFG_CLV_Switch_b, CFG_ADR_Filter_b), Hex("11 00 80 80 09 78 5A"));
}

void Test_Requests::configuration_is_stamped_and_saved() {
    // The date of the clock of the run, not of the machine, in the system's short format.
    const QDate day(2031, 7, 9);
    F.Clock->Set_Today(day);
    const QString stamp = QLocale::system().toString(day, QLocale::ShortFormat);
    QVERIFY(stamp != QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    QVERIFY(F.Connect_And_Poll());
    CFG_Record wanted = CFG;
    wanted.CAR_Data_Num = QStringLiteral("AB123");
    wanted.Start = 70;
    CAR_Record car;
    car.Owner_Name = QStringLiteral("Jane");
    QVERIFY(CFG_Write_Request(CFG_Edit_Between(CFG, wanted), &car, MSG_Parent_SCN));
    // The vehicle file is written once the device has kept the write, not before.
    const QString path = KV.Config_File_Path + QStringLiteral("AB123.cfg");
    QVERIFY(F.Run_Until([] { return KV.Transmit_Mass[2] == Set_Block_CFG_Command; }, 2000));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(F.Run_Until([] { return !SCR_Answer.CFG_Write_Pending; }, 3000));
    QVERIFY(QFileInfo::exists(path));
    const QByteArray file = Test_Read_File(path);
    QVERIFY(file.contains("Jane"));
    QVERIFY(file.contains("Start=70\r\n"));
    QVERIFY(file.contains("Date_Last=" + stamp.toUtf8() + "\r\n"));
}

void Test_Requests::command_bits() {
    KV.BIT_Commands = Bit_CMD_Listen_On;
    set_SCR_Block_set_CMD_Data();
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block();
    QCOMPARE(Buf_Bytes(1, 5), Hex("2C 23 00 08 57"));
    QCOMPARE(KV.Answer_byte, 3);

    // Switching the PIDs on is the script the bus connection runs on the OBD connector.
    set_SCR_Block_set_CMD_Data_PIDs_On();
    SCR.SCR_Block_Cnt = 0;
    check_SCR_Block();
    QCOMPARE(Buf_Bytes(1, 5), Hex("2C 23 00 01 50"));
}

QTEST_GUILESS_MAIN(Test_Requests)
#include "tst_requests.moc"
