// The answer parsers and the bus-state displays they drive, as the windows would show
// them; and answers that do not fit what the program expects.

#include "Link_Fixture.h"

#include <QtTest>

namespace {

// Puts a received frame in the answer buffer as the receiver leaves it.
void Load_Answer(const QByteArray& in_Frame) {
    // Clears what an earlier, longer answer left, so its bytes cannot pass for part of this one.
    KV.Answer_Mass.fill(0);
    // The buffer counts from 1: the header lands at 1, the command at 2 and payload byte k at k +
    // 3. Position 0 stays unused, and bytes past Frame_Buf_Max are cut off.
    for (int i = 0; i < in_Frame.size() && i < Frame_Buf_Max; ++i)
        KV.Answer_Mass[static_cast<std::size_t>(i + 1)] = static_cast<Byte>(in_Frame[i]);
    // The count is cut at the same limit, so it does not name more bytes than were copied.
    KV.Answer_byte = static_cast<Byte>(std::min<qsizetype>(in_Frame.size(), Frame_Buf_Max));
}

QByteArray Hex(const char* in_Text) {
    // fromHex skips the blanks between the pairs, so test data can be written as "A1 B2".
    return QByteArray::fromHex(QByteArray(in_Text));
}

// The capabilities payload: 30 text characters and the two payload lengths.
QByteArray CAP_Payload(const QByteArray& in_Name, const QByteArray& in_Version, Byte in_SCN = 4,
                       Byte in_GEN = 46) {
    // With true, leftJustified also cuts, so the name takes 16 bytes and the version 4 whatever is
    // passed in. With the 10 characters of the date that makes 30, and the two lengths follow at
    // 30 and 31. A test that needs a shorter payload cuts the result itself.
    QByteArray text = in_Name.leftJustified(16, ' ', true) + QByteArray("2021.03.24") +
                      in_Version.leftJustified(4, ' ', true);
    return text + Bytes({in_SCN, in_GEN});
}

// A general-data payload of 46 bytes with the given status, events and slot bytes.
QByteArray GEN_Payload(Byte in_Status, Byte in_Events) {
    // Order of the bytes: status, events, two PWM values, the record of channel 1 from 4 to 15
    // (four identifier bytes, eight data bytes), zeros up to 27, engine speed at 28 and 29, then
    // eight pairs A, B.
    QByteArray p(46, '\0');
    p[0] = static_cast<char>(in_Status);
    p[1] = static_cast<char>(in_Events);
    p[2] = static_cast<char>(0x80); // PWM 1
    p[3] = static_cast<char>(0xFF); // PWM 2
    const QByteArray ch1 = Hex("A1 B2 C3 D4 10 20 30 40 50 60 70 80");
    for (int i = 0; i < 12; ++i)
        p[4 + i] = ch1[i];
    p[28] = 0x1A; // engine speed A, B
    p[29] = static_cast<char>(0xF8);
    for (int k = 1; k <= 8; ++k) {
        // Slot 3 puts 3 at 34 and 30 at 35, and slot 8 ends at 45, the last of the 46 bytes. A and
        // B differ in each slot, so a wrong slot or a swapped byte shows in the value.
        p[28 + 2 * k] = static_cast<char>(k);      // slot k: A = k
        p[29 + 2 * k] = static_cast<char>(10 * k); // B = 10k
    }
    return p;
}

// A command table whose entries 1..3 the tests know.
void Set_Test_Commands() {
    CMD = CMD_Data_Record();
    CMD.Cnt = 3;
    // The engine-speed entry goes to the index that the configuration's default row names, so
    // these tests follow that row if it changes.
    const int rpm = CFG_Default_Row().Cmd_0;
    CMD.Name[rpm] = QStringLiteral("Engine speed");
    CMD.Math[rpm] = QStringLiteral("(A*256+B)/(4)");
    CMD.Int[rpm] = true;
    CMD.Name[1] = QStringLiteral("Speed");
    // Speed reads A alone and Load reads B alone. With the bytes of GEN_Payload, Speed in slot 1
    // gives 1 and Load in slot 3 gives 30.
    CMD.Math[1] = QStringLiteral("(A)");
    CMD.Dim[1] = QStringLiteral("km/h");
    CMD.Int[1] = true;
    CMD.Name[2] = QStringLiteral("Load");
    CMD.Math[2] = QStringLiteral("(B)");
    CMD.Dim[2] = QStringLiteral("%");
    CMD.Int[2] = true;
}

} // namespace

// Checks the answer parsers without a running link. A test lays one frame into KV.Answer_Mass with
// Load_Answer, calls a parser directly or through check_SCR_Block_Answer, and then reads the
// results from the globals KV, CFG and SCR_Answer and from the recording view, which keeps what
// the windows would have shown. No earlier answer has been through the link, so a test sets by
// hand the state that one would have left, such as KV.Device_Connect or KV.ECU_Version, before it
// calls the parser.
class Test_Answers : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;

private slots:
    // Runs before each data row as well, so what is "said once" is counted afresh in each row.
    void init() { F.Reset(); }
    void cleanup() { F.Done(); }

    void identification_data();
    void identification();
    void capabilities_data();
    void capabilities();
    void capabilities_version_not_digits_data();
    void capabilities_version_not_digits();
    void capabilities_answer_too_short_data();
    void capabilities_answer_too_short();
    void capabilities_version_newer_than_known_data();
    void capabilities_version_newer_than_known();
    void capabilities_name_padding_data();
    void capabilities_name_padding();
    void general_data_fills_the_live_boxes();
    void general_data_bus_lost_once();
    void general_data_queues_pid_and_listen_requests();
    void configuration_data();
    void configuration();
    void configuration_vehicle_number_data();
    void configuration_vehicle_number();
    void scan_answer_texts_data();
    void scan_answer_texts();
    void scan_answer_connects();
    void scan_answer_without_device();
    void status_memo_lines();
    void connected_bus_texts();
    void frame_record_text();
    void frame_record_in_listen_mode_is_recorded();
    void listen_answer_data();
    void listen_answer();
    void pid_answer();
};

