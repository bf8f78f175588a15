// The program as a person sees it, against the simulated device on a manual clock: offscreen,
// and on an X server with a window manager, where geometry changes go through the window
// manager and are waited for.

#include "app/Kv_LNG.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "commands/Kv_REC.h"
#include "commands/Scan_Types.h"
#include "common/Test_Common.h"
#include "common/Test_GUI.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Command.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "sim/Sim_ComPort.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_DTB.h"
#include "ui/config/Kv_SCN.h"
#include "ui/link/Kv_Port.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/IniFile.h"
#include "util/Unit_Timers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

namespace {

// Start() uses this one name twice, as a port added to the list and as the saved port. The two
// must match, or the program would look for a saved port that is not in its list.
const QString Sim_Port = QStringLiteral("Simulator");
constexpr int Wait_ms = 5000; // for the window manager

// Moves only the top left corner into the main window's coordinates and keeps the size, so
// rectangles from different parents can be compared. mapTo() needs Form_GEN to be an ancestor of
// the widget.
QRect In_Window(const QWidget* in_Widget, const QRect& in_Rect) {
    return QRect(in_Widget->mapTo(Form_GEN, in_Rect.topLeft()), in_Rect.size());
}

// Where a label paints a text: aligned in its contents by its alignment.
QRect Text_Rect(const QLabel* in_Label, const QString& in_Text) {
    // The rectangle has the size of the text, not of the label, so a text that is too wide sticks
    // out and the caller can see it. A text 60 wide centred in contents 40 wide starts 10 to the
    // left of them.
    const QRect inside = QStyle::alignedRect(Qt::LeftToRight, in_Label->alignment(),
                                             QFontMetrics(in_Label->font()).size(0, in_Text),
                                             in_Label->contentsRect());
    return In_Window(in_Label, inside);
}

QString Show(const QRect& in_Rect) {
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(in_Rect.x())
        .arg(in_Rect.y())
        .arg(in_Rect.width())
        .arg(in_Rect.height());
}

// Empty when every live box is fully visible with its value, five digits and the one shown,
// under its title, inside the panel and clear of its check box; otherwise what is wrong.
QString Live_Panel_Faults() {
    // Every rectangle below is in the main window's coordinates. The visible part is the scroll
    // area's viewport cut to the window itself, so a viewport that reaches past the window edge
    // does not count as visible there.
    const QWidget* viewport = Form_GEN->VertScrollBox_CAN_Data->viewport();
    const QRect visible = In_Window(viewport, viewport->rect()).intersected(Form_GEN->rect());
    QStringList faults;
    // The boxes are numbered from 1, so the loop includes Max_CAN_Num_Boxes and leaves out index
    // 0.
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n) {
        const OBD_Scan_Record& box = OBD_Scan[n];
        const QRect group = In_Window(box.Group, box.Group->rect());
        const QRect inside = In_Window(box.Group, box.Group->contentsRect());
        const QRect filter = In_Window(box.Group, box.Filter->geometry());
        if (!visible.contains(group))
            faults << QStringLiteral("box %1 %2 outside %3").arg(n).arg(Show(group), Show(visible));
        for (const QString& text : {box.Data->text(), QStringLiteral("80000")}) {
            const QRect shown = Text_Rect(box.Data, text);
            if (!inside.contains(shown) || !visible.contains(shown) || shown.intersects(filter))
                faults << QStringLiteral("box %1 '%2' at %3: box %4, check box %5")
                              .arg(n)
                              .arg(text, Show(shown), Show(inside), Show(filter));
        }
        // The cast is not checked at run time: each box's Group has to be a TGroupBox_Elided. The
        // title measured is the one painted after shortening, not the full one.
        const auto* elided = static_cast<const TGroupBox_Elided*>(box.Group);
        const int title = QFontMetrics(box.Group->font()).horizontalAdvance(elided->Shown_Title());
        // The room taken by the check box comes off both sides of the title. With right() at 19
        // the check box takes pixels 0 to 19, so 20 are taken twice, and a group 120 wide leaves
        // 80 for the title.
        if (title > box.Group->width() - 2 * (box.Filter->geometry().right() + 1))
            faults << QStringLiteral("box %1 title '%2' over its check box")
                          .arg(n)
                          .arg(elided->Shown_Title());
    }
    // The right-hand column is never cut at the side, nor are the bus texts and the caption.
    const QScrollArea* column = Form_GEN->VertScrollBox_SET;
    // A column wider than its viewport would be cut at the side, so only the width is compared.
    // Its height may be larger, as the column can scroll.
    if (column->widget()->width() > column->viewport()->width())
        faults << QStringLiteral("right column %1 wide in %2")
                      .arg(column->widget()->width())
                      .arg(column->viewport()->width());
    for (const QLabel* label :
         {Form_GEN->Label_CAN_Bus_Status, Form_GEN->Label_CAN_Bus, Form_GEN->Label_ECU_Caption}) {
        const QFontMetrics metrics(label->font());
        // These texts can hold several lines, such as the bus text with its protocol on the first.
        // Each line is measured alone, because the advance of the whole string would add the lines
        // together.
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            if (metrics.horizontalAdvance(line) > label->contentsRect().width())
                faults << QStringLiteral("'%1' cut in %2").arg(line, label->objectName());
    }
    // No faults give an empty string. Otherwise all faults come back together, one to a line, so a
    // failed comparison prints the whole list and not just the first.
    return faults.join(QLatin1Char('\n'));
}

// A normal window of this client size, once the window system has made it so.
bool Set_Normal_Size(const QSize& in_Size) {
    // A resize asked for while the window is still being maximised or restored could be overridden
    // by the late change. So the maximising is waited for first, then the restoring, and only then
    // is the size set.
    if (Form_GEN->isMaximized()) {
        // The window manager maximises and restores in its own time: wait for each.
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        if (!QTest::qWaitFor([&] { return Form_GEN->frameGeometry().width() >= screen - 2; },
                             Wait_ms))
            return false;
        // The maximised size is kept so that the restore can be recognised by any change from it.
        // If the normal size were the same as the maximised one, the wait would run out and the
        // function would return false.
        const QSize maximised = Form_GEN->size();
        Form_GEN->showNormal();
        if (!QTest::qWaitFor([&] { return Form_GEN->size() != maximised; }, Wait_ms)) return false;
    }
    Form_GEN->resize(in_Size);
    // False after 5 seconds when the size is not reached, for example when it lies below the
    // window's minimum. Callers wrap the call in QVERIFY, so a wrong size stops the test before
    // anything is measured.
    return QTest::qWaitFor([&] { return Form_GEN->size() == in_Size; }, Wait_ms);
}

// A window's frame as the window manager has placed it: waits until the frame is drawn
// (the title bar known), so that a place the window system changes after mapping shows.
QRect Placed_Frame(QWidget* in_Window) {
    if (!QTest::qWaitForWindowExposed(in_Window)) return {};
    // geometry() leaves the frame out and frameGeometry() includes it, so the frame's top lies
    // above the client's top only once the title bar is known. A window that gets no title bar in
    // time yields an empty rectangle, which matches no stored place.
    const bool framed = QTest::qWaitFor(
        [&] { return in_Window->frameGeometry().top() < in_Window->geometry().top(); }, Wait_ms);
    return framed ? in_Window->frameGeometry() : QRect();
}

// A key as the user types it: to the control with the focus, else to the window.
void Type_Key(QWidget* in_Window, Qt::Key in_Key, Qt::KeyboardModifiers in_Mods = Qt::NoModifier) {
    // The focus may be nowhere or in another window. In both cases the key goes to in_Window
    // itself, so it does not reach a control of a window the test is not about.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == in_Window ? focus : in_Window, in_Key, in_Mods);
}

// False when the window does not become active in time. Tests call this before typing, because
// setFocus() takes effect only in the active window.
bool Activate(QWidget* in_Window) {
    in_Window->show();
    in_Window->raise();
    in_Window->activateWindow();
    return QTest::qWaitForWindowActive(in_Window);
}

