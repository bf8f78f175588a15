// Graph windows: samples, scale, caption, opening and release, settings, saving; on their
// own over a bare live panel, and in the whole program against the simulated device.

#include "commands/Kv_CAN_Command.h"
#include "common/Test_GUI.h"
#include "config/Config_GUI_Fixture.h"
#include "ui/app/Kv_Records_UI.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/widgets/Unit_Colors.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QtTest>
#include <cmath>

class Test_GUI_Graph : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void raw_value_follows_the_formula_data();
    void raw_value_follows_the_formula();
    void hundred_samples_kept_oldest_dropped();
    void scale_follows_the_data_newest_marked_at_the_right();
    void time_scale_from_the_samples_time_stamps();
    void mouse_reads_value_and_age();
    void caption_min_max_data();
    void caption_min_max();
    void value_that_is_no_number_draws_nothing();
    void graph_without_a_line_shows_its_scales_as_kept();
    void one_graph_per_slot_eight_at_most();
    void two_closes_within_one_delay_release_both();
    void resize_redraws_only_its_own_graph();
    void dimmed_graph_resized_keeps_nothing_of_earlier_drawings();
    void line_and_scales_stand_out_in_every_style_data();
    void line_and_scales_stand_out_in_every_style();
    void saves_samples_and_picture();
    void failed_save_says_so();

    void right_click_on_a_live_box_opens_its_graph();
    void new_graphs_keep_clear_of_the_pick_lists_data();
    void new_graphs_keep_clear_of_the_pick_lists();
    void settings_reopen_graphs_and_keep_them_at_exit();

private:
    // The live panel alone, slot in_Slot on command entry in_Slot with formula in_Math.
    void Panel(const QString& in_Math = QStringLiteral("A"), bool in_Int = false);
    // One answer for in_Slot a polling cycle after the last: the value text shown, then the
    // graph's sample.
    void Feed(int in_Slot, const QString& in_Text, std::uint8_t in_A, std::uint8_t in_B = 0) {
        FClock->Advance(Poll_ms);
        OBD_Scan[in_Slot].Data->setText(in_Text);
        DSP_Set_Data(static_cast<std::uint8_t>(in_Slot), in_A, in_B);
    }
    // Whether the line covers the graph's pixel at (in_X, in_Y) in logical pixels: nearer
    // the line's colour than the background's, which the faint grid is.
    static bool Drawn(int in_Num, double in_X, double in_Y) {
        const QImage picture = DSP_Box[in_Num].Image->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const QColor pixel = picture.pixelColor(QPointF(in_X * ratio, in_Y * ratio).toPoint());
        auto distance = [&pixel](const QColor& in_Color) {
            return std::abs(pixel.red() - in_Color.red()) +
                   std::abs(pixel.green() - in_Color.green()) +
                   std::abs(pixel.blue() - in_Color.blue());
        };
        return distance(DSP_Box[in_Num].Image->Ink()) <
               distance(DSP_Box[in_Num].Image->Background());
    }
    // Whether the line covers the middle between samples in_From and in_To.
    static bool Drawn_Between(int in_Num, int in_From, int in_To) {
        const QPointF middle =
            (DSP_Sample_Point(in_Num, in_From) + DSP_Sample_Point(in_Num, in_To)) / 2;
        return Drawn(in_Num, middle.x(), middle.y());
    }
    // Whether anything is drawn in in_Rect (logical pixels) of the graph.
    static bool Ink_In(int in_Num, const QRectF& in_Rect) {
        const QImage picture = DSP_Box[in_Num].Image->grab().toImage();
        const QRect pixels = QRectF(in_Rect.topLeft() * picture.devicePixelRatio(),
                                    in_Rect.size() * picture.devicePixelRatio())
                                 .toRect()
                                 .intersected(picture.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (picture.pixelColor(x, y) != DSP_Box[in_Num].Image->Background()) return true;
        return false;
    }
    static QString Csv_Path() { return Test_Temp_Folder() + "samples.csv"; }
    static constexpr int Poll_ms = 100;

    std::unique_ptr<TManual_Clock> FClock;
    std::unique_ptr<QWidget> FHost;
    TConfig_GUI_Fixture FApp;
};

