// Every window of the program at Qt scale 2, set before the application exists: it opens
// within its screen's work area, its smallest size fits there, and its last controls can be
// reached, seen or scrolled to. Offscreen the screen is 1600 x 1000 (800 x 500 at scale 2);
// on an X server it is the server's.

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "common/Test_Common.h"
#include "common/Test_GUI.h"
#include "link/Kv_ECU.h"
#include "link/Unit_ComPort.h"
#include "sim/Sim_ComPort.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_DTB.h"
#include "ui/config/Kv_SCN.h"
#include "ui/link/Kv_Port.h"
#include "util/Unit_Timers.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// An upper limit only: the QTRY checks that use it go on as soon as their condition holds, so a
// passing run seldom waits this long.
constexpr int Wait_ms = 5000; // for the window manager

// The work area, give or take the half pixel that scale 2 rounds a frame's border to.
QRect Work_Area(const QWidget* in_Window) {
    // On the 800 x 500 offscreen screen this gives (-1,-1 802x502). It serves for checks of
    // position; the smallest size is held against the area as it is, without this allowance.
    return in_Window->screen()->availableGeometry().adjusted(-1, -1, 1, 1);
}

QString Show(const QRect& in_Rect) {
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(in_Rect.x())
        .arg(in_Rect.y())
        .arg(in_Rect.width())
        .arg(in_Rect.height());
}

// Empty when in_Control can be seen in its window: whole in the window and, inside a scroll
// box, whole in its view once scrolled to; otherwise what is wrong.
QString Reach_Fault(QWidget* in_Window, QWidget* in_Control) {
    // This asks whether the control would show if in_Window did, so a control on a hidden panel is
    // caught here, before any scrolling.
    if (!in_Control->isVisibleTo(in_Window)) return QStringLiteral("hidden");
    // The walk goes from the control outwards, so with scroll boxes inside one another the
    // innermost is scrolled first and each is checked in turn.
    for (QWidget* up = in_Control->parentWidget(); up && up != in_Window; up = up->parentWidget()) {
        auto* box = qobject_cast<QScrollArea*>(up);
        // Only a box whose page holds the control can scroll to it. A box's own scroll bars are
        // its children too but lie outside the page, and are passed over.
        if (!box || !box->widget() || !box->widget()->isAncestorOf(in_Control)) continue;
        // With margins of 0 the box scrolls no further than it must. A control larger than the
        // view still fails the check below, as no scrolling shows it whole. The position is read
        // after this call because scrolling moves the page.
        box->ensureWidgetVisible(in_Control, 0, 0);
        const QWidget* view = box->viewport();
        const QRect shown(in_Control->mapTo(view, QPoint()), in_Control->size());
        if (!view->rect().contains(shown))
            return QStringLiteral("%1 outside the view %2 of %3")
                .arg(Show(shown), Show(view->rect()), box->objectName());
    }
    // Scrolled controls are checked here as well: whole in the view is not enough if the view
    // itself reaches beyond the window.
    const QRect in_window(in_Control->mapTo(in_Window, QPoint()), in_Control->size());
    if (!in_Window->rect().contains(in_window))
        return QStringLiteral("%1 outside the window %2")
            .arg(Show(in_window), Show(in_Window->rect()));
    return {};
}

struct Window_Case {
    const char* Row;
    // Runs after Start, and returns a window that stays the program's own; the test never deletes
    // it.
    std::function<QWidget*()> Open; // as the program opens it
    // Object names, looked up with findChild, so renaming a control in the program means renaming
    // it here.
    QStringList Last;               // the controls of its last row (and column)
};

} // namespace

// Each row of a test gets a whole program of its own: init lays out fresh folders, the test may
// write a settings file, Start builds the forms on a hand-driven clock and a simulated port, and
// cleanup takes it all down. Start must therefore come after whatever the program should find on
// disk, and nothing that belongs to the forms may be kept from one row to the next.
class Test_GUI_Scale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void every_window_fits_the_work_area_data();
    void every_window_fits_the_work_area();
    void stored_geometry_is_brought_onto_this_screen_data();
    void stored_geometry_is_brought_onto_this_screen();

private:
    void Start();
    void Stop();
    // Needs Start to have run, since FClock is null before it and again after Stop.
    bool Run_Until(const std::function<bool()>& in_Done, int in_Max_ms = 20000) {
        return FClock->Advance_Until(in_Done, in_Max_ms);
    }
    static const QList<Window_Case>& Cases();

    // Both folders end in a slash, as file names are appended to them directly.
    QString FExe;
    QString FDocuments;
    // The timers take this clock by reference and the simulated ports by plain pointer, so it has
    // to outlive them all.
    std::unique_ptr<TManual_Clock> FClock;
    // Shared with the port factory, so every port opened in one run talks to the same device.
    std::shared_ptr<TSim_Device> FDevice;
};