// Every text the program's windows show (empty where a control is filled later), by the object
// name of the control or window showing it; a list's fixed entries by its name and their number
// from 1, the message bar's buttons by their kind.
QList<std::pair<QString, QString>> Shown_Texts() {
    QList<std::pair<QString, QString>> texts;
    const auto add = [&texts](const QString& in_Name, const QString& in_Text) {
        texts.append({in_Name, in_Text});
    };
    for (QWidget* window :
         std::initializer_list<QWidget*>{Form_GEN, Form_SCN, Form_Port, Form_CMD, Form_DBC,
                                         Form_LSN, Form_CAR, Form_DTB, Form_Byte, DSP_Form[1]}) {
        add(window->objectName(), window->windowTitle());
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            if (const auto* label = qobject_cast<const QLabel*>(w))
                add(w->objectName(), label->text());
            else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
                add(w->objectName(), button->text());
            else if (const auto* group = qobject_cast<const QGroupBox*>(w))
                add(w->objectName(), group->title());
            else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
                add(w->objectName(), edit->placeholderText());
            else if (const auto* combo = qobject_cast<const QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i)
                    add(w->objectName() + "_" + QString::number(i + 1), combo->itemText(i));
            else if (const auto* tree = qobject_cast<const QTreeWidget*>(w))
                for (int i = 0; i < tree->columnCount(); ++i)
                    add(w->objectName() + "_" + QString::number(i + 1),
                        tree->headerItem()->text(i));
            // What a screen reader calls a control, where the window names it (a group box's
            // name is its caption).
            if (!w->accessibleName().isEmpty() && !qobject_cast<const QGroupBox*>(w))
                add(w->objectName(), w->accessibleName());
        }
        for (const QAction* action : window->findChildren<QAction*>())
            add(action->objectName(), action->text());
    }
    for (const auto& [kind, button] :
         std::initializer_list<std::pair<const char*, std::uint8_t>>{{"OK", MSG_Btn_OK},
                                                                     {"Yes", MSG_Btn_Yes},
                                                                     {"No", MSG_Btn_No},
                                                                     {"Cancel", MSG_Btn_Cancel},
                                                                     {"Set", MSG_Btn_Set}})
        add(QStringLiteral("MSG_Btn_") + kind, MSG_Box_Create_Btn_Get_Name(button));
    add(QStringLiteral("MSG_Bar"), MSG_Box_Create_Bar_Get_Name());
    return texts;
}

} // namespace

class Test_GUI_Main : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void start_up_reaches_polling_and_shows_live_values();
    void closing_while_connected_waits_for_the_next_answer();
    void geometry_round_trips_through_the_settings_file();
    void closing_on_a_full_disk_keeps_the_settings_and_says_so();
    void a_second_copy_on_the_folder_stays_out_of_its_files();
    void an_empty_command_table_is_told_and_restored();
    void bad_geometry_opens_on_screen_at_a_usable_size_data();
    void bad_geometry_opens_on_screen_at_a_usable_size();
    void port_window_opens_when_no_device_answers_and_stays_closed_once_closed();
    void port_window_fits_the_longest_name_takes_a_typed_path_and_closes_on_esc();
    void port_window_never_covers_a_message();
    void loader_button_switches_to_the_loader_and_back();
    void first_start_is_maximised_and_un_maximises_to_the_stored_size();
    void live_values_fit_their_boxes_at_every_size_data();
    void live_values_fit_their_boxes_at_every_size();
    void window_never_resizes_itself_and_its_guard_is_300();
    void record_switch_shows_its_file_and_rows_at_every_size_data();
    void record_switch_shows_its_file_and_rows_at_every_size();
    void record_switch_says_when_its_file_cannot_be_made();
    void restarts_leave_every_window_where_it_was_data();
    void restarts_leave_every_window_where_it_was();
    void esc_closes_a_window_but_never_the_main_one_data();
    void esc_closes_a_window_but_never_the_main_one();
    void live_box_keys_open_its_list_or_its_graph_data();
    void live_box_keys_open_its_list_or_its_graph();
    void esc_in_the_main_window_closes_the_list_unapplied();
    void file_dialog_of_the_vehicle_window_stands_over_it();
    void windows_stay_above_the_main_window_only();
    void search_hint_names_the_port_at_every_size_data();
    void search_hint_names_the_port_at_every_size();
    void language_chosen_in_the_main_window_is_used_and_kept();
    void every_window_text_is_shown_in_german();
    void style_chosen_in_the_main_window_is_applied_and_kept();
    void every_shipped_style_loads_and_covers_the_dark_one_data();
    void every_shipped_style_loads_and_covers_the_dark_one();
    void choices_stack_where_the_column_scrolls_data();
    void choices_stack_where_the_column_scrolls();
    void configuration_button_shows_its_whole_text_data();
    void configuration_button_shows_its_whole_text();

private:
    // A fresh program in its own folders; in_Device null means no simulated device.
    void Start(std::shared_ptr<TSim_Device> in_Device, const QStringList& in_System_Ports = {});
    void Stop();
    // Started with the settings file's Style naming in_Style.
    void Start_In_Style(const QString& in_Style) {
        Start(nullptr);
        const QString settings = KV.Settings_File_Path;
        Stop();
        Test_Write_File(settings, "[Settings]\r\nStyle=" + in_Style.toUtf8() + "\r\n");
        Start(nullptr);
    }
    bool Run_Until(const std::function<bool()>& in_Done, int in_Max_ms = 20000) {
        return FClock->Advance_Until(in_Done, in_Max_ms);
    }

    QString FExe;
    QString FDocuments;
    // The timers hold a reference to this clock and the port factory a bare pointer, so it must
    // outlive the timers and every port. That is why Stop() frees it last.
    std::unique_ptr<TManual_Clock> FClock;
    std::shared_ptr<TSim_Device> FDevice;
};

void Test_GUI_Main::init() {
    // The records are global and outlast a test, so they are cleared here and again in Start().
    // Without this one test's values could show up in the next.
    Test_Reset_GUI_Records();
    // The paths are joined without a separator, so the temporary folder's name has to end in a
    // slash.
    const QString root = Test_Temp_Folder();
    FExe = root + "Tools/KV-R4/";
    FDocuments = root + "Documents/";
    // QFile::copy() neither makes folders nor replaces an existing file. The Styles folder must
    // therefore exist before the copy below, and must not yet hold the style.
    QDir().mkpath(FExe + "Styles");
    QDir().mkpath(FDocuments);
    // The program's own style, which decides the frames and titles the layout must fit.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/Styles/Transparent.style",
                        FExe + "Styles/Transparent.style"));
}

void Test_GUI_Main::cleanup() {
    Stop();
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
    qApp->setFont(QFont());
}

