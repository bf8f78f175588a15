// The simulated device's loader on its own, frame by frame: entering loader mode, the
// announce and block checks, the image it keeps, and its faults.

#include "common/Test_Common.h"
#include "loader/Kv_LDR_Scramble.h"
#include "sim/Sim_Loader.h"

#include <QtTest>

namespace {

// Takes ints because a braced list of char would refuse constants such as 0xFC as narrowing
// wherever char is signed; each value is cut to its low byte here.
QByteArray Bytes(std::initializer_list<int> in_Values) {
    QByteArray out;
    for (int v : in_Values)
        out.append(static_cast<char>(v));
    return out;
}

// Appends the check byte that ends a frame, the low byte of the sum of the bytes before it: 0xFC +
// 0x83 = 0x17F, so Ack_Announce ends in 0x7F.
QByteArray Frame(std::initializer_list<int> in_Values) {
    QByteArray frame = Bytes(in_Values);
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<std::uint8_t>(c);
    frame.append(static_cast<char>(sum & 0xFF));
    return frame;
}

// The sum runs over head and payload together, so a payload altered beforehand still travels in a
// frame with a correct check byte.
QByteArray Frame(const QByteArray& in_Head, const QByteArray& in_Payload) {
    QByteArray frame = in_Head + in_Payload;
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<std::uint8_t>(c);
    frame.append(static_cast<char>(sum & 0xFF));
    return frame;
}

const QByteArray Connect = Frame({0xFC, 0x81, 0x81, 0x81});
const QByteArray Ack_Announce = Frame({0xFC, 0x83});
const QByteArray Ack_Data = Frame({0xFC, 0x86});

// A program data block as it travels: scrambled body, then its key byte.
QByteArray Data_Payload(const QByteArray& in_Plain) {
    // Work on a copy: the scrambling writes through the span, and the caller's plain bytes must
    // stay usable for comparison. The result is one byte longer than in_Plain.
    QByteArray body = in_Plain;
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(body.data()),
                                        static_cast<std::size_t>(body.size()));
    const std::uint8_t key = LDR_Scramble_Body(bytes);
    return body + QByteArray(1, static_cast<char>(key));
}

} // namespace

class Test_Sim_Loader : public QObject {
    Q_OBJECT

    TSim_Loader FLoader;
    Sim_Loader_Settings FSettings;

    // The answer starts empty on each call, so an empty result means the loader said nothing.
    // out_Taken then tells a frame the loader consumed from one it left alone.
    QByteArray Send(const QByteArray& in_Frame, bool* out_Taken = nullptr) {
        QByteArray answer;
        const bool taken = FLoader.Take(in_Frame, FSettings, answer);
        if (out_Taken) *out_Taken = taken;
        return answer;
    }

    // Announce and data of one block; the data frame's answer.
    QByteArray Block(int in_Type, const QByteArray& in_Payload) {
        // The announced length is that of the whole data frame: 0xFC, 0x86, the payload and the
        // check byte. Two payload bytes give 5.
        const int length = static_cast<int>(in_Payload.size()) + 3;
        // The failure texts are not empty, so they fail a comparison with Ack_Data and also the
        // isEmpty() checks in silent_block, where only the data frame may go unanswered.
        if (Send(Frame({0xFC, 0x83, 0x03 | in_Type, length})) != Ack_Announce) return "no ack";
        if (FLoader.Request_Length(0x86) != length) return "bad length";
        return Send(Frame(Bytes({0xFC, 0x86}), in_Payload));
    }

private slots:
    // Runs before each test function and each data row, so counters, blocks and fault settings
    // never carry over.
    void init() {
        Test_Reset_Records();
        FLoader = TSim_Loader();
        FSettings = Sim_Loader_Settings();
    }

