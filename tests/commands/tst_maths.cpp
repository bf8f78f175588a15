/*
 * Checks the evaluation of small text formulas over two bytes A and B, the swapping of their
 * operators, and the choice of how two bytes form one number. Most tests are tables of formula,
 * inputs and expected text that share the same columns and are run by one common comparison. The
 * default locale is set to German before the first test, so a decimal comma slipping into a result
 * would be noticed. The byte-order tests work through the globals CFG and CMD, where a slot points
 * to a command entry holding the formula.
 */
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "common/Test_Common.h"
#include "config/Kv_CFG.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

class Test_Maths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void worked_examples_data();
    void worked_examples();
    void output_format_data();
    void output_format();
    void undefined_results_data();
    void undefined_results();
    void comma_and_point_give_the_same_result_data();
    void comma_and_point_give_the_same_result();
    void german_locale_still_writes_a_point();
    void groups_beyond_ten_are_ignored_data();
    void groups_beyond_ten_are_ignored();
    void only_length_mod_256_is_scanned_data();
    void only_length_mod_256_is_scanned();
    void random_text_never_crashes();
    void convert_formula_data();
    void convert_formula();
    void bytes_format_data();
    void bytes_format();
    void bytes_format_out_of_range_reads_nothing_outside_data();
    void bytes_format_out_of_range_reads_nothing_outside();
};

namespace {

// The names must match the QFETCH calls in worked_examples, and the order must match each row that
// is added, including those written out by hand in undefined_results_data.
void Add_Formula_Columns() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("expected");
}

void Add_Formula_Row(const char* name, const QString& formula, int a, int b, bool integer,
                     const QString& expected) {
    QTest::newRow(name) << formula << a << b << integer << expected;
}

// Narrows both inputs to a byte, so they have to lie within 0 to 255; 256 would arrive as 0.
QString Calc(const QString& formula, int a, int b, bool integer) {
    return Calc_Formula_Str(formula, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                            integer);
}

// The joiner goes only between the copies: "(1)" three times with "+" gives "(1)+(1)+(1)".
QString Repeat_Group(const QString& group, int count, const QString& joiner) {
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << group;
    return parts.join(joiner);
}

} // namespace