namespace {

// A shipped style file's text.
QByteArray Shipped_Style(const QString& in_Name) {
    return Test_Read_File(QCoreApplication::applicationDirPath() + "/Styles/" + in_Name + ".style");
}

// The selectors a style sheet has rules for, one each.
QSet<QString> Style_Selectors(QString in_Sheet) {
    in_Sheet.remove(
        QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    in_Sheet.replace(QRegularExpression(R"(\{[^}]*\})"), ","); // a rule ends its selectors
    QSet<QString> selectors;
    for (const QString& selector : in_Sheet.split(',', Qt::SkipEmptyParts))
        if (const QString s = selector.simplified(); !s.isEmpty()) selectors.insert(s);
    return selectors;
}

} // namespace

void Test_GUI_Main::Start(std::shared_ptr<TSim_Device> in_Device,
                          const QStringList& in_System_Ports) {
    Test_Reset_GUI_Records();
    Create_Application(FExe, FDocuments);
    FClock = std::make_unique<TManual_Clock>();
    Create_Application_Timers(*FClock);
    FDevice = in_Device;
    QList<Port_Info> system;
    for (const QString& name : in_System_Ports)
        system.append({name, QString()});
    Ports.Enumerate = [system] { return system; };
    if (FDevice) {
        Ports.Extra_Ports << Sim_Port;
        Settings.ComPort_Name = Sim_Port;
    }
    TManual_Clock* clock = FClock.get();
    std::shared_ptr<TSim_Device> device = FDevice;
    Ports.Factory = [clock, device](const QString& in_Name) -> std::unique_ptr<TComPort> {
        // Every port leads to the device when there is one, else to a silent one.
        if (device) return std::make_unique<TSim_ComPort>(*clock, device, in_Name);
        Sim_Settings silent;
        silent.Silent = true;
        return std::make_unique<TSim_ComPort>(*clock, silent, in_Name);
    };
    // In the program's order: the main window (and a scanning window saved open) shown
    // before the other windows are made.
    Create_Main_Form();
    Form_GEN->show();
    Create_Forms();
}

void Test_GUI_Main::Stop() {
    if (!Form_GEN) return;
    // The port is closed first, then closed ports are freed, then the forms and the timers go.
    // Each of these steps may still need the clock, so it is reset after them.
    ECU_Close();
    Free_Retired_Ports();
    Destroy_Forms();
    Destroy_Timers();
    FClock.reset();
}

void Test_GUI_Main::start_up_reaches_polling_and_shows_live_values() {
    Start(std::make_shared<TSim_Device>(Sim_Settings::Bus_Searching(5)));
    QCOMPARE(Form_GEN->Label_CAN_Bus->text(), QString("Disconnect"));
    QCOMPARE(Form_GEN->windowTitle(), QString("KV-R4 1.20 2021.03.24"));

    // The search shows its progress before the bus connects.
    QVERIFY(Run_Until([] { return Form_GEN->Label_CAN_Bus->text().startsWith("Search ("); }));
    // The bus text keeps its lines: nothing below it moves as it changes.
    auto rpm_top = [] {
        QCoreApplication::processEvents();
        return Form_GEN->GroupBox_RPM_Command->y();
    };
    const int searching = rpm_top();
    QVERIFY(Run_Until([] { return KV.BUS_Connect; }));
    QCOMPARE(rpm_top(), searching);
    QCOMPARE(Form_GEN->Label_ECU_Caption->text(), QString("KV-R4 1.20 2021.03.24"));
    QVERIFY(Form_GEN->Label_CAN_Bus->text().startsWith("OBD J1979\n"));
    QCOMPARE(Form_GEN->Label_CAN_Bus_Status->text(), QString("Connect"));

    // Steady polling: general-data answers keep coming and the boxes follow them.
    QVERIFY(Run_Until([] { return Form_GEN->Live_Values_Shown() >= 3 * 8; }));
    QCOMPARE(KV.Transmit_Mass[2], Byte(0x25));
    const int rpm = CFG_Default_Row().Cmd_0;
    QCOMPARE(Form_GEN->Label_RPM_Command->text(),
             Calc_Formula_Str(CMD.Math[rpm], KV.Answer_Mass[31], KV.Answer_Mass[32], CMD.Int[rpm]));
    const int speed = CFG.Cmd_Idx[1];
    QVERIFY(speed > 0);
    QCOMPARE(OBD_Scan[1].Group->title(), CMD.Name[speed] + ", " + CMD.Dim[speed]);
    QCOMPARE(OBD_Scan[1].Data->text(), Calc_Formula_Str(CMD.Math[speed], KV.Answer_Mass[33],
                                                        KV.Answer_Mass[34], CMD.Int[speed]));
    // The factory block uses slots 1 and 2: the others are empty, without a number.
    QCOMPARE(OBD_Scan[8].Group->title(), QString("Noname"));
    QCOMPARE(OBD_Scan[8].Data->text(), QString());
    QVERIFY(OBJ_Empty(OBD_Scan[8].Group));
    QVERIFY(!OBJ_Empty(OBD_Scan[1].Group));
    QVERIFY(Form_GEN->ProgressBar_ECU->isVisible());
    QVERIFY(!Form_GEN->Button_Port->isVisible());
}

void Test_GUI_Main::closing_while_connected_waits_for_the_next_answer() {
    Start(std::make_shared<TSim_Device>());
    QVERIFY(Run_Until([] { return KV.BUS_Connect; }));
    const QString settings_file = KV.Settings_File_Path;
    // Removed so that the file found at the end can only have been written by this close. The path
    // was copied first, so the check does not depend on the record staying unchanged.
    QFile::remove(settings_file);

    // close() returns false because the window refuses the first request. It only marks the
    // program as closing and stays visible until the exchange under way has ended.
    QVERIFY(!Form_GEN->close());
    QVERIFY(KV.Program_Close);
    QVERIFY(Form_GEN->isVisible());
    // One exchange later (send delay + answer) the window is gone and the settings saved.
    QVERIFY(Run_Until([] { return !Form_GEN->isVisible(); }, 400));
    QVERIFY(!KV.Device_Connect);
    QVERIFY(!Ports.ComPortKV);
    QVERIFY(QFile::exists(settings_file));
}

void Test_GUI_Main::geometry_round_trips_through_the_settings_file() {
    Start(nullptr);
    // A start without a settings file opens maximised, so the state is cleared before a normal
    // geometry is set.
    Form_GEN->setWindowState(Qt::WindowNoState);
    Form_GEN->setGeometry(40, 50, 420, 610);
    QVERIFY(Form_GEN->close()); // no device: closes at once
    {
        TIniFile ini(KV.Settings_File_Path);
        // The default differs from the expected value, here and below, so a missing key fails the
        // test and is not taken for a match.
        QCOMPARE(ini.ReadInteger("GEN", "Screen", -1), 0);
        QCOMPARE(ini.ReadInteger("GEN", "Width", 0), 420);
        QCOMPARE(ini.ReadInteger("GEN", "Height", 0), 610);
        QVERIFY(!ini.SectionExists("SCN"));
    }
    // setGeometry() places the client area, while pos() is the frame's corner. The place is
    // therefore read back and compared after the restart, not compared with 40 and 50.
    const QPoint saved_pos = Form_GEN->pos();
    Stop();

    Start(nullptr);
    QCOMPARE(Form_GEN->isMaximized(), false);
    QCOMPARE(Form_GEN->size(), QSize(420, 610));
    QCOMPARE(Form_GEN->pos(), saved_pos);
}

void Test_GUI_Main::closing_on_a_full_disk_keeps_the_settings_and_says_so() {
    Start(nullptr);
    const QByteArray old = "[GEN]\r\nScreen=0\r\nWidth=420\r\n[Settings]\r\nLanguage=German\r\n";
    Test_Write_File(KV.Settings_File_Path, old);
    {
        // The full disk lasts only for this block. The file and the message are checked after it,
        // when reading and writing work normally again.
        const TFull_Disk full(8);
        QVERIFY(!Form_GEN->close()); // waits for the user to read why
    }
    QCOMPARE(Test_Read_File(KV.Settings_File_Path), old);
    // Accepting the box may delete it, and a QPointer then turns null. The last check takes either
    // a deleted or a hidden box as closed.
    QPointer<QMessageBox> box = Form_GEN->findChild<QMessageBox*>("Settings_Error_Box");
    QVERIFY(box && box->isVisible());
    QVERIFY2(box->text().startsWith("Could not save " +
                                    QDir::toNativeSeparators(KV.Settings_File_Path) + ": "),
             qPrintable(box->text()));
    box->accept();
    QVERIFY(!box || !box->isVisible());
}

// Both copies in this process: the lock tells programs apart by the file, as two processes.
void Test_GUI_Main::a_second_copy_on_the_folder_stays_out_of_its_files() {
    Start(nullptr);
    std::shared_ptr<QLockFile> first = KV.User_Folder_Lock;
    QVERIFY(first);
    const QString folder = KV.User_File_Path;
    QVERIFY(Form_GEN->close());
    Stop();
    // What the first copy keeps: the second must neither read over nor make any of it.
    QVERIFY(QFile::remove(folder + "J1979.ini"));
    Test_Write_File(folder + "KV-R4.ini", "[GEN]\r\nWidth=420\r\n");
    const auto listing = [&folder] {
        QStringList names;
        QDirIterator files(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            names << files.next() + " " + QString::number(QFileInfo(files.filePath()).size());
        names.sort();
        return names;
    };
    const QStringList before = listing();

    Test_Reset_GUI_Records();
    const QString taken = Create_Application(FExe, FDocuments);
    QCOMPARE(taken, QString("Another copy of KV-R4 (process %1 on %2) is working with the folder "
                            "%3. One program at a time keeps its files there, so this copy does "
                            "not start: close the other one first.")
                        .arg(QCoreApplication::applicationPid())
                        .arg(QSysInfo::machineHostName(), QDir::toNativeSeparators(folder)));
    QCOMPARE(listing(), before);
    QVERIFY(!KV.User_Folder_Lock);

    // Once the first copy has ended, the next one starts and makes what is missing.
    KV.User_Folder_Lock.reset();
    first.reset();
    Start(nullptr);
    QVERIFY(KV.User_Folder_Lock);
    QVERIFY(QFile::exists(folder + "J1979.ini"));
}

// A table a kill left empty (as a copy that was not whole did): every value reads "Noname"
// until the user restores the shipped one from the message.
void Test_GUI_Main::an_empty_command_table_is_told_and_restored() {
    Start(nullptr);
    const QString table = KV.User_File_Path + "J1979.ini";
    const QByteArray shipped = Test_Read_File(table);
    QVERIFY(!shipped.isEmpty());
    QVERIFY(Form_GEN->close());
    Stop();
    Test_Write_File(table, "");

    Start(std::make_shared<TSim_Device>());
    QVERIFY(Run_Until([] { return Form_GEN->Live_Values_Shown() >= 8; }));
    QVERIFY(OBD_Scan[1].Group->title().startsWith("Noname"));
    QCOMPARE(MSG_Box.Num, MSG_Num_Restore_Table);
    QCOMPARE(MSG_Box.Name->text(), "The command table " + QDir::toNativeSeparators(table) +
                                       " holds no commands. Restore the table the program ships?");
    MSG_Box.Btn[1]->click(); // Yes
    QCOMPARE(Test_Read_File(table), shipped);
    // The slots find their commands in it at the configuration read that follows.
    QVERIFY(Run_Until([] { return OBD_Scan[1].Group->title() == "Vehicle speed, km/h"; }));
}

void Test_GUI_Main::bad_geometry_opens_on_screen_at_a_usable_size_data() {
    // Each row is the body of the [GEN] section; the test adds the heading. The rows cover numbers
    // out of range, a place far off screen and values that are not numbers. 2000000000 still fits
    // a 32-bit int, so reading it as a number is no protection.
    QTest::addColumn<QByteArray>("gen");
    QTest::newRow("negative size")
        << QByteArray("Screen=0\nPos_X=10\nPos_Y=10\nWidth=-50\nHeight=-9\n");
    QTest::newRow("off every screen")
        << QByteArray("Screen=0\nPos_X=-90000\nPos_Y=70000\nWidth=500\nHeight=500\n");
    QTest::newRow("garbage") << QByteArray(
        "Screen=x\nPos_X=a\nPos_Y=\x01\x02\nWidth=zz\nHeight=1e9\n");
    QTest::newRow("huge") << QByteArray(
        "Screen=0\nPos_X=5\nPos_Y=5\nWidth=2000000000\nHeight=2000000000\n");
}

void Test_GUI_Main::bad_geometry_opens_on_screen_at_a_usable_size() {
    QFETCH(QByteArray, gen);
    Test_Write_File(FDocuments + "Tools/KV-R4/KV-R4.ini", "[GEN]\n" + gen);
    Start(nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Falling back to a maximised window is an accepted result for bad values, so the limits apply
    // only to a normal one.
    if (!Form_GEN->isMaximized()) {
        QVERIFY(Form_GEN->width() >= 300 && Form_GEN->height() >= 300);
        // On a screen narrower than 300 the minimum wins over the screen, so the upper limit is
        // never below 300. For the place it is enough that part of the frame is on the screen.
        QVERIFY(Form_GEN->width() <= qMax(300, screen.width()));
        QVERIFY(screen.intersects(Form_GEN->frameGeometry()));
    }
}

void Test_GUI_Main::port_window_opens_when_no_device_answers_and_stays_closed_once_closed() {
    Start(nullptr, {"ttyUSB0"});
    // The saved port is gone: the first found port is tried, nothing answers.
    QVERIFY(Run_Until([] { return Form_Port->isVisible(); }));
    QVERIFY(Form_GEN->Button_Port->isVisible());
    QCOMPARE(Form_Port->findChild<QComboBox*>("ComboBox_Ports")->currentText(), QString("ttyUSB0"));
    Form_Port->close();
    // Later searches keep trying but never offer the window again.
    FClock->Advance(10000);
    QVERIFY(!Form_Port->isVisible());
}

void Test_GUI_Main::port_window_fits_the_longest_name_takes_a_typed_path_and_closes_on_esc() {
    const QString longest = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    Start(nullptr, {"ttyS0", longest});
    QVERIFY(Run_Until([] { return Form_Port->isVisible(); }));
    QComboBox* box = Form_Port->ComboBox_Ports;
    QCOMPARE(box->count(), 2);
    // The line edit is measured and not the combo box, whose width also includes the arrow button.
    QVERIFY(box->lineEdit()->width() >= box->fontMetrics().horizontalAdvance(longest));
    QVERIFY(Form_Port->frameGeometry().width() >= box->width());
    QCOMPARE(box->view()->textElideMode(), Qt::ElideNone);

    // A port the system does not list is typed and tried like a listed one.
    Form_Port->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form_Port));
    box->lineEdit()->setFocus();
    // All text is selected first, so the typed path replaces the name found by the search and is
    // not added to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "/tmp/ptyKV");
    FClock->Advance(1000); // a search while typing leaves the text alone
    QCOMPARE(box->currentText(), QString("/tmp/ptyKV"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(Settings.ComPort_Name, QString("/tmp/ptyKV"));
    QVERIFY(Ports.ComPortKV);
    QCOMPARE(Ports.ComPortKV->PortName(), QString("/tmp/ptyKV"));
    QVERIFY(box->findText("/tmp/ptyKV") >= 0);

    // Sent to the edit field, which has the focus, so the key has to get from there to the window
    // to close it.
    QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
    QVERIFY(!Form_Port->isVisible());
    QVERIFY(!Ports.Form_Port_Flag);
}

void Test_GUI_Main::port_window_never_covers_a_message() {
    Start(nullptr, {"ttyUSB0"});
    // The panel is read anew at each call, because the second message makes its own. It must not
    // be null, which is why each use follows a check of the panel. Both rectangles are in screen
    // coordinates.
    auto covered = [] {
        const QFrame* bar = MSG_Box.Panel;
        return Form_Port->frameGeometry().intersects(
            QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
    };
    // A message shown before the window opens on its own...
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, "No permission", MSG_Color_Error);
    QVERIFY(Run_Until([] { return Form_Port->isVisible(); }));
    QVERIFY(MSG_Box.Panel && MSG_Box.Panel->isVisible());
    QVERIFY(!covered());
    // ...and one that comes while the window is open, where the window would cover it.
    MSG_Destroy();
    // With no message up, the window goes back to the place it takes on its own. The next message
    // then has to make it move, as it would not if the window still stood clear from before.
    Form_Port->Place();
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, "The port does not exist",
                          MSG_Color_Error);
    QVERIFY(MSG_Box.Panel && MSG_Box.Panel->isVisible());
    QVERIFY(!covered());
}

void Test_GUI_Main::loader_button_switches_to_the_loader_and_back() {
    Start(std::make_shared<TSim_Device>());
    QVERIFY(Run_Until([] { return KV.BUS_Connect; }));
    QVERIFY(!Form_GEN->Button_LDR_Select->isEnabled());

    QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
    // The button shows as pressed straight after the click, while the loader itself connects only
    // as the clock runs on.
    QVERIFY(Form_GEN->Button_LDR_Connect->isChecked());
    QVERIFY(Run_Until([] { return KV.Loader_Connect; }));
    QVERIFY(Form_GEN->Button_LDR_Select->isEnabled());
    QVERIFY(!Form_GEN->Button_LDR_Load->isEnabled()); // no file checked yet

    QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
    // All three are waited for together. The loader flag alone could drop before the device and
    // the bus are connected again.
    QVERIFY(Run_Until([] { return !KV.Loader_Connect && KV.Device_Connect && KV.BUS_Connect; }));
    QVERIFY(!Form_GEN->Button_LDR_Select->isEnabled());
}

void Test_GUI_Main::first_start_is_maximised_and_un_maximises_to_the_stored_size() {
    Start(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QTRY_VERIFY_WITH_TIMEOUT(Form_GEN->isMaximized(), Wait_ms);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The maximised state can be set before the window manager has resized the window, so the real
    // width is waited for as well.
    QTRY_VERIFY_WITH_TIMEOUT(Form_GEN->frameGeometry().width() >= area.width() - 2, Wait_ms);
    // Closed while maximised, it keeps the size it un-maximises to, never an invalid one.
    QVERIFY(Form_GEN->close());
    {
        TIniFile ini(KV.Settings_File_Path);
        QCOMPARE(ini.ReadInteger("GEN", "Screen", -1), 1);
        // 600 x 750 is the normal size, although the window fills the screen when it closes.
        // Saving the current size instead would leave nothing to un-maximise to.
        QCOMPARE(ini.ReadInteger("GEN", "Width", 0), 600);
        QCOMPARE(ini.ReadInteger("GEN", "Height", 0), 750);
    }
    Stop();

    Start(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(Form_GEN->isMaximized(), Wait_ms);
    Form_GEN->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(Form_GEN->size(), QSize(600, 750), Wait_ms);
    // Centred on the work area, give or take the window manager's frame.
    const QPoint off = Form_GEN->frameGeometry().center() - area.center();
    QVERIFY2(std::abs(off.x()) <= 40 && std::abs(off.y()) <= 40,
             qPrintable(Show(Form_GEN->frameGeometry())));
}

void Test_GUI_Main::live_values_fit_their_boxes_at_every_size_data() {
    QTest::addColumn<QSize>("size");
    // The sizes run from the 300 x 300 minimum to very wide and very tall, and each row is named
    // after its size, as in 391x561.
    for (const QSize size : {QSize(300, 300), QSize(391, 561), QSize(600, 750), QSize(1280, 300),
                             QSize(300, 900), QSize(640, 450)})
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

void Test_GUI_Main::live_values_fit_their_boxes_at_every_size() {
    QFETCH(QSize, size);
    Start(std::make_shared<TSim_Device>());
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    // Live values, with the filter check boxes the firmware offers.
    QVERIFY(Run_Until([] { return Form_GEN->Live_Values_Shown() >= 2 * 8; }));
    // The check boxes must be showing, or the tests for overlap with values and titles would prove
    // little.
    QVERIFY(OBD_Scan[1].Filter->isVisible());
    QVERIFY(Set_Normal_Size(size));
    QCOMPARE(Live_Panel_Faults(), QString());
    // The bus bar at the far left of its strip, 15 x 15.
    const QProgressBar* bar = Form_GEN->ProgressBar_CAN_Bus_Status;
    QCOMPARE(bar->size(), QSize(15, 15));
    QVERIFY(bar->x() <= 2);
}

void Test_GUI_Main::window_never_resizes_itself_and_its_guard_is_300() {
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Set_Normal_Size(QSize(391, 561)));
    // The link is lost: the port button appears in the status strip.
    QVERIFY(Run_Until([] { return Form_GEN->Button_Port->isVisible(); }));
    // Lets the layout react to the new button first, so a window that grew to make room for it
    // would be caught.
    QCoreApplication::processEvents();
    QCOMPARE(Form_GEN->size(), QSize(391, 561));
    QCOMPARE(Form_GEN->minimumSize(), QSize(300, 300));
    // The window's fixed minimum and the layout's own needs are separate numbers. If the layout
    // needed more than 300 either way, its contents would not fit the smallest window.
    const QSize needed = Form_GEN->layout()->totalMinimumSize();
    QVERIFY2(needed.width() <= 300 && needed.height() <= 300,
             qPrintable(QStringLiteral("%1 x %2").arg(needed.width()).arg(needed.height())));
    Form_GEN->resize(200, 200);
    QTRY_COMPARE_WITH_TIMEOUT(Form_GEN->size(), QSize(300, 300), Wait_ms);
}

void Test_GUI_Main::record_switch_shows_its_file_and_rows_at_every_size_data() {
    QTest::addColumn<QSize>("size");
    // False does not mean that the column must scroll, only that it is not checked for that size.
    // Both rows 300 high are false.
    QTest::addColumn<bool>("column_whole"); // the right-hand column needs no scrolling
    QTest::newRow("smallest") << QSize(300, 300) << false;
    QTest::newRow("design") << QSize(391, 561) << true;
    QTest::newRow("wide") << QSize(1280, 300) << false;
    QTest::newRow("tall") << QSize(300, 900) << true;
}

void Test_GUI_Main::record_switch_shows_its_file_and_rows_at_every_size() {
    QFETCH(QSize, size);
    QFETCH(bool, column_whole);
    Start(std::make_shared<TSim_Device>());
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Set_Normal_Size(size));
    QVERIFY(Run_Until([] { return Form_GEN->Live_Values_Shown() >= 8; }));
    QToolButton* record = Form_GEN->findChild<QToolButton*>("Button_REC_Record");
    QVERIFY(record && record->isCheckable());
    QCOMPARE(record->text(), QString("Record"));
    record->click();
    QVERIFY(REC.On && record->isChecked());
    QVERIFY(Run_Until([] { return REC.Rows >= 24; }));
    QCoreApplication::processEvents();

    // The file's whole name and the rows so far, each within its label.
    const QLabel* file = Form_GEN->findChild<QLabel*>("Label_REC_File");
    const QLabel* rows = Form_GEN->findChild<QLabel*>("Label_REC_Rows");
    QCOMPARE(file->text(), QFileInfo(REC.Path).fileName());
    QCOMPARE(file->toolTip(), QDir::toNativeSeparators(REC.Path));
    // The clock stands still between the wait and this line, so the number of rows cannot change
    // while the label is compared with it.
    QCOMPARE(rows->text(), QString("%1 rows").arg(REC.Rows));
    for (const QLabel* label : {file, rows})
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                     label->contentsRect().width(),
                 qPrintable(label->objectName()));
    const QGroupBox* group = Form_GEN->GroupBox_REC;
    QVERIFY(group->height() >= group->minimumSizeHint().height());
    QVERIFY(group->width() >= group->minimumSizeHint().width());
    // A scroll bar with a maximum of 0 has nowhere to go, which means that the whole column is in
    // view.
    if (column_whole) QCOMPARE(Form_GEN->VertScrollBox_SET->verticalScrollBar()->maximum(), 0);

    // Off: nothing more is written; the file and its rows stay shown.
    record->click();
    QVERIFY(!REC.On && !record->isChecked());
    // The file is read only after recording is off. Polling then goes on for a while, and the same
    // bytes afterwards show that no row was added.
    const QByteArray written = Test_Read_File(REC.Path);
    QVERIFY(Run_Until([] { return Form_GEN->Live_Values_Shown() >= 8 * 20; }));
    QCOMPARE(Test_Read_File(REC.Path), written);
    QCOMPARE(rows->text(), QString("%1 rows").arg(REC.Rows));
    QCOMPARE(file->text(), QFileInfo(REC.Path).fileName());
}

void Test_GUI_Main::record_switch_says_when_its_file_cannot_be_made() {
    Start(std::make_shared<TSim_Device>());
    // The user data folder is a file: the drive log's folder cannot be made.
    Test_Write_File(FDocuments + "plain", "kept");
    // Set after Start(), so that only the recording sees the changed path. A folder cannot be made
    // beneath a plain file, so the failure comes on any system.
    KV.User_File_Path = FDocuments + "plain/";
    Form_GEN->Button_REC_Record->click();
    QVERIFY(!REC.On);
    QVERIFY(!Form_GEN->Button_REC_Record->isChecked());
    QVERIFY(MSG_Box.Name);
    QCOMPARE(MSG_Box.Num, MSG_Num_Cannot_Save_File);
    QVERIFY2(MSG_Box.Name->text().startsWith(
                 "Could not save " + QDir::toNativeSeparators(FDocuments + "plain/Drive log/")),
             qPrintable(MSG_Box.Name->text()));
}

void Test_GUI_Main::restarts_leave_every_window_where_it_was_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void Test_GUI_Main::restarts_leave_every_window_where_it_was() {
    QFETCH(bool, maximised);
    // Frame places and client sizes, as the settings file keeps them.
    const QRect main(20, 30, 400, 500);
    const QRect scanning(150, 100, 620, 600);
    const QRect graph(60, 620, 300, 120);
    const QByteArray screen = maximised ? "Screen=1" : "Screen=0";
    Test_Write_File(FDocuments + "Tools/KV-R4/KV-R4.ini",
                    "[GEN]\r\n" + screen +
                        "\r\nPos_X=20\r\nPos_Y=30\r\nWidth=400\r\nHeight=500\r\n"
                        "[SCN]\r\n" +
                        screen +
                        "\r\nPos_X=150\r\nPos_Y=100\r\nWidth=620\r\nHeight=600\r\n"
                        "[DSP]\r\nBox_Name_1=3\r\nBox_Top_1=620\r\nBox_Left_1=60\r\n"
                        "Box_Width_1=300\r\nBox_Height_1=120\r\n");
    // One restart could hide a small drift, so there are three. If the frame's place were put back
    // as the client's with a title bar 25 high, the top would go 30, 5, -20 instead of staying at
    // 30.
    for (int run = 1; run <= 3; ++run) {
        Start(nullptr);
        // The window restored with the main one comes up after it, above it.
        QTRY_VERIFY_WITH_TIMEOUT(Form_SCN->isActiveWindow(), Wait_ms);
        QVERIFY(Run_Until([] { return DSP_Form[1] != nullptr; }, 1000));
        // The graph is checked in both rows, since it is never maximised here. The other two are
        // compared with their stored places only when normal, as a maximised window's place is the
        // window manager's.
        QList<std::tuple<QWidget*, QRect>> windows = {{DSP_Form[1], graph}};
        if (!maximised) windows << std::tuple(Form_GEN, main) << std::tuple(Form_SCN, scanning);
        for (const auto& [window, stored] : windows) {
            const QRect frame = Placed_Frame(window);
            QVERIFY2(frame.topLeft() == stored.topLeft() && window->size() == stored.size(),
                     qPrintable(QStringLiteral("run %1: %2 frame %3, client %4, stored %5")
                                    .arg(run)
                                    .arg(window->objectName(), Show(frame),
                                         Show(window->geometry()), Show(stored))));
        }
        // Maximised by the window manager before the close, as the user would see it.
        for (QWidget* window : {static_cast<QWidget*>(Form_GEN), static_cast<QWidget*>(Form_SCN)})
            QTRY_COMPARE_WITH_TIMEOUT(Placed_Frame(window).width() >=
                                          window->screen()->availableGeometry().width() - 2,
                                      maximised, Wait_ms);
        QVERIFY(Form_GEN->close());
        const TIniFile ini(KV.Settings_File_Path);
        auto stored = [&ini](const QString& in_Section) {
            return QRect(ini.ReadInteger(in_Section, "Pos_X", -1),
                         ini.ReadInteger(in_Section, "Pos_Y", -1),
                         ini.ReadInteger(in_Section, "Width", -1),
                         ini.ReadInteger(in_Section, "Height", -1));
        };
        // The default is the opposite of the expected value, so a missing key fails. The places
        // are checked in the maximised row too: the normal ones must survive a session in which
        // they were not used.
        QCOMPARE(ini.ReadBool("GEN", "Screen", !maximised), maximised);
        QCOMPARE(stored("GEN"), main);
        QCOMPARE(stored("SCN"), scanning);
        QCOMPARE(QRect(ini.ReadInteger("DSP", "Box_Left_1", -1),
                       ini.ReadInteger("DSP", "Box_Top_1", -1),
                       ini.ReadInteger("DSP", "Box_Width_1", -1),
                       ini.ReadInteger("DSP", "Box_Height_1", -1)),
                 graph);
        // The next run starts from the file this run has just saved, not from the one written
        // above, so errors would add up.
        Stop();
    }
}

void Test_GUI_Main::esc_closes_a_window_but_never_the_main_one_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"Form_SCN", "Form_CAR", "Form_LSN", "Form_CMD", "Form_Byte", "Form_Port", "Form_DSP_1"})
        QTest::newRow(name) << QString(name);
}