void Test_GUI_Graph::init() {
    Test_Reset_GUI_Records();
    Default_Colors_Box();
    QLocale::setDefault(QLocale::c());
}

void Test_GUI_Graph::cleanup() {
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
    FApp.Stop();
    Kv_DSP_Reset();
    FHost.reset();
    Destroy_Timers();
    FClock.reset();
    QLocale::setDefault(QLocale::c());
}

void Test_GUI_Graph::Panel(const QString& in_Math, bool in_Int) {
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    Timer_Event_Set_Arg_Action(Timer_Event_Number_DSP_Destroy, DSP_Destroy_Box);
    FHost = std::make_unique<QWidget>();
    FHost->resize(400, 600);
    CAN_Create_Data(FHost.get());
    MSG_Set_Window(MSG_Parent_GEN, FHost.get());
    for (int s = 1; s <= Max_CAN_Num; ++s) {
        CFG.Cmd_Idx[s] = static_cast<std::uint8_t>(s);
        CMD.Math[s] = in_Math;
        CMD.Int[s] = in_Int;
        OBD_Scan[s].Group->setTitle(QStringLiteral("Value %1, unit").arg(s));
    }
}

void Test_GUI_Graph::raw_value_follows_the_formula_data() {
    QTest::addColumn<QString>("math");
    QTest::addColumn<int>("raw");
    QTest::newRow("A only") << "A/4" << 0x12;
    QTest::newRow("A first") << "(A*256+B)/4" << 0x1234;
    QTest::newRow("B first") << "(B*256+A)/4" << 0x3412;
}

void Test_GUI_Graph::raw_value_follows_the_formula() {
    QFETCH(QString, math);
    QFETCH(int, raw);
    Panel(math);
    DSP_Create(3);
    Feed(3, "1", 0x12, 0x34);
    QCOMPARE(DSP_Box[1].Data[1], std::uint32_t(raw));
}

void Test_GUI_Graph::hundred_samples_kept_oldest_dropped() {
    Panel();
    DSP_Create(2);
    for (int k = 1; k <= DSP_OSC_Max + 1; ++k)
        Feed(2, QString::number(k), static_cast<std::uint8_t>(k));
    const DSP_Box_Record& box = DSP_Box[1];
    QCOMPARE(box.Count, std::uint8_t(DSP_OSC_Max));
    QCOMPARE(box.Data[1], 2u);
    QCOMPARE(box.Text[1], QString("2"));
    QCOMPARE(box.Data[DSP_OSC_Max], 101u);
    QCOMPARE(box.Text[DSP_OSC_Max], QString("101"));
    QCOMPARE(box.Group->Caption(), QString("101 [Min: 1.00] [Max: 101.00]"));
}

void Test_GUI_Graph::scale_follows_the_data_newest_marked_at_the_right() {
    Panel();
    DSP_Create(1);
    Feed(1, "5", 5);
    Feed(1, "5", 5);
    QCOMPARE(DSP_Box[1].Max, 10u);
    const TImage_DSP& image = *DSP_Box[1].Image;
    const QRectF area = image.Plot.Area;
    // Scales left and below the plot, which keeps most of the picture.
    QVERIFY(Ink_In(1, QRectF(0, 0, area.left() - 1, area.bottom())));
    QVERIFY(Ink_In(1, QRectF(area.left() + 1, area.bottom() + 1, area.width(), 100)));
    QVERIFY(area.width() > image.width() * 0.7 && area.height() > image.height() * 0.6);
    // A constant line across the middle, ending at the right edge with its value marked.
    QCOMPARE(DSP_Sample_Point(1, 2).x(), area.right());
    QVERIFY(std::fabs(DSP_Sample_Point(1, 2).y() - area.center().y()) < 1);
    QVERIFY(Drawn_Between(1, 1, 2));
    QVERIFY(Ink_In(
        1, QRectF(area.right() - 12, area.top(), 10, DSP_Sample_Point(1, 2).y() - 5 - area.top())));

    // A larger value spreads the line over the whole height; the first part goes down.
    Feed(1, "40", 40);
    QCOMPARE(DSP_Box[1].Max, 40u);
    const QPointF low = DSP_Sample_Point(1, 1);
    const QPointF high = DSP_Sample_Point(1, 3);
    QVERIFY(low.y() > area.center().y() && high.y() < area.center().y());
    QVERIFY((low.y() - high.y()) / area.height() > 0.85);
    QCOMPARE(high.x(), area.right());
    QVERIFY(Drawn_Between(1, 1, 2));
    QVERIFY(Drawn_Between(1, 2, 3));
    QVERIFY(!Drawn(1, (low.x() + high.x()) / 2, area.center().y() - area.height() / 4));

    // Off, the scale takes in zero: the line of 5 to 40 no longer reaches the bottom.
    DSP_Form[1]->findChild<QAction*>("Action_DSP_Scale_To_Data")->trigger();
    QVERIFY(!DSP_Box[1].Scale_To_Data);
    QVERIFY(DSP_Box[1].Image->Plot.Low <= 0);
    QVERIFY(DSP_Sample_Point(1, 1).y() < area.bottom() - area.height() * 0.1);
}