void Test_Answers::identification_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("update_before");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("messages");
    QTest::newRow("13 connects") << 13 << false << true << 0;
    QTest::newRow("0 connects") << 0 << false << true << 0;
    // 13 is the highest generation these rows accept and 14 the first refused, with one message.
    QTest::newRow("14 is refused") << 14 << false << false << 1;
    QTest::newRow("255 is refused") << 255 << false << false << 1;
    // The generation itself would be accepted; the refusal left from before keeps the device out,
    // and no further message is given.
    QTest::newRow("ignored while refused") << 13 << true << false << 0;
}

void Test_Answers::identification() {
    QFETCH(int, generation);
    QFETCH(bool, update_before);
    QFETCH(bool, connected);
    QFETCH(int, messages);
    KV.Program_Update = update_before;
    // The payload is the generation, then the length of the capabilities answer, which goes to
    // KV.CAP_Answer_Data_Num.
    Load_Answer(Make_Frame(0x2C, 0x21, Bytes({generation, 40})));
    FUN_Get_Block_ECU_Answer();
    QCOMPARE(KV.Device_Connect, connected);
    QCOMPARE(F.View.ECU_ConnectBar_Visible, connected);
    QCOMPARE(KV.Program_Update, !connected);
    // The length is stored even when the generation is refused now. A refusal from before stops
    // the parser ahead of that, so the length stays 0.
    QCOMPARE(KV.CAP_Answer_Data_Num, update_before ? 0 : 40);
    QCOMPARE(F.View.Messages.size(), messages);
}

void Test_Answers::capabilities_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("ecu_version");
    QTest::addColumn<QList<bool>>("controls"); // the seven gates of the scanning window
    QTest::addColumn<int>("cfg_length");
    // The version becomes one number, the major part times 100 plus the two digits: 1.05 gives
    // 105. The rows are samples and do not mark the first version at which a gate opens.
    QTest::newRow("1.05") << QByteArray("1.05") << 105
                          << QList<bool>{false, false, false, false, false, false, false} << 64;
    QTest::newRow("1.11") << QByteArray("1.11") << 111
                          << QList<bool>{true, true, false, false, false, false, false} << 64;
    QTest::newRow("1.13") << QByteArray("1.13") << 113
                          << QList<bool>{true, true, true, true, false, false, false} << 128;
    QTest::newRow("1.16") << QByteArray("1.16") << 116
                          << QList<bool>{true, true, true, true, true, true, false} << 128;
    QTest::newRow("1.20") << QByteArray("1.20") << 120
                          << QList<bool>{true, true, true, true, true, true, true} << 128;
}

void Test_Answers::capabilities() {
    QFETCH(QByteArray, version);
    QFETCH(int, ecu_version);
    QFETCH(QList<bool>, controls);
    QFETCH(int, cfg_length);
    F.View.CAR_Open = true;
    // The blanks in front of the name must not reach the caption. 7 and 50 are the lengths of the
    // scan and general answers, which KV has to take from this frame.
    Load_Answer(Make_Frame(0x2C, 0x24, CAP_Payload("  KV-R4 Pro", version, 7, 50)));
    QVERIFY(FUN_Get_Block_CAP_Answer());
    QCOMPARE(F.View.ECU_Caption,
             QStringLiteral("KV-R4 Pro ") + QString::fromLatin1(version) + " 2021.03.24");
    QCOMPARE(KV.ECU_Version, ecu_version);
    QCOMPARE(KV.SCN_Answer_Data_Num, 7);
    QCOMPARE(KV.GEN_Answer_Data_Num, 50);
    QCOMPARE(KV.CFG_Answer_Data_Num, cfg_length);
    // Software describes the program and reads 1.20 in each row, while Firmware follows the
    // version the device reports.
    QCOMPARE(CFG.Software, QStringLiteral("Version: 1.20 Date: 2021.03.24"));
    QCOMPARE(CFG.Firmware, "Version: " + QString::fromLatin1(version) + " Date: 2021.03.24");
    const View_Version_Controls& v = F.View.Versions;
    QCOMPARE(F.View.Versions_Calls, 1);
    // The order is that of the controls column, so a new gate has to be added to both lists at the
    // same place.
    QCOMPARE((QList<bool>{v.Show_Config, v.CLV_Limit, v.CLV_Speed_Cruise, v.CLV_SpeedDiv,
                          v.Speed_Limit, v.Filters, v.CLV_Mul2}),
             controls);
    QCOMPARE(F.View.CAR_Software, "Software: " + CFG.Software);
    QCOMPARE(F.View.CAR_Firmware, "Firmware: " + CFG.Firmware);
}

// Refused as a broken answer (the link keeps asking), said once in the main window, with no
// caption made of it.
void Test_Answers::capabilities_version_not_digits_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QByteArray("1.x0") << "1.x0";
    QTest::newRow("major") << QByteArray("v.20") << "v.20";
    QTest::newRow("blank") << QByteArray("1.2 ") << "1.2 ";
    // An ordinary number conversion would take "-2", so passing one is not enough: both places
    // must hold digits.
    QTest::newRow("sign") << QByteArray("1.-2") << "1.-2";
    // B2 and B3 are superscript two and three in Latin-1. Unicode counts them as number
    // characters, yet they are not 0 to 9.
    QTest::newRow("superscript") << QByteArray("1.\xB2\xB3") << "1.\u00B2\u00B3";
    // A byte that cannot be printed is shown as a question mark, here one for each of the four
    // zeros.
    QTest::newRow("zeros") << QByteArray(4, '\0') << "????";
    QTest::newRow("letters") << QByteArray("a.bc") << "a.bc";
    QTest::newRow("last a letter") << QByteArray("1.2x") << "1.2x";
    QTest::newRow("blanks") << QByteArray("    ") << "    ";
    QTest::newRow("negative") << QByteArray("-1.0") << "-1.0";
    QTest::newRow("comma") << QByteArray("1,20") << "1,20";
    QTest::newRow("no point") << QByteArray("1120") << "1120";
    // The literal is split because \x1B2 would be read as one escape. The four bytes are 1, the
    // point, ESC and 2.
    QTest::newRow("control") << QByteArray("1.\x1B"
                                           "2")
                             << "1.?2";
}

