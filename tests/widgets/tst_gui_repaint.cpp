// What a change of a value, an activity bar or a graph's caption paints again, and that the
// controls which paint what lies beneath them look as the plain ones do.
#include "common/Test_GUI.h"
#include "ui/widgets/Unit_Objects.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

QString Shipped_Style() {
    QFile style(QCoreApplication::applicationDirPath() + "/Styles/Transparent.style");
    return style.open(QIODevice::ReadOnly) ? QString::fromUtf8(style.readAll()) : QString();
}

// The paint events a widget gets, and the region of the last one.
class TPaint_Counter : public QObject {
public:
    explicit TPaint_Counter(QWidget* in_Widget) { in_Widget->installEventFilter(this); }
    int Paints = 0;
    QRegion Last;
    QRegion All; // since it was last emptied

protected:
    bool eventFilter(QObject*, QEvent* in_Event) override {
        if (in_Event->type() == QEvent::Paint) {
            ++Paints;
            Last = static_cast<QPaintEvent*>(in_Event)->region();
            All += Last;
        }
        return false;
    }
};

// A window as the main window builds its value box and its status strip: a label in a group
// box, a bar in a framed panel. Plain controls or ones that paint what lies beneath them.
struct TWindow {
    explicit TWindow(bool in_Backed) {
        Window.resize(300, 120);
        auto* row = new QHBoxLayout(&Window);
        Box = new TGroupBox_Elided("Engine speed, rpm");
        Label = in_Backed ? new TValue_Label("1450") : new QLabel("1450");
        Label->setAlignment(Qt::AlignCenter);
        (new QHBoxLayout(Box))->addWidget(Label);
        Panel = new QFrame;
        Panel->setObjectName("Panel_ECU");
        Bar = in_Backed ? new TActivity_Bar : new QProgressBar;
        Bar->setTextVisible(false);
        Bar->setFixedWidth(15);
        auto* strip = new QHBoxLayout(Panel);
        strip->setContentsMargins(4, 4, 4, 4);
        strip->addWidget(Bar);
        row->addWidget(Box, 1);
        row->addWidget(Panel);
    }
    QWidget Window;
    TGroupBox_Elided* Box;
    QLabel* Label;
    QFrame* Panel;
    QProgressBar* Bar;
};

// The main window's value box: a value kept in its box, out of any layout. With a plain
// label, the look a value must keep.
template <class T> struct TValue_Window {
    explicit TValue_Window(int in_Pixels) {
        Window.resize(300 * in_Pixels / 40, 90 * in_Pixels / 40);
        Box = new TGroupBox_Elided("Engine speed, rpm");
        Value = new T("88888");
        Value->setAlignment(Qt::AlignCenter);
        QFont font = Value->font();
        font.setPixelSize(in_Pixels);
        Value->setFont(font);
        OBJ_Keep_In_Box(Value, Box, QMargins(20, 0, 20, 0));
        (new QHBoxLayout(&Window))->addWidget(Box);
    }
    QWidget Window;
    TGroupBox_Elided* Box;
    T* Value;
};

// The layout requests a widget gets.
class TLayout_Counter : public QObject {
public:
    explicit TLayout_Counter(QWidget* in_Widget) { in_Widget->installEventFilter(this); }
    int Requests = 0;

protected:
    bool eventFilter(QObject*, QEvent* in_Event) override {
        if (in_Event->type() == QEvent::LayoutRequest) ++Requests;
        return false;
    }
};

// The pixels that differ between two pictures of one size, as their bounding rectangle.
QRect Changed(const QImage& in_Before, const QImage& in_After) {
    QRect changed;
    for (int y = 0; y < in_Before.height(); ++y)
        for (int x = 0; x < in_Before.width(); ++x)
            if (in_Before.pixel(x, y) != in_After.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    return changed;
}

// Two pictures of one size whose every channel differs by a quarter of its range at most:
// a glyph a fraction of a pixel aside, never one a pixel away or missing.
bool Alike(const QImage& in_A, const QImage& in_B) {
    if (in_A.size() != in_B.size()) return false;
    for (int y = 0; y < in_A.height(); ++y)
        for (int x = 0; x < in_A.width(); ++x) {
            const QRgb a = in_A.pixel(x, y);
            const QRgb b = in_B.pixel(x, y);
            for (const int difference : {qRed(a) - qRed(b), qGreen(a) - qGreen(b),
                                         qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)})
                if (std::abs(difference) > 64) return false;
        }
    return true;
}

bool Shown(QWidget& in_Window) {
    in_Window.show();
    return QTest::qWaitForWindowExposed(&in_Window);
}

} // namespace

class Test_Repaint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backed_controls_look_as_plain_ones_data();
    void backed_controls_look_as_plain_ones();
    void a_new_value_repaints_the_control_alone();
    void caption_repaints_the_title_band_alone();
    void a_value_repaints_its_text_alone_data();
    void a_value_repaints_its_text_alone();
};

void Test_Repaint::init() {
    Test_Reset_GUI_Records();
    qApp->setStyleSheet({});
}

