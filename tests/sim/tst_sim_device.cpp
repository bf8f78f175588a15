// The simulated controller, checked byte by byte from outside with a frame helper of the
// test's own (nothing of the program's or the device's frame code).

#include "Sim_Test_Frames.h"
#include "common/Test_Common.h"
#include "sim/Sim_Device.h"
#include "sim/Sim_Faults.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

QByteArray Word(int in_Value) {
    QByteArray w;
    w.append(char(in_Value >> 8));
    w.append(char(in_Value & 0xFF));
    return w;
}

// Frame byte at 1-based position in_Pos.
int At(const QByteArray& in_Frame, int in_Pos) {
    return static_cast<std::uint8_t>(in_Frame.at(in_Pos - 1));
}

bool Valid(const QByteArray& in_Frame, std::uint8_t in_Command) {
    return in_Frame.size() >= 3 && At(in_Frame, 1) == 0x2C && At(in_Frame, 2) == in_Command &&
           At(in_Frame, int(in_Frame.size())) == Sum(in_Frame, in_Frame.size() - 1);
}

// 32-bit identifier in the device's word order starting at 1-based in_Pos.
std::uint32_t Identifier(const QByteArray& in_Frame, int in_Pos) {
    return std::uint32_t(At(in_Frame, in_Pos + 1)) << 24 |
           std::uint32_t(At(in_Frame, in_Pos)) << 16 |
           std::uint32_t(At(in_Frame, in_Pos + 3)) << 8 | std::uint32_t(At(in_Frame, in_Pos + 2));
}

QByteArray Random_Bytes(QRandomGenerator& in_Random, int in_Count) {
    QByteArray b(in_Count, '\0');
    for (char& c : b)
        c = char(in_Random.bounded(256));
    return b;
}

} // namespace

Q_DECLARE_METATYPE(Sim_Bus)
Q_DECLARE_METATYPE(Sim_Settings)

class tst_Sim_Device : public QObject {
    Q_OBJECT

private slots:
    void init() { Test_Reset_Records(); }
    void identification_data();
    void identification();
    void capabilities_data();
    void capabilities();
    void configuration_write_read_data();
    void configuration_write_read();
    void configuration_needs_announcement();
    void line_cut_at_the_configuration_write();
    void fault_options_data();
    void fault_options();
    void bus_search_data();
    void bus_search();
    void scan_commands();
    void general_data_live_values();
    void general_data_drive_cycle_data();
    void general_data_drive_cycle();
    void general_data_slots_follow_the_block_data();
    void general_data_slots_follow_the_block();
    void general_data_j1939_records();
    void pid_event_and_bitmaps();
    void listen_mode();
    void listen_length_setting();
    void reset_command();
    void faults_data();
    void faults();
    void short_and_long_payloads();
    void any_chunking_data();
    void any_chunking();
    void bad_frames_ignored_data();
    void bad_frames_ignored();
    void garbage_never_stalls();
    void received_frames_recorded();
};

void tst_Sim_Device::identification_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("cap");
    QTest::newRow("supported") << 13 << 32;
    QTest::newRow("too new") << 14 << 32;
    QTest::newRow("longer capabilities") << 13 << 40;
}

void tst_Sim_Device::identification() {
    QFETCH(int, generation);
    QFETCH(int, cap);
    Sim_Settings s;
    s.Generation = std::uint8_t(generation);
    s.CAP_Data_Num = std::uint8_t(cap);
    TSim_Device device(s);
    const QByteArray a = device.Receive(Req(0x21));
    QCOMPARE(a.size(), 5);
    QVERIFY(Valid(a, 0x21));
    QCOMPARE(At(a, 3), generation);
    QCOMPARE(At(a, 4), cap);
}

void tst_Sim_Device::capabilities_data() {
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("1.05") << 105 << 32 << QByteArray("1.05");
    QTest::newRow("1.11") << 111 << 32 << QByteArray("1.11");
    QTest::newRow("1.12") << 112 << 32 << QByteArray("1.12");
    QTest::newRow("1.20 padded") << 120 << 40 << QByteArray("1.20");
}