void Test_Answers::capabilities_version_not_digits() {
    QFETCH(QByteArray, version);
    QFETCH(QString, shown);
    for (int k = 0; k < 3; ++k) { // the device says it again at every reconnect
        Load_Answer(Make_Frame(0x2C, 0x24, CAP_Payload("KV-R4", version)));
        QVERIFY(!check_SCR_Block_Answer(Get_Block_CAP_Command));
    }
    QCOMPARE(KV.ECU_Version, 0);
    QCOMPARE(KV.GEN_Answer_Data_Num, 0); // nothing after the version was taken
    QCOMPARE(F.View.Versions_Calls, 0);
    QCOMPARE(F.View.ECU_Caption, QString());
    // Three refusals leave one message; otherwise a device that keeps reconnecting would fill the
    // window with the same text.
    QCOMPARE(F.View.Messages.size(), 1);
    QCOMPARE(F.View.Messages[0].Parent, int(MSG_Parent_GEN));
    QCOMPARE(F.View.Messages[0].Color, MSG_Color_Error);
    QCOMPARE(F.View.Messages[0].Text,
             "The device reports the firmware version \"" + shown +
                 "\", which is not a version: the program keeps asking until it reports one.");
}

// Too short for the 30 characters and the two lengths: refused before anything is shown.
void Test_Answers::capabilities_answer_too_short_data() {
    QTest::addColumn<int>("payload");
    QTest::newRow("no payload") << 0;
    QTest::newRow("name only") << 16;
    QTest::newRow("texts without lengths") << 30;
    // The texts take 30 bytes and the lengths 2, so 32 are needed and 31 is the nearest miss.
    QTest::newRow("one length short") << 31;
}

void Test_Answers::capabilities_answer_too_short() {
    QFETCH(int, payload);
    // The payload is cut before the frame is made, so the checksum still fits and the length alone
    // is wrong. With 31 payload bytes the frame has 34, which is the number the message gives.
    const QByteArray frame = Make_Frame(0x2C, 0x24, CAP_Payload("KV-R4", "1.20").left(payload));
    for (int k = 0; k < 2; ++k) {
        Load_Answer(frame);
        QVERIFY(!check_SCR_Block_Answer(Get_Block_CAP_Command));
    }
    QCOMPARE(KV.ECU_Version, 0);
    QCOMPARE(KV.GEN_Answer_Data_Num, 0);
    QCOMPARE(F.View.ECU_Caption, QString());
    QCOMPARE(F.View.Messages.size(), 1);
    QCOMPARE(F.View.Messages[0].Text,
             QString("The device's identification is %1 bytes long, too short for its name and "
                     "version: the program keeps asking.")
                 .arg(frame.size()));
}

// Firmware newer than the program knows: taken, every feature as for the newest it knows,
// and said once.
void Test_Answers::capabilities_version_newer_than_known_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("ecu_version");
    QTest::addColumn<bool>("noted");
    // The boundary: the newest known version gives no hint, and the next one up does.
    QTest::newRow("1.20 known") << QByteArray("1.20") << 120 << false;
    QTest::newRow("1.21") << QByteArray("1.21") << 121 << true;
    QTest::newRow("2.00") << QByteArray("2.00") << 200 << true;
    QTest::newRow("9.99") << QByteArray("9.99") << 999 << true;
}

void Test_Answers::capabilities_version_newer_than_known() {
    QFETCH(QByteArray, version);
    QFETCH(int, ecu_version);
    QFETCH(bool, noted);
    for (int k = 0; k < 2; ++k) {
        Load_Answer(Make_Frame(0x2C, 0x24, CAP_Payload("KV-R4", version)));
        QVERIFY(check_SCR_Block_Answer(Get_Block_CAP_Command));
    }
    // The reported version is kept as it is, 9.99 as 999, and is not brought down to 120, although
    // the features are those of 1.20.
    QCOMPARE(KV.ECU_Version, ecu_version);
    QCOMPARE(KV.CFG_Answer_Data_Num, 128);
    const View_Version_Controls& v = F.View.Versions;
    QVERIFY(v.Show_Config && v.CLV_Limit && v.CLV_Speed_Cruise && v.CLV_SpeedDiv && v.Speed_Limit &&
            v.Filters && v.CLV_Mul2);
    QCOMPARE(F.View.ECU_Caption, "KV-R4 " + QString::fromLatin1(version) + " 2021.03.24");
    QCOMPARE(F.View.Messages.size(), noted ? 1 : 0);
    if (!noted) return;
    QCOMPARE(F.View.Messages[0].Color, MSG_Color_Hint);
    QCOMPARE(F.View.Messages[0].Text,
             "The device's firmware " + QString::fromLatin1(version) +
                 " is newer than this program knows: its features are taken as for 1.20, the "
                 "newest it knows.");
}

void Test_Answers::capabilities_name_padding_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // The length is passed because the literal holds zeros, and without it the text would end at
    // the first one.
    QTest::newRow("NUL padding") << QByteArray("KV-R4\0\0\0\0\0\0\0\0\0\0\0", 16)
                                 << QStringLiteral("KV-R4");
    QTest::newRow("control characters and spaces at both ends")
        << QByteArray("\x01\x1F\t KV R4 \r\n\x20\0", 13) << QStringLiteral("KV R4");
    // Characters up to and including the blank are stripped, and only at the ends. DEL, the zero
    // in the middle and the no-break space A0 therefore stay.
    QTest::newRow("inside and above the space kept")
        << QByteArray("\x7FKV\0R4\xA0", 7) << QStringLiteral("\u007FKV") + QChar(0) + "R4\u00A0";
    // With no name left, the caption starts with the blank that stands before the version.
    QTest::newRow("nothing but padding") << QByteArray(16, '\0') << QString();
}