    void connect_enters_loader_mode() {
        FSettings.Version = 112;
        FSettings.Character = 'K';
        QVERIFY(!FLoader.Active());
        // Blocks before the connection are not taken.
        QVERIFY(Send(Frame({0xFC, 0x83, 0xF3, 5})).isEmpty());
        QCOMPARE(FLoader.Request_Length(0x86), 0);
        QCOMPARE(Send(Connect), Frame({0xFC, 0x81, 112, 'K'}));
        QVERIFY(FLoader.Active());
        QCOMPARE(FLoader.Entries(), 1);
        // Five bytes: the four of the connect request and its check byte.
        QCOMPARE(FLoader.Request_Length(0x81), 5);
        QCOMPARE(FLoader.Request_Length(0x83), 5);
        QCOMPARE(FLoader.Request_Length(0x86), 0); // unknown until announced
        QCOMPARE(FLoader.Request_Length(0x99), 0);

        // A device-mode frame ends loader mode and is left to the device.
        bool taken = true;
        QVERIFY(Send(Frame({0x2C, 0x21, 0x21, 0x21}), &taken).isEmpty());
        QVERIFY(!taken);
        QVERIFY(!FLoader.Active());
    }

    void blocks_are_checked_data() {
        QTest::addColumn<int>("code");   // announce byte 3
        QTest::addColumn<int>("length"); // announce byte 4
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("taken");
        const QByteArray plain = Bytes({0x01, 0x00, 10, 20, 30, 40, 50});
        const QByteArray data = Data_Payload(plain);
        QByteArray bad_key = data;
        // Only the key differs here. Frame() sums the payload afterwards, so the frame check byte
        // is right and the rejection has to come from the block's own check.
        bad_key.back() = static_cast<char>(bad_key.back() + 1);
        QByteArray bad_body = data;
        bad_body[3] = static_cast<char>(bad_body[3] ^ 0x10);
        // The payload is 7 plain bytes and the key, so the announced length is 8 + 3 = 11. In the
        // code byte, 0xC0 is the block type and 0x03 the low bits that Block() also adds.
        QTest::newRow("program data") << 0xC3 << int(data.size()) + 3 << data << true;
        QTest::newRow("program data, wrong key")
            << 0xC3 << int(data.size()) + 3 << bad_key << false;
        QTest::newRow("program data, changed body")
            << 0xC3 << int(data.size()) + 3 << bad_body << false;
        QTest::newRow("EEPROM") << 0x43 << 7 << Bytes({0, 4, 1, 2}) << true;
        QTest::newRow("configuration") << 0x83 << 5 << Bytes({0x11, 0x22}) << true;
        // Length 3 is a data frame with no payload at all, and it still counts as a block taken.
        QTest::newRow("empty configuration") << 0x83 << 3 << QByteArray() << true;
        QTest::newRow("another device") << 0xC4 << 5 << QByteArray(2, 'x') << false;
        QTest::newRow("no block type") << 0x03 << 5 << QByteArray(2, 'x') << false;
        QTest::newRow("configuration of 16") << 0x83 << 19 << QByteArray(16, 'x') << false;
        QTest::newRow("EEPROM of 1") << 0x43 << 4 << QByteArray(1, 'x') << false;
        // The row names count the body without its key: 99 + 1 key byte + 3 = 103.
        QTest::newRow("program data of 99") << 0xC3 << 103 << QByteArray(100, 'x') << false;
        QTest::newRow("program data of 1") << 0xC3 << 5 << QByteArray(2, 'x') << false;
    }

    void blocks_are_checked() {
        QFETCH(int, code);
        QFETCH(int, length);
        QFETCH(QByteArray, payload);
        QFETCH(bool, taken);
        Send(Connect);
        const QByteArray announce_answer = Send(Frame({0xFC, 0x83, code, length}));
        const bool announced = announce_answer == Ack_Announce;
        // A bad block may be refused at the announce or only at its data frame. Either way it must
        // get no answer and count as exactly one rejection.
        if (announced) {
            QCOMPARE(FLoader.Request_Length(0x86), length);
            QCOMPARE(Send(Frame(Bytes({0xFC, 0x86}), payload)), taken ? Ack_Data : QByteArray());
        } else {
            QVERIFY(announce_answer.isEmpty());
            QCOMPARE(FLoader.Request_Length(0x86), 0);
        }
        QCOMPARE(FLoader.Blocks_Taken(), taken ? 1 : 0);
        QCOMPARE(FLoader.Blocks_Rejected(), taken ? 0 : 1);
        QCOMPARE(FLoader.Request_Length(0x86), 0); // one data frame per announce
    }

