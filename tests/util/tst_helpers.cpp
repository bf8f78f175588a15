/*
 * Checks the helpers for bytes, bits, numbers, texts and files against fixed expected results,
 * with most weight on limits such as zero, truncation, overflow and empty input. Where a test has
 * a partner ending in _data, Qt Test runs that first to fill a table and then calls the test once
 * for each row. QFETCH finds a column by its name and type, so both functions must be changed
 * together. The rows share no state, and only the last two tests write to disk, in a temporary
 * folder.
 */
#include "common/Test_Common.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Tools.h"

#include <QDir>
#include <QtTest>
#include <limits>
#include <vector>

using Bytes = std::vector<Byte>;

class Test_Helpers : public QObject {
    Q_OBJECT

private slots:
    void init() { Test_Reset_Records(); }
    void byte_orders();
    void split_and_join_are_inverse_data();
    void split_and_join_are_inverse();
    void hex_text();
    void percent_data();
    void percent();
    void bit_rate_data();
    void bit_rate();
    void data_str_data();
    void data_str();
    void volt_data();
    void volt();
    void shift_left();

    void bit_masks_data();
    void bit_masks();
    void set_and_clear_bits_data();
    void set_and_clear_bits();
    void byte_arrays_data();
    void byte_arrays();
    void long_arrays_stay_in_a_byte();

    void check_file_name_data();
    void check_file_name();
    void file_name_data();
    void file_name();
    void file_size();
    void file_list_by_ext();
};

void Test_Helpers::byte_orders() {
    QCOMPARE(BB2I(0x12, 0x34), 0x1234);
    QCOMPARE(BB2I(255, 255), 65535);
    // Starts from 9, a value no result below has, so an output that I2BB leaves unwritten shows
    // up.
    Byte h = 9, l = 9;
    I2BB(200, h, l);
    QCOMPARE(h, Byte{0});
    QCOMPARE(l, Byte{200});
    I2BB(0x1234, h, l);
    QCOMPARE(h, Byte{0x12});
    QCOMPARE(l, Byte{0x34});
    I2BB(-1, h, l); // -1 div 256 is 0 (toward zero); low byte 0xFF
    QCOMPARE(h, Byte{0});
    QCOMPARE(l, Byte{0xFF});
    // The high byte comes from a division and not from a shift: -300 / 256 is -1, hence 0xFF,
    // while the low byte of 0xFFFFFED4 is 0xD4. A shift would give 0xFE. BB2I therefore does not
    // restore negative numbers.
    I2BB(-300, h, l);
    QCOMPARE(h, Byte{0xFF});
    QCOMPARE(l, Byte{0xD4});
    I2BB(std::numeric_limits<int>::min(), h, l);
    QCOMPARE(l, Byte{0});
}

void Test_Helpers::split_and_join_are_inverse_data() {
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("bytes"); // W U H L packed most significant first
    QTest::newRow("zero") << 0u << 0u;
    QTest::newRow("mixed") << 0x12345678u << 0x12345678u;
    // Puts 0x80 in the highest byte, where joining through a signed int would run into the sign
    // bit.
    QTest::newRow("top bit") << 0x80000001u << 0x80000001u;
    QTest::newRow("max") << 0xFFFFFFFFu << 0xFFFFFFFFu;
}

// Checks each byte on its own before joining, as a swapped order in both helpers would cancel out
// in the round trip. For 0x12345678 the four bytes are 0x12, 0x34, 0x56 and 0x78.
void Test_Helpers::split_and_join_are_inverse() {
    QFETCH(quint32, value);
    QFETCH(quint32, bytes);
    Byte w = 0, u = 0, h = 0, l = 0;
    LW2BBBB(value, w, u, h, l);
    QCOMPARE(w, Byte(bytes >> 24));
    QCOMPARE(u, Byte(bytes >> 16));
    QCOMPARE(h, Byte(bytes >> 8));
    QCOMPARE(l, Byte(bytes));
    QCOMPARE(BBBB2LW(w, u, h, l), value);
}