void Test_Answers::capabilities_name_padding() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    Load_Answer(Make_Frame(0x2C, 0x24, CAP_Payload(name, "1.20")));
    QVERIFY(FUN_Get_Block_CAP_Answer());
    QCOMPARE(F.View.ECU_Caption, shown + QStringLiteral(" 1.20 2021.03.24"));
}

void Test_Answers::general_data_fills_the_live_boxes() {
    Set_Test_Commands();
    KV.BUS_Connect = true;
    KV.Device_Connect = true;
    // Bits 0, 2 and 4 put slots 1, 3 and 5 in use. The other slots must show no value, although
    // the payload carries bytes for them too.
    CFG.Access = 0b00010101;
    CFG.Cmd_Idx[1] = 1;
    CFG.Cmd_Idx[3] = 2;
    CFG.Cmd_Idx[2] = 200; // a slot entry beyond the table reads as no command
    // A code the table does not know: the slot is in use all the same.
    CFG.Cmd_Idx[5] = static_cast<std::uint8_t>(Get_CMD_Index_SetNonameCmd(0x1234, 7));
    F.View.SCN_Open = true;
    Load_Answer(Make_Frame(0x2C, 0x25, GEN_Payload(CAN_Status_Exists | CAN_Status_Connect, 0)));
    FUN_Get_Block_GEN_Answer();

    QCOMPARE(F.View.RPM, QStringLiteral("1726")); // (0x1A * 256 + 0xF8) / 4
    QCOMPARE(F.View.Boxes[1].Caption, QStringLiteral("Speed, km/h"));
    QCOMPARE(F.View.Boxes[1].Value, QStringLiteral("1"));
    QCOMPARE(F.View.Boxes[3].Caption, QStringLiteral("Load, %"));
    QCOMPARE(F.View.Boxes[3].Value, QStringLiteral("30"));
    QCOMPARE(F.View.Boxes[5].Caption, QStringLiteral("Noname"));
    QCOMPARE(F.View.Boxes[5].Value, QStringLiteral("\u2014")); // no formula reads its bytes
    for (int k : {1, 3, 5})
        QVERIFY(!F.View.Boxes[k].Empty);
    // No command: no number that could pass for a measured 0.
    for (int k : {2, 4, 6, 7, 8}) {
        QCOMPARE(F.View.Boxes[k].Caption, QStringLiteral("Noname"));
        QCOMPARE(F.View.Boxes[k].Value, QString());
        QVERIFY(F.View.Boxes[k].Empty);
    }
    // One entry for each slot in use, holding the slot, A and B: slot 3 gives 3, 3, 30.
    QCOMPARE(F.View.DSP, (QList<std::array<int, 3>>{{1, 1, 10}, {3, 3, 30}, {5, 5, 50}}));
    QVERIFY(F.View.CLV_Limit_Unit.isEmpty()); // slot 2 is not in use
    QVERIFY(F.View.Memo_Answer.contains(QStringLiteral("Status: 03")));
    // An update of the memo that was begun must also have been ended.
    QVERIFY(!F.View.Memo_In_Update);

    // In listen mode the memo belongs to the listened frames.
    F.View.Memo_Answer.clear();
    KV.CAN_Listen_Mode = true;
    FUN_Get_Block_GEN_Answer();
    QVERIFY(F.View.Memo_Answer.isEmpty());
}

void Test_Answers::general_data_bus_lost_once() {
    KV.BUS_Connect = true;
    KV.Device_Connect = true;
    // The connect bit is missing while KV still says connected, which is the moment the bus is
    // lost. The second call gets the same answer with KV.BUS_Connect already false, so it has no
    // change to show.
    Load_Answer(Make_Frame(0x2C, 0x25, GEN_Payload(CAN_Status_Exists, 0)));
    FUN_Get_Block_GEN_Answer();
    FUN_Get_Block_GEN_Answer();
    QCOMPARE(F.View.Count(QStringLiteral("GEN_Bus_Bar_Wide(1)")), 1);
    QVERIFY(!F.View.Bus_Status_Visible);
    QVERIFY(!KV.BUS_Connect);
    // An answer that reports no bus must not put an engine speed on the screen, where it could
    // pass for a live value.
    QCOMPARE(F.View.Count(QStringLiteral("GEN_RPM")), 0);
    QCOMPARE(F.View.Count(QStringLiteral("CAN_Data")), 0);
}

void Test_Answers::general_data_queues_pid_and_listen_requests() {
    // The device repeats its flags in each answer until it is served. The parser sees them twice
    // here, and a request that is already waiting must not be queued again.
    Load_Answer(Make_Frame(0x2C, 0x25, GEN_Payload(CAN_Status_Listen, CAN_Events_Get_PIDs)));
    FUN_Get_Block_GEN_Answer();
    FUN_Get_Block_GEN_Answer();
    QCOMPARE(Get_SCR_Event_Command(), Event_Get_PID);
    QCOMPARE(Get_SCR_Event_Command(), Event_Get_LSN);
    // 0 means that the queue is empty: one request of each kind, the PID list first.
    QCOMPARE(Get_SCR_Event_Command(), 0);
}

