/*
 * Checks the firmware version gates against a table of versions at and around each threshold. For
 * each row the version goes into the shared KV.ECU_Version, from which the eight check functions
 * take their input, and their results are joined into a string of ones and zeros for comparison.
 */
#include "app/Kv_Variables.h"
#include "common/Test_Common.h"
#include "link/Kv_Versions.h"

#include <QtTest>

class Test_Versions : public QObject {
    Q_OBJECT

private slots:
    void init() { Test_Reset_Records(); }
    void gates_data();
    void gates();
};

// Which gates are open, as the thresholds 105 110 111 112 113 114 116 120 in that order.
void Test_Versions::gates_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("open");
    QTest::newRow("before any answer") << 0 << "00000000";
    QTest::newRow("1.04") << 104 << "00000000";
    QTest::newRow("1.05") << 105 << "10000000";
    QTest::newRow("1.09") << 109 << "10000000";
    QTest::newRow("1.10") << 110 << "11000000";
    QTest::newRow("1.11") << 111 << "11100000";
    QTest::newRow("1.12") << 112 << "11110000";
    QTest::newRow("1.13") << 113 << "11111000";
    QTest::newRow("1.14") << 114 << "11111100";
    QTest::newRow("1.15") << 115 << "11111100";
    QTest::newRow("1.16") << 116 << "11111110";
    QTest::newRow("1.19") << 119 << "11111110";
    QTest::newRow("1.20") << 120 << "11111111";
    QTest::newRow("2.00") << 200 << "11111111";
    // The largest 16-bit value. Read as signed it would be -1 and close all the gates.
    QTest::newRow("largest (unsigned)") << 65535 << "11111111";
}

void Test_Versions::gates() {
    QFETCH(int, version);
    QFETCH(QString, open);
    KV.ECU_Version = static_cast<std::uint16_t>(version);
    // The order must match the digits of the "open" column: 112 passes 105, 110, 111 and 112,
    // which gives 11110000.
    const bool gates[] = {check_ECU_Program_Ver_105(), check_ECU_Program_Ver_110(),
                          check_ECU_Program_Ver_111(), check_ECU_Program_Ver_112(),
                          check_ECU_Program_Ver_113(), check_ECU_Program_Ver_114(),
                          check_ECU_Program_Ver_116(), check_ECU_Program_Ver_120()};
    QString actual;
    for (bool gate : gates)
        actual += gate ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(actual, open);
}

QTEST_GUILESS_MAIN(Test_Versions)
#include "tst_versions.moc"