void Test_GUI_Main::esc_closes_a_window_but_never_the_main_one() {
    QFETCH(QString, name);
    Start(nullptr);
    QVERIFY(Run_Until([] { return Form_GEN_Show; }, 1000));
    // Graph windows are made on demand, so one is created for the Form_DSP_1 row. The other
    // windows named in the rows have to exist already after Start().
    DSP_Create(1);
    QWidget* window = nullptr;
    // The windows are found by object name, so a renamed one leaves the pointer null and fails the
    // next check.
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each->objectName() == name) window = each;
    QVERIFY(window);
    QVERIFY(Activate(window));
    Type_Key(window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Wait_ms);

    QVERIFY(Activate(Form_GEN));
    Type_Key(Form_GEN, Qt::Key_Escape);
    QVERIFY(Form_GEN->isVisible());
}

void Test_GUI_Main::live_box_keys_open_its_list_or_its_graph_data() {
    // Keys and modifiers are carried as int and turned back into Qt's types when the key is sent.
    // The last two rows expect nothing to open: F10 needs Shift, and G must come without Ctrl.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("graph");
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << true << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << true << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
    QTest::newRow("G") << int(Qt::Key_G) << 0 << false << true;
    QTest::newRow("menu key") << int(Qt::Key_Menu) << 0 << false << true;
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("F10 alone") << int(Qt::Key_F10) << 0 << false << false;
    QTest::newRow("Ctrl+G") << int(Qt::Key_G) << int(Qt::ControlModifier) << false << false;
}