void Test_GUI_Graph::time_scale_from_the_samples_time_stamps() {
    Panel();
    DSP_Create(2);
    for (int k = 1; k <= 30; ++k)
        Feed(2, QString::number(k % 7), static_cast<std::uint8_t>(k % 7));
    const DSP_Plot_Record& plot = DSP_Box[1].Image->Plot;
    // Oldest at the left edge, newest at the right, by their times.
    QCOMPARE(plot.Span, qint64{29 * Poll_ms});
    QCOMPARE(DSP_Sample_Point(1, 1).x(), plot.Area.left());
    QCOMPARE(DSP_Sample_Point(1, 30).x(), plot.Area.right());
    // A lost link: the values stop, and the line breaks where they did.
    DSP_Set_Stale(true);
    FClock->Advance(5000);
    DSP_Set_Stale(false);
    Feed(2, "3", 3);
    Feed(2, "3", 3);
    QCOMPARE(DSP_Box[1].Image->Plot.Span, qint64{5000 + 31 * Poll_ms});
    QVERIFY(!Drawn_Between(1, 30, 31));
    QVERIFY(Drawn_Between(1, 31, 32));
    QVERIFY(Drawn_Between(1, 28, 29));
    // The oldest dropping out moves the break along with its samples.
    for (int k = 1; k <= DSP_OSC_Max; ++k)
        Feed(2, "1", 1);
    QVERIFY(!std::count(DSP_Box[1].Gap.begin(), DSP_Box[1].Gap.end(), true));
}