void Test_Maths::initTestCase() {
    // Every case below runs under a locale whose decimal separator is a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Runs before each data row too, so the entries a row writes to the shared records have to be set
// again by the next one.
void Test_Maths::init() {
    Test_Reset_Records();
}

void Test_Maths::worked_examples_data() {
    Add_Formula_Columns();
    // 26 * 256 + 248 is 6904, and the second group divides it by 4 to give 1726.
    Add_Formula_Row("two groups divided", "(A*256+B)/(4)", 26, 248, false, "1726.00");
    // An operand takes effect only when an operator or a closing bracket follows it. The final 4
    // has neither, so the result stays 6904. The rows with "A-40" and "A-40)" show the same rule:
    // 100 without the bracket, 60 with it.
    Add_Formula_Row("trailing /4 never applied", "(A*256+B)/4", 26, 248, false, "6904.00");
    Add_Formula_Row("minus 40", "(A-40)", 100, 0, true, "60");
    Add_Formula_Row("minus 40 negative", "(A-40)", 10, 0, true, "-30");
    Add_Formula_Row("no bracket: last operand unused", "A-40", 100, 0, true, "100");
    Add_Formula_Row("closing bracket only", "A-40)", 100, 0, true, "60");
    Add_Formula_Row("lone operand", "A", 100, 0, true, "0");
    Add_Formula_Row("empty group", "()", 7, 9, false, "0.00");
    Add_Formula_Row("empty text", "", 7, 9, false, "0.00");
    Add_Formula_Row("percent", "(A*100/255)", 128, 0, false, "50.20");
    // There is no precedence: 1 + 2 is taken first and then doubled, giving 6 and not 5. Brackets
    // are what sets another order.
    Add_Formula_Row("left to right", "(A+B*2)", 1, 2, true, "6");
    Add_Formula_Row("groups joined by plus", "(A*2)+(B*3)", 1, 2, true, "8");
    // The second part lacks its opening bracket and adds nothing, so only 1 * 2 remains.
    Add_Formula_Row("missing open bracket", "(A*2)+B*3)", 1, 2, true, "2");
    // The letter d divides like a slash: (1 * 256 + 2) / 4 = 64.5.
    Add_Formula_Row("nested brackets and d", "((A*256)+B)d(4)", 1, 2, false, "64.50");
    Add_Formula_Row("decimal constants", "(1.5*2.5)", 0, 0, false, "3.75");
    Add_Formula_Row("comma constant", "(A*0,5)", 9, 0, false, "4.50");
    // A point before the first digit is dropped, so the constant is 5 and not 0.5, and 5 * 4 = 20.
    Add_Formula_Row("point before first digit", "(.5*A)", 4, 0, false, "20.00");
    Add_Formula_Row("and", "(A&15)", 60, 0, true, "12");
    Add_Formula_Row("third, decimals", "(A/3)", 10, 0, false, "3.33");
    Add_Formula_Row("third, integer", "(A/3)", 10, 0, true, "3");
    // A minus with no operand before it has no effect, which is why negative constants are written
    // as "0-1.5" in the tables below.
    Add_Formula_Row("no unary minus", "(-A)", 5, 0, true, "5");
}

// Also called by other tests with the same columns. QFETCH reads the row of the test that is
// running, so the call works on the caller's table.
void Test_Maths::worked_examples() {
    QFETCH(QString, formula);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, integer);
    QFETCH(QString, expected);
    QCOMPARE(Calc(formula, a, b, integer), expected);
}

void Test_Maths::output_format_data() {
    Add_Formula_Columns();
    // The value is first rounded to five significant digits and then printed with two decimals:
    // 1234.567 becomes 1234.6 and then 1234.60.
    Add_Formula_Row("five significant digits", "(1234.567)", 0, 0, false, "1234.60");
    Add_Formula_Row("five digits, no decimals", "(12345.678)", 0, 0, false, "12346.00");
    // 0.125 is exact in binary and so a true tie, which goes away from zero to 0.13; rounding to
    // even would give 0.12. In contrast, 1.005 as a single is slightly below its tie and gives
    // 1.00.
    Add_Formula_Row("half away from zero", "(0.125)", 0, 0, false, "0.13");
    Add_Formula_Row("half away from zero, negative", "(0-0.125)", 0, 0, false, "-0.13");
    Add_Formula_Row("single 1.005 lies below the tie", "(1.005)", 0, 0, false, "1.00");
    Add_Formula_Row("small negative shows no minus", "(0-0.001)", 0, 0, false, "0.00");
    Add_Formula_Row("largest fixed", "(99999.4)", 0, 0, false, "99999.00");
    // The notation is chosen after rounding: 99999.5 becomes 100000 at five digits, which no
    // longer fits the fixed form, while 99999.4 rounds down and stays fixed.
    Add_Formula_Row("rounds up into scientific", "(99999.5)", 0, 0, false, "1.0000E+05");
    Add_Formula_Row("scientific", "(123456)", 0, 0, false, "1.2346E+05");
    Add_Formula_Row("scientific negative", "(0-123456)", 0, 0, false, "-1.2346E+05");
    Add_Formula_Row("scientific of a product", "(A*256+B*65535)", 255, 255, false, "4.2948E+09");
    Add_Formula_Row("integer truncates", "(3.99)", 0, 0, true, "3");
    Add_Formula_Row("integer truncates toward zero", "(0-1.5)", 0, 0, true, "-1");
    Add_Formula_Row("integer of a small negative", "(0-0.5)", 0, 0, true, "0");
    // Left to right this is (255 * 256 + 255) * 65535 = 4294836225. Neighbouring singles are 256
    // apart at this size, so the nearest one, 4294836224, is printed.
    Add_Formula_Row("integer of a single product", "(A*256+B*65535)", 255, 255, true, "4294836224");
    // 10 to the power of 20 exceeds a 64-bit integer, so the digits cannot come from a cast to
    // one. They show the exact value of the nearest single.
    Add_Formula_Row("integer beyond 64 bits written in full", "(10000000000*10000000000)", 0, 0,
                    true, "100000002004087734272");
    Add_Formula_Row("ten decimals", "(0.0000000015*1000000000)", 0, 0, false, "1.50");
    Add_Formula_Row("eleven decimals", "(1.12345678901*100)", 0, 0, false, "112.35");
    Add_Formula_Row("twelve decimals", "(0.000000000015*1000000000000)", 0, 0, false, "15.00");
}