void tst_Sim_Device::capabilities() {
    QFETCH(int, firmware);
    QFETCH(int, cap);
    QFETCH(QByteArray, version);
    Sim_Settings s;
    s.Firmware = firmware;
    s.CAP_Data_Num = std::uint8_t(cap);
    s.SCN_Data_Num = 6;
    s.GEN_Data_Num = 50;
    TSim_Device device(s);
    const QByteArray a = device.Receive(Req(0x24));
    QCOMPARE(a.size(), cap + 3);
    QVERIFY(Valid(a, 0x24));
    QCOMPARE(a.mid(2, 16), QByteArray("KV-R4           "));
    QCOMPARE(a.mid(18, 10), QByteArray("2021.03.24"));
    QCOMPARE(a.mid(28, 4), version);
    QCOMPARE(At(a, 33), 6);
    QCOMPARE(At(a, 34), 50);
    QCOMPARE(a.mid(34, cap - 32), QByteArray(cap - 32, '\0'));
}

void tst_Sim_Device::configuration_write_read_data() {
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("block");
    QTest::newRow("1.05") << 105 << 64;
    QTest::newRow("1.11") << 111 << 64;
    QTest::newRow("1.12") << 112 << 128;
    QTest::newRow("1.20") << 120 << 128;
}

void tst_Sim_Device::configuration_write_read() {
    QFETCH(int, firmware);
    QFETCH(int, block);
    Sim_Settings s;
    s.Firmware = firmware;
    TSim_Device device(s);

    const QByteArray before = device.Receive(Req(0x26));
    QCOMPARE(before.size(), block + 3);
    QVERIFY(Valid(before, 0x26));

    QRandomGenerator random(static_cast<quint32>(firmware));
    const QByteArray written = Random_Bytes(random, block);
    const QByteArray set = Req(0x27, written);

    // The announcement of the other block length is taken, but the frame is then refused.
    const int wrong = block == 64 ? 131 : 67;
    QCOMPARE(device.Receive(Req(0x22, Word(wrong))), Req(0x22, {}));
    QVERIFY(device.Receive(Req(0x27, Random_Bytes(random, wrong - 3))).isEmpty());
    QCOMPARE(device.Receive(Req(0x26)), before);

    QCOMPARE(device.Receive(Req(0x22, Word(block + 3))), Req(0x22, {}));
    QCOMPARE(device.Receive(set), Req(0x27, {}));
    QCOMPARE(device.Config_Block(), written);
    QCOMPARE(device.Receive(Req(0x26)), Req(0x26, written));

    // A repeated frame (the program's retry) needs no new announcement.
    QCOMPARE(device.Receive(set), Req(0x27, {}));
}

void tst_Sim_Device::configuration_needs_announcement() {
    TSim_Device device;
    const QByteArray before = device.Config_Block();
    QVERIFY(device.Receive(Req(0x27, QByteArray(128, 'x'))).isEmpty());
    QCOMPARE(device.Config_Block(), before);
    // An announcement that no frame buffer holds is not kept.
    QCOMPARE(device.Receive(Req(0x22, Word(300))), Req(0x22, {}));
    QVERIFY(device.Receive(Req(0x27, QByteArray(128, 'x'))).isEmpty());
    QCOMPARE(device.Config_Block(), before);
    // Still listening afterwards.
    QVERIFY(Valid(device.Receive(Req(0x21)), 0x21));
}

void tst_Sim_Device::line_cut_at_the_configuration_write() {
    Sim_Settings s;
    s.CFG_Write_Lost_Frames = 3;
    TSim_Device device(s);
    const QByteArray before = device.Config_Block();
    const QByteArray set = Req(0x27, QByteArray(before.size(), 'x'));
    QCOMPARE(device.Receive(Req(0x22, Word(before.size() + 3))), Req(0x22, {}));
    // The write and the two frames after it are not heard; the block stays.
    QVERIFY(device.Receive(set).isEmpty());
    QVERIFY(device.Receive(Req(0x21)).isEmpty());
    QVERIFY(device.Receive(Req(0x26)).isEmpty());
    QCOMPARE(device.Config_Block(), before);
    // Then the line is whole again, for good: the write's retry is kept.
    QVERIFY(Valid(device.Receive(Req(0x21)), 0x21));
    QCOMPARE(device.Receive(set), Req(0x27, {}));
    QCOMPARE(device.Config_Block(), QByteArray(before.size(), 'x'));
}

