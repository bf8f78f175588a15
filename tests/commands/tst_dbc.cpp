/*
 * Checks the conversion between CAN databases in DBC text and command tables, in both directions.
 * Text goes through DBC_Parse to messages and signals, then to import entries whose formulas
 * compute a value from two neighbouring frame bytes, A and B. An export turns a table back into
 * text, and the round trips compare what returns with what went in. Expected values come from bit
 * positions worked out here, from the simulated car, or from canmatrix run as a separate process.
 * The later tests do the same through files and through the kvr4-dbc tool, and check that a failed
 * import changes nothing.
 */
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DBC.h"
#include "commands/Kv_Maths.h"
#include "common/Test_Common.h"
#include "sim/Sim_Car.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test: it fills the rows for the slot it is named after, which then runs once for each row
// and picks up the columns with QFETCH by name and type.
class Test_DBC : public QObject {
    Q_OBJECT

private slots:
    void init();
    void formula_gives_the_database_value_data();
    void formula_gives_the_database_value();
    void signals_the_device_cannot_report_data();
    void signals_the_device_cannot_report();
    void obd_answers_import_as_pids_data();
    void obd_answers_import_as_pids();
    void statements_around_the_signals_are_read_or_skipped();
    void line_ends_read_alike_data();
    void line_ends_read_alike();
    void malformed_databases_import_nothing_data();
    void malformed_databases_import_nothing();
    void file_errors_name_the_file();
    void import_is_all_or_nothing();
    void round_trip_keeps_every_linear_entry_data();
    void round_trip_keeps_every_linear_entry();
    void round_trip_keeps_every_signal_shape_data();
    void round_trip_keeps_every_signal_shape();
    void database_round_trip_loses_no_signal_that_fits_data();
    void database_round_trip_loses_no_signal_that_fits();
    void export_skips_what_it_cannot_write_data();
    void export_skips_what_it_cannot_write();
    void command_files_round_trip_through_a_database_data();
    void command_files_round_trip_through_a_database();
    void what_cannot_be_imported_changes_no_file_data();
    void what_cannot_be_imported_changes_no_file();
    void command_line_tool_data();
    void command_line_tool();
    void demonstration_database_gives_the_simulated_car_s_values_data();
    void demonstration_database_gives_the_simulated_car_s_values();
    void an_independent_reader_agrees_data();
    void an_independent_reader_agrees();
};

namespace {

// The frame positions (byte × 8 + bit) of a signal's bits, least significant first, laid out
// as the format defines it, written here on its own: the least significant bit at the start
// bit (Intel) or the most significant bit at the start bit, counting down each byte and on
// to bit 7 of the next (Motorola).
QList<int> Bit_Positions(int in_Start, int in_Length, bool in_Intel) {
    // Nothing here checks the end of the frame: a long signal gives positions above 63, and
    // callers with an 8-byte frame must rule those out.
    QList<int> bits(in_Length);
    int pos = in_Start;
    for (int k = 0; k < in_Length; ++k) {
        // Motorola bits are walked from the most significant down, so they fill the list from its
        // end. Start 3 with length 8 visits 3, 2, 1, 0, 15, 14, 13, 12 and returns 12, 13, 14, 15,
        // 0, 1, 2, 3.
        bits[in_Intel ? k : in_Length - 1 - k] = pos;
        // Motorola steps down inside a byte. From bit 0 it goes on to bit 7 of the next byte, 15
        // positions further: 0 to 15, 8 to 23.
        if (in_Intel)
            ++pos;
        else
            pos = pos % 8 == 0 ? pos + 15 : pos - 1;
    }
    return bits;
}

// The frame with a signal's raw value put in.
QByteArray Frame_With(int in_Start, int in_Length, bool in_Intel, std::uint64_t in_Raw,
                      char in_Fill) {
    QByteArray data(8, in_Fill);
    const QList<int> bits = Bit_Positions(in_Start, in_Length, in_Intel);
    for (int k = 0; k < in_Length; ++k) {
        // Position 12 is bit 4 of data[1]. Positions must lie in 0 to 63, as the frame has eight
        // bytes.
        const int pos = bits[k];
        const char mask = static_cast<char>(1 << (pos % 8));
        // Zero bits are written as well as ones, otherwise a frame filled with FF would keep ones
        // inside the signal.
        if ((in_Raw >> k) & 1)
            data[pos / 8] = static_cast<char>(data[pos / 8] | mask);
        else
            data[pos / 8] = static_cast<char>(data[pos / 8] & ~mask);
    }
    return data;
}

QString One_Signal(const QString& in_Signal, const QString& in_ID = QStringLiteral("2364539904"),
                   int in_Size = 8) {
    return QStringLiteral("VERSION \"\"\n\nBS_:\n\nBU_: ECU\n\nBO_ %1 Frame: %2 ECU\n SG_ %3\n")
        .arg(in_ID)
        .arg(in_Size)
        .arg(in_Signal);
}

// in_Byte counts from 1 to 8, so A is in_Data[in_Byte - 1] and B the byte after it. Behind byte 8
// there is no further byte, and B is taken as 0.
double Value_Of(const QString& in_Math, const QByteArray& in_Data, int in_Byte) {
    const auto a = static_cast<std::uint8_t>(in_Data[in_Byte - 1]);
    const auto b = static_cast<std::uint8_t>(in_Byte < 8 ? in_Data[in_Byte] : 0);
    return Calc_Formula_Value(in_Math, a, b);
}

// Within the rounding of single-precision sums of terms as large as in_Scale.
bool Close(double in_Got, double in_Want, double in_Scale) {
    // The scale counts as at least 1, so that values near zero get a tolerance of 1e-6 and not
    // almost none. A scale of 1000 allows 0.001. A negative scale also counts as 1.
    return std::fabs(in_Got - in_Want) <= 1e-6 * std::max(1.0, in_Scale);
}

// Reads a command table from the Qt resources built into the program, so the result does not
// depend on files in the working folder. Entries of the table count from 1 to Cnt.
CMD_Data_Record Built_In_Table(const QString& in_Name) {
    CMD_Data_Record table;
    CMD_Read_Table(TIniFile(QStringLiteral(":/Command/") + in_Name + QStringLiteral(".ini")),
                   table);
    return table;
}

// Every raw value a formula reads: A alone, B alone, or both.
QList<QPair<int, int>> Raw_Pairs(const QString& in_Math) {
    QList<QPair<int, int>> pairs;
    // Without B in the formula one value of B is enough, which makes 256 pairs. With B there are
    // 65536, also when the formula does not read A.
    const bool b = in_Math.contains(QLatin1Char('B'));
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < (b ? 256 : 1); ++v)
            pairs.append({a, v});
    return pairs;
}

// Debian's packaged Python modules belong to the system interpreter, so the path is fixed and the
// search path plays no part.
const QString Python = QStringLiteral("/usr/bin/python3");

// Tries the import in a separate process. A Python that does not start counts as not installed
// too, because waitForFinished then returns false, and so does one that takes longer than a
// minute.
bool Canmatrix_Installed() {
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import canmatrix")});
    return probe.waitForFinished(60000) && probe.exitCode() == 0;
}

// What canmatrix, an independent reader, decodes from frames with a database: one value a
// frame. in_Frames: one frame a line, "KEY\tDATA IN HEX\tSIGNAL". Empty on a failure (told).
QList<QByteArray> Canmatrix_Values(const QString& in_Database, const QString& in_Frames) {
    const QString frames_path = Test_Temp_Folder() + QStringLiteral("frames.txt");
    Test_Write_File(frames_path, in_Frames.toUtf8());
    QProcess reader;
    reader.start(Python, {QStringLiteral(KVR4_TESTS_DIR "/commands/dbc_values.py"), in_Database,
                          frames_path});
    // The wait comes first, since the exit code and the complete output are there only once the
    // process has ended. The empty list returned on a failure makes the callers' size comparison
    // fail.
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        qWarning("%s", reader.readAllStandardError().constData());
        return {};
    }
    // Without trimmed the last line end would add an empty value, and the count would no longer
    // match the number of frames.
    return reader.readAllStandardOutput().trimmed().split('\n');
}

} // namespace

// Qt Test calls this before each row and not just once for a test, so no row depends on what an
// earlier one left in the records.
void Test_DBC::init() {
    Test_Reset_Records();
}