// The text has a fixed width of eight upper-case digits, so the six digits of 0xABCDEF get two
// zeros in front.
void Test_Helpers::hex_text() {
    QCOMPARE(LW2Hex(0), QString("00000000"));
    QCOMPARE(LW2Hex(0xABCDEF), QString("00ABCDEF"));
    QCOMPARE(LW2Hex(0xFFFFFFFF), QString("FFFFFFFF"));
}

// One row serves both helpers: 25 percent of 750 is 187.5 as a float and 187 as an int, because
// the fraction is cut and not rounded. The percentage travels as a byte, so 255 is the largest
// that can be tested.
void Test_Helpers::percent_data() {
    QTest::addColumn<float>("data");
    QTest::addColumn<int>("percent");
    QTest::addColumn<float>("as_float");
    QTest::addColumn<int>("as_int");
    QTest::newRow("quarter of 750") << 750.f << 25 << 187.5f << 187;
    QTest::newRow("70 of 600") << 600.f << 70 << 420.f << 420;
    QTest::newRow("negative truncates toward zero") << -3.f << 50 << -1.5f << -1;
    QTest::newRow("zero percent") << 123.f << 0 << 0.f << 0;
    QTest::newRow("255 percent") << 2.f << 255 << 5.1f << 5;
    // Converting a float outside the int range is undefined in C++, so the integer helper must
    // clamp before it casts. NaN has no nearest int and gives 0.
    QTest::newRow("huge clamps") << 1e30f << 100 << 1e30f << std::numeric_limits<int>::max();
    QTest::newRow("huge negative clamps")
        << -1e30f << 100 << -1e30f << std::numeric_limits<int>::min();
    QTest::newRow("nan is zero") << std::numeric_limits<float>::quiet_NaN() << 10
                                 << std::numeric_limits<float>::quiet_NaN() << 0;
}

void Test_Helpers::percent() {
    QFETCH(float, data);
    QFETCH(int, percent);
    QFETCH(float, as_float);
    QFETCH(int, as_int);
    const float f = GetPercentFloat(data, Byte(percent));
    if (std::isnan(as_float))
        QVERIFY(std::isnan(f));
    else
        QCOMPARE(f, as_float);
    QCOMPARE(GetPercentInt(data, Byte(percent)), as_int);
}

// The rows fit 500 / (code + 1) in whole numbers: code 5 gives 500 / 6 = 83 and code 255 gives 500
// / 256 = 1. The added 1 keeps the divisor above zero for each possible byte.
void Test_Helpers::bit_rate_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kbaud");
    QTest::newRow("0") << 0 << 500;
    QTest::newRow("1") << 1 << 250;
    QTest::newRow("3") << 3 << 125;
    QTest::newRow("5 truncates") << 5 << 83;
    QTest::newRow("255") << 255 << 1;
}

void Test_Helpers::bit_rate() {
    QFETCH(int, code);
    QFETCH(int, kbaud);
    QCOMPARE(int(GetBitRate(Byte(code))), kbaud);
}