void Test_Maths::output_format() {
    worked_examples();
}

void Test_Maths::undefined_results_data() {
    Add_Formula_Columns();
    const QString nines40(40, QLatin1Char('9'));
    // Each case runs in both output modes because the words for infinity and no number must not
    // depend on the mode. The suffix keeps the row names distinct.
    for (bool integer : {false, true}) {
        const QByteArray tag = integer ? " int" : " dec";
        QTest::newRow(("x/0" + tag).constData()) << "(A/B)" << 1 << 0 << integer << "INF";
        // Evaluated from the left as (1 - 2) / 0, so a negative number is divided by zero.
        QTest::newRow(("-x/0" + tag).constData()) << "(A-2/B)" << 1 << 0 << integer << "-INF";
        QTest::newRow(("0/0" + tag).constData()) << "(A/B)" << 0 << 0 << integer << "NAN";
        // Bitwise and needs an integer. Infinity has none, and in the next case 10 to the power of
        // 20 does not fit 64 bits, so both give NAN instead of a wrapped value.
        QTest::newRow(("and of infinity" + tag).constData())
            << "(A/B&1)" << 1 << 0 << integer << "NAN";
        QTest::newRow(("and beyond 64 bits" + tag).constData())
            << "(10000000000*10000000000&1)" << 0 << 0 << integer << "NAN";
        // Forty nines are about 1E40, above the largest single of roughly 3.4E38.
        QTest::newRow(("constant beyond single" + tag).constData())
            << "(" + nines40 + ")" << 0 << 0 << integer << "INF";
        QTest::newRow(("group of 0/0 joined" + tag).constData())
            << "(A/B)+(1)" << 0 << 0 << integer << "NAN";
    }
}

void Test_Maths::undefined_results() {
    worked_examples();
}

void Test_Maths::comma_and_point_give_the_same_result_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("expected");
    QTest::newRow("factor") << "(A*0.5)"
                            << "4.50";
    QTest::newRow("two constants") << "(1.5*2.5)"
                                   << "3.75";
    QTest::newRow("offset") << "(A*0.25-1.5)"
                            << "0.75";
}

// The comma version is made from the same text, so the two formulas differ in the separator alone.
// With A = 9 the last row is 9 * 0.25 - 1.5 = 0.75.
void Test_Maths::comma_and_point_give_the_same_result() {
    QFETCH(QString, formula);
    QFETCH(QString, expected);
    QString with_comma = formula;
    with_comma.replace(QLatin1Char('.'), QLatin1Char(','));
    QCOMPARE(Calc(formula, 9, 0, false), expected);
    QCOMPARE(Calc(with_comma, 9, 0, false), expected);
}

void Test_Maths::german_locale_still_writes_a_point() {
    // Confirms that the comma locale is really in force; without it the two checks below would
    // prove nothing.
    QCOMPARE(QLocale().decimalPoint(), QString(","));
    QCOMPARE(Calc("(A/3)", 10, 0, false), QString("3.33"));
    QCOMPARE(Calc("(123456)", 0, 0, false), QString("1.2346E+05"));
}