// The start bit is the least significant bit for Intel and the most significant for Motorola. The
// last column is the expected first byte of the entry, counted from 1: the first byte of the frame
// that the signal touches.
void Test_DBC::formula_gives_the_database_value_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("intel");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("byte");

    // start bit as written, length, order, sign, factor, offset, first byte of the entry
    QTest::newRow("intel 1 bit, bit 0") << 0 << 1 << true << false << "1"
                                        << "0" << 1;
    // Bit 63 lies in byte 8, the last one, where the formula has to do without B.
    QTest::newRow("intel 1 bit, bit 7 of byte 8") << 63 << 1 << true << false << "1"
                                                  << "0" << 8;
    QTest::newRow("intel 2 bits inside a byte") << 10 << 2 << true << false << "1"
                                                << "0" << 2;
    // Raw 15 gives 15 * 0.5 - 3 = 4.5, so the formula has to shift the high nibble down before it
    // scales.
    QTest::newRow("intel 4 bits, high nibble") << 4 << 4 << true << false << "0.5"
                                               << "-3" << 1;
    QTest::newRow("intel 8 bits, offset -40") << 8 << 8 << true << false << "1"
                                              << "-40" << 2;
    QTest::newRow("intel 8 bits signed") << 16 << 8 << true << true << "1"
                                         << "0" << 3;
    // Bits 4 to 11: the high nibble of byte 1 is the low half of the raw value and the low nibble
    // of byte 2 the high half. Raw 255 gives 102.
    QTest::newRow("intel 8 bits across two bytes") << 4 << 8 << true << false << "0.4"
                                                   << "0" << 1;
    // Raw 0x800 has the sign bit set and stands for -2048, which gives -204.8 + 12.5 = -192.3.
    QTest::newRow("intel 12 bits from bit 4, signed") << 4 << 12 << true << true << "0.1"
                                                      << "12.5" << 1;
    QTest::newRow("intel 16 bits, 1/8") << 24 << 16 << true << false << "0.125"
                                        << "0" << 4;
    QTest::newRow("intel 16 bits signed, negative factor") << 48 << 16 << true << true << "-0.03125"
                                                           << "-273" << 7;
    QTest::newRow("intel 15 bits, fraction offset") << 17 << 15 << true << false << "0.05"
                                                    << "-1600.75" << 3;
    // Bit 7 of byte 1 is the lowest raw bit and byte 2 holds the eight above it. Raw 0x1FF is -1
    // and gives 4.
    QTest::newRow("intel 9 bits signed, factor 3") << 7 << 9 << true << true << "3"
                                                   << "7" << 1;
    QTest::newRow("intel 3 bits signed at the top") << 61 << 3 << true << true << "1"
                                                    << "0" << 8;
    QTest::newRow("motorola 1 bit") << 13 << 1 << false << false << "1"
                                    << "0" << 2;
    // A falling value: raw 0 gives 100 and raw 15 gives 85.
    QTest::newRow("motorola 4 bits, low nibble") << 3 << 4 << false << false << "-1"
                                                 << "100" << 1;
    QTest::newRow("motorola 8 bits in a byte") << 15 << 8 << false << false << "0.392157"
                                               << "0" << 2;
    // Here the low nibble of byte 1 is the high half of the raw value and the high nibble of byte
    // 2 the low half, the reverse of the Intel row with the same width.
    QTest::newRow("motorola 8 bits across two bytes") << 3 << 8 << false << true << "1"
                                                      << "0" << 1;
    QTest::newRow("motorola 16 bits, 1/4") << 31 << 16 << false << false << "0.25"
                                           << "0" << 4;
    QTest::newRow("motorola 16 bits signed") << 7 << 16 << false << true << "0.01"
                                             << "-0.5" << 1;
    // Bits 1 and 0 of byte 1 are the top of the raw value and byte 2 is the rest. Raw 1023 gives
    // 2557.5 - 10 = 2547.5.
    QTest::newRow("motorola 10 bits from bit 1") << 1 << 10 << false << false << "2.5"
                                                 << "-10" << 1;
    // Five bits, 52 down to 48, lie in byte 7 and the other eight in byte 8.
    QTest::newRow("motorola 13 bits signed") << 52 << 13 << false << true << "-0.2"
                                             << "0.75" << 7;
    // Bits 22 to 16 leave bit 7 of byte 3 outside the signal, so the sign is bit 6 of that byte.
    // Raw 64 is -64 and gives -128 with the offset.
    QTest::newRow("motorola 7 bits signed") << 22 << 7 << false << true << "1"
                                            << "-64" << 3;
}

void Test_DBC::formula_gives_the_database_value() {
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, intel);
    QFETCH(bool, is_signed);
    QFETCH(QString, factor);
    QFETCH(QString, offset);
    QFETCH(int, byte);

    // The numbers go into the text as a database writes them, so reading the factor and the offset
    // is part of the test.
    const DBC_Database db =
        DBC_Parse(One_Signal(QStringLiteral("Value : %1|%2@%3%4 (%5,%6) [0|0] \"u\" Vector__XXX")
                                 .arg(start)
                                 .arg(length)
                                 .arg(intel ? 1 : 0)
                                 .arg(is_signed ? "-" : "+", factor, offset)));
    QCOMPARE(db.Error, QString());
    const DBC_Import imp = DBC_Get_Import(db.Messages[0], db.Messages[0].Signals[0], false);
    QCOMPARE(imp.Reason, QString());
    // The default identifier of One_Signal without bit 31, which only tells the 29-bit format.
    QCOMPARE(imp.Code, 0x0CF00400u);
    QCOMPARE(int(imp.Byte), byte);
    QCOMPARE(imp.Dim, QStringLiteral("u"));
    const double f = factor.toDouble();
    const double o = offset.toDouble();
    // An entry is shown as a whole number exactly when both factor and offset are whole: 1 and -40
    // are, 0.5 and -3 are not.
    QCOMPARE(imp.Int, f == std::round(f) && o == std::round(o));

    // With the rest of the frame at zero a formula that fails to mask its neighbours would still
    // pass. The second round, with ones around the signal, shows it.
    for (const char fill : {'\0', '\xFF'}) {
        // Each raw value the width allows is tried, up to 65536 for 16 bits, in both rounds.
        for (std::uint64_t raw = 0; raw < (std::uint64_t{1} << length); ++raw) {
            const QByteArray data = Frame_With(start, length, intel, raw, fill);
            // Two's complement: with the top bit set, 2 to the power of length is taken off. For 9
            // bits, raw 511 becomes 511 - 512 = -1.
            const std::int64_t value = is_signed && ((raw >> (length - 1)) & 1)
                                           ? std::int64_t(raw) - (std::int64_t{1} << length)
                                           : std::int64_t(raw);
            const double want = double(value) * f + o;
            const double got = Value_Of(imp.Math, data, byte);
            // The scale adds the sizes of both terms, because they can cancel while their rounding
            // stays. Raw 32015 with factor 0.05 and offset -1600.75 gives 0, and the tolerance is
            // still about 0.0032.
            if (!Close(got, want, std::fabs(double(value) * f) + std::fabs(o)))
                QFAIL(qPrintable(QStringLiteral("%1 for raw %2 gives %3, the database %4")
                                     .arg(imp.Math)
                                     .arg(raw)
                                     .arg(got)
                                     .arg(want)));
            // The shown text is the database's value shown the same way.
            if (imp.Int)
                QCOMPARE(Calc_Formula_Str(imp.Math, static_cast<std::uint8_t>(data[byte - 1]),
                                          static_cast<std::uint8_t>(byte < 8 ? data[byte] : 0),
                                          true),
                         QString::number(value * std::int64_t(f) + std::int64_t(o)));
        }
    }
}

void Test_DBC::signals_the_device_cannot_report_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("17 bits") << One_Signal("S : 0|17@1+ (1,0) [0|0] \"\" X")
                             << "17 bits: the device reports two bytes";
    // Twelve bits would fit into two bytes, but bits 6 to 17 touch bytes 1, 2 and 3.
    QTest::newRow("three bytes") << One_Signal("S : 6|12@1+ (1,0) [0|0] \"\" X")
                                 << "crosses 3 bytes: the device reports two";
    // One bit in byte 1, eight in byte 2 and one in byte 3.
    QTest::newRow("motorola over three bytes") << One_Signal("S : 0|10@0+ (1,0) [0|0] \"\" X")
                                               << "crosses 3 bytes: the device reports two";
    // A message of 4 bytes ends at bit 31, and this signal starts at bit 32, in byte 5.
    QTest::newRow("beyond the message")
        << One_Signal("S : 32|8@1+ (1,0) [0|0] \"\" X", "2364539904", 4)
        << "lies beyond the message's 4 bytes";
    // Byte 9 exists in this message of 12 bytes, but an entry's first byte can be 8 at most.
    QTest::newRow("beyond byte 8")
        << One_Signal("S : 64|8@1+ (1,0) [0|0] \"\" X", "2364539904", 12) << "lies beyond byte 8";
    // Its 32 bits are too wide as well. The expected text shows that the value type is the reason
    // told first.
    QTest::newRow("float") << One_Signal("S : 0|32@1- (1,0) [0|0] \"\" X") +
                                  "SIG_VALTYPE_ 2364539904 S : 1;\n"
                           << "floating-point value";
    // This one would fit into two bytes, so only its value type can rule it out.
    QTest::newRow("float of 16 bits")
        << One_Signal("S : 0|16@1- (1,0) [0|0] \"\" X") + "SIG_VALTYPE_ 2364539904 S : 1;\n"
        << "floating-point value";
    // The multiplexed signal is written before its multiplexor, because the test looks at the
    // first signal alone.
    QTest::newRow("multiplexed") << One_Signal(
                                        "S m3 : 8|8@1+ (1,0) [0|0] \"\" X\n SG_ Sel M : 0|8@1+ "
                                        "(1,0) [0|0] \"\" X")
                                 << "multiplexed: sent only when the multiplexor is 3";
    // Near 100000 neighbouring single-precision numbers are about 0.0078 apart, so steps of 0.001
    // would disappear in the sum.
    QTest::newRow("steps lost in the offset")
        << One_Signal("S : 0|16@1+ (0.001,100000) [0|0] \"\" X")
        << "its factor and offset are beyond what a formula computes exactly";
}