// The list is built once and outlives every program the rows start. Its lambdas capture nothing
// and read the global form pointers only when called, so each row gets the forms of its own Start.
const QList<Window_Case>& Test_GUI_Scale::Cases() {
    static const QList<Window_Case> cases = {
        {"main",
         [] { return Form_GEN; },
         {"Button_Config", "Button_LDR_Select", "Button_LDR_Load", "Button_LDR_Connect"}},
        {"scanning",
         [] {
             Form_GEN->Button_Config->click();
             return Form_SCN;
         },
         {"Button_Set_Config", "Button_Get_Config", "Button_Load_Config", "Button_Show_Config",
          "Button_Show_Listen", "Button_Start_Listen", "Button_Clear", "Button_Add_Cmd",
          "Panel_Connect"}},
        {"vehicle",
         [] {
             Form_GEN->Button_Config->click();
             Form_SCN->Button_Show_Config->click();
             return Form_CAR;
         },
         {"Button_Set_Config", "Button_Get_Config", "Button_Load_Config", "Memo_CAR_Comments"}},
        {"commands editor",
         [] {
             Form_GEN->Button_Config->click();
             Form_SCN->Button_Add_Cmd->click();
             return Form_CMD;
         },
         {"Button_Old", "Button_New", "Button_Add", "Edit_Math"}},
        {"listen",
         [] {
             Form_GEN->Button_Config->click();
             Form_SCN->Button_Show_Listen->click();
             return Form_LSN;
         },
         {"Button_LSN_Show_Dir", "Switch_LSN_Timer", "Button_LSN_Database"}},
        {"byte view",
         [] {
             Form_GEN->Button_Config->click();
             Form_SCN->Button_Show_Bits->click();
             return Form_Byte;
         },
         {"GroupBox_Byte_1_8", "GroupBox_Byte_2_8"}},
        {"port",
         [] {
             Form_Port->show();
             return Form_Port;
         },
         {"ComboBox_Ports"}},
        {"graph",
         [] {
             // The slot is chosen here, and the window is then read from that same slot.
             DSP_Create(1);
             return DSP_Form[1];
         },
         {"Image_DSP"}},
        {"import",
         [] {
             Form_Centre_On_GEN(Form_DBC);
             Form_DBC->show();
             return Form_DBC;
         },
         {"Button_DBC_Import", "Button_DBC_Cancel"}},
        {"database",
         [] {
             Form_DTB->show();
             return Form_DTB;
         },
         {"ListView1"}},
    };
    return cases;
}

void Test_GUI_Scale::initTestCase() {
    // main sets this before the application exists. If it did not hold, every size below would be
    // measured at another scale; a failure here makes Qt Test skip all the tests.
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
    // In logical pixels: 1600 x 1000 at scale 2 is 800 x 500, within the limit of 960 x 540 below.
    // An X server of 1920 x 1080 with no panels comes to just 960 x 540 and passes too.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    qInfo("work area %s at scale 2", qPrintable(Show(area)));
    // The screens the windows are made for, not a larger one: 1366 x 768 at 150 % is larger.
    QVERIFY2(area.width() <= 960 && area.height() <= 540, qPrintable(Show(area)));
}

void Test_GUI_Scale::init() {
    Test_Reset_GUI_Records();
    const QString root = Test_Temp_Folder();
    FExe = root + "Tools/KV-R4/";
    FDocuments = root + "Documents/";
    // The folder must exist before the copy below: QFile::copy makes no folders, and it fails if
    // the target file is already there.
    QDir().mkpath(FExe + "Styles");
    QDir().mkpath(FDocuments);
    // The program's own style, which decides the sizes of its controls.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/Styles/Transparent.style",
                        FExe + "Styles/Transparent.style"));
}

void Test_GUI_Scale::cleanup() {
    // Done here and not at the end of each test, because a failed QVERIFY returns from the test at
    // once.
    Stop();
}