void Test_Answers::configuration_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<Byte>("mode");
    QTest::addColumn<Byte>("switches");
    // speed, cruise, cruise-by, FAC on, FAC off, divisor, max on, max, filters, mul2, mul2 box
    QTest::addColumn<QList<int>>("expected");
    // The test's payload carries 70, 90, 9, 120 and 5A in the later bytes for each version. 1.11
    // must pass over them and keep the defaults 80, 80, 6 and 0.
    QTest::newRow("1.11 defaults")
        << 111 << Byte(0x0B) << Byte(0x1F) << QList<int>{0, 0, 0, 0x80, 0x80, 6, 0, 0, 0, 0, 0};
    // The cruise bytes count from this row on, but the divisor is still the default 6 although the
    // payload says 9.
    QTest::newRow("1.12 cruise") << 112 << Byte(0x0B) << Byte(0x1F)
                                 << QList<int>{1, 1, 1, 0x70, 0x90, 6, 0, 0, 0, 0, 0};
    // Cruise control off: the device applies no factor, and none is shown.
    QTest::newRow("1.12 no cruise")
        << 112 << Byte(0x0B) << Byte(0x01) << QList<int>{1, 0, 0, 0x80, 0x80, 6, 0, 0, 0, 0, 0};
    QTest::newRow("1.14 max speed")
        << 114 << Byte(0x0B) << Byte(0x1F) << QList<int>{1, 1, 1, 0x70, 0x90, 9, 1, 120, 0, 0, 0};
    // Switches 07 instead of 1F turn the speed limit off. Its value 120 is read all the same.
    QTest::newRow("1.14 max speed off")
        << 114 << Byte(0x0B) << Byte(0x07) << QList<int>{1, 1, 1, 0x70, 0x90, 9, 0, 120, 0, 0, 0};
    QTest::newRow("1.16 filters") << 116 << Byte(0x0B) << Byte(0x1F)
                                  << QList<int>{1, 1, 1, 0x70, 0x90, 9, 1, 120, 0x5A, 0, 0};
    QTest::newRow("1.20 bus") << 120 << Byte(0x0B) << Byte(0x1F)
                              << QList<int>{1, 1, 1, 0x70, 0x90, 9, 1, 120, 0x5A, 1, 1};
    // The switches are those of the row above, but the mode lacks the bus bit, so CLV_Mul2 stays
    // off and its box disabled.
    QTest::newRow("1.20 OBD") << 120 << Byte(0x0A) << Byte(0x1F)
                              << QList<int>{1, 1, 1, 0x70, 0x90, 9, 1, 120, 0x5A, 0, 0};
}

void Test_Answers::configuration() {
    QFETCH(int, version);
    QFETCH(Byte, mode);
    QFETCH(Byte, switches);
    QFETCH(QList<int>, expected);
    // The version decides which payload bytes are read. It is otherwise set by the capabilities
    // answer, so it has to be in place before the parser runs.
    KV.ECU_Version = static_cast<std::uint16_t>(version);
    F.View.SCN_Open = true;
    F.View.CAR_Open = true;
    QByteArray p(128, '\0');
    p[0] = static_cast<char>(mode | CFG_Mode_CLV_FAC);
    p[1] = 3; // 125 kbit/s
    // Only the first two slots are in use, so the 77 bytes that fill slots 3 to 8 must not turn up
    // in CFG.Cmd_Code.
    p[2] = 0b00000011;
    p[3] = 4;
    p[4] = 5;
    p[5] = 6;
    // A code is sent as two halves of 16 bits, the upper half first and the low byte first within
    // a half. FE 18 is 18FE and 00 F1 is F100, together 18FEF100.
    const QByteArray slot1 = Hex("FE 18 00 F1"), slot2 = Hex("F0 0C 00 04");
    for (int i = 0; i < 4; ++i)
        p[6 + i] = slot1[i], p[10 + i] = slot2[i];
    for (int i = 14; i < 38; ++i)
        p[i] = static_cast<char>(0x77); // unused slots: ignored
    p[38] = 2;                          // first bytes
    p[39] = 3;
    p[46] = 'X';
    // The first figure counts from the header as 0, and the 2 takes off header and command. 64 - 2
    // is payload byte 62, right behind the vehicle number at 46 to 61.
    p[64 - 2] = 90;
    p[65 - 2] = 85;
    p[66 - 2] = static_cast<char>(switches);
    p[68 - 2] = 0x70;
    p[69 - 2] = static_cast<char>(0x90);
    p[70 - 2] = 9;
    p[71 - 2] = 120;
    p[72 - 2] = 0x5A;
    // The old versions get the full 128 bytes too, so what they leave out is left out because of
    // the version and not for lack of data.
    Load_Answer(Make_Frame(0x2C, 0x26, p));
    FUN_Get_Block_CFG_Answer();

    QCOMPARE(CFG.Bus, bool(mode & CFG_Mode_Bus));
    QCOMPARE(CFG.Format, true);
    QCOMPARE(CFG.Connect, true);
    QVERIFY(CFG.CLV_FAC);
    QCOMPARE(CFG.Protocol, Byte(CFG.Bus ? 1 : 0));
    QCOMPARE(CFG.Speed, 3);
    QCOMPARE(CFG.Cmd_Code[1], 0x18FEF100u);
    QCOMPARE(CFG.Cmd_Code[2], 0x0CF00400u);
    QCOMPARE(CFG.Cmd_Byte[1], 2);
    QCOMPARE(CFG.Cmd_Byte[2], 3);
    QCOMPARE(CFG.Cmd_Code[3], 0u);
    QCOMPARE(CFG.Cmd_Idx[3], 0);
    QVERIFY(CFG.Cmd_Idx[1] >= 1); // known or added as a nameless entry
    QCOMPARE(CFG.CLV_Limit, 90);
    QCOMPARE(CFG.CLV_Off, 85);
    // Flags and bytes are gathered as numbers in the order of the expected column. The last one is
    // the state of the box in the window and not a field of CFG.
    const QList<int> got{CFG.CLV_Speed,   CFG.CLV_Cruise,   CFG.CLV_CruiseBy,       CFG.CLV_FAC_On,
                         CFG.CLV_FAC_Off, CFG.CLV_SpeedDiv, CFG.Max_Speed_On,       CFG.Max_Speed,
                         CFG.ADR_Filters, CFG.CLV_Mul2,     F.View.CLV_Mul2_Enabled};
    QCOMPARE(got, expected);
    if (version >= 116) {
        QCOMPARE(F.View.Filter_Busy, QList<bool>(8, true));
        QVERIFY(!KV.Global_Busy);
        // The filter byte 5A is 01011010: bits 1, 3, 4 and 6 stand for slots 2, 4, 5 and 7. Slot 2
        // is therefore filtered and slot 1 is not.
        QCOMPARE(F.View.Boxes[2].Filter, true);
        QCOMPARE(F.View.Boxes[1].Filter, false);
        QCOMPARE(CFG.Cmd_Filter[7], true);
    } else {
        QVERIFY(F.View.Filter_Busy.isEmpty());
    }
    QCOMPARE(F.View.Events_Title, QStringLiteral("Cars support"));
    QCOMPARE(F.View.Events_Label, CFG_Default_Row().Name);
    QCOMPARE(F.View.Events_Memo, CFG_Default_Row().Support);
    QCOMPARE(SCN_Command.CAN_Bus_Type, QStringLiteral("Format: 29 bit extendet"));
    QCOMPARE(SCN_Command.CAN_Bus_Format, QStringLiteral(" Bit rate: 125 kbaud"));
    QCOMPARE(F.View.SCN_Form_Refreshes, 1);
    QCOMPARE(F.View.CAR_Form_Refreshes, 1);
}