void Test_DBC::signals_the_device_cannot_report() {
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const DBC_Database db = DBC_Parse(text);
    QCOMPARE(db.Error, QString());
    const QList<DBC_Import> imports = DBC_Get_Imports(db, false);
    // A signal that cannot be converted is no parse error. It keeps its place in the list, with
    // the reason in place of a usable formula.
    QCOMPARE(imports.first().Reason, reason);
}

void Test_DBC::obd_answers_import_as_pids_data() {
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("obd");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<std::uint32_t>("code");

    // The multiplexor value is the PID and goes into the second lowest byte of the code: m12 gives
    // 0C. Bit 31 is the top of byte 4, so the signal covers the two bytes after the PID.
    QTest::newRow("engine speed") << "RPM m12 : 31|16@0+ (0.25,0) [0|0] \"rpm\" X" << true << ""
                                  << 0x02010C00u;
    QTest::newRow("one byte") << "Speed m13 : 24|8@1+ (1,0) [0|0] \"km/h\" X" << true << ""
                              << 0x02010D00u;
    // Bit 32 starts byte 5, the second value byte, so the formula can only use B. 99 is 0x63 in
    // the code.
    QTest::newRow("the second byte alone")
        << "B m99 : 32|8@1+ (1,-40) [0|0] \"\" X" << true << "" << 0x02016300u;
    // Bit 40 starts byte 6, a third value byte, which neither A nor B reaches.
    QTest::newRow("past the two bytes") << "C m1 : 40|8@1+ (1,0) [0|0] \"\" X" << true
                                        << "not in the two bytes after the PID" << 0u;
    // This signal has no multiplexor value, and so no PID that could be asked for.
    QTest::newRow("the PID byte itself")
        << "PID2 : 16|8@1+ (1,0) [0|0] \"\" X" << true
        << "not a PID of an OBD-II answer: the OBD connector asks for PIDs" << 0u;
    // The signal of the second row again: without the OBD connector a multiplexed value cannot be
    // asked for, and the same text is refused.
    QTest::newRow("on the internal bus")
        << "Speed m13 : 24|8@1+ (1,0) [0|0] \"km/h\" X" << false
        << "multiplexed: sent only when the multiplexor is 13" << 0u;
}

void Test_DBC::obd_answers_import_as_pids() {
    QFETCH(QString, signal);
    QFETCH(bool, obd);
    QFETCH(QString, reason);
    QFETCH(std::uint32_t, code);
    // Identifier 2024 is 0x7E8, on which an OBD answer arrives. The multiplexor at bits 16 to 23,
    // byte 3, is the first signal, so the one under test is Signals[1].
    const DBC_Database db =
        DBC_Parse(One_Signal(QStringLiteral("PID M : 16|8@1+ (1,0) [0|255] \"\" X\n SG_ ") + signal,
                             QStringLiteral("2024")));
    QCOMPARE(db.Error, QString());
    const DBC_Import imp = DBC_Get_Import(db.Messages[0], db.Messages[0].Signals[1], obd);
    QCOMPARE(imp.Reason, reason);
    // A refused signal has no code or formula to compare.
    if (!reason.isEmpty()) return;
    QCOMPARE(imp.Code, code);
    QCOMPARE(int(imp.Byte), 4);
    // The answer 04 41 PID A B: the value of A and B as the database reads the frame.
    const DBC_Signal& sig = db.Messages[0].Signals[1];
    // The steps of 5 and 7 keep the count at 52 * 37 = 1924 pairs, spread over both bytes.
    for (int a = 0; a < 256; a += 5)
        for (int b = 0; b < 256; b += 7) {
            // The cast keeps the lowest byte after the shift, which is the PID: 0x02010C00 becomes
            // 0x02010C and then 0C.
            const QByteArray data = QByteArray::fromHex("0441") + char(code >> 8) + char(a) +
                                    char(b) + QByteArray(3, '\0');
            // The wanted value is read from the whole frame by the signal's own bit layout, while
            // the formula is given A and B alone. The two ways have to meet.
            const double want = DBC_Get_Value(sig, DBC_Get_Raw(sig, data));
            QVERIFY(
                Close(Calc_Formula_Value(imp.Math, std::uint8_t(a), std::uint8_t(b)), want, want));
        }
}

void Test_DBC::statements_around_the_signals_are_read_or_skipped() {
    // The text puts semicolons, a line end and escaped quotes inside quoted texts. None of them
    // may end a statement or a text too early.
    const QString text = QStringLiteral(
        "VERSION \"1.0\"\r\n"
        "\r\n"
        "NS_ : \r\n"
        "\tNS_DESC_\r\n"
        "\tCM_\r\n"
        "\tBA_DEF_\r\n"
        "\r\n"
        "BS_:\r\n"
        "BU_: Engine Dash\r\n"
        "VAL_TABLE_ Gears 0 \"Neutral\" 1 \"First\" ;\r\n"
        "\r\n"
        "BO_ 2364540158 EEC1: 8 Engine\r\n"
        " SG_ EngSpeed : 24|16@1+ (0.125,0) [0|8031.875] \"rpm\" Dash,Engine\r\n"
        " SG_ Mode M : 0|4@1+ (1,0) [0|15] \"\"  Dash\r\n"
        " SG_ Torque m2 : 8|8@1- (1,0) [-125|125] \"%\" Dash\r\n"
        "\r\n"
        "BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\r\n"
        " SG_ Spare : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\r\n"
        "\r\n"
        "BO_TX_BU_ 2364540158 : Engine,Dash;\r\n"
        "CM_ \"A database; with a ; in its comment\";\r\n"
        "CM_ BO_ 2364540158 \"Electronic engine\r\ncontroller 1\";\r\n"
        "CM_ SG_ 2364540158 EngSpeed \"Actual engine speed \\\"as measured\\\"\";\r\n"
        "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\r\n"
        "BA_DEF_ SG_ \"SystemSignalLongSymbol\" STRING ;\r\n"
        "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\r\n"
        "BA_ \"GenMsgCycleTime\" BO_ 2364540158 100;\r\n"
        "BA_ \"SystemSignalLongSymbol\" SG_ 2364540158 EngSpeed \"Engine speed\";\r\n"
        "VAL_ 2364540158 Mode 0 \"Off\" 2 \"Torque\" ;\r\n"
        "SIG_VALTYPE_ 2364540158 EngSpeed : 0;\r\n"
        "SG_MUL_VAL_ 2364540158 Torque Mode 2-2;\r\n");
    const DBC_Database db = DBC_Parse(text);
    QCOMPARE(db.Error, QString());
    QCOMPARE(db.Messages.size(), 1); // the pseudo message of free signals is left out
    const DBC_Message& m = db.Messages[0];
    // 2364540158 is 0x8CF004FE. Bit 31 is moved out of the identifier and into Extended.
    QCOMPARE(m.ID, 0x0CF004FEu);
    QVERIFY(m.Extended);
    QCOMPARE(m.Name, QStringLiteral("EEC1"));
    // The line end inside the quoted comment was CR LF in the text and comes back as a single LF.
    QCOMPARE(m.Comment, QStringLiteral("Electronic engine\ncontroller 1"));
    QCOMPARE(m.Signals.size(), 3);
    const DBC_Signal& speed = m.Signals[0];
    QCOMPARE(speed.Comment, QStringLiteral("Actual engine speed \"as measured\""));
    QCOMPARE(speed.Long_Name, QStringLiteral("Engine speed"));
    QCOMPARE(speed.Receivers, QStringList({"Dash", "Engine"}));
    QCOMPARE(speed.Maximum, 8031.875);
    QCOMPARE(m.Signals[1].Mux, DBC_Mux::Switch);
    QCOMPARE(m.Signals[1].Values.size(), 2);
    QCOMPARE(m.Signals[1].Values[1].second, QStringLiteral("Torque"));
    QCOMPARE(m.Signals[2].Mux, DBC_Mux::Value);
    // The number comes from the m2 in the signal's own line. The SG_MUL_VAL_ statement at the end
    // of the text names the same value.
    QCOMPARE(m.Signals[2].Mux_Value, 2);
    QVERIFY(m.Signals[2].Signed);

    const QList<DBC_Import> imports = DBC_Get_Imports(db, false);
    // The name from the SystemSignalLongSymbol attribute goes before the short name EngSpeed.
    QCOMPARE(imports[0].Name, QStringLiteral("Engine speed"));
    QCOMPARE(imports[0].Code, 0x0CF004FEu);
    // Start bit 24 is the lowest bit of byte 4: 24 / 8 + 1.
    QCOMPARE(int(imports[0].Byte), 4);
    QCOMPARE(imports[1].Reason, QString()); // the multiplexor is a value of its own
    // Torque is sent only while the multiplexor is 2, so it has a reason not to be imported.
    QVERIFY(!imports[2].Reason.isEmpty());
}