// The rows fit this order: divide as integers with truncation, shift the point by the precision,
// round to five significant digits, then pad with zeros to the precision. So 1234567 with
// precision 4 becomes 123.4567, then 123.46, then "123.4600". Precision 0 skips the rounding and
// prints all digits.
void Test_Helpers::data_str_data() {
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("div");
    QTest::addColumn<int>("prec");
    QTest::addColumn<QString>("text");
    const int imin = std::numeric_limits<int>::min();
    const int imax = std::numeric_limits<int>::max();
    QTest::newRow("integer") << 1234 << 1 << 0 << "1234";
    QTest::newRow("negative truncates toward zero") << -7 << 2 << 0 << "-3";
    QTest::newRow("positive truncates") << 7 << 2 << 0 << "3";
    QTest::newRow("negative divisor") << 7 << -2 << 0 << "-3";
    QTest::newRow("two decimals") << 500 << 1 << 2 << "5.00";
    QTest::newRow("divide then scale") << 1234 << 10 << 1 << "12.3";
    QTest::newRow("small with decimals") << 5 << 1 << 3 << "0.005";
    QTest::newRow("negative fraction") << -5 << 1 << 2 << "-0.05";
    QTest::newRow("zero") << 0 << 1 << 2 << "0.00";
    QTest::newRow("precision above 4 is 4") << 12345 << 1 << 9 << "1.2345";
    QTest::newRow("negative precision is 0") << 12345 << 1 << -3 << "12345";
    QTest::newRow("five significant digits") << 1234567 << 1 << 4 << "123.4600";
    // 1234.25 lies exactly between two five-digit values and goes up to 1234.3; the last 0 is only
    // padding.
    QTest::newRow("rounds half away from zero") << 123425 << 1 << 2 << "1234.30";
    QTest::newRow("rounds negative half away") << -123425 << 1 << 2 << "-1234.30";
    QTest::newRow("rounds down") << 123424 << 1 << 2 << "1234.20";
    QTest::newRow("five integer digits") << 1234567 << 1 << 2 << "12346.00";
    QTest::newRow("six integer digits are scientific") << 12345678 << 1 << 2 << "1.2346E5";
    // 99999.5 still has five integer digits, but rounding makes it 100000. The choice of the
    // scientific form must therefore follow the rounding.
    QTest::newRow("rounding into six digits") << 999995 << 1 << 1 << "1E5";
    QTest::newRow("scientific negative") << -300000000 << 1 << 1 << "-3E7";
    QTest::newRow("largest int") << imax << 1 << 1 << "2.1475E8";
    // The quotient is one more than the largest int, so the division needs a wider type.
    QTest::newRow("smallest int by -1") << imin << -1 << 0 << "2147483648";
    QTest::newRow("smallest int") << imin << 1 << 0 << "-2147483648";
    // A zero divisor is caught before dividing and gives an empty text, whatever the precision.
    QTest::newRow("divisor 0 gives empty text") << 5 << 0 << 2 << "";
    QTest::newRow("divisor 0 precision 0") << 5 << 0 << 0 << "";
}

void Test_Helpers::data_str() {
    QFETCH(int, data);
    QFETCH(int, div);
    QFETCH(int, prec);
    QFETCH(QString, text);
    QCOMPARE(Get_Data_Str(data, div, prec), text);
}

// The rows fit raw * 500 / 255, truncated to hundredths and then formatted: 128 gives 250.98, cut
// to 250, shown as "2.50". The largest int makes a product far beyond 32 bits, so the
// multiplication must be done in a wider type.
void Test_Helpers::volt_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("255") << 255 << "5.00";
    QTest::newRow("0") << 0 << "0.00";
    QTest::newRow("128 truncates") << 128 << "2.50";
    QTest::newRow("1") << 1 << "0.01";
    QTest::newRow("negative") << -255 << "-5.00";
    QTest::newRow("no overflow") << std::numeric_limits<int>::max() << "4.2108E7";
}

void Test_Helpers::volt() {
    QFETCH(int, raw);
    QFETCH(QString, text);
    QCOMPARE(GetVolt(raw), text);
}

void Test_Helpers::shift_left() {
    QCOMPARE(Shift_Left_Byte(0), 1);
    QCOMPARE(Shift_Left_Byte(7), 128);
    // Bit 31 is the sign bit of an int, so the result is negative.
    QCOMPARE(Shift_Left_Byte(31), std::numeric_limits<int>::min());
    QCOMPARE(Shift_Left_Byte(32), 1); // count modulo 32
    QCOMPARE(Shift_Left_Byte(33), 2);
    // Two commas in the input show that each one is replaced, not just the first.
    QCOMPARE(Comma2Dot("1,5,7"), QString("1.5.7"));
}

// The result is true when (value & mask) == mask, not when the two merely share a bit: 0x04 & 0x05
// is 0x04, so the row with one bit missing is false. By the same rule an empty mask is true for
// any value.
void Test_Helpers::bit_masks_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("set");
    QTest::newRow("mask 0 always true") << 0 << 0 << true;
    QTest::newRow("mask 0 on any value") << 0xFFFF << 0 << true;
    QTest::newRow("single bit set") << 0x05 << 0x04 << true;
    QTest::newRow("single bit clear") << 0x05 << 0x02 << false;
    QTest::newRow("every bit of the mask") << 0x07 << 0x05 << true;
    QTest::newRow("one bit of the mask missing") << 0x04 << 0x05 << false;
    QTest::newRow("high byte") << 0x8000 << 0x8000 << true;
}