void Test_GUI_Main::live_box_keys_open_its_list_or_its_graph() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, list);
    QFETCH(bool, graph);
    Start(nullptr);
    QVERIFY(Run_Until([] { return Form_GEN_Show; }, 1000));
    QVERIFY(Activate(Form_GEN));
    // Tab reaches the boxes, the fourth among them.
    for (int n = 0; n < 60 && QApplication::focusWidget() != OBD_Scan[4].Group; ++n)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form_GEN,
                        Qt::Key_Tab);
    // The loop stops after 60 tabs, so a box that cannot be reached fails here and does not hang
    // the test.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(OBD_Scan[4].Group));
    Type_Key(Form_GEN, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(ComboCheckBox.Num == CMP_CAN_List_Num, list);
    // A result of 0 means that no graph belongs to box 4. Both outcomes are compared in each row,
    // so a key that opened the list and the graph together would fail.
    QCOMPARE(DSP_Get_Num_by_Name(4) != 0, graph);
    if (list || graph) QCOMPARE(KV.CAN_Scan_Number, Byte(4));
}

void Test_GUI_Main::esc_in_the_main_window_closes_the_list_unapplied() {
    Start(std::make_shared<TSim_Device>());
    // Live values, and the commands the vehicle supports for the list.
    QVERIFY(Run_Until(
        [] { return Form_GEN->Live_Values_Shown() >= 8 && Scan_Types.CMD_OBD_Commands[0] > 0; }));
    QVERIFY(Activate(Form_GEN));
    // A copy taken before the list opens, so that a change made by the list shows up in the
    // comparison at the end.
    const CFG_Record before = CFG;
    OBD_Scan[2].Group->setFocus();
    Type_Key(Form_GEN, Qt::Key_Space);
    // Row 1 is chosen next, so the list must hold at least two entries for the selection to change
    // anything.
    QVERIFY(ComboCheckBox.ListBox && ComboCheckBox.ListBox->count() > 1);
    ComboCheckBox.ListBox->setCurrentRow(1);
    Type_Key(Form_GEN, Qt::Key_Escape);
    // Gives work that is put off by a timer its time to run, so a choice applied late would be
    // noticed as well.
    FClock->Advance(300);
    QVERIFY(!ComboCheckBox.Panel);
    // The focus must return to the box that opened the list, or a keyboard user would lose their
    // place.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(OBD_Scan[2].Group));
    QVERIFY(Form_GEN->isVisible());
    QCOMPARE(CFG.Cmd_Code[2], before.Cmd_Code[2]);
    QCOMPARE(CFG.Access, before.Access);
}