void Test_GUI_Graph::mouse_reads_value_and_age() {
    Panel();
    DSP_Create(3);
    for (const char* text : {"10", "12.5", "INF", "11"})
        Feed(3, text, 1);
    FClock->Advance(1500);
    TImage_DSP* image = DSP_Box[1].Image;
    QLocale::setDefault(QLocale("de_DE"));
    // Sent to the graph itself: a window system moves its own pointer in its own time.
    auto move = [image](const QPointF& in_At) {
        QMouseEvent event(QEvent::MouseMove, in_At, image->mapToGlobal(in_At), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(image, &event);
    };
    move(DSP_Sample_Point(1, 2) + QPointF(2, 0));
    QCOMPARE(image->Hover, 2);
    QCOMPARE(image->Hover_Text, QString("12.5 (1,7 s ago)"));
    // A sample without a number has no height: read by its time alone.
    move(QPointF(DSP_Sample_Point(1, 3).x(), image->height() / 2.0));
    QCOMPARE(image->Hover_Text, QString("INF (1,6 s ago)"));
    // A new sample moves the line under the mouse: what it reads follows.
    for (int k = 0; k < DSP_OSC_Max; ++k)
        Feed(3, QString::number(k), 1);
    QCOMPARE(image->Hover_Text.section(' ', 0, 0), DSP_Box[1].Text[image->Hover]);
    QVERIFY(image->Hover > 1 && image->Hover < DSP_OSC_Max);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    QCOMPARE(image->Hover, 0);
    QVERIFY(image->Hover_Text.isEmpty());
}

void Test_GUI_Graph::caption_min_max_data() {
    QTest::addColumn<bool>("is_int");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("caption");
    QTest::newRow("whole numbers") << true << "C" << QStringList{"3", "7"} << "7 [Min: 3] [Max: 7]";
    QTest::newRow("whole numbers truncated")
        << true << "C" << QStringList{"3.9", "-2.5"} << "-2.5 [Min: -2] [Max: 3]";
    QTest::newRow("two decimals") << false << "C" << QStringList{"2.5", "-1.256", "0.1"}
                                  << "0.1 [Min: -1.26] [Max: 2.50]";
    QTest::newRow("decimal comma")
        << false << "de_DE" << QStringList{"2.5", "12.75"} << "12.75 [Min: 2,50] [Max: 12,75]";
    QTest::newRow("whole numbers near zero")
        << true << "C" << QStringList{"-0.5", "0.7"} << "0.7 [Min: 0] [Max: 0]";
    QTest::newRow("no thousands separator")
        << false << "de_DE" << QStringList{"1234.567", "-20000.4"}
        << "-20000.4 [Min: -20000,00] [Max: 1234,60]";
    QTest::newRow("beyond five digits") << false << "C" << QStringList{"123456", "1e300"}
                                        << "1e300 [Min: 1.2346e+05] [Max: 3.4028e+38]";
    QTest::newRow("below zero only")
        << false << "C" << QStringList{"-40", "-20.5"} << "-20.5 [Min: -40.00] [Max: -20.50]";
    QTest::newRow("five significant digits")
        << false << "C" << QStringList{"1234.567"} << "1234.567 [Min: 1234.60] [Max: 1234.60]";
    QTest::newRow("no number keeps min and max")
        << false << "C" << QStringList{"5", "INF", "-INF", "NAN", "Error"}
        << "Error [Min: 5.00] [Max: 5.00]";
}

void Test_GUI_Graph::caption_min_max() {
    QFETCH(bool, is_int);
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QFETCH(QString, caption);
    Panel("A", is_int);
    QLocale::setDefault(QLocale(locale));
    DSP_Create(4);
    for (const QString& text : texts)
        Feed(4, text, 1);
    QCOMPARE(DSP_Box[1].Group->Caption(), caption);
    QCOMPARE(DSP_Form[1]->windowTitle(), QString("Value 4, unit"));
}

void Test_GUI_Graph::value_that_is_no_number_draws_nothing() {
    Panel();
    DSP_Create(1);
    // Samples 2 and 3 break the line: nothing from sample 1 to 4, a line from 4 on.
    for (const char* text : {"5", "INF", "NAN", "5", "5"})
        Feed(1, text, 5);
    const double y = DSP_Sample_Point(1, 1).y();
    QVERIFY(!Drawn(1, (DSP_Sample_Point(1, 1).x() + DSP_Sample_Point(1, 2).x()) / 2, y));
    QVERIFY(!Drawn(1, (DSP_Sample_Point(1, 3).x() + DSP_Sample_Point(1, 4).x()) / 2, y));
    QVERIFY(Drawn_Between(1, 4, 5));
    QCOMPARE(DSP_Box[1].Max, 10u);
}

void Test_GUI_Graph::graph_without_a_line_shows_its_scales_as_kept() {
    Panel();
    DSP_Create(1);
    // Samples without a value: the scales and their grid, and no line or mark over them.
    Feed(1, "NAN", 5);
    Feed(1, "NAN", 5);
    TImage_DSP* image = DSP_Box[1].Image;
    // The plot area is filled and ruled afresh, its surroundings copied: no seam between.
    for (const QSize size : {QSize(1, 1), QSize(700, 300), QSize(333, 517)}) {
        DSP_Form[1]->resize(size);
        QVERIFY(!image->Scales.isNull());
        QCOMPARE(image->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 image->Scales.convertToFormat(QImage::Format_RGB32));
    }
}

void Test_GUI_Graph::one_graph_per_slot_eight_at_most() {
    Panel();
    DSP_Create(5);
    const QPointer<TForm_DSP> first = DSP_Form[1];
    DSP_Create(5);
    QCOMPARE(DSP_Form[1], first.data());
    QVERIFY(!DSP_Form[2]);
    for (std::uint8_t s = 1; s <= Max_CAN_Num; ++s)
        DSP_Create(s);
    for (std::uint8_t s = 0; s <= Max_CAN_Num + 1; ++s)
        DSP_Create(s); // every slot has its graph; 0 and 9 name none
    QCOMPARE(DSP_Get_Num_by_Name(5), std::uint8_t(1));
    QCOMPARE(DSP_Get_Num_by_Name(8), std::uint8_t(8));
    QCOMPARE(DSP_Get_Num_by_Name(9), std::uint8_t(0));
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget* w) { return qobject_cast<TForm_DSP*>(w) != nullptr; }),
             std::ptrdiff_t(DSP_Data_Max));
    Feed(8, "3", 3);
    QCOMPARE(DSP_Box[8].Count, std::uint8_t(1));
    QCOMPARE(DSP_Box[8].Group->property("Tag").toInt(), 8);
    QCOMPARE(DSP_Form[8]->Tag(), 8);
}