void Test_DBC::line_ends_read_alike_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("CR") << "\r";
}

void Test_DBC::line_ends_read_alike() {
    QFETCH(QString, end);
    const QString text = QStringList{"VERSION \"\"",
                                     "",
                                     "BS_:",
                                     "BU_: ECU",
                                     "",
                                     "BO_ 1280 Body: 8 ECU",
                                     " SG_ Speed : 0|16@1+ (0.01,0) [0|0] \"km/h\" ECU",
                                     " SG_ Door : 16|1@1+ (1,0) [0|1] \"\" ECU",
                                     "",
                                     "CM_ SG_ 1280 Speed \"over",
                                     "two lines\";",
                                     "VAL_ 1280 Door 0 \"Closed\" 1 \"Open\" ;"}
                             .join(end);
    const DBC_Database db = DBC_Parse(text + end);
    // The text ends with a line end of the kind under test, so the last statement is covered as
    // well.
    QCOMPARE(db.Error, QString());
    QCOMPARE(db.Messages.size(), 1);
    QCOMPARE(db.Messages[0].Signals.size(), 2);
    QCOMPARE(db.Messages[0].Signals[0].Unit, QStringLiteral("km/h"));
    // The comment runs over a line end, which becomes LF whichever of the three kinds the file
    // uses.
    QCOMPARE(db.Messages[0].Signals[0].Comment, QStringLiteral("over\ntwo lines"));
    QCOMPARE(db.Messages[0].Signals[1].Values.size(), 2);
    // Errors name the line as an editor numbers it.
    QCOMPARE(DBC_Parse(text + end + QStringLiteral("JUNK") + end).Error,
             QStringLiteral("line 13: unknown statement 'JUNK'"));
}

void Test_DBC::malformed_databases_import_nothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    const QString head = QStringLiteral("VERSION \"\"\nBS_:\nBU_:\n");
    QTest::newRow("signal without a message") << head + " SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n"
                                              << "line 4: a signal outside a message";
    QTest::newRow("signal without a byte order")
        << One_Signal("S : 0|8+ (1,0) [0|0] \"\" X")
        << "line 8: a signal is written SG_ Name : START|LENGTH@ORDER SIGN (FACTOR,OFFSET) "
           "[MIN|MAX] \"UNIT\" Receivers";
    QTest::newRow("unit not closed") << One_Signal("S : 0|8@1+ (1,0) [0|0] \"km/h X")
                                     << "line 8: a signal is written SG_ Name : START|LENGTH@ORDER "
                                        "SIGN (FACTOR,OFFSET) [MIN|MAX] \"UNIT\" Receivers";
    QTest::newRow("no bits") << One_Signal("S : 0|0@1+ (1,0) [0|0] \"\" X")
                             << "line 8: signal S has 0 bits; a signal has 1 to 64";
    QTest::newRow("65 bits") << One_Signal("S : 0|65@1+ (1,0) [0|0] \"\" X")
                             << "line 8: signal S has 65 bits; a signal has 1 to 64";
    // Bits 505 to 520 pass bit 511, the last bit of byte 64.
    QTest::newRow("beyond 64 bytes")
        << One_Signal("S : 505|16@1+ (1,0) [0|0] \"\" X") << "line 8: signal S runs beyond byte 64";
    // Bit 511 is the top of byte 64. Eight bits down from there the Motorola order goes on at bit
    // 519, in byte 65.
    QTest::newRow("motorola beyond 64 bytes")
        << One_Signal("S : 511|16@0+ (1,0) [0|0] \"\" X") << "line 8: signal S runs beyond byte 64";
    // 1e999 is well written but larger than a double can hold.
    QTest::newRow("number out of range") << One_Signal("S : 0|8@1+ (1e999,0) [0|0] \"\" X")
                                         << "line 8: a number of signal S is out of range";
    QTest::newRow("two signals of a name")
        << One_Signal("S : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ S : 8|8@1+ (1,0) [0|0] \"\" X")
        << "line 9: message Frame has two signals S";
    QTest::newRow("message without size")
        << head + "BO_ 100 Frame: ECU\n"
        << "line 4: a message is written BO_ ID Name: SIZE Sender";
    QTest::newRow("65 bytes") << head + "BO_ 100 Frame: 65 ECU\n"
                              << "line 4: message Frame has 65 bytes; a frame has at most 64";
    // Without bit 31 an identifier counts as 11-bit, whose largest value is 2047.
    QTest::newRow("11-bit identifier too large") << head + "BO_ 2048 Frame: 8 ECU\n"
                                                 << "line 4: identifier 2048 of message Frame does "
                                                    "not fit 11 bits";
    // 4294967296 is 2 to the power of 32, one more than 32 bits hold.
    QTest::newRow("identifier above 32 bits") << head + "BO_ 4294967296 Frame: 8 ECU\n"
                                              << "line 4: identifier 4294967296 is too large";
    // The second message is the one at fault, so its line is named, together with the name of the
    // first.
    QTest::newRow("identifier twice") << head + "BO_ 100 One: 8 ECU\nBO_ 100 Two: 8 ECU\n"
                                      << "line 5: message Two has the identifier of message One";
    QTest::newRow("unknown statement") << head + "BO_ 100 One: 8 ECU\nHELLO world\n"
                                       << "line 5: unknown statement 'HELLO world'";
    // The search for the semicolon runs on past the line end, since a statement may span lines.
    // The error still names the line where the statement began.
    QTest::newRow("comment not ended") << head + "CM_ \"text\"\nBO_ 100 One: 8 ECU\n"
                                       << "line 4: CM_ does not end with ';'";
    // The semicolon stands inside a text that is still open, so it does not end the statement.
    QTest::newRow("comment text not closed") << head + "CM_ \"text;\n"
                                             << "line 4: CM_ does not end with ';'";
    QTest::newRow("comment of no kind") << head + "CM_ XX_ 100 \"text\";\n"
                                        << "line 4: CM_ is not well-formed";
    QTest::newRow("value table without texts") << head + "VAL_TABLE_ T 0 1 ;\n"
                                               << "line 4: VAL_TABLE_ is not well-formed";
    QTest::newRow("text after the end") << head + "BA_ \"A\" 1; BA_ \"B\" 2;\n"
                                        << "line 4: text after the ';' of BA_";
    QTest::newRow("value type 3") << head + "SIG_VALTYPE_ 100 S : 3;\n"
                                  << "line 4: SIG_VALTYPE_ is not well-formed";
    QTest::newRow("BU_ without colon")
        << QStringLiteral("BU_ A B\n") << "line 1: BU_ is not followed by ':'";
    QTest::newRow("version without text")
        << QStringLiteral("VERSION 1\n") << "line 1: VERSION is not followed by a quoted text";
}

void Test_DBC::malformed_databases_import_nothing() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const DBC_Database db = DBC_Parse(text);
    QCOMPARE(db.Error, error);
    // Several rows have a well-formed message before the error, such as One before HELLO world. It
    // must not come back either.
    QVERIFY(db.Messages.isEmpty());
}

