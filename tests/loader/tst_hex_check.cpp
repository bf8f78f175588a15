// Firmware file check, descrambling and the file writer.

#include "common/Test_Common.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_Scramble.h"
#include "loader/Kv_LDR_Writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Takes int so that values above 0x7F can be listed without a narrowing error where char is
// signed.
QByteArray Bytes(std::initializer_list<int> in_Values) {
    QByteArray data;
    for (int v : in_Values)
        data.append(static_cast<char>(v));
    return data;
}

// The sum wraps at 256. It is the check byte of configuration and EEPROM blocks, taken over the
// body without the header.
Byte Sum(const QByteArray& in_Data) {
    Byte sum = 0;
    for (char c : in_Data)
        sum = static_cast<Byte>(sum + static_cast<Byte>(c));
    return sum;
}

// The descrambling written out the slow way, one bit at a time, as a reference.
QByteArray Reference_Descramble(QByteArray in_Body, Byte in_E) {
    // Works on its own copy of the body, which must hold at least one byte because the rotation
    // reads the last one.
    const int n = static_cast<int>(in_Body.size());
    // The low seven bits of the key choose the mask. When they are all zero, as in 0x00 and 0x80,
    // the fallback is used.
    const int mask = (in_E & 0x7F) ? (in_E & 0x7F) : LDR_Scramble_Mask_Fallback;
    // Positions count from 1. The subtraction has to come before the rotation, and it wraps within
    // the byte.
    for (int i = 1; i <= n; ++i)
        in_Body[i - 1] = static_cast<char>(static_cast<Byte>(in_Body[i - 1]) -
                                           ((i + LDR_Scramble_Position_Offset) & mask));
    // The low three bits of the same key give the number of rotations. 0x08 has none of them set,
    // so it takes the fallback count while its mask is still 8.
    const int count = (in_E & 7) ? (in_E & 7) : LDR_Scramble_Count_Fallback;
    for (int r = 0; r < count; ++r) {
        // Each round turns the whole body right by one bit as a ring: the lowest bit of the last
        // byte enters at the top of the first. For example {0x01, 0x02} becomes {0x00, 0x81}.
        int carry = static_cast<Byte>(in_Body[n - 1]) & 1;
        for (int j = 0; j < n; ++j) {
            const Byte b = static_cast<Byte>(in_Body[j]);
            in_Body[j] = static_cast<char>((b >> 1) | (carry << 7));
            carry = b & 1;
        }
    }
    return in_Body;
}

// A file with a block of every kind; returns the offsets where its blocks end.
QByteArray Every_Kind_File(QList<int>* out_Block_Ends = nullptr) {
    std::vector<LDR_Writer_Block> blocks;
    blocks.push_back(LDR_Writer_Info_Block(QStringLiteral("Every"), QStringLiteral("2024.05.06"),
                                           QStringLiteral("1.15")));
    // A header of -1 leaves the choice of the header byte to the writer.
    blocks.push_back({HEX_Config_Type, Bytes({0x11, 0x22, 0x33}), -1});
    blocks.push_back({HEX_Data_Type, LDR_Writer_Random_Payload(98, 3), -1});
    blocks.push_back({HEX_Data_Type, LDR_Writer_Random_Payload(7, 4), -1});
    blocks.push_back({HEX_EEPROM_Type, LDR_Writer_Random_Payload(5, 5), -1});
    blocks.push_back({HEX_Config_Type, QByteArray(), -1});
    if (out_Block_Ends) {
        // Starts at 1 for the device tag. A block takes its body plus two bytes, the header and
        // the check or key byte, so the 3-byte configuration block adds 5 and the empty one at the
        // end adds 2.
        int end = 1;
        for (const LDR_Writer_Block& b : blocks)
            out_Block_Ends->append(end += b.Body.size() + 2);
    }
    return LDR_Write_HEX_Data(0x43, blocks);
}

} // namespace

class Test_HEX_Check : public QObject {
    Q_OBJECT

    QString FFolder;
    // Gives each check a file name of its own, so a test can check several files in a row.
    int FFile_Count = 0;

    // Writes the bytes to a new file and runs the check on it, as picking the file does.
    LDR_Check_Outcome Check(const QByteArray& in_Data) {
        KV.HEX_FileFullPath = FFolder + QStringLiteral("fw%1.hex").arg(++FFile_Count);
        Test_Write_File(KV.HEX_FileFullPath, in_Data);
        return LDR_Check_HEX_File();
    }