// The program connected to a simulated device whose bus is connected: every window filled.
void Test_GUI_Scale::Start() {
    Test_Reset_GUI_Records();
    Create_Application(FExe, FDocuments);
    FClock = std::make_unique<TManual_Clock>();
    Create_Application_Timers(*FClock);
    FDevice = std::make_shared<TSim_Device>();
    // The machine's real ports are kept out, so the result does not depend on what is plugged in.
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    Ports.Extra_Ports << QStringLiteral("Simulator");
    // The same name as the extra port above. All port settings are made before the main form is
    // created.
    Settings.ComPort_Name = QStringLiteral("Simulator");
    // The factory captures copies of these two and not the fixture. The clock is a bare pointer,
    // good only until Stop resets FClock, while the device is kept alive by the lambda's own
    // share.
    TManual_Clock* clock = FClock.get();
    std::shared_ptr<TSim_Device> device = FDevice;
    Ports.Factory = [clock, device](const QString& in_Name) -> std::unique_ptr<TComPort> {
        return std::make_unique<TSim_ComPort>(*clock, device, in_Name);
    };
    Create_Main_Form();
    Form_GEN->show();
    Create_Forms();
}

void Test_GUI_Scale::Stop() {
    // Without a main form nothing is taken down, so a Stop with no Start before it does no harm.
    if (!Form_GEN) return;
    ECU_Close();
    Free_Retired_Ports();
    Destroy_Forms();
    Destroy_Timers();
    // Last, after the ports, forms and timers that may still use the clock.
    FClock.reset();
}

void Test_GUI_Scale::every_window_fits_the_work_area_data() {
    QTest::addColumn<int>("index");
    // The row carries an index because Window_Case is not a type Qt Test can store in a column.
    // This runs before init, so no form may be touched here; only the row names are read.
    for (int i = 0; i < Cases().size(); ++i)
        QTest::newRow(Cases()[i].Row) << i;
}

void Test_GUI_Scale::every_window_fits_the_work_area() {
    QFETCH(int, index);
    const Window_Case& which = Cases()[index];
    Start();
    // The windows are to be measured filled, not empty: a value that arrives later could still
    // change a layout's smallest size.
    QVERIFY(Run_Until([] { return KV.BUS_Connect && Form_GEN->Live_Values_Shown() >= 8; }));
    // Opened once the main window is up, framed and maximised as the first start leaves it.
    QVERIFY(Test_Placed_Frame(Form_GEN).isValid());
    QWidget* window = which.Open();
    QVERIFY(window);
    // The byte view fills as the bytes come.
    if (window == Form_Byte)
        QVERIFY(Run_Until([] { return Form_Byte->findChild<QWidget*>("GroupBox_Byte_2_8"); }));
    const QRect frame = Test_Placed_Frame(window);
    const QRect area = Work_Area(window);
    QVERIFY2(area.contains(frame),
             qPrintable(QStringLiteral("%1 frame %2 outside the work area %3")
                            .arg(window->objectName(), Show(frame), Show(area))));
    // What the window manager adds around the window, as size() leaves the frame out. A 400 x 300
    // window in a 402 x 325 frame gives 2 x 25.
    const QSize border = frame.size() - window->size();
    // The larger of the set minimum and the layout's own, for width and height apart: 200 x 0 set
    // and 150 x 90 from the layout give 200 x 90, and 202 x 115 with a border of 2 x 25.
    const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint()) + border;
    const QSize room = window->screen()->availableGeometry().size();
    QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
             qPrintable(
                 QStringLiteral("smallest %1 x %2").arg(smallest.width()).arg(smallest.height())));
    // A scrolled window scrolls only where it is smaller than its page's smallest size.
    if (const auto* box = window->findChild<QScrollArea*>("VertScrollBox_Page")) {
        // Scroll bars are a fault only if the window is large enough both ways. With 300 x 400
        // needed, a window of 320 x 380 is too low and may scroll; one of 320 x 400 may not.
        const QSize needed = box->widget()->minimumSizeHint();
        if (window->width() >= needed.width() && window->height() >= needed.height())
            QVERIFY2(!box->verticalScrollBar()->isVisible() &&
                         !box->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("scrolls at %1 x %2, needs %3 x %4")
                                    .arg(window->width())
                                    .arg(window->height())
                                    .arg(needed.width())
                                    .arg(needed.height())));
    }
    // This comes after the scroll bar check because Reach_Fault moves the page. Each control is
    // scrolled to afresh, so their order does not matter.
    for (const QString& name : which.Last) {
        QWidget* control = window->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        const QString fault = Reach_Fault(window, control);
        QVERIFY2(fault.isEmpty(), qPrintable(name + ": " + fault));
    }
}