    void image_by_lead_bytes() {
        Send(Connect);
        // The two lead bytes are the offset, high byte first. Offset 4 is sent before offset 0 to
        // show that arrival order does not matter.
        QCOMPARE(Block(0xC0, Data_Payload(Bytes({0x00, 0x04, 'c', 'd'}))), Ack_Data);
        QCOMPARE(Block(0xC0, Data_Payload(Bytes({0x00, 0x00, 'a', 'b'}))), Ack_Data);
        QCOMPARE(Block(0x40, Bytes({0x00, 0x01, 'e'})), Ack_Data);
        // Lead bytes 0x00 0xFF mark the info record, which goes to Info() and leaves the EEPROM
        // image at two bytes.
        QByteArray info = Bytes({0x00, 0xFF});
        info += QByteArray("Name            2024.01.021.20");
        QCOMPARE(Block(0x40, info), Ack_Data);
        // Offsets 2 and 3 were never written and read as 0xFF. The literal is split because
        // "\xFFcd" would be read as one long hex escape.
        QCOMPARE(FLoader.Program_Image(), QByteArray("ab\xFF\xFF"
                                                     "cd",
                                                     6));
        QCOMPARE(FLoader.EEPROM_Image(), QByteArray("\xFF"
                                                    "e",
                                                    2));
        QCOMPARE(FLoader.Info(), QByteArray("Name            2024.01.021.20"));
        QCOMPARE(FLoader.Blocks().size(), 4);
        // Blocks are kept in arrival order, unscrambled, with their lead bytes but without the
        // key.
        QCOMPARE(FLoader.Blocks()[1],
                 (Sim_Loader_Block{Sim_Loader_Type_Data, Bytes({0x00, 0x00, 'a', 'b'})}));

        // Entering again starts a new image.
        Send(Frame({0x2C, 0x25, 0x25, 0x25}));
        Send(Connect);
        QVERIFY(FLoader.Blocks().isEmpty());
        QVERIFY(FLoader.Program_Image().isEmpty());
        QCOMPARE(FLoader.Entries(), 2);
    }

    void silent_block() {
        FSettings.Silent_At_Block = 2;
        FSettings.Silent_Times = 2;
        Send(Connect);
        const QByteArray block = Bytes({0x11, 0x22});
        QCOMPARE(Block(0x80, block), Ack_Data);
        QVERIFY(Block(0x80, block).isEmpty());
        QVERIFY(Block(0x80, block).isEmpty());
        QCOMPARE(Block(0x80, block), Ack_Data);
        // Four sends: the first and last are taken, the two silent ones count as lost and not as
        // rejected.
        QCOMPARE(FLoader.Blocks_Taken(), 2);
        QCOMPARE(FLoader.Blocks_Lost(), 2);
        QCOMPARE(FLoader.Blocks_Rejected(), 0);
    }

    void lost_link() {
        FSettings.Lost_At_Block = 2;
        FSettings.Lost_Frames = 4;
        Send(Connect);
        QCOMPARE(Block(0x80, Bytes({1})), Ack_Data);
        // The data frame of block 2 and the next three frames, of either mode, go unheard.
        QCOMPARE(Send(Frame({0xFC, 0x83, 0x83, 4})), Ack_Announce);
        QVERIFY(Send(Frame({0xFC, 0x86, 2})).isEmpty());
        QVERIFY(FLoader.Lost());
        bool taken = false;
        QVERIFY(Send(Frame({0x2C, 0x21, 0x21, 0x21}), &taken).isEmpty());
        // Outside a lost link this same frame is left to the device; here the loader swallows it.
        QVERIFY(taken);
        QVERIFY(Send(Connect).isEmpty());
        QVERIFY(Send(Connect).isEmpty());
        // Then it starts again as after power-up, once.
        QVERIFY(!FLoader.Lost());
        QVERIFY(!FLoader.Active());
        QCOMPARE(FLoader.Restarts(), 1);
        QVERIFY(FLoader.Blocks().isEmpty());
        // The restart also ended loader mode, so a new connect is needed. 105 and 'C' are the
        // default settings.
        QCOMPARE(Send(Connect), Frame({0xFC, 0x81, 105, 'C'}));
        QCOMPARE(Block(0x80, Bytes({1})), Ack_Data);
        // Block 2 passes this time, since the fault does not fire again after the restart.
        QCOMPARE(Block(0x80, Bytes({2})), Ack_Data);
        QCOMPARE(FLoader.Restarts(), 1);
    }
};

QTEST_GUILESS_MAIN(Test_Sim_Loader)
#include "tst_sim_loader.moc"