void Test_DBC::file_errors_name_the_file() {
    const QString folder = Test_Temp_Folder();
    const QString path = folder + QStringLiteral("/bad.dbc");
    Test_Write_File(path, "BO_ 1 A: 8 X\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\nJUNK\n");
    // The parser knows only the line. Reading from a file puts the path in front of it.
    QCOMPARE(DBC_Read_File(path).Error,
             path + QStringLiteral(": line 3: unknown statement 'JUNK'"));
    // A folder exists but cannot be read as a file. Only the 15 characters of the fixed beginning
    // are compared.
    QCOMPARE(DBC_Read_File(folder).Error.left(15), QStringLiteral("Could not read "));
    QCOMPARE(
        DBC_Read_File(folder + QStringLiteral("/none.dbc")).Error,
        File_Read_Message(folder + QStringLiteral("/none.dbc"), QStringLiteral("no such file")));
    // Windows-1252 units, as most databases are written.
    Test_Write_File(path, "BO_ 1 A: 8 X\n SG_ T : 0|8@1+ (1,-40) [0|0] \"\xB0\x43\" X\n");
    // B0 is the degree sign in Windows-1252, but alone it is not valid UTF-8. The C of the unit is
    // written as an escape too, because a plain C after B0 would be read as a further hex digit.
    QCOMPARE(DBC_Read_File(path).Messages[0].Signals[0].Unit, QStringLiteral("°C"));
}

void Test_DBC::import_is_all_or_nothing() {
    DBC_Database db =
        DBC_Parse(One_Signal("A : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ B : 8|8@1+ (1,0) [0|0] \"\" X"));
    const QList<DBC_Import> imports = DBC_Get_Imports(db, false);
    CMD_Data_Record table;
    // One free place for two entries: the first alone would fit, and still it must not be added.
    table.Cnt = OBD_Command_Max - 1;
    QCOMPARE(DBC_Append_Imports(imports, table),
             QStringLiteral("Entries chosen: 2; the command table has room for 1 more."));
    QCOMPARE(int(table.Cnt), OBD_Command_Max - 1);
    // Entries count from 1, so OBD_Command_Max is the index of the free place. It has to be as
    // empty as before.
    QCOMPARE(table.Name[OBD_Command_Max], QString());

    table.Cnt = 3;
    QCOMPARE(DBC_Append_Imports(imports, table), QString());
    QCOMPARE(int(table.Cnt), 5);
    // The new entries follow the three that are there, in the order of the database.
    QCOMPARE(table.Name[4], QStringLiteral("A"));
    QCOMPARE(table.Name[5], QStringLiteral("B"));
    QCOMPARE(int(table.Byte[5]), 2);
    // The A in this formula is the entry's first byte, not the signal called A. Signal B fills
    // byte 2, so byte 2 is the entry's A.
    QCOMPARE(table.Math[5], QStringLiteral("(A)"));
}

void Test_DBC::round_trip_keeps_every_linear_entry_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("obd");
    QTest::newRow("J1939") << "J1939" << false;
    QTest::newRow("J1979") << "J1979" << true;
}

void Test_DBC::round_trip_keeps_every_linear_entry() {
    QFETCH(QString, file);
    QFETCH(bool, obd);
    const CMD_Data_Record table = Built_In_Table(file);
    // A table that was not found would be empty, and the loops below would then pass without
    // checking anything.
    QVERIFY(table.Cnt > 10);
    const DBC_Export exported = DBC_Get_Export(table, obd);
    const DBC_Database db = DBC_Parse(exported.Text);
    QCOMPARE(db.Error, QString());
    QList<DBC_Import> imports = DBC_Get_Imports(db, obd);
    // All but the PID byte of the OBD answer come back.
    imports.removeIf([](const DBC_Import& imp) { return imp.Signal == QLatin1String("PID"); });
    for (const DBC_Import& imp : imports)
        QVERIFY2(imp.Reason.isEmpty(), qPrintable(imp.Signal + ": " + imp.Reason));

    // Each exported entry comes back with its key, name, unit, display and every value it
    // showed.
    int exported_count = 0;
    for (const DBC_Export_Item& item : exported.Items) {
        // Entries whose formula cannot be written as a signal carry a reason and are not in the
        // database.
        if (!item.Reason.isEmpty()) continue;
        ++exported_count;
        const int n = item.Entry;
        // The code alone is not enough to find an entry, as one message can hold several signals,
        // so the name is compared too.
        const auto imp = std::find_if(imports.begin(), imports.end(), [&](const DBC_Import& i) {
            return i.Code == table.Code[n] && i.Name == table.Name[n];
        });
        QVERIFY2(imp != imports.end(), qPrintable(table.Name[n]));
        // In an OBD answer the value begins at byte 4, after length, service and PID, whatever the
        // table holds.
        QCOMPARE(int(imp->Byte), obd ? 4 : int(table.Byte[n]));
        QCOMPARE(imp->Dim, table.Dim[n]);
        QCOMPARE(imp->Int, table.Int[n]);
        // The shown texts are compared and not the formulas, because the import may write the same
        // calculation in another way.
        for (const auto& [a, b] : Raw_Pairs(table.Math[n]))
            if (Calc_Formula_Str(imp->Math, a, b, imp->Int) !=
                Calc_Formula_Str(table.Math[n], a, b, table.Int[n]))
                QFAIL(qPrintable(
                    QStringLiteral("entry %1 %2 gives %3, the import %4 gives %5 at %6, %7")
                        .arg(n)
                        .arg(table.Math[n], Calc_Formula_Str(table.Math[n], a, b, table.Int[n]),
                             imp->Math, Calc_Formula_Str(imp->Math, a, b, imp->Int))
                        .arg(a)
                        .arg(b)));
        // A match is taken out, so that two exported entries cannot both be satisfied by one
        // import and the final check can find imports that belong to no entry.
        imports.erase(imp);
    }
    QVERIFY(exported_count > 10);
    QCOMPARE(imports.size(), 0);
}

void Test_DBC::round_trip_keeps_every_signal_shape_data() {
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<bool>("intel");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("offset");

    // Two signs, two byte orders and three pairs of factor and offset make twelve rows.
    for (const bool is_signed : {false, true})
        for (const bool intel : {true, false})
            for (const auto& [factor, offset] :
                 {std::pair{"1", "0"}, std::pair{"0.1", "-40"}, std::pair{"-0.25", "1600.75"}})
                QTest::addRow("%s %s, factor %s, offset %s", is_signed ? "signed" : "unsigned",
                              intel ? "Intel" : "Motorola", factor, offset)
                    << is_signed << intel << QString::fromLatin1(factor)
                    << QString::fromLatin1(offset);
}

void Test_DBC::round_trip_keeps_every_signal_shape() {
    QFETCH(bool, is_signed);
    QFETCH(bool, intel);
    QFETCH(QString, factor);
    QFETCH(QString, offset);

    // One message a shape: 1 to 16 bits at start bits all over the frame, wherever they stay
    // within two neighbouring bytes of the eight.
    QString text = QStringLiteral("VERSION \"\"\n\nBS_:\n\nBU_: ECU\n\n");
    // Kept for the frames made further down, which need the identifier that belongs to each shape.
    struct Shape {
        std::uint32_t ID;
        int Start;
        int Length;
    };
    QList<Shape> shapes;
    for (int length = 1; length <= 16; ++length)
        for (const int start : {0, 3, 7, 12, 22, 31, 44, 48, 55, 61}) {
            const QList<int> bits = Bit_Positions(start, length, intel);
            // The Motorola positions do not rise steadily, so the ends of the list are not the
            // lowest and the highest bit.
            const int first = *std::min_element(bits.begin(), bits.end());
            const int last = *std::max_element(bits.begin(), bits.end());
            // Intel start 7 with length 16 covers bits 7 to 22, which touch three bytes, so that
            // shape is left out.
            if (first < 0 || last > 63 || last / 8 - first / 8 > 1) continue;
            // Identifiers count up from 0x100. At most 160 shapes keep them unique and far below
            // the 11-bit limit of 0x7FF.
            const auto id = static_cast<std::uint32_t>(0x100 + shapes.size());
            shapes.append({id, start, length});
            text += QStringLiteral("BO_ %1 M_%1: 8 ECU\n SG_ S_%1 : %2|%3@%4%5 (%6,%7) [0|0] \"u\" "
                                   "ECU\n\n")
                        .arg(id)
                        .arg(start)
                        .arg(length)
                        .arg(intel ? 1 : 0)
                        .arg(is_signed ? "-" : "+", factor, offset);
        }
    // The shapes share one command table and must fit into it. The lower bound notices a filter
    // that drops too many of them.
    QVERIFY(shapes.size() > 100 && shapes.size() <= OBD_Command_Max);

    const DBC_Database db = DBC_Parse(text);
    QCOMPARE(db.Error, QString());
    const QList<DBC_Import> imports = DBC_Get_Imports(db, false);
    for (const DBC_Import& imp : imports)
        QVERIFY2(imp.Reason.isEmpty(), qPrintable(imp.Signal + ": " + imp.Reason));
    CMD_Data_Record table;
    // The table starts empty, so entry 1 is the first shape.
    QCOMPARE(DBC_Append_Imports(imports, table), QString());
    const DBC_Export exported = DBC_Get_Export(table, false);
    for (const DBC_Export_Item& item : exported.Items)
        QVERIFY2(item.Reason.isEmpty(), qPrintable(table.Math[item.Entry] + ": " + item.Reason));
    const DBC_Database back_db = DBC_Parse(exported.Text);
    QCOMPARE(back_db.Error, QString());
    const QList<DBC_Import> back = DBC_Get_Imports(back_db, false);
    QCOMPARE(back.size(), imports.size());
    // Here the formulas must agree as text, not just in value: importing, exporting and importing
    // again has to settle on the same wording.
    for (qsizetype i = 0; i < imports.size(); ++i) {
        QCOMPARE(back[i].Reason, QString());
        QCOMPARE(back[i].Name, imports[i].Name);
        QCOMPARE(back[i].Code, imports[i].Code);
        QCOMPARE(back[i].Byte, imports[i].Byte);
        QCOMPARE(back[i].Math, imports[i].Math);
        QCOMPARE(back[i].Dim, imports[i].Dim);
        QCOMPARE(back[i].Int, imports[i].Int);
    }

    // The skip stands here and not at the top, so the checks above still run where canmatrix is
    // missing.
    if (!Canmatrix_Installed()) QSKIP("canmatrix (Debian's python3-canmatrix) is not installed");
    // Random frames decoded with the exported database as with the one it came from.
    const QString folder = Test_Temp_Folder();
    Test_Write_File(folder + QStringLiteral("original.dbc"), text.toUtf8());
    QCOMPARE(DBC_Save_File(folder + QStringLiteral("exported.dbc"), exported.Text), QString());
    // A fixed seed gives the same frames in each run, so a failure can be repeated.
    QRandomGenerator random(1939);
    QString frames;
    for (const Shape& shape : shapes)
        for (int t = 0; t < 8; ++t) {
            QByteArray data(8, '\0');
            for (char& c : data)
                c = static_cast<char>(random.bounded(256));
            // The signal is named S_ and its identifier, in the exported database as in the
            // original, so one file of frames serves both.
            frames += QStringLiteral("%1\t%2\tS_%1\n")
                          .arg(shape.ID)
                          .arg(QString::fromLatin1(data.toHex()));
        }
    const QList<QByteArray> want =
        Canmatrix_Values(folder + QStringLiteral("original.dbc"), frames);
    // This check cannot be left out: if both readings failed, both lists would be empty and the
    // comparison below would pass.
    QCOMPARE(want.size(), shapes.size() * 8);
    QCOMPARE(Canmatrix_Values(folder + QStringLiteral("exported.dbc"), frames), want);
}