void Test_GUI_Scale::stored_geometry_is_brought_onto_this_screen_data() {
    // Each column is a piece of the settings file, the lines beneath one section's heading. Each
    // must end in a line break, or the next heading would run on from its last line.
    QTest::addColumn<QByteArray>("gen");
    QTest::addColumn<QByteArray>("scn");
    QTest::addColumn<QByteArray>("dsp"); // the graph of slot 1
    // As a larger screen of the last run left them.
    QTest::newRow("larger than the screen")
        << QByteArray("Screen=0\nPos_X=0\nPos_Y=0\nWidth=1500\nHeight=1100\n")
        << QByteArray("Screen=0\nPos_X=10\nPos_Y=10\nWidth=1400\nHeight=1000\n")
        << QByteArray("Box_Left_1=0\nBox_Top_1=0\nBox_Width_1=1200\nBox_Height_1=900\n");
    // The main window would end at 700 + 600 = 1300 across and 400 + 750 = 1150 down, on a screen
    // of 800 x 500; the graph at 1000 and 570.
    QTest::newRow("beyond the right and the bottom")
        << QByteArray("Screen=0\nPos_X=700\nPos_Y=400\nWidth=600\nHeight=750\n")
        << QByteArray("Screen=0\nPos_X=500\nPos_Y=300\nWidth=700\nHeight=700\n")
        << QByteArray("Box_Left_1=700\nBox_Top_1=450\nBox_Width_1=300\nBox_Height_1=120\n");
    // No sizes are stored here, only positions. The graph's corner is 10 pixels from the right and
    // bottom edges of an 800 x 500 screen, so it cannot stay where it was.
    QTest::newRow("maximised there") << QByteArray("Screen=1\nPos_X=700\nPos_Y=400\n")
                                     << QByteArray("Screen=1\nPos_X=900\nPos_Y=20\n")
                                     << QByteArray("Box_Left_1=790\nBox_Top_1=490\n");
}

void Test_GUI_Scale::stored_geometry_is_brought_onto_this_screen() {
    QFETCH(QByteArray, gen);
    QFETCH(QByteArray, scn);
    QFETCH(QByteArray, dsp);
    // Written before Start, so that the program finds it as it is created. Box_Name_1 is the same
    // in every row.
    Test_Write_File(FDocuments + "Tools/KV-R4/KV-R4.ini",
                    "[GEN]\n" + gen + "[SCN]\n" + scn + "[DSP]\nBox_Name_1=1\n" + dsp);
    Start();
    // The test opens no window itself: the graph has to come from the stored settings, within a
    // shorter limit than the default.
    QVERIFY(Run_Until([] { return DSP_Form[1] != nullptr; }, 1000));
    // The casts give the list one element type; the three forms are of different classes, from
    // which none could be deduced.
    for (QWidget* window : {static_cast<QWidget*>(Form_GEN), static_cast<QWidget*>(Form_SCN),
                            static_cast<QWidget*>(DSP_Form[1])}) {
        QVERIFY(window->isVisible());
        const QRect area = Work_Area(window);
        // Maximised or not, once the window manager is done with it.
        QTRY_VERIFY2_WITH_TIMEOUT(
            area.contains(Test_Placed_Frame(window)),
            qPrintable(QStringLiteral("%1 frame %2 outside %3")
                           .arg(window->objectName(), Show(window->frameGeometry()), Show(area))),
            Wait_ms);
    }
    // Un-maximised, they stay on this screen too.
    for (QWidget* window : {static_cast<QWidget*>(Form_GEN), static_cast<QWidget*>(Form_SCN)}) {
        // A window that is not maximised was already checked in this state by the loop above.
        if (!window->isMaximized()) continue;
        // The window manager may act on this later, so the check below is retried. It also asks
        // that the window is no longer maximised, or it could pass on the old frame.
        window->showNormal();
        const QRect area = Work_Area(window);
        QTRY_VERIFY2_WITH_TIMEOUT(
            !window->isMaximized() && area.contains(Test_Placed_Frame(window)),
            qPrintable(QStringLiteral("%1 frame %2 outside %3")
                           .arg(window->objectName(), Show(window->frameGeometry()), Show(area))),
            Wait_ms);
    }
}

int main(int argc, char** argv) {
    // Qt reads the scale while the application is constructed, so QTEST_MAIN, which creates the
    // application itself, would leave no place for this.
    qputenv("QT_SCALE_FACTOR", "2");
    // Declared before the application, so the folder is removed only after the application is
    // gone.
    QTemporaryDir screens;
    Test_Offscreen_Screen(screens, 1600, 1000);
    QApplication app(argc, argv);
    Test_GUI_Scale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_scale.moc"