void Test_GUI_Main::file_dialog_of_the_vehicle_window_stands_over_it() {
    Start(nullptr);
    // The scanning window open too: the vehicle window stays on top of it.
    Form_SCN->show();
    QVERIFY(Activate(Form_CAR));
    // The click returns while the dialog is still open, so the dialog must not run a blocking loop
    // of its own. Otherwise the checks below would not be reached.
    QTest::mouseClick(Form_CAR->Button_Load_Config, Qt::LeftButton);
    auto* dialog = Form_CAR->findChild<QFileDialog*>("OpenDialog");
    QVERIFY(dialog);
    // The parent decides which window the dialog stays above, so it has to be the vehicle window
    // and not the main one.
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(Form_CAR));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(dialog), Wait_ms);
    // Closes the dialog before cleanup() destroys the window that owns it.
    dialog->reject();
}

// Under the window manager: every window that stays on top stays above the main window only
// (transient for it), none above other programs; so does the pick list.
void Test_GUI_Main::windows_stay_above_the_main_window_only() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("the window manager's view needs X");
    Start(std::make_shared<TSim_Device>());
    QVERIFY(Run_Until([] { return Form_GEN->Live_Values_Shown() >= 8; }));
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    const QString main = Test_X_Transient_For(Form_GEN);
    auto check = [&main](QWidget* in_Form) {
        QVERIFY(in_Form);
        QVERIFY2(QTest::qWaitForWindowExposed(in_Form), qPrintable(in_Form->objectName()));
        QTRY_COMPARE_WITH_TIMEOUT(Test_X_Property(in_Form, "WM_TRANSIENT_FOR"), main, Wait_ms);
        QVERIFY2(!Test_X_Property(in_Form, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"),
                 qPrintable(in_Form->objectName()));
    };
    for (QWidget* form : {static_cast<QWidget*>(Form_CAR), static_cast<QWidget*>(Form_Port),
                          static_cast<QWidget*>(Form_CMD), static_cast<QWidget*>(Form_Byte)}) {
        OBJ_Show_Form(form);
        check(form);
    }
    DSP_Create(2);
    check(DSP_Form[1]);
    ComboCheckBox_Create(CMP_CAN_List_Num, 0);
    check(ComboCheckBox.Panel);
    QVERIFY(!Test_X_Property(Form_GEN, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
}

void Test_GUI_Main::search_hint_names_the_port_at_every_size_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("whole"); // the whole text shown, not elided
    QTest::newRow("smallest") << QSize(300, 300) << false;
    QTest::newRow("design") << QSize(391, 561) << true;
    QTest::newRow("wide") << QSize(1280, 300) << true;
}

// No device answers: below "Disconnect" the status strip says where the program searches,
// within its place and clear of the caption; it goes once a device answers.
void Test_GUI_Main::search_hint_names_the_port_at_every_size() {
    QFETCH(QSize, size);
    QFETCH(bool, whole);
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Set_Normal_Size(size));
    const QLabel* hint = Form_GEN->findChild<QLabel*>("Label_ECU_Search");
    QVERIFY(hint);
    // With the port button beside it, once the search has come round.
    QVERIFY(Run_Until([hint] { return hint->isVisible() && Form_GEN->Button_Port->isVisible(); }));
    QCoreApplication::processEvents();
    const QString text = "Searching for the KV-R4 on ttyUSB0";
    QCOMPARE(hint->toolTip(), text);
    if (whole) QCOMPARE(hint->text(), text);
    QVERIFY(hint->fontMetrics().horizontalAdvance(hint->text()) <= hint->contentsRect().width());
    QVERIFY(hint->fontMetrics().height() <= hint->contentsRect().height() + 1);
    QVERIFY(Form_GEN->Panel_ECU->rect().contains(hint->geometry()));
    const QLabel* caption = Form_GEN->Label_ECU_Caption;
    QCOMPARE(caption->text(), QString("Disconnect"));
    QVERIFY(!Text_Rect(caption, caption->text()).intersects(In_Window(hint, hint->rect())));
    QCOMPARE(Form_GEN->Panel_ECU->childAt(hint->geometry().center()), hint);
}