void Test_Maths::groups_beyond_ten_are_ignored_data() {
    Add_Formula_Columns();
    Add_Formula_Row("ten groups", Repeat_Group("(1)", 10, "+"), 0, 0, true, "10");
    // The eleventh group would turn the sum into 0 if it were applied, so a result of 10 shows
    // that it is left out.
    Add_Formula_Row("eleventh group ignored", Repeat_Group("(1)", 10, "+") + "*(0)", 0, 0, true,
                    "10");
    Add_Formula_Row("eleventh group with operators ignored",
                    Repeat_Group("(A)", 10, "+") + "*(A*0)", 2, 0, true, "20");
    // Only the first ten factors of 2 count, giving 1024 instead of 2 to the power of 40.
    Add_Formula_Row("forty groups", Repeat_Group("(B)", 40, "*"), 0, 2, true, "1024");
    Add_Formula_Row("forty open brackets", QString(40, QLatin1Char('(')) + "A+1)", 3, 0, true, "4");
}

void Test_Maths::groups_beyond_ten_are_ignored() {
    worked_examples();
}

void Test_Maths::only_length_mod_256_is_scanned_data() {
    Add_Formula_Columns();
    // 300 mod 256 is 44, so the first group is padded to exactly 44 characters and "*(100)" starts
    // just behind the scanned part. The result is 1 + 1 = 2; scanning everything would give 200.
    const QString head = QStringLiteral("(A+1)").leftJustified(44, QLatin1Char(' '));
    QString long300 = head + "*(100)";
    long300 = long300.leftJustified(300, QLatin1Char(' '));
    Add_Formula_Row("300 characters: first 44 count", long300, 1, 0, true, "2");
    // The five characters of the formula end exactly at position 255, the longest text that is
    // read in full. One more blank makes the length 0 mod 256, and the result drops from 6 to 0.
    const QString full255 = QString(250, QLatin1Char(' ')) + "(A*3)";
    Add_Formula_Row("255 characters: all count", full255, 2, 0, true, "6");
    Add_Formula_Row("256 characters: nothing counts", full255 + " ", 2, 0, true, "0");
}

void Test_Maths::only_length_mod_256_is_scanned() {
    worked_examples();
}

void Test_Maths::random_text_never_crashes() {
    // Lists the permitted forms: two decimals, or one digit with four decimals and a two-digit
    // exponent, or one of the three words. Scientific notation is used only for large values,
    // hence the fixed plus sign.
    static const QRegularExpression decimal(R"(^(-?\d+\.\d\d|-?\d\.\d{4}E\+\d\d|INF|-INF|NAN)$)");
    static const QRegularExpression integer(R"(^(-?\d+|INF|-INF|NAN)$)");
    const QString alphabet = QStringLiteral("AB0123456789.,+-*/d&()() x");
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    QRandomGenerator rng(4711);
    for (int round = 0; round < 3000; ++round) {
        // Lengths from 0 to 599 pass both 256 and 512, where the scanned part starts again from
        // nothing.
        const int len = rng.bounded(600);
        QString text;
        text.reserve(len);
        for (int i = 0; i < len; ++i) {
            // Mostly formula characters, with any 16-bit code unit mixed in.
            text += rng.bounded(4) == 0 ? QChar(static_cast<char16_t>(rng.bounded(0x10000)))
                                        : alphabet.at(rng.bounded(alphabet.size()));
        }
        const auto a = static_cast<std::uint8_t>(rng.bounded(256));
        const auto b = static_cast<std::uint8_t>(rng.bounded(256));
        const QString dec = Calc_Formula_Str(text, a, b, false);
        QVERIFY2(decimal.match(dec).hasMatch(), qPrintable(text + " -> " + dec));
        const QString whole = Calc_Formula_Str(text, a, b, true);
        QVERIFY2(integer.match(whole).hasMatch(), qPrintable(text + " -> " + whole));
        // Conversion replaces characters one for one, so the length must stay the same even for
        // text that is no formula.
        QCOMPARE(Convert_Formula_Str(text).size(), text.size());
    }
}