void Test_GUI_Graph::two_closes_within_one_delay_release_both() {
    Panel();
    DSP_Create(6);
    DSP_Create(7);
    const QPointer<TForm_DSP> first = DSP_Form[1];
    const QPointer<TForm_DSP> second = DSP_Form[2];
    first->close();
    FClock->Advance(50);
    second->close();
    QVERIFY(!first->isVisible());
    QVERIFY(first && DSP_Box[1].Group); // only hidden by its close
    FClock->Advance(50);
    QVERIFY(!first && !DSP_Box[1].Group && !DSP_Form[1]);
    QVERIFY(second);
    FClock->Advance(100);
    QVERIFY(!second && !DSP_Box[2].Group && !DSP_Form[2]);
    // The boxes are free again, and a reopened graph starts empty.
    Feed(6, "1", 1);
    DSP_Create(7);
    QCOMPARE(DSP_Get_Num_by_Name(7), std::uint8_t(1));
    QCOMPARE(DSP_Box[1].Count, std::uint8_t(0));
}

void Test_GUI_Graph::resize_redraws_only_its_own_graph() {
    Panel();
    DSP_Create(1);
    DSP_Create(2);
    Feed(1, "5", 5);
    Feed(1, "5", 5);
    const qint64 other = DSP_Box[2].Image->Scales.cacheKey();
    DSP_Form[1]->resize(DSP_Form[1]->width() + 120, DSP_Form[1]->height() + 60);
    const TImage_DSP* image = DSP_Box[1].Image;
    QCOMPARE(image->Scales.size(), image->size() * image->devicePixelRatioF());
    QCOMPARE(DSP_Box[2].Image->Scales.cacheKey(), other);
    // Drawn again at the new size without waiting for a sample.
    QCOMPARE(image->Plot.Area.right(), image->width() - 2.0);
    QVERIFY(Drawn_Between(1, 1, 2));
    // The smallest window keeps its frame and drawing surface, and the scales leave the
    // line most of it.
    DSP_Form[1]->resize(1, 1);
    QCOMPARE(DSP_Form[1]->size(), QSize(DSP_Form_Min_Width, DSP_Form_Min_Height));
    QVERIFY(!image->Scales.isNull());
    QVERIFY(QRectF(image->rect()).contains(image->Plot.Area));
    QVERIFY(image->Plot.Area.width() > image->width() * 0.6);
    QVERIFY(image->Plot.Area.height() > image->height() * 0.4);
    QVERIFY(Drawn_Between(1, 1, 2));
}

// Values stopped (a lost link, the loader connected): the dimmed graph resized shows what it
// draws at the new size and nothing of the sizes before.
void Test_GUI_Graph::dimmed_graph_resized_keeps_nothing_of_earlier_drawings() {
    Panel();
    DSP_Create(1);
    for (int k = 0; k < 30; ++k)
        Feed(1, QString::number(k % 7), static_cast<std::uint8_t>(k % 7));
    DSP_Set_Stale(true);
    TForm_DSP* form = DSP_Form[1];
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Wholly on the screen at every size, so that the screen shows all of it.
    const QRect area = form->screen()->availableGeometry();
    form->move(area.topLeft());
    QVERIFY(QTest::qWaitFor([&] { return area.contains(QRect(form->pos(), QSize(720, 480))); }));
    for (const QSize size : {QSize(700, 300), QSize(420, 160), QSize(640, 420), QSize(300, 200)}) {
        form->resize(size);
        form->repaint();
        const QImage shown = form->screen()
                                 ->grabWindow(form->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), fresh.size());
        QCOMPARE(shown, fresh);
    }
}

