/*
 * Checks the font fitting functions, which pick a pixel size for a text in a given box, or a
 * height for a text at a given font. The expected values are rebuilt with Qt's font metrics, so
 * they follow the fonts of the machine instead of being fixed numbers. A size passes when the text
 * fits at it and reaches or passes the limit one pixel larger. When nothing fits, the expected
 * answer is 3.
 */
#include "common/Test_GUI.h"
#include "ui/widgets/Unit_Component.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <cmath>

// Sizes measured here with the label's own font metrics, independently of the fitting code.
namespace {

// Works on a copy, so the caller's font stays as it was. Setting a pixel size also replaces a size
// given in points.
QFont At(const QFont& in_Font, int in_Size) {
    QFont font = in_Font;
    font.setPixelSize(in_Size);
    return font;
}

// Height the text needs at this size, wrapped at in_Width when one line is too wide.
double Needed_Height(const QFont& in_Font, int in_Size, double in_Width, const QString& in_Text) {
    QFontMetricsF metrics(At(in_Font, in_Size));
    if (metrics.horizontalAdvance(in_Text) <= in_Width) return metrics.height();
    // The huge height leaves only the width to limit the layout. Lines break at word boundaries,
    // so a word wider than the box overhangs, and the returned height does not show that.
    return metrics.boundingRect(QRectF(0, 0, in_Width, 1e6), Qt::TextWordWrap, in_Text).height();
}

QSizeF One_Line(const QFont& in_Font, int in_Size, const QString& in_Text) {
    QFontMetricsF metrics(At(in_Font, in_Size));
    return {metrics.horizontalAdvance(in_Text), metrics.height()};
}

} // namespace

// Qt Test runs the private slots as tests, takes the rows from the slot with the same name and
// _data, and calls init and cleanup around each row. Label is not a slot, so it is not run as a
// test.
class Test_Fitting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void font_size_by_text_data();
    void font_size_by_text();
    void font_size_by_width_height_data();
    void font_size_by_width_height();
    void font_size_by_label_width();
    void height_by_text_data();
    void height_by_text();
    void font_size_of_point_sized_font();

private:
    QLabel* Label(int in_Width, int in_Height, int in_Size, const QString& in_Text);
    std::unique_ptr<QWidget> FWindow;
};

void Test_Fitting::init() {
    Test_Reset_GUI_Records();
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(640, 480);
}

void Test_Fitting::cleanup() {
    FWindow.reset();
}

// The label belongs to FWindow, so the pointer is valid only until cleanup. No layout manages it:
// the box keeps the size given here.
QLabel* Test_Fitting::Label(int in_Width, int in_Height, int in_Size, const QString& in_Text) {
    auto* label = new QLabel(in_Text, FWindow.get());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->resize(in_Width, in_Height);
    Set_Font_Size(label, in_Size);
    return label;
}

void Test_Fitting::font_size_by_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("floor"); // the expected result when nothing fits, else 0

    const QString sentence = QStringLiteral("The port is open and the device answers");
    QTest::newRow("one word grows to 80") << "Word" << 300 << 80 << 20 << 0;
    QTest::newRow("wrapped text grows") << sentence << 150 << 120 << 5 << 0;
    QTest::newRow("too big goes to shrink") << "Word" << 300 << 80 << 200 << 0;
    QTest::newRow("too big wrapped shrinks") << sentence << 150 << 60 << 40 << 0;
    // Even size 3 need not fit a height of 2; the search must stop at 3 all the same.
    QTest::newRow("never below 3") << "Word" << 300 << 2 << 10 << 3;
    // Starts below the floor, so the result has to rise from 1 to 3.
    QTest::newRow("tiny start") << "Word" << 300 << 2 << 1 << 3;
    QTest::newRow("long text in a small box") << sentence << 40 << 10 << 20 << 3;
}

void Test_Fitting::font_size_by_text() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, start);
    QFETCH(int, floor);
    QLabel* label = Label(width, height, start, text);
    const int size = GetFontSizeByText(label);
    // Measuring leaves the label as it was.
    QCOMPARE(label->font().pixelSize(), start);
    QCOMPARE(label->size(), QSize(width, height));
    // At the floor the text may be too big for the box, so the fit checks below need not hold.
    if (floor) {
        QCOMPARE(size, floor);
        return;
    }
    // The largest size whose text stays within the height; one more does not.
    const QFont font = label->font();
    QVERIFY2(Needed_Height(font, size, width, text) <= height, qPrintable(QString::number(size)));
    // Equality is allowed: a size that fills the height exactly may be taken or refused.
    QVERIFY2(Needed_Height(font, size + 1, width, text) >= height,
             qPrintable(QString::number(size)));
    // Grown from the start size, or shrunk from one below it.
    if (Needed_Height(font, start, width, text) < height)
        QVERIFY(size >= start);
    else
        QVERIFY(size < start);
    // What the label itself needs at that size agrees.
    label->setFont(At(font, size));
    // heightForWidth works in whole pixels, hence the one pixel of slack.
    QVERIFY(label->heightForWidth(width) <= height + 1);
}