void Test_Repaint::cleanup() {
    qApp->setStyleSheet({});
}

void Test_Repaint::backed_controls_look_as_plain_ones_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("shipped style") << Shipped_Style() << true;
    QTest::newRow("no style sheet") << QString() << false;
    // Beneath the controls lies something other than one opaque colour.
    QTest::newRow("translucent") << "QWidget { background-color: rgba(0, 0, 80, 120); }" << false;
    QTest::newRow("gradient") << "QWidget { background: qlineargradient(x1: 0, y1: 0, x2: 1, "
                                 "y2: 1, stop: 0 #102030, stop: 1 #a0b0c0); }"
                              << false;
    // A sheet that fills the panels but leaves the label and the bar to what lies beneath.
    QTest::newRow("panels only") << "QFrame#Panel_ECU, QGroupBox { background-color: #204060; "
                                    "border: 3px solid #ffffff; border-radius: 5px; } "
                                    "QLabel { background: transparent; }"
                                 << false;
}

void Test_Repaint::backed_controls_look_as_plain_ones() {
    QFETCH(QString, sheet);
    QFETCH(bool, opaque);
    QVERIFY(sheet.isNull() || !sheet.isEmpty()); // the shipped style was found
    qApp->setStyleSheet(sheet);
    TWindow plain(false);
    TWindow backed(true);
    QVERIFY(Shown(plain.Window));
    QVERIFY(Shown(backed.Window));
    backed.Bar->setValue(100);
    plain.Bar->setValue(100);
    QCOMPARE(backed.Label->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
    // The panel's colour around the bar, or none.
    QCOMPARE(backed.Bar->testAttribute(Qt::WA_OpaquePaintEvent),
             opaque || QTest::currentDataTag() == QLatin1String("panels only"));
    QCOMPARE(backed.Window.grab().toImage(), plain.Window.grab().toImage());

    // A bar keeps each value's look while its size, style and state stay: blinking, then
    // disabled and resized, it still looks as the plain one.
    const auto both = [&](const std::function<void(TWindow&)>& in_Change) {
        in_Change(plain);
        in_Change(backed);
        QCoreApplication::processEvents();
        return backed.Window.grab().toImage() == plain.Window.grab().toImage();
    };
    QVERIFY(both([](TWindow& in_Window) { in_Window.Bar->setValue(0); }));
    QVERIFY(both([](TWindow& in_Window) { in_Window.Bar->setValue(100); }));
    QVERIFY(both([](TWindow& in_Window) { in_Window.Window.setEnabled(false); }));
    QVERIFY(both([](TWindow& in_Window) { in_Window.Window.resize(320, 160); }));
    QVERIFY(both([](TWindow& in_Window) { in_Window.Bar->setValue(0); }));
}

void Test_Repaint::a_new_value_repaints_the_control_alone() {
    qApp->setStyleSheet(Shipped_Style());
    TWindow window(true);
    QVERIFY(Shown(window.Window));
    QCoreApplication::processEvents();
    TPaint_Counter box(window.Box);
    TPaint_Counter panel(window.Panel);
    TPaint_Counter label(window.Label);
    TPaint_Counter bar(window.Bar);
    window.Label->setText("1800");
    window.Bar->setValue(window.Bar->maximum());
    QTRY_VERIFY(label.Paints > 0 && bar.Paints > 0);
    QCOMPARE(box.Paints, 0);
    QCOMPARE(panel.Paints, 0);

    // Dimmed, the label lets the box show through: a new value paints the box beneath it.
    OBJ_Set_Stale(window.Label, true);
    QCoreApplication::processEvents();
    box.Paints = 0;
    window.Label->setText("2100");
    QTRY_VERIFY(box.Paints > 0);
}

void Test_Repaint::caption_repaints_the_title_band_alone() {
    qApp->setStyleSheet(Shipped_Style());
    QWidget window;
    window.resize(800, 200);
    auto* box = new TGroupBox_Elided(QString());
    auto* inside = new QWidget;
    OBJ_Group_Layout(box)->addWidget(inside);
    // Beside it, as a box with a title is made.
    auto* titled = new TGroupBox_Elided("Engine speed, rpm");
    OBJ_Group_Layout(titled)->addWidget(new QWidget);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(box);
    row->addWidget(titled);
    // Without a caption the box keeps no room for one; the first caption makes it.
    QVERIFY(Shown(window));
    box->Set_Caption("1450 [Min: 1450] [Max: 1450]");
    QTRY_COMPARE(box->contentsRect().top(), titled->contentsRect().top());
    QCOMPARE(box->Caption(), QString("1450 [Min: 1450] [Max: 1450]"));
    QCOMPARE(box->Shown_Title(), box->Caption());
    QCOMPARE(box->accessibleName(), box->Caption());
    QCoreApplication::processEvents();

    TPaint_Counter painted(box);
    TPaint_Counter contents(inside);
    const QRect inside_at = inside->geometry();
    box->Set_Caption("1800 [Min: 1450] [Max: 1800]");
    QTRY_VERIFY(painted.Paints > 0);
    QVERIFY(!painted.Last.intersects(inside_at));
    QCOMPARE(contents.Paints, 0);
    QCOMPARE(inside->geometry(), inside_at);
    QCOMPARE(box->Shown_Title(), QString("1800 [Min: 1450] [Max: 1800]"));

    // The same caption again paints nothing.
    const int paints = painted.Paints;
    box->Set_Caption("1800 [Min: 1450] [Max: 1800]");
    QCoreApplication::processEvents();
    QCOMPARE(painted.Paints, paints);

    // At every width the title is the caption as eliding gives it, also beyond ASCII.
    for (const QString caption : {"1800 [Min: 1450] [Max: 1800]", "\u221240 \u00b0C [Min: 3]"})
        for (int width = 20; width <= 400; width += 3) {
            TGroupBox_Elided lone{QString()};
            lone.ensurePolished(); // the style sheet's bold title
            lone.Set_Caption(caption);
            lone.resize(width, 60);
            QCOMPARE(lone.Shown_Title(),
                     lone.fontMetrics().elidedText(caption, Qt::ElideRight, width - 16));
        }
}

void Test_Repaint::a_value_repaints_its_text_alone_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<int>("pixels");
    QTest::newRow("shipped style") << Shipped_Style() << false << 40;
    QTest::newRow("no style sheet") << QString() << false << 40;
    QTest::newRow("shipped style, dimmed") << Shipped_Style() << true << 40;
    // Digits too large for the paint engine to keep: drawn from the label's own pictures.
    QTest::newRow("outlined digits") << Shipped_Style() << false << 100;
    QTest::newRow("outlined digits, dimmed") << Shipped_Style() << true << 100;
}