void Test_GUI_Graph::line_and_scales_stand_out_in_every_style_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("dark_palette");
    QTest::newRow("no style") << QString() << false;
    QTest::newRow("no style, dark palette") << QString() << true;
    const QDir styles(QCoreApplication::applicationDirPath() + "/Styles");
    const QStringList files = styles.entryList({"*.style"});
    QVERIFY(files.contains("Transparent.style") && files.contains("Light.style"));
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << styles.filePath(file) << false;
}

// The line, its mark and the scales' texts in the style's text colour over its background,
// also when the style changes under an open graph.
void Test_GUI_Graph::line_and_scales_stand_out_in_every_style() {
    QFETCH(QString, sheet);
    QFETCH(bool, dark_palette);
    Panel();
    DSP_Create(1);
    for (const char* text : {"1", "5", "5"})
        Feed(1, text, 5);
    if (dark_palette) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
        qApp->setPalette(dark);
    }
    if (!sheet.isEmpty()) {
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    }
    QCoreApplication::processEvents(); // the frame laid out in the style's margins
    TImage_DSP* image = DSP_Box[1].Image;
    // Relative luminance and contrast as the web's accessibility rules take them.
    auto luminance = [](const QColor& in_Color) {
        auto channel = [](double in_C) {
            return in_C <= 0.03928 ? in_C / 12.92 : std::pow((in_C + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(in_Color.redF()) + 0.7152 * channel(in_Color.greenF()) +
               0.0722 * channel(in_Color.blueF());
    };
    const double ink = luminance(image->Ink());
    const double background = luminance(image->Background());
    QVERIFY2((std::max(ink, background) + 0.05) / (std::min(ink, background) + 0.05) >= 4.5,
             qPrintable(image->Ink().name() + " on " + image->Background().name()));
    // Drawn again in the colours the style brought.
    QCOMPARE(QColor::fromRgba(image->Scales_Drawn.Ink), image->Ink());
    QCOMPARE(QColor::fromRgba(image->Scales_Drawn.Background), image->Background());
    QVERIFY(Drawn_Between(1, 2, 3));
    const QPointF newest = DSP_Sample_Point(1, 3);
    QVERIFY(Drawn(1, newest.x(), newest.y()));
    const QRectF area = image->Plot.Area;
    QVERIFY(Ink_In(1, QRectF(0, 0, area.left() - 1, area.bottom())));
}

void Test_GUI_Graph::saves_samples_and_picture() {
    Panel("(A*256+B)/10");
    DSP_Create(3);
    Feed(3, "25.6", 1, 0);
    Feed(3, "INF", 1, 2);
    FClock->Advance(59900); // a minute between two samples: each keeps its own time
    Feed(3, "1,5", 0, 15);  // a text with the separator stays one field
    // Asked through the window's menu: a dialog that returns at once, saving when chosen.
    DSP_Form[1]->findChild<QAction*>("Action_DSP_Save_Samples")->trigger();
    auto* dialog = DSP_Form[1]->findChild<QFileDialog*>("Dialog_DSP_Save");
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    const QString csv = Csv_Path();
    emit dialog->fileSelected(csv);
    QCOMPARE(Test_Read_File(csv), QByteArray("Sample,Raw,Value,Time\r\n"
                                             "1,256,25.6,2024-01-01T00:00:00.100Z\r\n"
                                             "2,258,INF,2024-01-01T00:00:00.200Z\r\n"
                                             "3,15,\"1,5\",2024-01-01T00:01:00.200Z\r\n"));
    const QString png = Test_Temp_Folder() + "graph.png";
    QVERIFY(DSP_Save_Picture(1, png));
    const QImage picture(png);
    QCOMPARE(picture.size(), DSP_Box[1].Group->size() * DSP_Box[1].Group->devicePixelRatioF());
    QVERIFY(!MSG_Box.Panel);
}

void Test_GUI_Graph::failed_save_says_so() {
    Panel();
    DSP_Create(3);
    const QString folder = Test_Temp_Folder() + "missing/";
    for (auto save : {DSP_Save_Samples, DSP_Save_Picture}) {
        MSG_Destroy();
        QVERIFY(!save(1, folder + "file"));
        QCOMPARE(MSG_Box.Num, MSG_Num_Cannot_Save_File);
        QVERIFY(MSG_Box.Name->text().startsWith("Could not save " +
                                                QDir::toNativeSeparators(folder + "file") + ": "));
        QVERIFY(!save(2, Csv_Path())); // a free box has nothing to save
    }
}

// ---------------------------------------------------------------- in the program

void Test_GUI_Graph::right_click_on_a_live_box_opens_its_graph() {
    Sim_Settings all;
    all.All_Slots = true;
    QVERIFY(FApp.Start(all));
    QVERIFY(FApp.Run_Until([] { return Form_GEN->Live_Values_Shown() >= 8; }));
    QTest::mouseClick(OBD_Scan[3].Group, Qt::RightButton);
    TForm_DSP* form = DSP_Form[1];
    QVERIFY(form && form->isVisible());
    QCOMPARE(KV.CAN_Scan_Number, Byte(3));
    QCOMPARE(form->windowTitle(), OBD_Scan[3].Group->title());
    // A tool window of the main window: above it, not above other programs.
    QCOMPARE(form->windowType(), Qt::Tool);
    QCOMPARE(form->parentWidget(), static_cast<QWidget*>(Form_GEN));
    QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));
    // As high as a quarter of the main window; as wide as 70 % of it where that fits beside
    // the pick lists.
    QCOMPARE(form->height(), Form_GEN->height() * 25 / 100);
    QVERIFY(form->width() <= Form_GEN->width() * 70 / 100);
    QVERIFY(!form->frameGeometry().intersects(ComboCheckBox_Area()));
    QCOMPARE(form->actions().size(), 3);
    QCOMPARE(form->findChild<QAction*>("Action_DSP_Save_Samples")->text(),
             QString("Save samples..."));

    // Every answer adds a sample whose text is the value just shown.
    QVERIFY(FApp.Run_Until([] { return DSP_Box[1].Count >= 3; }));
    QCOMPARE(DSP_Box[1].Text[DSP_Box[1].Count], OBD_Scan[3].Data->text());
    QVERIFY(DSP_Box[1].Group->Caption().startsWith(OBD_Scan[3].Data->text() + " [Min: "));
    QTest::mouseClick(OBD_Scan[3].Group, Qt::MiddleButton);
    QVERIFY(!DSP_Form[2]);

    form->close();
    QVERIFY(FApp.Run_Until([] { return !DSP_Form[1]; }, 200));
    QVERIFY(!DSP_Box[1].Group);
}