void Test_Answers::configuration_vehicle_number_data() {
    QTest::addColumn<QByteArray>("bytes"); // positions 49..64
    QTest::addColumn<QString>("number");
    QTest::newRow("ended by FF") << QByteArray("AB123").leftJustified(16, '\xFF') << "AB123";
    // Zeros and FF are skipped and do not end the number, so the letters behind them still count.
    // The literal is split because \xFFC would be read as one escape.
    QTest::newRow("gaps of 0 and FF") << QByteArray("A\0B\xFF"
                                                    "C",
                                                    5)
                                             .leftJustified(16, '\0')
                                      << "ABC";
    // Dots, slash, colon, star and the bytes from 7F up are dropped, while the blank, the
    // underscore and the hyphen stay.
    QTest::newRow("not file-name characters")
        << QByteArray("../A:B*1\xE4 2\x7F\x80_-").leftJustified(16, '\xFF') << "AB1 2_-";
    // All 16 places are filled and no end mark follows, so the parser has to stop by count.
    QTest::newRow("all 16") << QByteArray("0123456789abcdef") << "0123456789abcdef";
    QTest::newRow("none") << QByteArray(16, '\xFF') << "";
}

void Test_Answers::configuration_vehicle_number() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, number);
    QByteArray p(64, '\0');
    // Payload 46 to 61 is positions 49 to 64 in the answer buffer, which counts from 1 and holds
    // header and command first.
    for (int i = 0; i < 16; ++i)
        p[46 + i] = bytes[i];
    Load_Answer(Make_Frame(0x2C, 0x26, p));
    FUN_Get_Block_CFG_Answer();
    QCOMPARE(CFG.CAR_Data_Num, number);
}

void Test_Answers::scan_answer_texts_data() {
    QTest::addColumn<Byte>("status");
    QTest::addColumn<Byte>("mode");
    QTest::addColumn<Byte>("code");
    QTest::addColumn<Byte>("count");
    QTest::addColumn<bool>("scan_mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");
    // The figure in brackets is what is left of the search, 39 less the count: 39 - 10 = 29. The
    // bar shows the count itself.
    QTest::newRow("searching J1939")
        << Byte(1) << Byte(CFG_Mode_Bus | CFG_Mode_Scan) << Byte(1) << Byte(10) << false
        << "Search (29) : CAN J1939\nFormat: 11 bit standart\nBit rate: 250 kbaud" << 10;
    QTest::newRow("searching OBD 29 bit")
        << Byte(1) << Byte(CFG_Mode_Format | CFG_Mode_Scan) << Byte(0) << Byte(0) << false
        << "Search (39) : OBD ISO 15765-4\nFormat: 29 bit extendet\nBit rate: 500 kbaud" << 0;
    // The mode has no scan bit, but a scan the user started shows as a search all the same.
    // Without it, the same mode reads "Auto scan disabled", as a row below shows.
    QTest::newRow("user scan without auto scan")
        << Byte(1) << Byte(0) << Byte(5) << Byte(38) << true
        << "Search (1) : OBD ISO 15765-4\nFormat: 11 bit standart\nBit rate: 83 kbaud" << 38;
    // The text gives the plain difference, 39 - 200 = -161, while the bar stops at
    // BUS_Scanning_Num.
    QTest::newRow("count past the search length")
        << Byte(1) << Byte(CFG_Mode_Scan) << Byte(3) << Byte(200) << false
        << "Search (-161) : OBD ISO 15765-4\nFormat: 11 bit standart\nBit rate: 125 kbaud"
        << BUS_Scanning_Num;
    QTest::newRow("auto scan disabled") << Byte(1) << Byte(0) << Byte(0) << Byte(3) << false
                                        << "Disconnect.\nAuto scan disabled" << 0;
    QTest::newRow("not found") << Byte(CAN_Status_Not_Bus) << Byte(CFG_Mode_Scan) << Byte(0)
                               << Byte(39) << false << "Search stopped.\nProtocol not detected"
                               << 0;
}

void Test_Answers::scan_answer_texts() {
    QFETCH(Byte, status);
    QFETCH(Byte, mode);
    QFETCH(Byte, code);
    QFETCH(Byte, count);
    QFETCH(bool, scan_mode);
    QFETCH(QString, text);
    QFETCH(int, bar);
    KV.Device_Connect = true;
    KV.CAN_Scan_Mode = scan_mode;
    // Order of the scan payload: mode, bit rate code, status, count.
    Load_Answer(Make_Frame(0x2C, 0x29, Bytes({mode, code, status, count})));
    FUN_Get_Block_SCN_Answer();
    QCOMPARE(F.View.Bus_Text, text);
    QCOMPARE(F.View.Bus_Bar, bar);
    QVERIFY(!KV.BUS_Connect);
    QCOMPARE(KV.CAN_Status, status);
    // Still searching: the status label is hidden and the bar spans the panel.
    QVERIFY(!F.View.Bus_Status_Visible);
    QVERIFY(F.View.Bus_Bar_Wide);
}

