// The program as a person sees it, offscreen, against the simulated device on a manual clock.

#include "app/Kv_GEN.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "common/Test_Common.h"
#include "common/Test_GUI.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_Port.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_View.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "sim/Sim_ComPort.h"
#include "util/IniFile.h"
#include "widgets/Unit_Message.h"
#include "widgets/Unit_Timers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

namespace {

const QString Sim_Port = QStringLiteral("Simulator");

} // namespace

class Test_GUI_Main : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void start_up_reaches_polling_and_shows_live_values();
    void closing_while_connected_waits_for_the_next_answer();
    void geometry_round_trips_through_the_settings_file();
    void bad_geometry_opens_on_screen_at_a_usable_size_data();
    void bad_geometry_opens_on_screen_at_a_usable_size();
    void port_window_opens_when_no_device_answers_and_stays_closed_once_closed();
    void port_window_fits_the_longest_name_takes_a_typed_path_and_closes_on_esc();
    void port_window_never_covers_a_message();
    void loader_button_switches_to_the_loader_and_back();

private:
    // A fresh program in its own folders; in_Device null means no simulated device.
    void Start(std::shared_ptr<TSim_Device> in_Device, const QStringList& in_System_Ports = {});
    void Stop();
    bool Run_Until(const std::function<bool()>& in_Done, int in_Max_ms = 20000) {
        return FClock->Advance_Until(in_Done, in_Max_ms);
    }

    QString FExe;
    QString FDocuments;
    std::unique_ptr<TManual_Clock> FClock;
    std::shared_ptr<TSim_Device> FDevice;
};

void Test_GUI_Main::init() {
    Test_Reset_GUI_Records();
    const QString root = Test_Temp_Folder();
    FExe = root + "Tools/KV-R4/";
    FDocuments = root + "Documents/";
    QDir().mkpath(FExe);
    QDir().mkpath(FDocuments);
}

void Test_GUI_Main::cleanup() {
    Stop();
}

void Test_GUI_Main::Start(std::shared_ptr<TSim_Device> in_Device,
                          const QStringList& in_System_Ports) {
    Test_Reset_GUI_Records();
    Create_Application(FExe, FDocuments);
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    ECU_Set_Timers();
    LDR_Install_Steps();
    Timer_Event_Set_Action(Timer_Event_Number_Show, Show_Application);
    Timer_Event_Set_Action(Timer_Event_Number_MSG_Destroy, MSG_Destroy);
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
    Create_Forms();
    Form_GEN->show();
}

void Test_GUI_Main::Stop() {
    if (!Form_GEN) return;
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
    QVERIFY(Run_Until([] { return KV.BUS_Connect; }));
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
    QCOMPARE(OBD_Scan[8].Group->title(), QString("Noname"));
    QCOMPARE(OBD_Scan[8].Data->text(), QString("0"));
    QVERIFY(Form_GEN->ProgressBar_ECU->isVisible());
    QVERIFY(!Form_GEN->Button_Port->isVisible());
}

void Test_GUI_Main::closing_while_connected_waits_for_the_next_answer() {
    Start(std::make_shared<TSim_Device>());
    QVERIFY(Run_Until([] { return KV.BUS_Connect; }));
    const QString settings_file = KV.Settings_File_Path;
    QFile::remove(settings_file);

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
    Form_GEN->setWindowState(Qt::WindowNoState);
    Form_GEN->setGeometry(40, 50, 420, 610);
    QVERIFY(Form_GEN->close()); // no device: closes at once
    {
        TIniFile ini(KV.Settings_File_Path);
        QCOMPARE(ini.ReadInteger("GEN", "Screen", -1), 0);
        QCOMPARE(ini.ReadInteger("GEN", "Width", 0), 420);
        QCOMPARE(ini.ReadInteger("GEN", "Height", 0), 610);
        QVERIFY(!ini.SectionExists("SCN"));
    }
    const QPoint saved_pos = Form_GEN->pos();
    Stop();

    Start(nullptr);
    QCOMPARE(Form_GEN->isMaximized(), false);
    QCOMPARE(Form_GEN->size(), QSize(420, 610));
    QCOMPARE(Form_GEN->pos(), saved_pos);
}

void Test_GUI_Main::bad_geometry_opens_on_screen_at_a_usable_size_data() {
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
    if (!Form_GEN->isMaximized()) {
        QVERIFY(Form_GEN->width() >= 300 && Form_GEN->height() >= 300);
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
    QVERIFY(box->lineEdit()->width() >= box->fontMetrics().horizontalAdvance(longest));
    QVERIFY(Form_Port->frameGeometry().width() >= box->width());
    QCOMPARE(box->view()->textElideMode(), Qt::ElideNone);

    // A port the system does not list is typed and tried like a listed one.
    Form_Port->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form_Port));
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "/tmp/ptyKV");
    FClock->Advance(1000); // a search while typing leaves the text alone
    QCOMPARE(box->currentText(), QString("/tmp/ptyKV"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(Settings.ComPort_Name, QString("/tmp/ptyKV"));
    QVERIFY(Ports.ComPortKV);
    QCOMPARE(Ports.ComPortKV->PortName(), QString("/tmp/ptyKV"));
    QVERIFY(box->findText("/tmp/ptyKV") >= 0);

    QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
    QVERIFY(!Form_Port->isVisible());
    QVERIFY(!Ports.Form_Port_Flag);
}

void Test_GUI_Main::port_window_never_covers_a_message() {
    Start(nullptr, {"ttyUSB0"});
    auto covered = [] {
        const QFrame* bar = MSG_Box.Panel;
        return Form_Port->frameGeometry().intersects(
            QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
    };
    // A message shown before the window opens on its own...
    View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, "No permission", MSG_Color_Error);
    QVERIFY(Run_Until([] { return Form_Port->isVisible(); }));
    QVERIFY(MSG_Box.Panel && MSG_Box.Panel->isVisible());
    QVERIFY(!covered());
    // ...and one that comes while the window is open, where the window would cover it.
    MSG_Destroy();
    Form_Port->Place();
    View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, "The port does not exist",
                      MSG_Color_Error);
    QVERIFY(MSG_Box.Panel && MSG_Box.Panel->isVisible());
    QVERIFY(!covered());
}

void Test_GUI_Main::loader_button_switches_to_the_loader_and_back() {
    Start(std::make_shared<TSim_Device>());
    QVERIFY(Run_Until([] { return KV.BUS_Connect; }));
    QVERIFY(!Form_GEN->Button_LDR_Select->isEnabled());

    QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
    QVERIFY(Form_GEN->Button_LDR_Connect->isChecked());
    QVERIFY(Run_Until([] { return KV.Loader_Connect; }));
    QVERIFY(Form_GEN->Button_LDR_Select->isEnabled());
    QVERIFY(!Form_GEN->Button_LDR_Load->isEnabled()); // no file checked yet

    QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
    QVERIFY(Run_Until([] { return !KV.Loader_Connect && KV.Device_Connect && KV.BUS_Connect; }));
    QVERIFY(!Form_GEN->Button_LDR_Select->isEnabled());
}

QTEST_MAIN(Test_GUI_Main)
#include "tst_gui_main.moc"