// The language of the tables is chosen in the main window among the built-in English and
// the language files beside the program, used at once and kept in the settings file.
void Test_GUI_Main::language_chosen_in_the_main_window_is_used_and_kept() {
    Test_Write_File(FExe + "Language/Deutsch.lng", "Deutsch\r\nDim_RPM_Short U/min\r\n");
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Run_Until([] { return Form_GEN_Show; }));
    auto* combo = Form_GEN->findChild<QComboBox*>("ComboBox_Language");
    QVERIFY(combo && combo->isVisible());
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("English"));
    QCOMPARE(combo->itemText(1), QString("Deutsch"));
    QCOMPARE(combo->currentText(), QString("English"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QString("Deutsch"));
    QCOMPARE(Settings.Language, QString("Deutsch"));
    QCOMPARE(LNG.LNG_Dim_RPM_Str, QString("U/min"));
    QVERIFY(MSG_Box.Name);
    QCOMPARE(MSG_Box.Name->text(), QString("Language: Deutsch, used at once for units and OBD-II "
                                           "texts, for the windows' texts from the next start"));
    QVERIFY(Form_GEN->close());
    const TIniFile ini(KV.Settings_File_Path);
    QCOMPARE(ini.ReadString("Settings", "Language", ""), QString("Deutsch"));
    // The next start shows it chosen.
    Stop();
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QCOMPARE(Form_GEN->findChild<QComboBox*>("ComboBox_Language")->currentText(),
             QString("Deutsch"));
}

// Started in German, the windows show the shipped language file's text for every text they
// show in English, except for words the same in both languages and what the device, the
// vehicle's files or the program's state decide; every window text of the file is shown.
void Test_GUI_Main::every_window_text_is_shown_in_german() {
    const auto start = [this] {
        Start(nullptr);
        DSP_Create(1);
        return Shown_Texts();
    };
    const QList<std::pair<QString, QString>> english = start();
    const QString settings = KV.Settings_File_Path;
    Stop();
    QVERIFY(QDir().mkpath(FExe + "Language"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/Language/Deutsch.lng",
                        FExe + "Language/Deutsch.lng"));
    Test_Write_File(settings, "[Settings]\r\nLanguage=Deutsch\r\n");
    const QList<std::pair<QString, QString>> german = start();
    QCOMPARE(Settings.Language, QString("Deutsch"));

    // Words of both languages: names, units, numbers, codes and formulas.
    static const QRegularExpression same(
        R"(^(OK|CAN|COM|PIDs|RESET|Scanner|Format|Port|Name|Signal|Ch1=.*|KV-R4 .*|[\d\s.k]*|km/h)$)");
    // Texts the device, the vehicle's files or the link's state decide.
    const QStringList from_data = {"ComboBox_Protocol_", "ComboBox_Command_", "ComboBox_Language_",
                                   "ComboBox_Style_",    "Label_CAN_Bus",     "Label_ECU_Caption",
                                   "Form_DSP_"};
    QStringList faults;
    for (const auto& [name, text] : german) {
        const bool from_data_control =
            std::any_of(from_data.begin(), from_data.end(), [&name](const QString& in_Name) {
                return name == in_Name || (in_Name.endsWith('_') && name.startsWith(in_Name));
            });
        if (!text.isEmpty() && english.contains(std::pair{name, text}) &&
            !same.match(text).hasMatch() && !from_data_control)
            faults << name + ": " + text;
    }
    QVERIFY2(faults.isEmpty(), qPrintable("English in German:\n" + faults.join('\n')));

    // No text of the file is lost to a misspelt or vanished name.
    QSet<QString> names;
    for (const auto& each : english)
        names.insert(("UI_" + each.first).toUpper());
    QStringList unused;
    for (const QString& line : LNG_Load_Text_Lines(FExe + "Language/Deutsch.lng")) {
        const QString key = line.section(QRegularExpression("\\s+"), 0, 0).toUpper();
        if (key.startsWith("UI_") && !names.contains(key)) unused << key;
    }
    QVERIFY2(unused.isEmpty(), qPrintable("Shown nowhere: " + unused.join(", ")));
}