void Test_Answers::scan_answer_connects() {
    KV.Device_Connect = true;
    KV.CAN_Scan_Mode = true;
    F.View.SCN_Open = true;
    // The text shown on connecting is built from these two strings and not from the scan answer,
    // so they have to be set before it arrives.
    SCN_Command.CAN_Bus_Type = QStringLiteral("Format: 11 bit standart");
    SCN_Command.CAN_Bus_Format = QStringLiteral(" Bit rate: 250 kbaud");
    // Status 1 says that the module exists but has no bus, so the search goes on. The next answer
    // has status 3, with the connect bit added.
    Load_Answer(Make_Frame(0x2C, 0x29, Bytes({CFG_Mode_Scan, 1, 1, 20})));
    FUN_Get_Block_SCN_Answer();
    QVERIFY(!F.View.Bus_Status_Visible);
    Load_Answer(Make_Frame(0x2C, 0x29, Bytes({CFG_Mode_Bus, 1, 3, 20})));
    FUN_Get_Block_SCN_Answer();
    QVERIFY(KV.BUS_Connect);
    QVERIFY(!KV.CAN_Scan_Mode);
    QVERIFY(F.View.Bus_Status_Visible);
    QVERIFY(!F.View.Bus_Bar_Wide);
    QCOMPARE(F.View.Bus_Bar, BUS_Scanning_Num);
    QVERIFY(!F.View.PIDs_Visible); // internal bus: no PIDs
    QCOMPARE(F.View.Bus_Status_Text, QStringLiteral("Connect"));
    QCOMPARE(F.View.Bus_Text,
             CFG_Default_Row().Name + "\nFormat: 11 bit standart\n Bit rate: 250 kbaud");
    // The status memo of a scan answer leaves out the channel lines.
    CFG.Access = 1;
    QVERIFY(F.View.Memo_Answer.contains(QStringLiteral("BUS protocol: found")));
    QVERIFY(!F.View.Memo_Answer.join('\n').contains(QStringLiteral("Channel")));
}

void Test_Answers::scan_answer_without_device() {
    Load_Answer(Make_Frame(0x2C, 0x29, Bytes({0, 0, CAN_Status_Connect, 0})));
    FUN_Get_Block_SCN_Answer();
    QVERIFY(KV.BUS_Connect);
    QCOMPARE(F.View.Bus_Status_Text, QStringLiteral("Connect"));
    // With KV.Device_Connect not set, a lost bus reads plainly "Disconnect" in both windows,
    // without the search or auto scan texts, and the bar goes back to 0.
    Load_Answer(Make_Frame(0x2C, 0x29, Bytes({0, 0, 0, 0})));
    FUN_Get_Block_SCN_Answer();
    QVERIFY(!KV.BUS_Connect);
    QCOMPARE(F.View.Bus_Text, QStringLiteral("Disconnect"));
    QCOMPARE(F.View.Bus_Status_Text, QStringLiteral("Disconnect"));
    QCOMPARE(F.View.SCN_Bus_Status, QStringLiteral("Disconnect"));
    QCOMPARE(F.View.Bus_Bar, 0);
}

void Test_Answers::status_memo_lines() {
    Set_Test_Commands();
    KV.BUS_Connect = true;
    KV.Device_Connect = true;
    // Only slot 1 is in use, so the memo must end after one channel block, and the second PWM
    // value FF does not appear in it.
    CFG.Access = 0b00000001;
    CFG.Cmd_Idx[1] = 1;
    CFG.CLV_Cruise = true;
    F.View.SCN_Open = true;
    F.View.Byte_Open = true;
    Load_Answer(Make_Frame(0x2C, 0x25, GEN_Payload(3, 0x2A)));
    FUN_Get_Block_GEN_Answer();
    // The whole memo is compared, so the order of the lines and the empty ones between the blocks
    // count as well. PWM 80 is half of the byte's range and reads as 2.50 volts.
    const QStringList expected{
        "Status: 03",
        "CAN module: Turn On",
        "BUS condition: connected",
        "BUS protocol: found",
        "Scanning mode: Turn Off",
        "Listen mode: Turn Off",
        "",
        "Event: 2A",
        "PID`s mode: not read",
        "Receiver: Turn On",
        "Transmit pause: Turn Off",
        "Cruise control: Active",
        "Wait answer: Turn On",
        "Error timer: Turn Off",
        "Search timer: Turn Off",
        "",
        "Channel 1",
        "Name: Speed",
        "Data: 1 km/h",
        "PWM : 80",
        "PWM : 2.50, Volt",
        "B2A1D4C3 : 10 20 30 40 50 60 70 80 ",
        "",
    };
    QCOMPARE(F.View.Memo_Answer, expected);
    QCOMPARE(F.View.Cruise_Active, 1);
    QCOMPARE(F.View.Byte_Refreshed, QList<int>{1});
    // The data bytes of the record are kept from index 1 on, so the first is at 1 and the eighth
    // at 8.
    QCOMPARE(SCR_Answer.Byte_CMD[1], 0x10);
    QCOMPARE(SCR_Answer.Byte_CMD[8], 0x80);
}