void Test_Repaint::a_value_repaints_its_text_alone() {
    QFETCH(QString, sheet);
    QFETCH(bool, stale);
    QFETCH(int, pixels);
    qApp->setStyleSheet(sheet);
    TValue_Window<TValue_Label> shown(pixels);
    TValue_Window<QLabel> twin(pixels); // given each text afresh, as the look to match
    OBJ_Set_Stale(shown.Value, stale);
    OBJ_Set_Stale(twin.Value, stale);
    QVERIFY(Shown(shown.Window));
    QVERIFY(Shown(twin.Window));
    QCOMPARE(shown.Value->geometry(), shown.Box->contentsRect().marginsRemoved({20, 0, 20, 0}));
    QCoreApplication::processEvents();

    TPaint_Counter painted(shown.Value);
    TLayout_Counter box(shown.Box);
    TLayout_Counter window(&shown.Window);
    // Narrower, wider, one digit within, beyond ASCII, of another font: each leaves nothing
    // of the text before.
    for (const QString text : {"1", "4", "-12345.6", "-12395.6", "\u22128 \u00b0C", "7"}) {
        if (text == "7")
            for (QLabel* label : std::initializer_list<QLabel*>{shown.Value, twin.Value}) {
                QFont font = label->font();
                font.setPixelSize(30);
                label->setFont(font);
            }
        QCoreApplication::processEvents();
        painted.Paints = 0;
        painted.All = QRegion();
        const QImage before = twin.Value->grab().toImage();
        shown.Value->Set_Value(text);
        twin.Value->setText(text);
        QTRY_VERIFY(painted.Paints > 0);
        const QRect repainted = painted.Last.boundingRect();
        const QRegion repainted_all = painted.All; // before the grabs paint it whole
        QCOMPARE(shown.Value->text(), text);
        // Digits from pictures may sit up to an eighth of a pixel from the outlines'
        // places, as the engine's own kept glyphs do.
        if (TNumber_Painter::Outlined(shown.Value->font(), shown.Value->devicePixelRatioF()))
            QVERIFY(Alike(shown.Window.grab().toImage(), twin.Window.grab().toImage()));
        else
            QCOMPARE(shown.Window.grab().toImage(), twin.Window.grab().toImage());
        // What the new text changes was painted again: a grab paints afresh, the screen not.
        QVERIFY((QRegion(Changed(before, twin.Value->grab().toImage())) - repainted_all).isEmpty());
        // From one digit to another the sides stay as they are, and so do the digits around
        // one that changed where nothing kerns; a dimmed value is repainted whole through its
        // effect.
        if (text == "4" && !stale) QVERIFY(repainted.width() < shown.Value->width() / 2);
        if (text == "-12395.6" && !stale && TChar_Advances().Numbers_Unkerned(shown.Value->font()))
            QVERIFY(repainted.width() < shown.Value->width() / 3);
    }
    QCOMPARE(box.Requests, 0);
    QCOMPARE(window.Requests, 0);

    // The same value again paints nothing.
    QCoreApplication::processEvents();
    painted.Paints = 0;
    shown.Value->Set_Value("7");
    QCoreApplication::processEvents();
    QCOMPARE(painted.Paints, 0);
}

QTEST_MAIN(Test_Repaint)
#include "tst_gui_repaint.moc"