void tst_Sim_Device::fault_options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("fault_byte");
    QTest::addColumn<bool>("alter");
    QTest::addColumn<int>("write_lost");
    QTest::addColumn<int>("lost_block");
    QTest::newRow("none") << QStringList() << "" << 0 << false << 0 << 0;
    QTest::newRow("drop") << QStringList{"--drop-config-byte", "6"} << "" << 6 << false << 0 << 0;
    QTest::newRow("alter") << QStringList{"--alter-config-byte", "50"} << "" << 50 << true << 0 << 0;
    QTest::newRow("cuts") << QStringList{"--cut-at-config-write", "4", "--cut-at-block", "20"}
                          << "" << 0 << false << 4 << 20;
    QTest::newRow("header byte") << QStringList{"--drop-config-byte", "2"}
                                 << "--drop-config-byte takes a number 3..255" << 0 << false << 0 << 0;
    QTest::newRow("not a number") << QStringList{"--cut-at-block", "x"}
                                  << "--cut-at-block takes a number 1..100000" << 0 << false << 0 << 0;
    QTest::newRow("both") << QStringList{"--drop-config-byte", "6", "--alter-config-byte", "6"}
                          << "--drop-config-byte and --alter-config-byte exclude each other" << 0
                          << false << 0 << 0;
}

void tst_Sim_Device::fault_options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QCommandLineParser parser;
    TSim_Fault_Options faults;
    faults.Add_To(parser);
    QVERIFY(parser.parse(QStringList{"kvr4-sim"} + arguments));
    Sim_Settings s;
    QCOMPARE(faults.Apply(parser, s), error);
    if (!error.isEmpty()) return;
    QTEST(s.CFG_Fault_Byte, "fault_byte");
    QTEST(s.CFG_Fault_Alter, "alter");
    QTEST(s.CFG_Write_Lost_Frames, "write_lost");
    QTEST(s.Loader.Lost_At_Block, "lost_block");
}

void tst_Sim_Device::bus_search_data() {
    QTest::addColumn<Sim_Bus>("bus");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("result_status"); // status bits after the search
    QTest::newRow("connected") << Sim_Bus::Connected << 39 << 0x03;
    QTest::newRow("search 39") << Sim_Bus::Search << 39 << 0x03;
    QTest::newRow("search 3") << Sim_Bus::Search << 3 << 0x03;
    QTest::newRow("not found") << Sim_Bus::NotFound << 39 << 0x05;
    QTest::newRow("search 0") << Sim_Bus::Search << 0 << 0x03;
}

void tst_Sim_Device::bus_search() {
    QFETCH(Sim_Bus, bus);
    QFETCH(int, steps);
    QFETCH(int, result_status);
    Sim_Settings s;
    s.Bus = bus;
    s.Search_Steps = steps;
    TSim_Device device(s);
    const int searching = bus == Sim_Bus::Connected ? 0 : steps;
    for (int i = 0; i < searching; ++i) {
        QVERIFY(device.Scan_Mode());
        // The general data tells the same state, and has no live values yet.
        const QByteArray g = device.Receive(Req(0x25));
        QCOMPARE(At(g, 3), 0x01 | 0x08);
        QCOMPARE(g.mid(30, 18), QByteArray(18, '\0'));
        const QByteArray a = device.Receive(Req(0x29));
        QCOMPARE(a.size(), 7);
        QVERIFY(Valid(a, 0x29));
        QCOMPARE(At(a, 6), i);           // counts up
        QCOMPARE(At(a, 5), 0x01 | 0x08); // module on, scanning
        QVERIFY(At(a, 3) & 0x04);        // automatic scan
    }
    for (int i = 0; i < 2; ++i) {
        const QByteArray a = device.Receive(Req(0x29));
        QVERIFY(Valid(a, 0x29));
        QCOMPARE(At(a, 5), result_status);
        QCOMPARE(At(a, 6), searching);
        QCOMPARE(At(a, 3), 0x04); // OBD ISO 15765-4, 11 bit, automatic scan
        QCOMPARE(At(a, 4), 0);    // 500k
        QCOMPARE(At(device.Receive(Req(0x25)), 3), result_status);
    }
    QCOMPARE(device.Bus_Connected(), result_status == 0x03);
}