void Test_DBC::database_round_trip_loses_no_signal_that_fits_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("obd");
    QTest::addColumn<int>("imported");

    const QString demo =
        Test_Read_File(QStringLiteral(KVR4_TESTS_DIR "/../resources/Database/KV-R4 demo.dbc"));
    // On the internal bus the length, service and PID bytes of the OBD answer are imported as
    // plain values too. They are 3 of the 16.
    QTest::newRow("demonstration, internal bus") << demo << false << 16;
    QTest::newRow("demonstration, OBD connector") << demo << true << 8;
    // Bit fields and signed values in both byte orders, and a value of three bytes.
    QTest::newRow("bit fields and signed values")
        << QStringLiteral("VERSION \"\"\n\nBS_:\n\nBU_: ECU\n\n"
                          "BO_ 2566844672 CCVS1: 8 ECU\n"
                          " SG_ CruiseActive : 24|2@1+ (1,0) [0|3] \"\" ECU\n"
                          " SG_ BrakeSwitch : 4|2@1+ (1,0) [0|3] \"\" ECU\n"
                          " SG_ Temperature : 16|16@1- (0.1,0) [-3276.8|3276.7] \"degC\" ECU\n"
                          " SG_ Distance : 40|24@1+ (1,0) [0|0] \"m\" ECU\n\n"
                          "BO_ 1280 Body: 8 ECU\n"
                          " SG_ Lateral : 7|12@0- (0.01,0) [0|0] \"g\" ECU\n"
                          " SG_ Pitch : 20|9@0- (0.5,-10) [0|0] \"deg\" ECU\n"
                          " SG_ Door : 39|1@0+ (1,0) [0|1] \"\" ECU\n"
                          " SG_ Level : 52|11@1+ (0.05,-20.5) [0|0] \"%\" ECU\n")
        << false << 7;
}

void Test_DBC::database_round_trip_loses_no_signal_that_fits() {
    // In the last row the database has eight signals and seven are expected, since Distance with
    // its 24 bits does not fit into two bytes.
    QFETCH(QString, database);
    QFETCH(bool, obd);
    QFETCH(int, imported);
    const QString folder = Test_Temp_Folder();
    Test_Write_File(folder + QStringLiteral("in.dbc"), database.toUtf8());
    const QString table = folder + QStringLiteral("table.ini");
    // table.ini does not exist yet, so the import makes it and it holds the imported entries
    // alone.
    const DBC_Report first = DBC_Import_File(folder + QStringLiteral("in.dbc"), table, obd);
    QCOMPARE(first.Error, QString());
    QCOMPARE(first.Done.size(), imported);
    const DBC_Report exported = DBC_Export_File(table, folder + QStringLiteral("out.dbc"), obd);
    QCOMPARE(exported.Error, QString());
    // An entry made by an import has to be one the export can write, so nothing may be skipped on
    // the way back.
    QCOMPARE(exported.Skipped, QStringList());
    // A separate file, because importing into table.ini would append to the entries already there.
    const DBC_Report back = DBC_Import_File(folder + QStringLiteral("out.dbc"),
                                            folder + QStringLiteral("back.ini"), obd);
    QCOMPARE(back.Error, QString());
    // Every entry again with its code, byte, name, unit and formula.
    QCOMPARE(back.Done, first.Done);
}

void Test_DBC::export_skips_what_it_cannot_write_data() {
    QTest::addColumn<QString>("math");
    QTest::addColumn<int>("byte");
    QTest::addColumn<std::uint32_t>("code");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("written"); // the signal's bits, sign, factor, offset and range

    // The mask 15 leaves four bits from bit 0 on, and so a range of 0 to 15.
    QTest::newRow("a bit field") << "(A&15)" << 1 << 0x100u << ""
                                 << "0|4@1+ (1,0) [0|15]";
    // The operators work from left to right: B is masked with 192 first and then divided by 64,
    // which gives 0 to 3. With first byte 2, B is byte 3, whose top two bits are 22 and 23.
    QTest::newRow("the top bits of B") << "(B&192/64)" << 2 << 0x100u << ""
                                       << "22|2@1+ (1,0) [0|3]";
    // With first byte 5, A holds bits 32 to 39 and the mask 128 picks bit 39.
    QTest::newRow("a flag") << "(A&128/128)" << 5 << 0x100u << ""
                            << "39|1@1+ (1,0) [0|1]";
    // The largest raw value, 63, gives 31.5 - 10.25 = 21.25, the upper end of the range.
    QTest::newRow("a field with factor and offset") << "(A&63*0.5)-(10.25)" << 1 << 0x100u << ""
                                                    << "0|6@1+ (0.5,-10.25) [-10.25|21.25]";
    // The sign bit of B first counts 128 * 256 and then loses 128 * 512, which leaves -32768. The
    // final division applies to the whole sum, so the lowest value is -3276.8.
    QTest::newRow("signed, low byte first") << "(B*256)+(A)-(B&128*512)/(10)" << 3 << 0x100u << ""
                                            << "16|16@1- (0.1,0) [-3276.8|3276.7]";
    // Twelve bits: A is the upper eight and the high nibble of B the lower four. Taking off 128 *
    // 32 = 4096 makes raw 0x800 into -2048, or -20.48. In Motorola order the start bit is the top
    // one, bit 7.
    QTest::newRow("signed, high byte first")
        << "(A*16)+(B&240/16)-(A&128*32)/(100)" << 1 << 0x100u << ""
        << "7|12@0- (0.01,0) [-20.48|20.47]";
    // A is the high byte, which makes it Motorola, starting at the top of byte 7, bit 55. The
    // largest value is 65535 / 4 = 16383.75.
    QTest::newRow("linear") << "(A*256+B)/(4)" << 7 << 0x100u << ""
                            << "55|16@0+ (0.25,0) [0|16383.75]";
    // B of an entry at byte 7 is byte 8, so the signal starts at bit 56 although the entry's first
    // byte is 7.
    QTest::newRow("B alone on byte 7") << "(B-40)" << 7 << 0x100u << ""
                                       << "56|8@1+ (1,-40) [-40|215]";
    // Mask 5 takes bits 0 and 2 and leaves out bit 1 between them, which no single signal can
    // describe.
    QTest::newRow("bits apart") << "(A&5)" << 1 << 0x100u
                                << "its formula reads bits that are not next to each other"
                                << "";
    // Bit 1 of A counts 512 and B fills 0 to 255, so the bit worth 256 is missing between them.
    QTest::newRow("bits apart over two bytes")
        << "(A&2*256)+(B)" << 1 << 0x100u
        << "its formula reads bits that are not next to each other"
        << "";
    QTest::newRow("a field, squared")
        << "(A&15*A)" << 1 << 0x100u << "its formula is not linear in the raw value"
        << "";
    QTest::newRow("a product of bytes")
        << "(A*B)" << 1 << 0x100u << "its formula is not linear in the raw value"
        << "";
    QTest::newRow("no byte") << "(42)" << 1 << 0x100u << "its formula reads no byte"
                             << "";
    QTest::newRow("empty") << "" << 1 << 0x100u << "its formula reads no byte"
                           << "";
    // A is read but changes nothing. A factor of 0 is no signal, and the reason differs from that
    // of a formula without a byte.
    QTest::newRow("constant of A")
        << "(A*0)" << 1 << 0x100u << "its formula is not linear in the raw value"
        << "";
    QTest::newRow("first byte 0") << "(A)" << 0 << 0x100u << "first byte 0 is not one of 1 to 8"
                                  << "";
    QTest::newRow("first byte 9") << "(A)" << 9 << 0x100u << "first byte 9 is not one of 1 to 8"
                                  << "";
    // B would be byte 9. A formula with A alone could still be written at byte 8.
    QTest::newRow("B past byte 8")
        << "(A*256+B)" << 8 << 0x100u << "its formula reads beyond byte 8"
        << "";
    // 0x20000000 is the first value above the 29-bit limit of 0x1FFFFFFF.
    QTest::newRow("code above 29 bits")
        << "(A)" << 1 << 0x20000000u << "its code is not an 11- or 29-bit identifier"
        << "";
}