    // A failed check must leave three things behind: loading disabled, the "not compatible"
    // caption and the file closed. The last is read from the global LDR record, so this has to be
    // called before another check runs.
    static bool Failed_Cleanly(const LDR_Check_Outcome& in_Outcome) {
        return !in_Outcome.Load_Enabled &&
               in_Outcome.Caption == QLatin1String(LDR_Caption_Not_Compatible) &&
               !LDR.LDR_Bin_File.Is_Open();
    }

private slots:
    void initTestCase() { FFolder = Test_Temp_Folder(); }

    // Runs before each data row too. The check keeps the information text of an earlier file, so
    // without a reset the rows that expect an empty text would see an old one.
    void init() { Test_Reset_Records(); }

    void small_files_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<int>("fault");
        const int none = int(LDR_Check_Fault::None);
        const int bad = int(LDR_Check_Fault::Bad_Check_Byte);
        const int device = int(LDR_Check_Fault::Wrong_Device);
        const int cut = int(LDR_Check_Fault::Truncated);

        // The tag 0x43, then header 0xF2 for a configuration block with 2 body bytes, then the
        // check byte 0x11 + 0x22 = 0x33.
        QTest::newRow("config block") << Bytes({0x43, 0xF2, 0x11, 0x22, 0x33}) << true << none;
        QTest::newRow("config block, bad sum")
            << Bytes({0x43, 0xF2, 0x11, 0x22, 0x34}) << false << bad;
        // 0xC3 is 0x43 with bit 7 set; the comparison of the tag ignores that bit.
        QTest::newRow("tag with bit 7") << Bytes({0xC3, 0xF2, 0x11, 0x22, 0x33}) << true << none;
        QTest::newRow("tag of another device")
            << Bytes({0x44, 0xF2, 0x11, 0x22, 0x33}) << false << device;
        // The other bits do count: 0x03 lacks bit 6 of 0x43 and is refused even though its block
        // is valid.
        QTest::newRow("tag 0x03") << Bytes({0x03, 0xF0, 0x00}) << false << device;
        QTest::newRow("empty config block") << Bytes({0x43, 0xF0, 0x00}) << true << none;
        // A high nibble of 0xF means configuration, whatever bit 7 would say, and the low nibble
        // is the length. The check byte is 1 + 2 + 3 + 4 + 5 = 15.
        QTest::newRow("0xF5 is a config block of 5")
            << Bytes({0x43, 0xF5, 1, 2, 3, 4, 5, 15}) << true << none;
        QTest::newRow("two blocks, second bad")
            << Bytes({0x43, 0xF0, 0x00, 0xF1, 0x07, 0x08}) << false << bad;
        // The last block is valid, but it cannot make up for the bad one before it.
        QTest::newRow("stops at first bad block")
            << Bytes({0x43, 0xF1, 0x07, 0x08, 0xF1, 0x07, 0x07}) << false << bad;
        QTest::newRow("one byte left over") << Bytes({0x43, 0xF0, 0x00, 0xF0}) << false << cut;
        QTest::newRow("empty file") << QByteArray() << false << cut;
        // A matching tag is not enough: at least one whole block must follow.
        QTest::newRow("tag alone") << Bytes({0x43}) << false << cut;
        // The tag is judged before the missing block, so the fault is the wrong device and not a
        // truncated file.
        QTest::newRow("other tag alone") << Bytes({0x44}) << false << device;