void Test_Helpers::bit_masks() {
    QFETCH(int, value);
    QFETCH(int, mask);
    QFETCH(bool, set);
    QCOMPARE(Get_Bit(quint16(value), quint16(mask)), set);
}

// Bits are numbered from 1 to 8, so bit n has the mask 1 << (n - 1). Clearing bit 3 of 0xFF
// removes 0x04 and leaves 0xFB. Numbers outside that range leave the byte as it was.
void Test_Helpers::set_and_clear_bits_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("num");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("result");
    QTest::newRow("set bit 1") << 0x00 << 1 << true << 0x01;
    QTest::newRow("set bit 8") << 0x00 << 8 << true << 0x80;
    QTest::newRow("clear bit 3") << 0xFF << 3 << false << 0xFB;
    QTest::newRow("set already set") << 0x10 << 5 << true << 0x10;
    QTest::newRow("bit 0 changes nothing") << 0x5A << 0 << true << 0x5A;
    QTest::newRow("bit 9 changes nothing") << 0x5A << 9 << false << 0x5A;
    QTest::newRow("bit 255 changes nothing") << 0x5A << 255 << true << 0x5A;
}

void Test_Helpers::set_and_clear_bits() {
    QFETCH(int, start);
    QFETCH(int, num);
    QFETCH(bool, on);
    QFETCH(int, result);
    Byte b = Byte(start);
    Set_Bit_In_Byte(b, Byte(num), on);
    QCOMPARE(int(b), result);
    Byte c = 0xFF;
    // The start column is used a second time, here as a mask: 0x5A taken from 0xFF leaves 0xA5.
    Clr_Bit_In_Byte(c, Byte(start)); // the mask form clears every bit of the mask
    QCOMPARE(int(c), 0xFF & ~start);
}

// The length counts the bytes before the first zero, but both searches go through the whole array.
// In {7, 8, 0, 9} the length is 2, and 9 is still found at position 4. Positions count from 1,
// which leaves 0 free to mean absent.
void Test_Helpers::byte_arrays_data() {
    QTest::addColumn<Bytes>("array");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("position");
    QTest::newRow("empty") << Bytes{} << 0 << 0 << false << 0;
    QTest::newRow("no zero: whole length") << Bytes{3, 4, 5} << 5 << 3 << true << 3;
    QTest::newRow("leading zero") << Bytes{0, 4, 5} << 4 << 0 << true << 2;
    QTest::newRow("zero inside") << Bytes{7, 8, 0, 9} << 9 << 2 << true << 4;
    QTest::newRow("absent") << Bytes{7, 8, 0, 9} << 1 << 2 << false << 0;
    QTest::newRow("first occurrence") << Bytes{2, 6, 6, 6} << 6 << 4 << true << 2;
    QTest::newRow("find zero") << Bytes{1, 0, 0} << 0 << 1 << true << 2;
}

void Test_Helpers::byte_arrays() {
    QFETCH(Bytes, array);
    QFETCH(int, data);
    QFETCH(int, length);
    QFETCH(bool, exists);
    QFETCH(int, position);
    QCOMPARE(int(Length_Byte_Data_In_Array(array)), length);
    QCOMPARE(Exist_Byte_Data_In_Array(array, Byte(data)), exists);
    QCOMPARE(int(Count_Byte_Data_In_Array(array, Byte(data))), position);
}

// Length and position come back in one byte. The 300 bytes without a zero are reported as 255 and
// not wrapped to 44. Index 280 would be position 281, which does not fit, so the result is 0 as
// for an absent value; only the Exist call tells the two apart.
void Test_Helpers::long_arrays_stay_in_a_byte() {
    Bytes array(300, 1);
    array[280] = 9;
    QCOMPARE(int(Length_Byte_Data_In_Array(array)), 255);
    QVERIFY(Exist_Byte_Data_In_Array(array, 9));
    QCOMPARE(int(Count_Byte_Data_In_Array(array, 9)), 0); // beyond what a byte can tell
    // Index 254 is position 255, the last one that can be reported.
    array[254] = 9;
    QCOMPARE(int(Count_Byte_Data_In_Array(array, 9)), 255);
}