void Test_DBC::export_skips_what_it_cannot_write() {
    QFETCH(QString, math);
    QFETCH(int, byte);
    QFETCH(std::uint32_t, code);
    QFETCH(QString, reason);
    QFETCH(QString, written);
    CMD_Data_Record table;
    // Entries count from 1, so the only one is at index 1 and index 0 stays unused.
    table.Cnt = 1;
    table.Code[1] = code;
    table.Byte[1] = static_cast<std::uint8_t>(byte);
    table.Math[1] = math;
    table.Name[1] = QStringLiteral("Value");
    const DBC_Export exported = DBC_Get_Export(table, false);
    // A skipped entry is still listed, so that its reason can be told.
    QCOMPARE(exported.Items.size(), 1);
    QCOMPARE(exported.Items[0].Reason, reason);
    // Also with no signal to write, the export has to be a database that parses.
    const DBC_Database db = DBC_Parse(exported.Text);
    QCOMPARE(db.Error, QString());
    QCOMPARE(db.Messages.size(), reason.isEmpty() ? 1 : 0);
    if (reason.isEmpty())
        QVERIFY2(exported.Text.contains(QStringLiteral(" SG_ Value : ") + written + " \"\""),
                 qPrintable(exported.Text.section(QStringLiteral(" SG_ "), 1, 1)
                                .section(QLatin1Char('\n'), 0, 0)));
}

void Test_DBC::command_files_round_trip_through_a_database_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("obd");
    QTest::newRow("J1939") << "J1939" << false;
    QTest::newRow("J1979") << "J1979" << true;
}

void Test_DBC::command_files_round_trip_through_a_database() {
    QFETCH(QString, file);
    QFETCH(bool, obd);
    const QString folder = Test_Temp_Folder();
    const QString source = folder + QStringLiteral("/") + file + QStringLiteral(".ini");
    QVERIFY(QFile::copy(QStringLiteral(":/Command/") + file + QStringLiteral(".ini"), source));
    // A file copied out of the Qt resources is read-only. Without this the import that appends to
    // it further down could not write.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(DBC_Is_OBD_File(source), obd);
    const QString dbc = folder + QStringLiteral("/table.dbc");
    const DBC_Report exported = DBC_Export_File(source, dbc, obd);
    QCOMPARE(exported.Error, QString());
    const CMD_Data_Record table = Built_In_Table(file);
    // An entry is either exported or skipped with a reason, and none may vanish without a word.
    QCOMPARE(exported.Done.size() + exported.Skipped.size(), int(table.Cnt));

    // Into a new file, and appended to the file it came from.
    const QString made = folder + QStringLiteral("/sub/") + file + QStringLiteral(".ini");
    // The folder has to exist before the import writes its file there.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    // The new file is made first. The source comes second, still holding its own entries, so its
    // count grows by the number of exported ones.
    for (const QString& target : {made, source}) {
        const DBC_Report imported = DBC_Import_File(dbc, target, obd);
        QCOMPARE(imported.Error, QString());
        QCOMPARE(imported.Done.size(), exported.Done.size());
        QCOMPARE(imported.Skipped.size(), obd ? 1 : 0); // the PID byte
    }
    const TIniFile made_ini(made);
    CMD_Data_Record back;
    CMD_Read_Table(made_ini, back);
    QCOMPARE(int(back.Cnt), exported.Done.size());
    // The OBD connector's files hold no first byte, as the editor writes them.
    QCOMPARE(made_ini.ValueExists(QStringLiteral("CMD 1"), QStringLiteral("Byte")), !obd);
    CMD_Data_Record appended;
    CMD_Read_Table(TIniFile(source), appended);
    // Appending adds the entries again even though the same ones are already in the table:
    // duplicates are not merged.
    QCOMPARE(int(appended.Cnt), table.Cnt + exported.Done.size());
    QCOMPARE(appended.Name[1], table.Name[1]);
    // The last entry of the old table is unchanged and the first imported one comes right after
    // it.
    QCOMPARE(appended.Math[table.Cnt], table.Math[table.Cnt]);
    QCOMPARE(appended.Name[table.Cnt + 1], back.Name[1]);
}

void Test_DBC::what_cannot_be_imported_changes_no_file_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("error");

    // The first signal is well formed and the second lacks its colon. The good one must not reach
    // the command file either.
    QTest::newRow("malformed")
        << "BO_ 1 A: 8 X\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ T 8|8@1+\n"
        << 3
        << "line 3: a signal is written SG_ Name : START|LENGTH@ORDER SIGN "
           "(FACTOR,OFFSET) [MIN|MAX] \"UNIT\" Receivers";
    QTest::newRow("no room") << "BO_ 1 A: 8 X\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ T : 8|8@1+ "
                                "(1,0) [0|0] \"\" X\n"
                             << OBD_Command_Max - 1
                             << "Entries chosen: 2; the command table has room for 1 more.";
}

void Test_DBC::what_cannot_be_imported_changes_no_file() {
    QFETCH(QString, database);
    QFETCH(int, entries);
    QFETCH(QString, error);
    const QString folder = Test_Temp_Folder();
    const QString dbc = folder + QStringLiteral("/in.dbc");
    Test_Write_File(dbc, database.toUtf8());
    const QString ini = folder + QStringLiteral("/table.ini");
    // The count alone is enough to make the table as full as the row needs, without a section for
    // each entry.
    Test_Write_File(ini, QStringLiteral("[CMD]\r\nCnt=%1\r\n").arg(entries).toUtf8());
    const QByteArray before = Test_Read_File(ini);
    const DBC_Report report = DBC_Import_File(dbc, ini, false);
    // Only the end is compared, because an error found while parsing has the path in front of it.
    QVERIFY2(report.Error.endsWith(error), qPrintable(report.Error));
    QVERIFY(report.Done.isEmpty());
    // The bytes are compared and not the entries, so that rewriting the file with the same content
    // in another form would show as well.
    QCOMPARE(Test_Read_File(ini), before);
}

void Test_DBC::command_line_tool_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("first_line");

    QTest::newRow("import") << QStringList{"import", "good.dbc", "new.ini"} << 0
                            << "Signals imported into new.ini: 1";
    QTest::newRow("export") << QStringList{"export", "J1939.ini", "out.dbc"} << 0
                            << "Entries exported to out.dbc: 28";
    // Exit code 1 stands for files that could not be converted and 2 for a wrong command line.
    QTest::newRow("malformed database") << QStringList{"import", "bad.dbc", "new.ini"} << 1
                                        << "kvr4-dbc: bad.dbc: line 2: a signal outside a message";
    QTest::newRow("missing command file") << QStringList{"export", "none.ini", "out.dbc"} << 1
                                          << "kvr4-dbc: Could not read none.ini: no such file";
    QTest::newRow("unknown command") << QStringList{"convert", "a", "b"} << 2
                                     << "Usage: kvr4-dbc import DATABASE.dbc COMMANDFILE";
    QTest::newRow("both buses") << QStringList{"--obd", "--can", "export", "J1939.ini", "out.dbc"}
                                << 2 << "kvr4-dbc: --obd and --can exclude each other";
}

