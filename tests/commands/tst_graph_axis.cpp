// The scales of the graph windows: round ticks for every kind of range, and their texts.

#include "commands/Kv_DSP_Axis.h"
#include "common/Test_Common.h"

#include <QLocale>
#include <QtTest>
#include <cmath>
#include <limits>

class Test_Graph_Axis : public QObject {
    Q_OBJECT

private slots:
    void init() {
        Test_Reset_Records();
        QLocale::setDefault(QLocale::c());
    }
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void ticks_data();
    void ticks();
    void texts_data();
    void texts();
};

using Ticks = QList<double>;

void Test_Graph_Axis::ticks_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("max_ticks");
    QTest::addColumn<Ticks>("ticks");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("padded");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("engine speed") << 800.0 << 3150.0 << 6 << Ticks{1000, 1500, 2000, 2500, 3000}
                                  << QStringList{"1000", "1500", "2000", "2500", "3000"} << true;
    QTest::newRow("bounds in either order")
        << 3150.0 << 800.0 << 6 << Ticks{1000, 1500, 2000, 2500, 3000}
        << QStringList{"1000", "1500", "2000", "2500", "3000"} << true;
    QTest::newRow("fewer ticks when small") << 800.0 << 3150.0 << 3 << Ticks{1000, 2000, 3000}
                                            << QStringList{"1000", "2000", "3000"} << true;
    QTest::newRow("two at the least")
        << 0.0 << 100.0 << 0 << Ticks{0, 100} << QStringList{"0", "100"} << true;
    QTest::newRow("tiny") << 0.0012 << 0.0019 << 5 << Ticks{0.0012, 0.0014, 0.0016, 0.0018}
                          << QStringList{"0.0012", "0.0014", "0.0016", "0.0018"} << true;
    QTest::newRow("tiny change of a large value")
        << 1000.001 << 1000.004 << 4 << Ticks{1000.001, 1000.002, 1000.003, 1000.004}
        << QStringList{"1000.001", "1000.002", "1000.003", "1000.004"} << true;
    QTest::newRow("huge") << 2e9 << 7e9 << 6 << Ticks{2e9, 3e9, 4e9, 5e9, 6e9, 7e9}
                          << QStringList{"2e+09", "3e+09", "4e+09", "5e+09", "6e+09", "7e+09"}
                          << true;
    QTest::newRow("negative") << -40.0 << -12.0 << 4 << Ticks{-40, -30, -20}
                              << QStringList{"-40", "-30", "-20"} << true;
    QTest::newRow("through zero, no minus zero")
        << -0.7 << 0.9 << 5 << Ticks{-0.5, 0, 0.5} << QStringList{"-0.5", "0.0", "0.5"} << true;
    QTest::newRow("constant") << 1520.0 << 1520.0 << 5 << Ticks{1400, 1500, 1600}
                              << QStringList{"1400", "1500", "1600"} << true;
    QTest::newRow("constant zero") << 0.0 << 0.0 << 5 << Ticks{-1, -0.5, 0, 0.5, 1}
                                   << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"} << true;
    QTest::newRow("constant negative") << -3.0 << -3.0 << 3 << Ticks{-3.2, -3, -2.8}
                                       << QStringList{"-3.2", "-3.0", "-2.8"} << true;
    QTest::newRow("constant within rounding")
        << 12.5 << 12.5 + 1e-12 << 3 << Ticks{12, 13} << QStringList{"12", "13"} << true;
    QTest::newRow("beyond double's range held") << -inf << inf << 3 << Ticks{-1e300, 0, 1e300}
                                                << QStringList{"-1e+300", "0", "1e+300"} << true;
    QTest::newRow("time span, not widened") << -20.0 << 0.0 << 5 << Ticks{-20, -15, -10, -5, 0}
                                            << QStringList{"-20", "-15", "-10", "-5", "0"} << false;
    QTest::newRow("no number") << nan << nan << 3 << Ticks{-1, 0, 1} << QStringList{"-1", "0", "1"}
                               << true;
}

void Test_Graph_Axis::ticks() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, max_ticks);
    QFETCH(Ticks, ticks);
    QFETCH(QStringList, texts);
    QFETCH(bool, padded);
    const DSP_Axis_Record axis = DSP_Get_Axis(min, max, max_ticks, padded);
    QStringList shown;
    for (const double tick : axis.Ticks)
        shown << DSP_Axis_Text(tick, axis);
    QCOMPARE(shown, texts);
    QCOMPARE(axis.Ticks.size(), ticks.size());
    for (qsizetype k = 0; k < ticks.size(); ++k)
        QVERIFY2(std::fabs(axis.Ticks[k] - ticks[k]) <= std::fabs(axis.Step) * 1e-6,
                 qPrintable(QString::number(axis.Ticks[k], 'g', 17)));
    // Every tick a whole number of round steps: 1, 2 or 5 times a power of ten.
    const double mantissa = axis.Step / std::pow(10.0, std::floor(std::log10(axis.Step)));
    QVERIFY2(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                 std::fabs(mantissa - 5) < 1e-9,
             qPrintable(QString::number(axis.Step)));
    for (const double tick : axis.Ticks)
        QVERIFY(tick >= axis.Low && tick <= axis.High);
    // The line fills the height: the data's spread takes most of the range.
    const double low = std::clamp(std::min(min, max), -1e300, 1e300);
    const double high = std::clamp(std::max(min, max), -1e300, 1e300);
    if (!std::isnan(min) && high - low > std::fabs(high) * 1e-6) {
        QVERIFY(axis.Low <= low && axis.High >= high);
        QVERIFY((high - low) / (axis.High - axis.Low) > (padded ? 0.85 : 0.999999));
    }
}

void Test_Graph_Axis::texts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("decimal comma") << "de_DE" << 0.1 << 0.35 << QStringList{"0,1", "0,2", "0,3"};
    QTest::newRow("no thousands separator")
        << "de_DE" << 10000.0 << 30000.0 << QStringList{"10000", "20000", "30000"};
}

void Test_Graph_Axis::texts() {
    QFETCH(QString, locale);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QStringList, texts);
    QLocale::setDefault(QLocale(locale));
    const DSP_Axis_Record axis = DSP_Get_Axis(min, max, 3);
    QStringList shown;
    for (const double tick : axis.Ticks)
        shown << DSP_Axis_Text(tick, axis);
    QCOMPARE(shown, texts);
}

QTEST_GUILESS_MAIN(Test_Graph_Axis)
#include "tst_graph_axis.moc"