void Test_GUI_Graph::new_graphs_keep_clear_of_the_pick_lists_data() {
    QTest::addColumn<QSize>("main"); // the main window's size at the work area's top left;
                                     // empty: maximised, as it opens the first time
    QTest::newRow("maximised") << QSize();
    QTest::newRow("design size, room beside") << QSize(391, 561);
}

// Each new graph opens inside the work area, over no other graph and clear of the place where
// the main window's pick lists (a box's commands, the firmware files) open.
void Test_GUI_Graph::new_graphs_keep_clear_of_the_pick_lists() {
    QFETCH(QSize, main);
    Sim_Settings all;
    all.All_Slots = true;
    QVERIFY(FApp.Start(all));
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    const QRect area = Form_GEN->screen()->availableGeometry();
    if (main.isValid()) {
        Form_GEN->showNormal();
        Form_GEN->setGeometry(QRect(area.topLeft() + QPoint(0, 30), main));
        QTRY_VERIFY_WITH_TIMEOUT(!Form_GEN->isMaximized() && Form_GEN->size() == main, 5000);
    }
    const QRect lists = ComboCheckBox_Area();
    QVERIFY(!lists.isEmpty());
    for (int n = 1; n <= 3; ++n) {
        DSP_Create(static_cast<std::uint8_t>(n));
        QVERIFY(DSP_Form[n]);
        QVERIFY(!Test_Placed_Frame(DSP_Form[n]).isNull());
        // Once framed, a frame the guess got wrong is pulled inside.
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(DSP_Form[n]->frameGeometry()),
                                  qPrintable(QString::number(n)), 5000);
        const QRect frame = DSP_Form[n]->frameGeometry();
        QVERIFY2(!frame.intersects(lists), qPrintable(QString::number(n)));
        for (int other = 1; other < n; ++other)
            QVERIFY(!frame.intersects(DSP_Form[other]->frameGeometry()));
        // With room beside the main window, beside it.
        if (main.isValid()) QVERIFY(!frame.intersects(Form_GEN->frameGeometry()));
    }
    // The list opens where the graphs left room.
    ComboCheckBox_Create(CMP_CAN_List_Num, 0);
    QVERIFY(ComboCheckBox.Panel);
    QVERIFY(lists.contains(ComboCheckBox.Panel->geometry()));
}