void Test_DBC::command_line_tool() {
    QFETCH(QStringList, args);
    QFETCH(int, exit_code);
    QFETCH(QString, first_line);
    const QString folder = Test_Temp_Folder();
    Test_Write_File(
        folder + QStringLiteral("/good.dbc"),
        "BO_ 2364539904 EEC1: 8 X\n SG_ EngSpeed : 24|16@1+ (0.125,0) [0|0] \"rpm\" X\n");
    Test_Write_File(folder + QStringLiteral("/bad.dbc"),
                    "VERSION \"\"\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n");
    QVERIFY(
        QFile::copy(QStringLiteral(":/Command/J1939.ini"), folder + QStringLiteral("/J1939.ini")));
    QProcess tool;
    // The rows use plain file names, and the messages repeat them as given. Both work only with
    // the test's folder as working directory.
    tool.setWorkingDirectory(folder);
    // The tool is expected in the same folder as the test program, so it has to be built before
    // this test runs.
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kvr4-dbc"), args);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), exit_code);
    // Results go to the standard output, errors and the usage text to the standard error output.
    const QByteArray out =
        exit_code == 0 ? tool.readAllStandardOutput() : tool.readAllStandardError();
    QCOMPARE(QString::fromUtf8(out).section(QLatin1Char('\n'), 0, 0), first_line);
    // A failed call must not leave a new command file behind, not even an empty one.
    if (exit_code != 0) QVERIFY(!QFile::exists(folder + QStringLiteral("/new.ini")));
    if (args[0] == QLatin1String("import") && exit_code == 0) {
        CMD_Data_Record table;
        CMD_Read_Table(TIniFile(folder + QStringLiteral("/new.ini")), table);
        QCOMPARE(table.Name[1], QStringLiteral("EngSpeed"));
        QCOMPARE(table.Code[1], 0x0CF00400u);
        QCOMPARE(int(table.Byte[1]), 4);
        QCOMPARE(table.Dim[1], QStringLiteral("rpm"));
    }
}

void Test_DBC::demonstration_database_gives_the_simulated_car_s_values_data() {
    QTest::addColumn<bool>("obd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value"); // the field of Sim_Car_Values
    QTest::addColumn<int>("entries");

    // The values are used as indexes into the array built in the test, so the order here and there
    // has to be the same.
    enum { RPM, Speed, Coolant, Intake, MAP };
    QTest::newRow("J1939 engine speed") << false << "Engine speed" << int(RPM) << 13;
    QTest::newRow("J1939 vehicle speed")
        << false << "Wheel-based vehicle speed" << int(Speed) << 13;
    QTest::newRow("J1939 coolant") << false << "Engine coolant temperature" << int(Coolant) << 13;
    QTest::newRow("OBD engine speed") << true << "Engine speed" << int(RPM) << 8;
    QTest::newRow("OBD vehicle speed") << true << "Vehicle speed" << int(Speed) << 8;
    QTest::newRow("OBD coolant") << true << "Engine coolant temperature" << int(Coolant) << 8;
    QTest::newRow("OBD intake air") << true << "Intake air temperature" << int(Intake) << 8;
    QTest::newRow("OBD manifold pressure") << true << "Intake manifold pressure" << int(MAP) << 8;
}

void Test_DBC::demonstration_database_gives_the_simulated_car_s_values() {
    QFETCH(bool, obd);
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(int, entries);
    const DBC_Database db =
        DBC_Read_File(QStringLiteral(KVR4_TESTS_DIR "/../resources/Database/KV-R4 demo.dbc"));
    QCOMPARE(db.Error, QString());
    QList<DBC_Import> imports = DBC_Get_Imports(db, obd);
    // Signals that cannot be reported stay in the list with a reason, so they are taken out before
    // counting.
    imports.removeIf([](const DBC_Import& imp) { return !imp.Reason.isEmpty(); });
    // Without the OBD answer's own bytes (length, service, PID) on the internal bus.
    QCOMPARE(imports.size(), entries + (obd ? 0 : 3));
    const auto imp = std::find_if(imports.begin(), imports.end(),
                                  [&](const DBC_Import& i) { return i.Name == name; });
    QVERIFY(imp != imports.end());
    // The frames the simulated car sends along its driving cycle, read as the device reads
    // them: the entry's code, A at its first byte and B after it.
    for (std::uint32_t step = 0; step < 1500; step += 7) {
        const Sim_Car_Values car = Sim_Car_At(step);
        Sim_CAN_Data data{};
        // The car must have data for the imported code, so this also shows that identifier or PID
        // was converted rightly.
        QVERIFY(Sim_Car_Data(imp->Code, !obd, car, data));
        // The fields stand in the order of the enum in the data function: value 2 picks the
        // coolant temperature.
        const int want = std::array{car.RPM, car.Speed, car.Coolant, car.Intake, car.MAP}[value];
        const QString shown =
            Calc_Formula_Str(imp->Math, data[imp->Byte - 1], data[imp->Byte], imp->Int);
        // The car's values are whole numbers, so an entry shown with decimals has to end in .00.
        // The comparison as text allows no rounding error that would show.
        QCOMPARE(shown,
                 imp->Int ? QString::number(want) : QString::number(want) + QStringLiteral(".00"));
    }
}

void Test_DBC::an_independent_reader_agrees_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("obd");
    QTest::newRow("J1939") << "J1939" << false;
    QTest::newRow("J1979") << "J1979" << true;
}

void Test_DBC::an_independent_reader_agrees() {
    QFETCH(QString, file);
    QFETCH(bool, obd);
    // Everything below needs the second reader, so the whole test is skipped without it.
    if (!Canmatrix_Installed()) QSKIP("canmatrix (Debian's python3-canmatrix) is not installed");

    const QString folder = Test_Temp_Folder();
    const CMD_Data_Record table = Built_In_Table(file);
    const DBC_Export exported = DBC_Get_Export(table, obd);
    const QString dbc = folder + QStringLiteral("/table.dbc");
    QCOMPARE(DBC_Save_File(dbc, exported.Text), QString());
    const DBC_Database db = DBC_Parse(exported.Text);

    // Frames of every exported entry, each with random bytes around the value: what the
    // independent reader makes of them against what the entry's formula shows.
    QRandomGenerator random(1939);
    QString frames;
    QList<double> want;
    int k = 0;
    for (const DBC_Export_Item& item : exported.Items) {
        if (!item.Reason.isEmpty()) continue;
        const int n = item.Entry;
        const int byte = obd ? 4 : table.Byte[n];
        // The key is written as the database has it. OBD answers share the one identifier 0x7E8,
        // and the PID in the frame tells them apart.
        std::uint32_t key = obd ? 0x7E8u : table.Code[n];
        // Identifiers above 11 bits carry bit 31 in a database: 0x0CF00400 becomes 0x8CF00400.
        if (!obd && key > 0x7FF) key |= 0x80000000u;
        const DBC_Message* msg = nullptr;
        // The parsed messages hold the identifier without that flag, so it is masked off before
        // comparing.
        for (const DBC_Message& m : db.Messages)
            if (m.ID == (key & 0x1FFFFFFFu)) msg = &m;
        QVERIFY(msg);
        for (int t = 0; t < 40; ++t) {
            QByteArray data(8, '\0');
            for (char& c : data)
                c = static_cast<char>(random.bounded(256));
            // The random bytes give way to a proper answer: length, service and the PID from the
            // code. With a random PID the multiplexor would select another signal or none.
            if (obd) {
                data[0] = 4;
                data[1] = 0x41;
                data[2] = static_cast<char>(table.Code[n] >> 8);
            }
            frames += QStringLiteral("%1\t%2\t%3\n")
                          .arg(key)
                          .arg(QString::fromLatin1(data.toHex()), table.Name[n]);
            // Added in step with the line in frames, since the answers are matched to the wanted
            // values by position alone.
            want << Value_Of(table.Math[n], data, byte);
        }
        ++k;
    }
    // With no entry exported the comparisons below would have nothing to compare and would pass.
    QVERIFY(k > 10);
    const QList<QByteArray> lines = Canmatrix_Values(dbc, frames);
    // A reader that failed returns an empty list and is caught here, before the loop indexes
    // lines.
    QCOMPARE(lines.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        QVERIFY2(Close(lines[i].toDouble(), want[i], want[i]),
                 qPrintable(QStringLiteral("frame %1: canmatrix %2, the formula %3")
                                .arg(i)
                                .arg(QString::fromLatin1(lines[i]))
                                .arg(want[i])));
}

// Makes a main function with a QCoreApplication and no window system. The application object is
// needed for applicationDirPath in the test of the command line tool.
QTEST_GUILESS_MAIN(Test_DBC)
#include "tst_dbc.moc"