void tst_Sim_Device::scan_commands() {
    Sim_Settings s;
    s.Bus = Sim_Bus::NotFound;
    s.Search_Steps = 2;
    TSim_Device device(s);
    for (int i = 0; i < 3; ++i)
        device.Receive(Req(0x29));
    QCOMPARE(At(device.Receive(Req(0x29)), 5), 0x05);

    // "Start scanning" runs the search again from the start.
    QCOMPARE(device.Receive(Req(0x23, Word(2))), Req(0x23, {}));
    QByteArray a = device.Receive(Req(0x29));
    QCOMPARE(At(a, 5), 0x09);
    QCOMPARE(At(a, 6), 0);

    // "Stop scanning" while searching: neither connected nor searching, automatic scan off.
    QCOMPARE(device.Receive(Req(0x23, Word(4))), Req(0x23, {}));
    a = device.Receive(Req(0x29));
    QCOMPARE(At(a, 5), 0x01);
    QCOMPARE(At(a, 3) & 0x04, 0);
    QVERIFY(!device.Scan_Mode());

    // A J1939 bus, once found, is reported as J1939 with 29-bit identifiers at 250k.
    Sim_Settings j;
    j.J1939 = true;
    TSim_Device truck(j);
    a = truck.Receive(Req(0x29));
    QCOMPARE(At(a, 3), 0x01 | 0x02 | 0x04);
    QCOMPARE(At(a, 4), 1);
    QCOMPARE(At(a, 5), 0x03);
}

void tst_Sim_Device::general_data_live_values() {
    TSim_Device device;
    for (int i = 0; i < 500; ++i) {
        const QByteArray a = device.Receive(Req(0x25));
        QCOMPARE(a.size(), 49);
        QVERIFY(Valid(a, 0x25));
        QCOMPARE(At(a, 3), 0x03);     // module on, bus connected
        QVERIFY(At(a, 4) & 0x02);     // receiver on
        QCOMPARE(At(a, 4) & 0x01, 0); // no PID event
        QCOMPARE(Identifier(a, 7), 0x7E8u);
        QCOMPARE(Identifier(a, 19), 0x7E8u);
        // Channel 2 carries the engine speed answer; its bytes are the engine speed bytes.
        QCOMPARE(a.mid(22, 3), QByteArray("\x04\x41\x0C", 3));
        QCOMPARE(a.mid(25, 2), a.mid(30, 2));
        const int rpm = (At(a, 31) * 256 + At(a, 32)) / 4;
        QVERIFY2(rpm >= 600 && rpm <= 7000, qPrintable(QString::number(rpm)));
        QCOMPARE(At(a, 33), At(a, 10 + 4));            // slot 1 is the road speed of channel 1
        QCOMPARE(a.mid(34, 2), a.mid(30, 2));          // slot 2 the engine speed
        QCOMPARE(a.mid(36, 12), QByteArray(12, '\0')); // slots 3..8 not in use
    }
}

void tst_Sim_Device::general_data_drive_cycle_data() {
    QTest::addColumn<bool>("j1939");
    QTest::newRow("OBD, all slots") << false;
    QTest::newRow("J1939") << true;
}