        QByteArray eeprom = Bytes({0x60});
        eeprom.append(LDR_Writer_Random_Payload(34, 9));
        // The sum leaves out the header, so the same body and check byte stay valid when the
        // header is changed to 0x7F below. With both bits of 0x60 set, the low five bits do not
        // matter and the length is 34.
        eeprom.append(static_cast<char>(Sum(eeprom.mid(1))));
        QTest::newRow("0x60 is a standard EEPROM block")
            << QByteArray(1, 0x43) + eeprom << true << none;
        eeprom[0] = char(0x7F);
        QTest::newRow("0x7F is a standard EEPROM block")
            << QByteArray(1, 0x43) + eeprom << true << none;
    }

    void small_files() {
        QFETCH(QByteArray, data);
        QFETCH(bool, pass);
        QFETCH(int, fault);
        const LDR_Check_Outcome outcome = Check(data);
        QCOMPARE(outcome.Load_Enabled, pass);
        QCOMPARE(int(LDR.Check_Fault), fault);
        QVERIFY(!LDR.LDR_Bin_File.Is_Open());
        if (!pass) QVERIFY(Failed_Cleanly(outcome));
    }

    void information_record_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The name has 16 characters, the date 10 and the version 4. With two lead bytes and two
        // closing bytes the body has 34 bytes. The text shows the version before the date, the
        // reverse of their order in the record.
        const QByteArray record = QByteArray("AB") + QByteArray(14, ' ') + "2021.03.241.20";
        QTest::newRow("record") << Bytes({0x00, 0xFF}) + record + Bytes({0, 0})
                                << QStringLiteral("AB 1.20 2021.03.24");
        // Without the lead bytes 0x00, 0xFF the block is plain EEPROM data: the file still passes,
        // but no text is taken from it.
        QTest::newRow("lead bytes swapped")
            << Bytes({0xFF, 0x00}) + record + Bytes({0, 0}) << QString();
        QTest::newRow("name padded with NUL, leading blanks")
            << Bytes({0x00, 0xFF}) + QByteArray("  Fw") + QByteArray(12, '\0') + "2022.01.01" +
                   "0.99" + Bytes({0, 0})
            << QStringLiteral("Fw 0.99 2022.01.01");
        QTest::newRow("latin-1 characters")
            << Bytes({0x00, 0xFF}) + QByteArray("\xC4nderung") + QByteArray(8, ' ') + "2022.01.01" +
                   "2.00" + Bytes({0, 0})
            << QString::fromUtf8("\u00C4nderung 2.00 2022.01.01");
        // One character short of the 30 that a record needs, so nothing is shown instead of a cut
        // version.
        QTest::newRow("record cut by a short block")
            << Bytes({0x00, 0xFF}) + record.left(29) << QString();
        // What follows the 30 characters is ignored; the body has 2 + 30 + 40 = 72 bytes here.
        QTest::newRow("record in a long block")
            << Bytes({0x00, 0xFF}) + record + QByteArray(40, 'x')
            << QStringLiteral("AB 1.20 2021.03.24");
    }

    void information_record() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        const QByteArray file = LDR_Write_HEX_Data(0x43, {{HEX_EEPROM_Type, body, -1}});
        QVERIFY(!file.isEmpty());
        // Set by hand in place of a loader's answer; the caption starts with this text.
        LDR.LDR_Header_ECU = QStringLiteral("Loader C 1.05");
        const LDR_Check_Outcome outcome = Check(file);
        QVERIFY(outcome.Load_Enabled);
        QCOMPARE(LDR.LDR_Header_HEX, text);
        QCOMPARE(outcome.Caption, QStringLiteral("Loader C 1.05 \"File: ") + text + '"');
    }

    void information_text_is_kept_for_later_files() {
        const QByteArray with_record = LDR_Write_HEX_Data(
            0x43, {LDR_Writer_Info_Block(QStringLiteral("First"), QStringLiteral("2021.03.24"),
                                         QStringLiteral("1.20"))});
        QVERIFY(Check(with_record).Load_Enabled);
        // No loader has answered yet: the caption starts with the blank.
        QCOMPARE(Check(Bytes({0x43, 0xF0, 0x00})).Caption,
                 QStringLiteral(" \"File: First 1.20 2021.03.24\""));

        // A file that fails after its record must not lend its text to the next file.
        QByteArray bad = LDR_Write_HEX_Data(
            0x43, {LDR_Writer_Info_Block(QStringLiteral("Bad"), QStringLiteral("2020.01.01"),
                                         QStringLiteral("0.01"))});
        // Raising the last byte by one spoils the record's own block, so the failure comes
        // although the record itself is complete.
        bad[bad.size() - 1] = static_cast<char>(bad.back() + 1);
        QVERIFY(Failed_Cleanly(Check(bad)));
        QCOMPARE(Check(Bytes({0x43, 0xF0, 0x00})).Caption,
                 QStringLiteral(" \"File: First 1.20 2021.03.24\""));
    }

    void outcome_clears_transfer_flags_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("pass") << Bytes({0x43, 0xF0, 0x00});
        QTest::newRow("fail") << Bytes({0x43, 0xF0, 0x01});
    }

    void outcome_clears_transfer_flags() {
        QFETCH(QByteArray, data);
        // All three flags are set first, so the test shows that the check clears them both when it
        // passes and when it fails.
        LDR.LDR_Programming = LDR.LDR_Open_File = LDR.LDR_Rapeat_Flag = true;
        Check(data);
        QVERIFY(!LDR.LDR_Programming);
        QVERIFY(!LDR.LDR_Open_File);
        QVERIFY(!LDR.LDR_Rapeat_Flag);
    }

    void missing_file_fails() {
        // Calls the check directly, because the helper Check would create the file first.
        KV.HEX_FileFullPath = FFolder + QStringLiteral("none.hex");
        QVERIFY(Failed_Cleanly(LDR_Check_HEX_File()));
        QCOMPARE(int(LDR.Check_Fault), int(LDR_Check_Fault::Open_Failed));
    }

    // Every prefix of a file with blocks of every kind: only the ones that end on a
    // block boundary pass; all others end inside the tag or a block.
    void truncated_anywhere() {
        QList<int> ends;
        const QByteArray file = Every_Kind_File(&ends);
        QCOMPARE(ends.back(), file.size());
        // Runs from the empty file to the full length, which is itself in the list of block ends.
        // Length 1, the tag alone, is not in the list and must fail.
        for (int len = 0; len <= file.size(); ++len) {
            const LDR_Check_Outcome outcome = Check(file.left(len));
            const QByteArray where = "length " + QByteArray::number(len);
            if (ends.contains(len)) {
                QVERIFY2(outcome.Load_Enabled, where);
            } else {
                QVERIFY2(Failed_Cleanly(outcome), where);
                QVERIFY2(LDR.Check_Fault == LDR_Check_Fault::Truncated, where);
            }
        }
    }

    void every_header_byte_data() {
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("body_num");
        for (int h = 0; h <= 0xFF; ++h) {
            int type, n;
            // Has to be tested first: 0xF5 also has bit 7 and both bits of 0x60 set and would
            // otherwise count as a data block of 98 bytes.
            if ((h & 0xF0) == 0xF0) {
                type = HEX_Config_Type, n = h & 0x0F;
            } else {
                type = (h & 0x80) ? HEX_Data_Type : HEX_EEPROM_Type;
                // Both bits of 0x60 set select the fixed length, 98 for data and 34 for EEPROM.
                // Otherwise the length is the low seven bits plus 2: 0x00 gives 2, 0x81 gives 3
                // and 0x5F gives 97, the longest of this form.
                n = (h & 0x60) == 0x60 ? ((h & 0x80) ? 98 : 34) : (h & 0x7F) + 2;
            }
            QTest::addRow("header 0x%02X", h) << h << type << n;
        }
    }

    // A block with this header and the body length it calls for passes; cut by one byte
    // or with its last byte changed it fails cleanly.
    void every_header_byte() {
        QFETCH(int, header);
        QFETCH(int, type);
        QFETCH(int, body_num);
        QByteArray body = LDR_Writer_Random_Payload(body_num, static_cast<quint32>(header));
        QByteArray file = Bytes({0x43, header});
        // The two layouts differ: a data block has its key between the header and the scrambled
        // body, while the other kinds have the sum after the body.
        if (type == HEX_Data_Type) {
            // Scrambles the body in place and returns the key, so it must run before the body is
            // appended to the file.
            const Byte key = LDR_Scramble_Body(
                std::span(reinterpret_cast<Byte*>(body.data()), std::size_t(body.size())));
            file += char(key) + body;
        } else {
            file += body + char(Sum(body));
        }

        QVERIFY(Check(file).Load_Enabled);
        // After a pass the LDR record still describes the last block read, here the only one, so
        // the classification can be compared with the table.
        QCOMPARE(int(LDR.LDR_Block_Type), type);
        QCOMPARE(int(LDR.LDR_Block_Num), body_num);
        // Alone, or followed by a byte too few, the header fails without a crash.
        QVERIFY(Failed_Cleanly(Check(file.left(2))));
        QVERIFY(Failed_Cleanly(Check(file.chopped(1))));
        QCOMPARE(int(LDR.Check_Fault), int(LDR_Check_Fault::Truncated));
        // In a configuration or EEPROM block this byte is the sum itself. In a data block it is
        // the last scrambled byte, so the descrambled body no longer fits its key.
        file[file.size() - 1] = static_cast<char>(file.back() ^ 0x01);
        QVERIFY(Failed_Cleanly(Check(file)));
        QCOMPARE(int(LDR.Check_Fault), int(LDR_Check_Fault::Bad_Check_Byte));
    }

    void random_megabyte_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("our_tag");
        QTest::newRow("as it comes") << 11u << false;
        for (quint32 seed = 1; seed <= 4; ++seed)
            QTest::addRow("device tag, seed %u", seed) << seed << true;
    }

    void random_megabyte() {
        QFETCH(quint32, seed);
        QFETCH(bool, our_tag);
        // Seeded, so a failing row can be repeated with the same bytes.
        QByteArray data = LDR_Writer_Random_Payload(1 << 20, seed);
        // With the right tag the check gets past the first byte and has to deal with random
        // headers and lengths.
        if (our_tag) data[0] = 0x43;
        QVERIFY(Failed_Cleanly(Check(data)));
    }

    void descramble_matches_reference() {
        // The shortest bodies, where the ring has only a few bytes, and the lengths at the limits
        // of the header forms: 34, 97 and 98.
        for (int n : {1, 2, 3, 34, 97, 98}) {
            for (int e = 0; e <= 0xFF; ++e) {
                // The seed is different for each pair of length and key, since e stays below 256:
                // length 2 with key 5 uses 517.
                QByteArray body = LDR_Writer_Random_Payload(n, quint32(n * 256 + e));
                // Must be worked out first, because LDR_Descramble_Body overwrites the body.
                const QByteArray expected = Reference_Descramble(body, Byte(e));
                LDR_Descramble_Body(std::span(reinterpret_cast<Byte*>(body.data()), std::size_t(n)),
                                    Byte(e));
                QVERIFY2(body == expected, qPrintable(QStringLiteral("n %1, E %2").arg(n).arg(e)));
            }
        }
    }

    void scramble_round_trip() {
        // Starts at 2, the shortest body a data header can express.
        for (int n = 2; n <= 98; ++n) {
            const QByteArray plain = LDR_Writer_Random_Payload(n, quint32(n));
            QByteArray body = plain;
            // The non-const data() gives body a buffer of its own, so plain keeps its bytes while
            // the span changes body in place. The span is valid only as long as body is not
            // resized.
            const std::span bytes(reinterpret_cast<Byte*>(body.data()), std::size_t(n));
            const Byte key = LDR_Scramble_Body(bytes);
            // The key is the sum of the plain body, so it serves as the check byte as well.
            QCOMPARE(key, Sum(plain));
            QVERIFY(body != plain);
            // The stored key is not used as it is: it goes through LDR_Scramble_Effective_Key
            // first, as in the round trip of a whole file below.
            LDR_Descramble_Body(bytes, LDR_Scramble_Effective_Key(key));
            QCOMPARE(body, plain);
        }
    }

    // The writer's file passes, and reading it back block by block, as the transfer does,
    // gives the program image again; a block can be read a second time from its position.
    void writer_round_trip() {
        LDR_Writer_Description d;
        d.Info = true;
        d.Name = QStringLiteral("Round trip");
        d.Date = QStringLiteral("2024.02.29");
        d.Version = QStringLiteral("1.12");
        d.Config = {Bytes({1, 2}), QByteArray()};
        // Ends in a partial block: a data block holds 96 image bytes, and 16389 = 170 * 96 + 69.
        d.Program = LDR_Writer_Random_Payload(16 * 1024 + 5, 77);
        d.EEPROM = LDR_Writer_Random_Payload(100, 78);
        QString error;
        const std::vector<LDR_Writer_Block> blocks = LDR_Writer_Blocks(d, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray file = LDR_Write_HEX_Data(d.Device_Tag, blocks);
        QVERIFY(Check(file).Load_Enabled);
        QCOMPARE(LDR.LDR_Header_HEX, QStringLiteral("Round trip 1.12 2024.02.29"));

        TLDR_Bin_File& in = LDR.LDR_Bin_File;
        QVERIFY(in.Open(KV.HEX_FileFullPath));
        QCOMPARE(int(in.Size()), int(file.size()));
        // Skips the device tag, so that the loop starts on a block header.
        in.Read_Byte();
        QByteArray program;
        int data_blocks = 0;
        while (in.Position() < in.Size()) {
            // Taken before the header is read, because both seeks below count from the start of
            // the block.
            const qint64 position = in.Position();
            const LDR_Block_Class c = LDR_Classify_Block(in.Read_Byte());
            if (c.Type != HEX_Data_Type) {
                // LDR_Block_File_Size counts the header too, so adding it to the start of the
                // block lands on the next header.
                QVERIFY(in.Seek(position + LDR_Block_File_Size(c)));
                continue;
            }
            // Room for the longest body of 98 bytes. The zeroed rest lets the two arrays be
            // compared as a whole.
            std::array<Byte, 100> body{};
            const Byte key = in.Read_Byte();
            QVERIFY(in.Read_Bytes(std::span(body.data(), c.Body_Num)));
            if (++data_blocks == 2) { // read this one again from its header
                QVERIFY(in.Seek(position));
                QCOMPARE(LDR_Classify_Block(in.Read_Byte()).Body_Num, c.Body_Num);
                std::array<Byte, 100> again{};
                QCOMPARE(in.Read_Byte(), key);
                QVERIFY(in.Read_Bytes(std::span(again.data(), c.Body_Num)));
                // Compares the bytes as stored in the file, so it has to come before the
                // descrambling below changes body.
                QVERIFY(again == body);
            }
            LDR_Descramble_Body(std::span(body.data(), c.Body_Num),
                                LDR_Scramble_Effective_Key(key));
            // The first two bytes of a descrambled data body are the block's offset in the image,
            // high byte first, cut to 16 bits. The third data block starts at 192 and carries
            // 0x00, 0xC0.
            QCOMPARE(int(body[0]) << 8 | body[1], int(program.size() & 0xFFFF));
            program.append(reinterpret_cast<const char*>(body.data()) + 2, c.Body_Num - 2);
        }
        QVERIFY(!in.Read_Failed());
        QCOMPARE(program, d.Program);
        // Reading past the end gives 0, which is also a valid byte. Only Read_Failed tells the two
        // apart, and it was still clear when the loop ended exactly on the last block.
        QCOMPARE(in.Read_Byte(), Byte(0));
        QVERIFY(in.Read_Failed());
        // Assigning a fresh record also closes the file that is still open.
        LDR = {};
        QVERIFY(!LDR.LDR_Bin_File.Is_Open());
    }

    void writer_refuses_what_the_format_cannot_hold_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("body_num");
        QTest::addColumn<int>("header");
        QTest::addColumn<bool>("ok");
        // The length of a configuration block is the low nibble of its header, so 15 is the most
        // it can hold.
        QTest::newRow("config 15") << int(HEX_Config_Type) << 15 << -1 << true;
        QTest::newRow("config 16") << int(HEX_Config_Type) << 16 << -1 << false;
        // A data header stands for 2 bytes or more, so a body of 1 has no header.
        QTest::newRow("data 1") << int(HEX_Data_Type) << 1 << -1 << false;
        QTest::newRow("data 97") << int(HEX_Data_Type) << 97 << -1 << true;
        QTest::newRow("data 99") << int(HEX_Data_Type) << 99 << -1 << false;
        // Only data blocks have the 98-byte form; the longest EEPROM body is 97.
        QTest::newRow("eeprom 98") << int(HEX_EEPROM_Type) << 98 << -1 << false;
        // 34 bytes can be written in two ways: by the fixed form 0x60 to 0x7F, or as 0x20 + 2. A
        // header given by the caller is kept if it fits the type and length.
        QTest::newRow("eeprom 34 as 0x7F") << int(HEX_EEPROM_Type) << 34 << 0x7F << true;
        QTest::newRow("eeprom 34 as 0x20") << int(HEX_EEPROM_Type) << 34 << 0x20 << true;
        QTest::newRow("data 98 as 0xEF") << int(HEX_Data_Type) << 98 << 0xEF << true;
        // 0x81 announces a body of 3 bytes, not 98.
        QTest::newRow("header of another length") << int(HEX_Data_Type) << 98 << 0x81 << false;
        QTest::newRow("header of another type") << int(HEX_Data_Type) << 5 << 0xF5 << false;
        QTest::newRow("unknown type") << 0x10 << 5 << -1 << false;
    }

    void writer_refuses_what_the_format_cannot_hold() {
        QFETCH(int, type);
        QFETCH(int, body_num);
        QFETCH(int, header);
        QFETCH(bool, ok);
        QString error;
        const QByteArray file = LDR_Write_HEX_Data(
            0x43, {{Byte(type), LDR_Writer_Random_Payload(body_num, 1), header}}, &error);
        // The writer reports a refusal in two ways, by an empty result and by an error text, and
        // both must agree.
        QCOMPARE(!file.isEmpty(), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (ok) QVERIFY(Check(file).Load_Enabled);
    }

    void writer_refuses_image_beyond_the_lead_bytes() {
        LDR_Writer_Description d;
        d.Program = QByteArray(LDR_Writer_Image_Max, 0);
        QString error;
        // With 96 image bytes per data block, the largest image fills Image_Max / 96 blocks and
        // leaves a rest for one more.
        QCOMPARE(int(LDR_Writer_Blocks(d, &error).size()), LDR_Writer_Image_Max / 96 + 1);
        QVERIFY(error.isEmpty());
        // One byte past the limit is refused outright, with no blocks returned, instead of letting
        // the offset in the lead bytes wrap.
        d.Program.append('\0');
        QVERIFY(LDR_Writer_Blocks(d, &error).empty());
        QVERIFY(!error.isEmpty());
    }

    void hexwrite_program() {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-hexwrite");
        // The tool is a separate build target, so the test is skipped and not failed when it is
        // absent.
        if (!QFile::exists(program)) QSKIP("kvr4-hexwrite is not built");
        const QString out = FFolder + QStringLiteral("tool.hex");
        QProcess process;
        process.start(program,
                      {"--out", out, "--name", "Tool", "--date", "2024.01.31", "--version-text",
                       "1.20", "--size", "1000", "--seed", "7", "--config", "1122"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);

        // The same description as the command line gives: size 1000 and seed 7 become the payload,
        // "1122" the bytes 0x11, 0x22. The payload depends only on length and seed, so the tool's
        // file must match byte for byte.
        LDR_Writer_Description d;
        d.Info = true;
        d.Name = QStringLiteral("Tool");
        d.Date = QStringLiteral("2024.01.31");
        d.Version = QStringLiteral("1.20");
        d.Config = {Bytes({0x11, 0x22})};
        d.Program = LDR_Writer_Random_Payload(1000, 7);
        const QByteArray file = Test_Read_File(out);
        QCOMPARE(file, LDR_Write_HEX_Data(0x43, LDR_Writer_Blocks(d)));
        KV.HEX_FileFullPath = out;
        QVERIFY(LDR_Check_HEX_File().Load_Enabled);
        QCOMPARE(LDR.LDR_Header_HEX, QStringLiteral("Tool 1.20 2024.01.31"));

        // "zz" is not hexadecimal, and the tool must report that through its exit code.
        process.start(program, {"--out", out, "--config", "zz"});
        QVERIFY(process.waitForFinished(30000));
        QVERIFY(process.exitCode() != 0);
    }

    // The build's files for trying an update with the simulated device.
    void demonstration_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passes");
        QTest::newRow("for this device") << "KV-R4 demo 1.21.hex" << true;
        QTest::newRow("for another device")
            << "Other device demo 1.00 (not for KV-R4).hex" << false;
    }

    void demonstration_files() {
        QFETCH(QString, name);
        QFETCH(bool, passes);
        KV.HEX_FileFullPath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/Hex/") + name;
        if (!QFile::exists(KV.HEX_FileFullPath)) QSKIP("the demonstration files are not built");
        const LDR_Check_Outcome outcome = LDR_Check_HEX_File();
        if (!passes) {
            // Ends here for the file of another device, since no information text is expected from
            // it.
            QVERIFY(Failed_Cleanly(outcome));
            return;
        }
        QVERIFY(outcome.Load_Enabled);
        QCOMPARE(LDR.LDR_Header_HEX, QStringLiteral("KV-R4 demo 1.21 2021.06.01"));
    }
};

// Creates a QCoreApplication without a GUI; applicationDirPath() in the tests above needs one.
QTEST_GUILESS_MAIN(Test_HEX_Check)
#include "tst_hex_check.moc"