void Test_GUI_Graph::settings_reopen_graphs_and_keep_them_at_exit() {
    // The settings file the last run left: slot 4 at a place and size, slot 2 with a
    // negative left only, kinds 0 and 9 and a second graph of slot 4 that open nothing.
    Sim_Settings all;
    all.All_Slots = true;
    FApp.Before_Show = [] {
        Test_Write_File(KV.Settings_File_Path,
                        "[DSP]\r\nBox_Name_1=0\r\nBox_Name_2=4\r\nBox_Left_2=30\r\nBox_Top_2=40\r\n"
                        "Box_Width_2=500\r\nBox_Height_2=200\r\nBox_Name_3=9\r\n"
                        "Box_Name_5=2\r\nBox_Left_5=-7\r\nBox_Name_6=4\r\n");
    };
    QVERIFY(FApp.Start(all));
    QCOMPARE(DSP_Get_Num_by_Name(4), std::uint8_t(1));
    QCOMPARE(DSP_Get_Num_by_Name(2), std::uint8_t(2));
    QVERIFY(!DSP_Form[3]);
    QCOMPARE(DSP_Form[1]->pos(), QPoint(30, 40));
    QCOMPARE(DSP_Form[1]->size(), QSize(500, 200));
    const QRect second(DSP_Form[2]->pos(), DSP_Form[2]->size());
    QCOMPARE(second.height(), Form_GEN->height() * 25 / 100);
    // Without a stored place the second graph goes beside the first, not over it, and clear of
    // the pick lists.
    QVERIFY(!DSP_Form[2]->frameGeometry().intersects(DSP_Form[1]->frameGeometry()));
    QVERIFY(!DSP_Form[2]->frameGeometry().intersects(ComboCheckBox_Area()));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
        DSP_Form[2]->frameGeometry()));

    // At exit: every open graph by its box, a closed one no longer.
    DSP_Form[1]->move(70, 80);
    QTest::mouseClick(OBD_Scan[6].Group, Qt::RightButton);
    DSP_Form[3]->close();
    QVERIFY(!Form_GEN->close()); // a connected device: closes after its next answer
    QVERIFY(FApp.Run_Until([] { return !Form_GEN->isVisible(); }));
    const TIniFile ini(KV.Settings_File_Path);
    auto value = [&ini](const QString& in_Key) {
        return ini.ReadInteger(QStringLiteral("DSP"), in_Key, -100);
    };
    const QList<std::pair<QString, int>> expected = {{"Box_Name_1", 4},
                                                     {"Box_Left_1", 70},
                                                     {"Box_Top_1", 80},
                                                     {"Box_Width_1", 500},
                                                     {"Box_Height_1", 200},
                                                     {"Box_Name_2", 2},
                                                     {"Box_Left_2", second.left()},
                                                     {"Box_Top_2", second.top()},
                                                     {"Box_Name_3", -100},
                                                     {"Box_Name_5", -100},
                                                     {"Box_Name_6", -100}};
    for (const auto& [key, number] : expected)
        QVERIFY2(value(key) == number, qPrintable(key + " " + QString::number(value(key))));
}

int main(int argc, char** argv) {
    // Offscreen, a screen of a common size: room for graphs beside the pick lists.
    QTemporaryDir screens;
    Test_Offscreen_Screen(screens, 1600, 1000);
    QApplication app(argc, argv);
    Test_GUI_Graph test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gui_graph.moc"