// Many laps of the driving cycle, read with the formulas of the default command tables:
// every value stays where a gauge makes sense, and the car idles, revs, drives up to
// motorway speed and stops again while the engine warms up and then stays warm.
void tst_Sim_Device::general_data_drive_cycle() {
    QFETCH(bool, j1939);
    Sim_Settings s;
    s.J1939 = j1939;
    s.All_Slots = true;
    TSim_Device device(s);
    // A 16-bit raw value from two bytes at 1-based in_Pos: OBD high byte first, J1939 low.
    const auto word = [j1939](const QByteArray& in_Frame, int in_Pos) {
        const int first = At(in_Frame, in_Pos);
        const int second = At(in_Frame, in_Pos + 1);
        return j1939 ? second * 256 + first : first * 256 + second;
    };
    bool idled = false;
    bool revved = false;
    bool sped_up = false;
    bool slowed_down = false;
    bool stopped_after_top = false;
    int top_speed = 0;
    int previous_speed = 0;
    int first_coolant = -1;
    int previous_coolant = -1;
    bool warm = false;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray a = device.Receive(Req(0x25));
        QVERIFY(Valid(a, 0x25));
        const QString at = QStringLiteral("request %1").arg(i);
        const int rpm = word(a, 31) / (j1939 ? 8 : 4);
        const int speed = j1939 ? word(a, 33) / 256 : At(a, 33);
        QCOMPARE(a.mid(34, 2), a.mid(30, 2)); // slot 2 is the engine speed
        QVERIFY2(rpm >= 700 && rpm <= 4000, qPrintable(at + QStringLiteral(": %1 rpm").arg(rpm)));
        QVERIFY2(speed >= 0 && speed <= 130, qPrintable(at));
        if (speed == 0) QVERIFY2(rpm >= 750, qPrintable(at)); // the engine keeps running
        idled = idled || (speed == 0 && rpm <= 900);
        revved = revved || (speed == 0 && rpm >= 2500);
        sped_up = sped_up || speed > previous_speed;
        slowed_down = slowed_down || speed < previous_speed;
        top_speed = std::max(top_speed, speed);
        stopped_after_top = stopped_after_top || (top_speed >= 100 && speed == 0);
        previous_speed = speed;
        if (j1939) continue; // the factory block uses two slots there

        const int coolant = At(a, 37) - 40;
        if (first_coolant < 0) first_coolant = coolant;
        if (warm)
            QVERIFY2(coolant >= 86 && coolant <= 94, qPrintable(at));
        else
            QVERIFY2(coolant >= previous_coolant && coolant <= 94, qPrintable(at));
        warm = warm || coolant >= 88;
        previous_coolant = coolant;
        const double throttle = At(a, 39) * 100.0 / 255;
        const double load = At(a, 41) * 100.0 / 255;
        const int intake = At(a, 43) - 40;
        const double maf = word(a, 45) / 100.0;
        const int map = At(a, 47);
        QVERIFY2(throttle >= 5 && throttle <= 90, qPrintable(at));
        QVERIFY2(load >= 0 && load <= 100, qPrintable(at));
        QVERIFY2(intake >= 15 && intake <= 45, qPrintable(at));
        QVERIFY2(maf >= 1 && maf <= 100, qPrintable(at));
        QVERIFY2(map >= 15 && map <= 105, qPrintable(at));
    }
    QVERIFY(idled);
    QVERIFY(revved);
    QVERIFY(sped_up && slowed_down);
    QVERIFY(top_speed >= 100);
    QVERIFY(stopped_after_top);
    if (!j1939) {
        QVERIFY2(first_coolant >= 15 && first_coolant <= 25,
                 qPrintable(QString::number(first_coolant)));
        QVERIFY(warm);
    }
}

void tst_Sim_Device::general_data_slots_follow_the_block_data() {
    QTest::addColumn<bool>("used");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("first"); // the slot's first data byte
    QTest::addColumn<QByteArray>("raw");
    // The engine starts cold: coolant 20 °C, raw 60, in an answer padded with 0xAA.
    QTest::newRow("coolant, usual place") << true << 0x02010500u << 0 << QByteArray("\x3C\xAA");
    QTest::newRow("coolant, byte 4") << true << 0x02010500u << 4 << QByteArray("\x3C\xAA");
    QTest::newRow("coolant, byte 3") << true << 0x02010500u << 3 << QByteArray("\x05\x3C");
    QTest::newRow("byte 8") << true << 0x02010500u << 8 << QByteArray("\xAA\0", 2);
    QTest::newRow("byte 9") << true << 0x02010500u << 9 << QByteArray(2, '\0');
    QTest::newRow("PID the car lacks") << true << 0x02019900u << 4 << QByteArray(2, '\0');
    QTest::newRow("slot not in use") << false << 0x02010500u << 4 << QByteArray(2, '\0');
}

void tst_Sim_Device::general_data_slots_follow_the_block() {
    QFETCH(bool, used);
    QFETCH(quint32, code);
    QFETCH(int, first);
    QFETCH(QByteArray, raw);
    TSim_Device device;
    QByteArray block = device.Config_Block();
    // Slot 3: block bytes 6 + 8 .. 6 + 11 in the device's word order, its byte at 38 + 2.
    block[2] = char(used ? 0x07 : 0x03);
    block[14] = char(code >> 16);
    block[15] = char(code >> 24);
    block[16] = char(code);
    block[17] = char(code >> 8);
    block[40] = char(first);
    device.Set_Config_Block(block);
    const QByteArray a = device.Receive(Req(0x25));
    QVERIFY(Valid(a, 0x25));
    QCOMPARE(a.mid(36, 2), raw);
    QCOMPARE(a.mid(32, 1), a.mid(13, 1)); // slots 1 and 2 as before
    QCOMPARE(a.mid(34, 2), a.mid(30, 2));
}