namespace {

// The first name of the language or style choice that does not show whole beside the arrow,
// with the few pixels the label keeps from the field's edges; empty when every one does.
QString Choice_Cut() {
    constexpr int Label_Margins = 8;
    for (QComboBox* choice : {Form_GEN->ComboBox_Language, Form_GEN->ComboBox_Style}) {
        QStyleOptionComboBox option;
        option.initFrom(choice);
        const int room =
            choice->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, choice)
                .width();
        for (int i = 0; i < choice->count(); ++i)
            if (choice->fontMetrics().horizontalAdvance(choice->itemText(i)) + Label_Margins > room)
                return choice->itemText(i);
    }
    return {};
}

} // namespace

// The style is chosen in the main window among the style files, applied to every window at
// once and kept in the settings file for the next start.
void Test_GUI_Main::style_chosen_in_the_main_window_is_applied_and_kept() {
    Test_Write_File(FExe + "Styles/Light.style", Shipped_Style("Light"));
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Run_Until([] { return Form_GEN_Show; }));
    QComboBox* combo = Form_GEN->ComboBox_Style;
    QVERIFY(combo->isVisible());
    Form_GEN->activateWindow(); // the focus frame is drawn in an active window only
    QVERIFY(QTest::qWaitForWindowActive(Form_GEN));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("Light"));
    QCOMPARE(combo->itemText(1), QString("Transparent"));
    QCOMPARE(combo->currentText(), QString("Transparent"));
    QCOMPARE(qApp->styleSheet().toUtf8(), Shipped_Style("Transparent"));
    QVERIFY(Set_Normal_Size(QSize(Form_GEN_Design_Width, Form_GEN_Design_Height)));
    const QColor dark = Form_GEN->Label_ECU_Caption->palette().color(QPalette::Window);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentText(), QString("Light"));
    QCOMPARE(Settings.Style, QString("Light"));
    QCOMPARE(qApp->styleSheet().toUtf8(), Shipped_Style("Light"));
    QVERIFY(Form_GEN->Label_ECU_Caption->palette().color(QPalette::Window).lightness() >
            dark.lightness());
    // Both choices laid out again in the new style: every name whole beside the arrow, with
    // the few pixels the label keeps from the field's edges.
    QCoreApplication::processEvents();
    QCOMPARE(Choice_Cut(), QString());
    QVERIFY(!Form_GEN->findChild<QMessageBox*>("Style_Error_Box"));
    QVERIFY(Form_GEN->close());
    QCOMPARE(TIniFile(KV.Settings_File_Path).ReadString("Settings", "Style", ""), QString("Light"));
    // The next start applies it and shows it chosen.
    Stop();
    qApp->setStyleSheet(QString());
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Run_Until([] { return Form_GEN_Show; }));
    QCOMPARE(Form_GEN->ComboBox_Style->currentText(), QString("Light"));
    QCOMPARE(qApp->styleSheet().toUtf8(), Shipped_Style("Light"));
    // A style whose file has gone brings back Qt's own look, as at a start without it.
    QFile::remove(FExe + "Styles/Light.style");
    combo = Form_GEN->ComboBox_Style;
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(qApp->styleSheet().toUtf8(), Shipped_Style("Transparent"));
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(Settings.Style, QString("Light"));
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(!Form_GEN->findChild<QMessageBox*>("Style_Error_Box"));
}

void Test_GUI_Main::every_shipped_style_loads_and_covers_the_dark_one_data() {
    QTest::addColumn<QString>("style");
    const QStringList files =
        QDir(QCoreApplication::applicationDirPath() + "/Styles").entryList({"*.style"});
    QVERIFY(files.contains("Transparent.style") && files.contains("Light.style"));
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << QFileInfo(file).completeBaseName();
}

// Every window in each shipped style without a word from Qt's style sheet parser, and every
// control the dark style styles styled in the others too.
void Test_GUI_Main::every_shipped_style_loads_and_covers_the_dark_one() {
    QFETCH(QString, style);
    const QByteArray sheet = Shipped_Style(style);
    Test_Write_File(FExe + "Styles/" + style + ".style", sheet);
    QTest::failOnWarning(
        QRegularExpression("style ?sheet", QRegularExpression::CaseInsensitiveOption));
    Start_In_Style(style);
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Run_Until([] { return Form_GEN_Show; }));
    QCOMPARE(qApp->styleSheet().toUtf8(), sheet);
    QVERIFY(!Form_GEN->findChild<QMessageBox*>("Style_Error_Box"));
    DSP_Create(1);
    for (QWidget* window : {static_cast<QWidget*>(Form_SCN), static_cast<QWidget*>(Form_CAR),
                            static_cast<QWidget*>(Form_CMD), static_cast<QWidget*>(Form_Byte),
                            static_cast<QWidget*>(Form_LSN), static_cast<QWidget*>(Form_Port),
                            static_cast<QWidget*>(Form_DBC)}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->grab(); // every control painted once
    }
    const QSet<QString> dark = Style_Selectors(QString::fromUtf8(Shipped_Style("Transparent")));
    const QSet<QString> own = Style_Selectors(QString::fromUtf8(sheet));
    QStringList missing = QSet<QString>(dark).subtract(own).values();
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable("Not styled: " + missing.join(", ")));
}

void Test_GUI_Main::choices_stack_where_the_column_scrolls_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("design size: side by side") << Form_GEN_Design_Height << false;
    QTest::newRow("low: the column scrolls, its bar takes width") << 300 << true;
}

// Side by side the choices keep the column's height; where it scrolls anyway, each gets the
// column's width, and every name still shows whole.
void Test_GUI_Main::choices_stack_where_the_column_scrolls() {
    QFETCH(int, height);
    QFETCH(bool, stacked);
    Start(nullptr, {"ttyUSB0"});
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Run_Until([] { return Form_GEN_Show; }));
    QVERIFY(Set_Normal_Size(QSize(Form_GEN_Design_Width, height)));
    QCoreApplication::processEvents();
    QCOMPARE(Form_GEN->VertScrollBox_SET->verticalScrollBar()->maximum() > 0, stacked);
    QCOMPARE(Form_GEN->GroupBox_Style->y() > Form_GEN->GroupBox_Language->y(), stacked);
    QCOMPARE(Choice_Cut(), QString());
}

void Test_GUI_Main::configuration_button_shows_its_whole_text_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark_large"); // a dark system palette and a larger font
    QTest::newRow("no style, dark, larger font") << "None" << true;
    QTest::newRow("Transparent") << "Transparent" << false;
    QTest::newRow("Light") << "Light" << false;
}

// The main window's "Configuration" at its design size: as wide as its text and the style's
// margins need, never cut at both ends.
void Test_GUI_Main::configuration_button_shows_its_whole_text() {
    QFETCH(QString, style);
    QFETCH(bool, dark_large);
    Test_Write_File(FExe + "Styles/Light.style", Shipped_Style("Light"));
    if (dark_large) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
        dark.setColor(QPalette::ButtonText, Qt::white);
        qApp->setPalette(dark);
        QFont font = qApp->font();
        font.setPointSizeF(font.pointSizeF() * 1.25);
        qApp->setFont(font);
    }
    Start_In_Style(style);
    QVERIFY(QTest::qWaitForWindowExposed(Form_GEN));
    QVERIFY(Set_Normal_Size(QSize(Form_GEN_Design_Width, Form_GEN_Design_Height)));
    const QToolButton* button = Form_GEN->Button_Config;
    QVERIFY(button->width() >= 90);
    QVERIFY2(
        button->width() >= button->sizeHint().width(),
        qPrintable(QStringLiteral("%1 < %2").arg(button->width()).arg(button->sizeHint().width())));
}

QTEST_MAIN(Test_GUI_Main)
#include "tst_gui_main.moc"