// Operators are exchanged in place, plus with minus and times with divide, while operands and
// their order stay. Both d and the slash become an asterisk, so converting "(Ad4)" twice gives
// "(A/4)" and not the d again.
void Test_Maths::convert_formula_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two groups") << "(A*2)+(B-1)"
                                << "(A/2)-(B+1)";
    QTest::newRow("d") << "(Ad4)"
                       << "(A*4)";
    QTest::newRow("slash") << "(A/4)"
                           << "(A*4)";
    QTest::newRow("others unchanged") << "(A&15) x,5 D"
                                      << "(A&15) x,5 D";
    QTest::newRow("empty") << ""
                           << "";
}

void Test_Maths::convert_formula() {
    QFETCH(QString, formula);
    QFETCH(QString, expected);
    QCOMPARE(Convert_Formula_Str(formula), expected);
}

// With A = 1 and B = 2 a formula without B yields the first byte alone, 1. Once B occurs, both
// bytes are joined: A * 256 + B = 258, or B * 256 + A = 513 when B is the high one. "(B)" alone
// also gives 258, so the formula selects a layout and is not calculated.
void Test_Maths::bytes_format_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("expected");
    QTest::newRow("A high") << "(A*256+B)" << 258;
    QTest::newRow("B high") << "(B*256+A)" << 513;
    QTest::newRow("A only") << "(A)" << 1;
    QTest::newRow("B only") << "(B)" << 258;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("lower-case b is no variable") << "(a*256+b)" << 1;
}

void Test_Maths::bytes_format() {
    QFETCH(QString, formula);
    QFETCH(int, expected);
    for (std::uint8_t slot = 1; slot <= Max_CAN_Num; ++slot) {
        // Each slot points to an entry of its own, slot 1 to 101 and so on, so a mix-up of slot
        // and entry numbers would find a different formula. The sum has to stay within the command
        // table.
        CFG.Cmd_Idx[slot] = static_cast<std::uint8_t>(slot + 100);
        CMD.Math[slot + 100] = formula;
        QCOMPARE(int(Calc_Bytes_Format(slot, 1, 2)), expected);
    }
}

// A slot or entry out of range falls back to the first byte alone, 7. The last row is the valid
// limit: entry 128 is read and gives 8 * 256 + 7 = 2055.
void Test_Maths::bytes_format_out_of_range_reads_nothing_outside_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("slot 0") << 0 << 128 << 7;
    QTest::newRow("slot 9") << 9 << 128 << 7;
    QTest::newRow("slot 255") << 255 << 128 << 7;
    QTest::newRow("entry 0") << 3 << 0 << 7;
    QTest::newRow("entry 129") << 3 << 129 << 7;
    QTest::newRow("entry 255") << 3 << 255 << 7;
    QTest::newRow("last entry") << 3 << 128 << 8 * 256 + 7;
}

void Test_Maths::bytes_format_out_of_range_reads_nothing_outside() {
    QFETCH(int, slot);
    QFETCH(int, index);
    QFETCH(int, expected);
    // Entry 0 exists in the array but is no valid command. With a formula in it that would give
    // 2055, the expected 7 shows that it is not used.
    CMD.Math[0] = "(B*256+A)";
    CMD.Math[OBD_Command_Max] = "(B*256+A)";
    // All slots point to the same entry, so a bad slot number moved to a valid one would find the
    // formula at entry 128 and return 2055.
    for (int s = 1; s <= Max_CAN_Num; ++s)
        CFG.Cmd_Idx[s] = static_cast<std::uint8_t>(index);
    QCOMPARE(int(Calc_Bytes_Format(static_cast<std::uint8_t>(slot), 7, 8)), expected);
}

QTEST_GUILESS_MAIN(Test_Maths)
#include "tst_maths.moc"