void tst_Sim_Device::general_data_j1939_records() {
    Sim_Settings s;
    s.J1939 = true;
    TSim_Device device(s);
    const QByteArray a = device.Receive(Req(0x25));
    QVERIFY(Valid(a, 0x25));
    QCOMPARE(Identifier(a, 7), 0x18FEF100u);
    QCOMPARE(Identifier(a, 19), 0x0CF00400u);
    QCOMPARE(At(a, 7), 0xFE); // bits 23..16 first
    QCOMPARE(At(a, 8), 0x18); // then 31..24
}

void tst_Sim_Device::pid_event_and_bitmaps() {
    TSim_Device device;
    QCOMPARE(At(device.Receive(Req(0x25)), 4) & 0x01, 0);
    QCOMPARE(device.Receive(Req(0x23, Word(1))), Req(0x23, {}));
    for (int i = 0; i < 3; ++i)
        QVERIFY(At(device.Receive(Req(0x25)), 4) & 0x01); // until read
    const QByteArray a = device.Receive(Req(0x28));
    QCOMPARE(a.size(), 19);
    QVERIFY(Valid(a, 0x28));
    // PIDs 04 05 0B 0C 0D 0F 10 11, and the continuation PIDs 20 and 40.
    const QByteArray expected("\x18\x3B\x80\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00",
                              16);
    QCOMPARE(a.mid(2, 16), expected);
    QCOMPARE(At(device.Receive(Req(0x25)), 4) & 0x01, 0);
    QVERIFY(!device.PID_Event());
}

void tst_Sim_Device::listen_mode() {
    TSim_Device device;
    QCOMPARE(At(device.Receive(Req(0x2B)), 3), 0); // not listening: nothing pending
    QCOMPARE(device.Receive(Req(0x23, Word(8))), Req(0x23, {}));
    QVERIFY(device.Listen_Mode());
    QVERIFY(At(device.Receive(Req(0x25)), 3) & 0x10);
    QVERIFY(At(device.Receive(Req(0x29)), 5) & 0x10);

    QSet<std::uint32_t> ids;
    QSet<int> lengths;
    for (int i = 0; i < 40; ++i) {
        const QByteArray l = device.Receive(Req(0x2B));
        QCOMPARE(l.size(), 5);
        QVERIFY(Valid(l, 0x2B));
        const int n = At(l, 3);
        QVERIFY2(n > 0 && n % 12 == 0 && n <= 240, qPrintable(QString::number(n)));
        lengths.insert(n);
        const QByteArray d = device.Receive(Req(0x2C));
        QCOMPARE(d.size(), n + 3);
        QVERIFY(Valid(d, 0x2C));
        for (int r = 0; r < n / 12; ++r)
            ids.insert(Identifier(d, 3 + 12 * r));
        QCOMPARE(device.Receive(Req(0x2C)), d); // a repeated request gets the same data
    }
    QVERIFY(ids.size() >= 3);
    QVERIFY(lengths.size() >= 3);
    QVERIFY(lengths.contains(240));

    QCOMPARE(device.Receive(Req(0x23, Word(16))), Req(0x23, {}));
    QVERIFY(!device.Listen_Mode());
    QCOMPARE(At(device.Receive(Req(0x25)), 3) & 0x10, 0);
    QCOMPARE(At(device.Receive(Req(0x2B)), 3), 0);
    QCOMPARE(device.Receive(Req(0x2C)).size(), 3);
}

void tst_Sim_Device::listen_length_setting() {
    Sim_Settings s;
    s.LSN_Data_Num = 30; // not a multiple of 12: what a faulty device may announce
    TSim_Device device(s);
    device.Receive(Req(0x23, Word(8)));
    const QByteArray l = device.Receive(Req(0x2B));
    QCOMPARE(At(l, 3), 30);
    const QByteArray d = device.Receive(Req(0x2C));
    QCOMPARE(d.size(), 33);
    QVERIFY(Valid(d, 0x2C));
}

void tst_Sim_Device::reset_command() {
    Sim_Settings s;
    s.Firmware = 105;
    TSim_Device device(s);
    device.Receive(Req(0x22, Word(67)));
    const QByteArray written(64, 'c');
    QCOMPARE(device.Receive(Req(0x27, written)), Req(0x27, {}));
    device.Receive(Req(0x23, Word(8 | 1)));
    QVERIFY(device.Listen_Mode() && device.PID_Event());

    QCOMPARE(device.Receive(Req(0x23, Word(32))), Req(0x23, {}));
    QVERIFY(!device.Listen_Mode());
    QVERIFY(!device.PID_Event());
    QCOMPARE(device.Config_Block(), written); // the block survives a reset
    // The announcement does not: the next block needs a new one.
    QVERIFY(device.Receive(Req(0x27, written)).isEmpty());
}