void Test_Fitting::font_size_by_width_height_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("floor");
    QTest::newRow("102 x 32") << 102.0 << 32.0 << "80000" << 0;
    QTest::newRow("height bound") << 1000.0 << 32.0 << "80000" << 0;
    QTest::newRow("width bound") << 62.0 << 400.0 << "80000" << 0;
    QTest::newRow("live box") << 180.0 << 50.0 << "-123.45" << 0;
    QTest::newRow("drive log's file name")
        << 150.0 << 400.0 << "drive-2027-01-04_23-59-59.csv" << 0;
    // The margin leaves 4 x 4 here and a negative box in the next row; both must end at 3.
    QTest::newRow("too small") << 6.0 << 6.0 << "80000" << 3;
    QTest::newRow("empty box") << 0.0 << 0.0 << "80000" << 3;
}

// One line in (width - 2) x (height - 2): the largest size that fits.
void Test_Fitting::font_size_by_width_height() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, text);
    QFETCH(int, floor);
    const double result = GetFontSizeByTextWidthHeight(width, height, text);
    // The result is a double but has to be whole, or the cast would check another size than the
    // one returned.
    QCOMPARE(result, std::round(result));
    const int size = static_cast<int>(result);
    if (floor) {
        QCOMPARE(size, floor);
        return;
    }
    // The function is given no font, so the application's font is the one to measure with.
    const QFont font = QApplication::font();
    const QSizeF fits = One_Line(font, size, text);
    QVERIFY2(
        fits.width() <= width - 2 && fits.height() <= height - 2,
        qPrintable(QStringLiteral("%1: %2 x %3").arg(size).arg(fits.width()).arg(fits.height())));
    const QSizeF next = One_Line(font, size + 1, text);
    // One side at its limit is enough: 62 x 400 leaves 60 x 398 and is stopped by the width, 1000
    // x 32 leaves 998 x 30 and is stopped by the height.
    QVERIFY(next.width() >= width - 2 || next.height() >= height - 2);
}

void Test_Fitting::font_size_by_label_width() {
    // The label's own box, no margin; from its current size up, and down.
    QLabel* label = Label(120, 40, 8, QStringLiteral("12345"));
    int size = GetFontSizeByTextWidth(label);
    QSizeF fits = One_Line(label->font(), size, label->text());
    QVERIFY(size > 8);
    QVERIFY(fits.width() <= 120 && fits.height() <= 40);
    QSizeF next = One_Line(label->font(), size + 1, label->text());
    QVERIFY(next.width() >= 120 || next.height() >= 40);

    Set_Font_Size(label, 100);
    size = GetFontSizeByTextWidth(label);
    QVERIFY(size < 100);
    fits = One_Line(label->font(), size, label->text());
    QVERIFY(fits.width() <= 120 && fits.height() <= 40);
}

void Test_Fitting::height_by_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps"); // at width 300, font 20
    QTest::newRow("one line") << "Short" << false;
    QTest::newRow("wrapped")
        << "A text long enough that at twenty pixels it takes more than one line of 300" << true;
    // Both words would fit side by side in 300, so only the line break gives the second line.
    QTest::newRow("own line break") << "First\nSecond" << true;
    // No text still gets the height of one line plus 4.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("long word") << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                               << true;
}

// Single-line height + 4, or the wrapped height + 4; the label agrees.
void Test_Fitting::height_by_text() {
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    QLabel* label = Label(300, 30, 20, text);
    const double height = GetObjHeightByText(label);
    QFontMetricsF metrics(label->font());
    if (!wraps)
        QCOMPARE(height, metrics.height() + 4);
    else
        QVERIFY2(height - 4 >= metrics.height() + metrics.lineSpacing() - 0.5,
                 qPrintable(QString::number(height)));
    if (!text.isEmpty())
        QVERIFY2(
            std::abs(height - 4 - label->heightForWidth(300)) <= 2,
            qPrintable(QStringLiteral("%1 vs %2").arg(height - 4).arg(label->heightForWidth(300))));
    // Wide enough, only its own line breaks make more than one line.
    const QFontMetricsF at40(At(label->font(), 40));
    const int breaks = static_cast<int>(text.count(QLatin1Char('\n')));
    // Here the 4 is not added, and size 40 counts although the label is set to 20. "First\nSecond"
    // has one break, so it needs one line height plus one line spacing.
    QVERIFY(std::abs(GetObjHeightByFontSize(label, 40, 2000) -
                     (at40.height() + breaks * at40.lineSpacing())) <= 1);
}

void Test_Fitting::font_size_of_point_sized_font() {
    QFont font = QApplication::font();
    font.setPointSize(12);
    const double size = Font_Size(font);
    // A font sized in points reports a pixelSize of -1, so the size has to be resolved for the
    // screen: 12 points at 96 dots per inch are 16 pixels.
    QCOMPARE(size, double(QFontInfo(font).pixelSize()));
    QLabel* label = Label(300, 80, 20, QStringLiteral("Point"));
    label->setFont(font);
    QCOMPARE(GetObjHeightByText(label), QFontMetricsF(At(font, int(size))).height() + 4);
}

QTEST_MAIN(Test_Fitting)
#include "tst_gui_fitting.moc"