void Test_Answers::connected_bus_texts() {
    F.View.SCN_Open = true;
    KV.BUS_Connect = true;
    KV.Device_Connect = true;
    CFG.CAR_Data_Num = QStringLiteral("AB123");
    SCN_Command.CAN_Bus_Type = QStringLiteral("Format: 29 bit extendet");
    SCN_Command.CAN_Bus_Format = QStringLiteral(" Bit rate: 500 kbaud");
    CAN_Show_Connect_Bus(true);
    QCOMPARE(F.View.SCN_Bus_Status,
             QStringLiteral("Format: 29 bit extendet  Bit rate: 500 kbaud File: AB123"));
    QVERIFY(F.View.SCN_Bar_Full);
    // A request pulses both bars while connected.
    CAN_Show_Connect_Bus(false);
    QCOMPARE(F.View.Bus_Bar, 0);
    QVERIFY(!F.View.SCN_Bar_Full);
    QCOMPARE(F.View.Bus_Status_Text, QStringLiteral("Connect"));
}

void Test_Answers::frame_record_text() {
    Load_Answer(Make_Frame(0x2C, 0x2C, Hex("A1 B2 C3 D4 10 20 30 40 50 60 70 80")));
    // 3 is the buffer position of the first payload byte. The identifier is put together as two
    // halves with the low byte first: A1 B2 gives B2A1 and C3 D4 gives D4C3.
    QCOMPARE(Show_Answer_ID_and_Data(3), QStringLiteral("B2A1D4C3 : 10 20 30 40 50 60 70 80 "));
    QCOMPARE(F.View.Memo_Answer.last(), QStringLiteral("B2A1D4C3 : 10 20 30 40 50 60 70 80 "));
    QCOMPARE(SCR_Answer.Byte_CMD,
             (std::array<Byte, 9>{0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}));
    // A record that would reach past the buffer is not read.
    QCOMPARE(Show_Answer_ID_and_Data(245), QString());
    QCOMPARE(Show_Answer_ID_and_Data(0), QString());
    // The record is all zeros but still has its full text: 8 digits, 3 characters for the colon
    // with its blanks, and 8 times 3 for the bytes make 35.
    QCOMPARE(Show_Answer_ID_and_Data(244).size(), 35);
    // Listen mode off: nothing on disk.
    QVERIFY(!QFileInfo::exists(KV.LOG_File_Path));
    QVERIFY(!QFileInfo::exists(KV.CMD_File_Path + QStringLiteral("B2A1D4C3.cmd")));
}

void Test_Answers::frame_record_in_listen_mode_is_recorded() {
    KV.CAN_Listen_Mode = true;
    Load_Answer(Make_Frame(0x2C, 0x2C, Hex("A1 B2 C3 D4 10 20 30 40 50 60 70 80")));
    // Called twice so that the file shows a second frame being added behind the first and not
    // written over it.
    Show_Answer_ID_and_Data(3);
    Show_Answer_ID_and_Data(3);
    QCOMPARE(Test_Read_File(KV.CMD_File_Path + QStringLiteral("B2A1D4C3.cmd")),
             QByteArray("10 20 30 40 50 60 70 80 \r\n10 20 30 40 50 60 70 80 \r\n"));
    QVERIFY(Test_Read_File(KV.LOG_File_Path).contains("B2A1D4C3"));
}

void Test_Answers::listen_answer_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("scn_open");
    QTest::addColumn<int>("lines");
    // A record takes 12 bytes, so 30 hold two and the 6 left over are ignored.
    QTest::newRow("30 bytes: two records") << 30 << true << 2;
    QTest::newRow("11 bytes: none") << 11 << true << 0;
    QTest::newRow("252 bytes: 21") << 252 << true << 21;
    // 255 bytes are 21 records and 3 bytes over. The frame is longer than the buffer, but the last
    // whole record still lies inside it, at 243 to 254.
    QTest::newRow("255 bytes: what fits") << 255 << true << 21;
    // Listening records whether the scanning window is open or not.
    QTest::newRow("window closed") << 30 << false << 2;
}

void Test_Answers::listen_answer() {
    QFETCH(int, length);
    QFETCH(bool, scn_open);
    QFETCH(int, lines);
    F.View.SCN_Open = scn_open;
    // The parser takes the payload length from here and not from the frame, so the two have to be
    // set to match.
    KV.LSN_Answer_Data_Num = static_cast<Byte>(length);
    QByteArray p;
    for (int i = 0; i < length; ++i)
        p.append(static_cast<char>(i));
    Load_Answer(Make_Frame(0x2C, 0x2C, p).left(Answer_Length(length)));
    FUN_Get_Block_LSN_Answer();
    QCOMPARE(F.View.Memo_Answer.size(), lines);
    if (lines > 0) {
        // Payload byte i has the value i, so the first record is 00 01 02 03 and then 04 to 0B.
        // Its identifier reads 01000302 after the bytes are swapped within each half.
        QCOMPARE(F.View.Memo_Answer[0], QStringLiteral("01000302 : 04 05 06 07 08 09 0A 0B "));
        QCOMPARE(F.View.Count(QStringLiteral("SCN_Memo_Answer_Begin")), 1);
    }
}

void Test_Answers::pid_answer() {
    Copy_Default_Command_Files();
    // The command table has to be loaded first, as the vehicle's list is built from it when the
    // PIDs arrive.
    Load_CAN_Command();
    Load_Answer(Make_Frame(0x2C, 0x28, Hex("BE 1F A8 13 00 00 00 00 00 00 00 00 00 00 00 01")));
    FUN_Get_Block_PID_Answer();
    // The 16 bytes are kept from index 1 on, so the first, BE, is at 1 and the last, 01, at 16.
    QCOMPARE(Scan_Types.CMD_OBD_PIDs[1], 0xBE);
    QCOMPARE(Scan_Types.CMD_OBD_PIDs[16], 0x01);
    QCOMPARE(F.View.SCN_PIDs_Refreshes, 1);
    QVERIFY(Scan_Types.CMD_OBD_Commands[0] > 0); // the vehicle's list was rebuilt
}

// The recording view takes the place of the windows, so a main with a QCoreApplication is enough
// and no display is needed.
QTEST_GUILESS_MAIN(Test_Answers)
#include "tst_answers.moc"