void tst_Sim_Device::faults_data() {
    QTest::addColumn<Sim_Settings>("settings");
    QTest::addColumn<int>("silent_requests"); // requests that get nothing back
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("checksum_ok");
    Sim_Settings s;
    QTest::newRow("sound") << s << 0 << QByteArray() << QByteArray() << true;
    s = {};
    s.Silent = true;
    QTest::newRow("silent") << s << 100 << QByteArray() << QByteArray() << true;
    s = {};
    s.Wrong_Checksum = true;
    QTest::newRow("wrong checksum") << s << 0 << QByteArray() << QByteArray() << false;
    s = {};
    s.Leading_Garbage = QByteArray("\x00\xFF\x2C", 3);
    QTest::newRow("leading garbage") << s << 0 << s.Leading_Garbage << QByteArray() << true;
    s = {};
    s.Extra_Bytes = QByteArray("\x2C\x21", 2);
    QTest::newRow("extra bytes") << s << 0 << QByteArray() << s.Extra_Bytes << true;
    s = {};
    s.Skip_Answers = 2;
    QTest::newRow("two answers lost") << s << 2 << QByteArray() << QByteArray() << true;
}

void tst_Sim_Device::faults() {
    QFETCH(Sim_Settings, settings);
    QFETCH(int, silent_requests);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, checksum_ok);
    TSim_Device device(settings);
    for (int i = 0; i < 4; ++i) {
        const QByteArray a = device.Receive(Req(0x21));
        if (i < silent_requests) {
            QVERIFY(a.isEmpty());
            continue;
        }
        QCOMPARE(a.size(), before.size() + 5 + after.size());
        QCOMPARE(a.left(before.size()), before);
        QCOMPARE(a.right(after.size()), after);
        const QByteArray frame = a.mid(before.size(), 5);
        QCOMPARE(frame.left(4), QByteArray("\x2C\x21\x0D\x20", 4));
        QCOMPARE(Valid(frame, 0x21), checksum_ok);
        QCOMPARE(At(frame, 5), (Sum(frame, 4) + (checksum_ok ? 0 : 1)) & 0xFF);
    }
    QCOMPARE(device.Requests_Answered(), std::max(0, 4 - silent_requests));
}

void tst_Sim_Device::short_and_long_payloads() {
    // Payload lengths are settings even where they break the layouts: the device sends
    // exactly what it announces.
    Sim_Settings s;
    s.CAP_Data_Num = 20;
    s.GEN_Data_Num = 255;
    s.SCN_Data_Num = 2;
    TSim_Device device(s);
    QByteArray a = device.Receive(Req(0x24));
    QCOMPARE(a.size(), 23);
    QVERIFY(Valid(a, 0x24));
    a = device.Receive(Req(0x25));
    QCOMPARE(a.size(), 258);
    QVERIFY(Valid(a, 0x25));
    a = device.Receive(Req(0x29));
    QCOMPARE(a.size(), 5);
    QVERIFY(Valid(a, 0x29));

    s = {};
    s.Version_Text = "x.yz";
    s.Name = "A NAME LONGER THAN SIXTEEN";
    a = TSim_Device(s).Receive(Req(0x24));
    QCOMPARE(a.mid(2, 16), QByteArray("A NAME LONGER TH"));
    QCOMPARE(a.mid(28, 4), QByteArray("x.yz"));
}

void tst_Sim_Device::any_chunking_data() {
    QTest::addColumn<int>("chunk");
    for (int c : {1, 2, 3, 4, 7, 64, 1000})
        QTest::newRow(qPrintable(QString::number(c))) << c;
}