// Only unaccented letters, digits, spaces, hyphens and underscores stay; other characters are
// dropped without a substitute. Points go too, so an extension has to be added after the cleaning.
// Different names can end up equal, and the result can be empty.
void Test_Helpers::check_file_name_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clean");
    QTest::newRow("allowed kept") << "AZ az 09-_"
                                  << "AZ az 09-_";
    QTest::newRow("slashes points colons") << "C:\\a/b.c:d"
                                           << "Cabcd";
    QTest::newRow("diacritics") << QString::fromUtf8("Škoda Fabia Ü") << "koda Fabia ";
    // Built from character codes, so the row does not depend on the encoding of the source text.
    QTest::newRow("latin-1 above 127") << QString(QChar(0xE9)) + "x" + QChar(0xFF) << "x";
    QTest::newRow("controls and symbols") << QString("a\tb\nc*?\"<>|+") << "abc";
    QTest::newRow("empty") << ""
                           << "";
}

void Test_Helpers::check_file_name() {
    QFETCH(QString, name);
    QFETCH(QString, clean);
    QCOMPARE(CheckFileName(name), clean);
}

// The result is the part between the last slash or backslash and the first point after it, so
// "dir/a.b.c" gives "a". Without a point in the name itself the result is empty and not the whole
// name, which a caller must expect for files that have no extension.
void Test_Helpers::file_name_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder and extension") << "/data/Hex/fw_120.hex"
                                          << "fw_120";
    QTest::newRow("windows folder") << "C:\\Hex\\fw.hex"
                                    << "fw";
    QTest::newRow("cut before first point") << "dir/a.b.c"
                                            << "a";
    QTest::newRow("no extension is empty") << "/data/Hex/firmware"
                                           << "";
    QTest::newRow("point only in folder") << "/data.d/firmware"
                                          << "";
    QTest::newRow("hidden file") << "/x/.hex"
                                 << "";
    QTest::newRow("bare name") << "abc.ini"
                               << "abc";
    QTest::newRow("empty") << ""
                           << "";
}

void Test_Helpers::file_name() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(GetFileName(path), name);
}

// A file that cannot be read gives -1, which keeps it apart from an empty file with size 0.
void Test_Helpers::file_size() {
    const QString dir = Test_Temp_Folder();
    Test_Write_File(dir + "seven.bin", QByteArray("1234567"));
    Test_Write_File(dir + "empty.bin", QByteArray());
    QCOMPARE(GetFileSize(dir + "seven.bin"), qint64{7});
    QCOMPARE(GetFileSize(dir + "empty.bin"), qint64{0});
    QCOMPARE(GetFileSize(dir + "missing.bin"), qint64{-1});
    QCOMPARE(GetFileSize(dir), qint64{-1}); // a folder is not a readable file
    QCOMPARE(GetFileSize(""), qint64{-1});
}

// The name must end in a point and the extension, in upper or lower case. That lets in "B.HEX" and
// the hidden ".e.hex", but not "c.hex.bak" or "nohex", which has no point.
void Test_Helpers::file_list_by_ext() {
    const QString dir = Test_Temp_Folder();
    for (const char* name : {"a.hex", "B.HEX", "c.hex.bak", "d.txt", ".e.hex", "nohex"})
        Test_Write_File(dir + name, "x");
    QDir().mkpath(dir + "sub.hex");
    // The temporary folder path ends in a separator; chopped(1) removes it, so the helper is
    // tested with a plain folder path.
    QStringList found = GetFileListByExt(dir.chopped(1), "hex");
    // Makes the comparison independent of the order of the listing. Sorting goes by character
    // code: the point first, then upper case, then lower case.
    found.sort();
    QCOMPARE(found, (QStringList{".e.hex", "B.HEX", "a.hex"})); // not the folder
    // A missing folder gives the same empty list as a folder without a match, so callers cannot
    // tell the two apart.
    QVERIFY(GetFileListByExt(dir + "missing", "hex").isEmpty());
    QVERIFY(GetFileListByExt(dir.chopped(1), "cfg").isEmpty());
}

QTEST_GUILESS_MAIN(Test_Helpers)
#include "tst_helpers.moc"