void tst_Sim_Device::any_chunking() {
    QFETCH(int, chunk);
    const QList<QByteArray> requests = {Req(0x21),
                                        Req(0x24),
                                        Req(0x26),
                                        Req(0x29),
                                        Req(0x25),
                                        Req(0x22, Word(131)),
                                        Req(0x27, QByteArray(128, '\x2C')),
                                        Req(0x26),
                                        Req(0x23, Word(8)),
                                        Req(0x2B),
                                        Req(0x2C),
                                        Req(0x25),
                                        Req(0x28)};

    TSim_Device whole;
    QByteArray expected;
    QByteArray stream;
    for (const QByteArray& r : requests) {
        const QByteArray a = whole.Receive(r);
        QVERIFY2(!a.isEmpty(), r.toHex().constData());
        expected += a;
        stream += r;
    }

    TSim_Device chunked;
    QByteArray answers;
    for (qsizetype i = 0; i < stream.size(); i += chunk)
        answers += chunked.Receive(stream.mid(i, chunk));
    QCOMPARE(answers, expected);
    QCOMPARE(chunked.Requests_Answered(), int(requests.size()));
}

void tst_Sim_Device::bad_frames_ignored_data() {
    QTest::addColumn<QByteArray>("bad");
    QByteArray wrong_sum = Req(0x21);
    wrong_sum[4] = char(wrong_sum[4] + 1);
    QTest::newRow("wrong checksum") << wrong_sum;
    QTest::newRow("unknown command 0x2A") << Req(0x2A);
    QTest::newRow("unknown command 0x20") << Req(0x20);
    QTest::newRow("loader header, bad checksum") << QByteArray("\xFC\x81\x81\x81\x7E", 5);
    QTest::newRow("noise") << QByteArray("\x00\x01\xFF\x2B\x21", 5);
    QTest::newRow("header then a real request") << QByteArray("\x2C\x25", 2);
    QTest::newRow("lone header") << QByteArray("\x2C", 1);
    QTest::newRow("request cut short") << Req(0x29).left(3);
}

void tst_Sim_Device::bad_frames_ignored() {
    QFETCH(QByteArray, bad);
    TSim_Device device;
    QVERIFY(device.Receive(bad).isEmpty());
    QCOMPARE(device.Requests_Answered(), 0);
    // The next proper request is found behind the bad bytes and answered alone.
    const QByteArray a = device.Receive(Req(0x21));
    QCOMPARE(a.size(), 5);
    QVERIFY(Valid(a, 0x21));
}

void tst_Sim_Device::garbage_never_stalls() {
    QRandomGenerator random(20210324);
    for (int round = 0; round < 20; ++round) {
        Sim_Settings s;
        s.Firmware = round % 2 ? 105 : 120;
        s.Bus = round % 3 ? Sim_Bus::Search : Sim_Bus::NotFound;
        TSim_Device device(s);
        // Random bytes, with a good share of headers and command bytes so that frames
        // of every kind start (and mostly fail) all the time.
        for (int piece = 0; piece < 400; ++piece) {
            QByteArray b = Random_Bytes(random, int(random.bounded(1, 300)));
            for (char& c : b)
                if (random.bounded(4) == 0)
                    c = char(random.bounded(2) ? 0x2C : 0x21 + random.bounded(12));
            device.Receive(b);
        }
        // Without any pause on the line the device finds the request again within one
        // frame buffer's worth of repeats, as the program's retries would give it.
        QByteArray a;
        for (int i = 0; i < Sim_Frame_Max / 5 + 2 && a.isEmpty(); ++i)
            a = device.Receive(Req(0x21));
        QVERIFY(a.endsWith(Req(0x21, "\x0D\x20")));
        // After a pause of the line the first request is answered at once.
        device.Receive(Random_Bytes(random, 100));
        device.Reset_Receiver();
        QCOMPARE(device.Receive(Req(0x21)), Req(0x21, "\x0D\x20"));
    }
}

void tst_Sim_Device::received_frames_recorded() {
    TSim_Device device;
    device.Receive(QByteArray("\x01\x02", 2) + Req(0x21) + Req(0x2A) + Req(0x22, Word(131)));
    QCOMPARE(device.Requests_Received(), 2);
    QCOMPARE(device.Received_Frames(), (QList<QByteArray>{Req(0x21), Req(0x22, Word(131))}));
    QCOMPARE(device.Bytes_Skipped(), 2 + 5);
    for (int i = 0; i < Sim_Received_Keep + 10; ++i)
        device.Receive(Req(0x25));
    QCOMPARE(device.Received_Frames().size(), Sim_Received_Keep);
    QCOMPARE(device.Requests_Received(), Sim_Received_Keep + 12);
    device.Clear_Received();
    QVERIFY(device.Received_Frames().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Sim_Device)
#include "tst_sim_device.moc"
