// The KV-R4 configurator.

#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Unit_ComPort.h"
#include "sim/Sim_ComPort.h"
#include "sim/Sim_Faults.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_SCN.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Signals.h"
#include "util/Unit_Timers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

namespace {

// The window to picture once it is there and filled; null until then.
using Window_Getter = std::function<QWidget*()>;

// Waits until the answers have put live values on screen and in_Window gives a shown
// window, saves a picture of it and ends the program; gives up after a minute.
void Screenshot_When_Live(const QString& in_File, Window_Getter in_Window) {
    auto* poll = new QTimer(qApp);
    QElapsedTimer started; // each tick reads the copy it holds
    started.start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        constexpr int Polls_Shown = 3 * 8; // three general-data answers
        QWidget* window = in_Window();
        if (Form_GEN->Live_Values_Shown() >= Polls_Shown && window && window->isVisible()) {
            const bool saved = window->grab().save(in_File);
            std::fprintf(saved ? stdout : stderr, "%s %s\n",
                         saved ? "Screenshot saved to" : "Cannot write", qPrintable(in_File));
            QCoreApplication::exit(saved ? 0 : 1);
        } else if (started.elapsed() > 60000) {
            std::fprintf(stderr, "No live values within a minute; no screenshot taken.\n");
            QCoreApplication::exit(1);
        }
    });
    poll->start(100);
}

// Runs in_Action once in_Ready() holds, looking again every 100 ms as a person would.
void Run_When(std::function<bool()> in_Ready, std::function<void()> in_Action) {
    auto* wait = new QTimer(qApp);
    QObject::connect(wait, &QTimer::timeout, [=] {
        if (!in_Ready()) return;
        wait->stop();
        in_Action();
    });
    wait->start(100);
}

void Click_When(QToolButton* in_Button, std::function<bool()> in_Ready) {
    Run_When(std::move(in_Ready), [in_Button] { in_Button->click(); });
}

// The live slot that shows the engine speed (the command of the main window's RPM box);
// 0 while none does.
int Engine_Speed_Slot() {
    if (!KV.BUS_Connect || Form_GEN->Live_Values_Shown() == 0) return 0;
    const int rpm = CFG_Default_Row().Cmd_0;
    for (int k = 1; k <= Max_CAN_Num; ++k)
        if (CFG.Cmd_Idx[k] == rpm) return k;
    return 0;
}

// The engine speed graph, opened as a right click on its box would once live values
// arrive; pictured once it is full.
Window_Getter Show_Graph_At_Start() {
    Run_When([] { return Engine_Speed_Slot() != 0; },
             [] { DSP_Create(static_cast<std::uint8_t>(Engine_Speed_Slot())); });
    return []() -> QWidget* {
        const int num = DSP_Get_Num_by_Name(static_cast<std::uint8_t>(Engine_Speed_Slot()));
        return num != 0 && DSP_Box[num].Count >= DSP_OSC_Max ? DSP_Form[num] : nullptr;
    };
}

// "Configuration" pressed, unless the scanning window came back open from the last run.
void Open_Configuration() {
    if (!Form_GEN->Button_Config->isChecked()) Form_GEN->Button_Config->click();
}

// Opens a window at start-up as its button would: "Configuration" at once, the scanning
// window's "Show" once the device has said it keeps a vehicle number, the windows of the
// scanning window's buttons over it (the device's data reaches them through it), the
// listen window once listening on the internal bus has brought frames, the engine speed
// graph once live values arrive, the command pick list of the first live-value box over the
// main window once live values and the supported commands have come. Null for a name that
// names no window.
Window_Getter Show_At_Start(const QString& in_Name) {
    if (in_Name == QLatin1String("graph")) return Show_Graph_At_Start();
    if (in_Name == QLatin1String("import")) {
        // The editor of the J1939 table, as the scanning window's button opens it once the
        // device has found its bus, and the demonstration database's engine speed looked for.
        Open_Configuration();
        Run_When([] { return KV.BUS_Connect && CFG.Bus; },
                 [] {
                     Form_SCN->Button_Add_Cmd->click();
                     Form_CMD->DBC_Import_Open(
                         Get_PathCombine(KV.Database_File_Path, QStringLiteral("KV-R4 demo.dbc")));
                     Form_DBC->Edit_DBC_Search->setText(QStringLiteral("engine speed"));
                 });
        return [] { return Form_DBC && Form_DBC->isVisible() ? Form_DBC : nullptr; };
    }
    if (in_Name == QLatin1String("picklist")) {
        Run_When(
            [] {
                return Form_GEN->Live_Values_Shown() >= Max_CAN_Num_Boxes &&
                       Scan_Types.CMD_OBD_Commands[0] > 0;
            },
            [] { Form_GEN->onMouseDown_CAN_Scan(1, Qt::LeftButton); });
        return [] { return Form_GEN; };
    }
    const std::pair<const char*, QWidget*> windows[] = {{"scanning", Form_SCN},
                                                        {"vehicle", Form_CAR},
                                                        {"commands", Form_CMD},
                                                        {"listen", Form_LSN},
                                                        {"bytes", Form_Byte}};
    QWidget* window = nullptr;
    for (const auto& [name, form] : windows)
        if (in_Name == QLatin1String(name)) window = form;
    if (!window) return {};

    Open_Configuration();
    if (window == Form_CAR) {
        Click_When(Form_SCN->Button_Show_Config,
                   [] { return Form_SCN->Button_Show_Config->isEnabled(); });
    } else if (window == Form_LSN) {
        Click_When(Form_SCN->Button_Start_Listen, [] { return KV.BUS_Connect && CFG.Bus; });
        Click_When(Form_SCN->Button_Show_Listen, [] { return LSN_Capture.Frames >= 40; });
    } else if (window == Form_CMD) {
        Form_SCN->Button_Add_Cmd->click();
    } else if (window == Form_Byte) {
        Form_SCN->Button_Show_Bits->click();
    }
    return [window] { return window; };
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("KV-R4"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVR4_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up and checks the KV-R4 CAN controller over a serial port."));
    const QCommandLineOption help_option = parser.addHelpOption();
    const QCommandLineOption version_option = parser.addVersionOption();
    const QCommandLineOption port_option(
        QStringLiteral("port"), QStringLiteral("Connect to serial port <name> at start-up."),
        QStringLiteral("name"));
    const QCommandLineOption simulator_option(
        QStringLiteral("simulator"), QStringLiteral("Connect to the built-in simulated KV-R4."));
    const QCommandLineOption screenshot_option(
        QStringLiteral("screenshot"),
        QStringLiteral("Connect, wait for live values, save the main window (or the window "
                       "--show opened) to <file> and exit."),
        QStringLiteral("file"));
    const QCommandLineOption show_option(
        QStringLiteral("show"),
        QStringLiteral("Open a window at start-up as its button would: scanning, vehicle, "
                       "commands, listen, bytes, graph, picklist (the command list of a live "
                       "value over the main window), or import (the commands editor's import "
                       "of the demonstration database)."),
        QStringLiteral("name"));
    const QCommandLineOption record_option(
        QStringLiteral("record"),
        QStringLiteral("Record every live value to the CSV file <file> (a drive log) from "
                       "start-up on, as the main window's Record switch does."),
        QStringLiteral("file"));
    parser.addOptions(
        {port_option, simulator_option, screenshot_option, show_option, record_option});
    // The simulated device's faults, for trying what the program does with them.
    TSim_Fault_Options faults;
    faults.Add_To(parser, QStringLiteral("Simulated device fault. "));

    // Help and version answer without a display: they end the program before any window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(help_option) || parser.isSet(version_option) ||
        arguments.contains(QStringLiteral("--help-all"))) {
        QCoreApplication core(argc, argv);
        parser.process(core);
    }

    QApplication app(argc, argv);
    parser.process(app);
    // The desktop ties the windows to the desktop entry of this name, and shows this icon
    // for them also where the program is not installed.
    QGuiApplication::setDesktopFileName(QStringLiteral(KVR4_APP_ID));
    QIcon icon;
    for (const QFileInfo& size : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Dirs))
        icon.addFile(size.filePath() + QStringLiteral("/" KVR4_APP_ID ".png"));
    QApplication::setWindowIcon(icon);
    const QString show_name = parser.value(show_option);
    const QStringList show_names = {QStringLiteral("scanning"), QStringLiteral("vehicle"),
                                    QStringLiteral("commands"), QStringLiteral("listen"),
                                    QStringLiteral("bytes"),    QStringLiteral("graph"),
                                    QStringLiteral("picklist"), QStringLiteral("import")};
    if (parser.isSet(show_option) && !show_names.contains(show_name)) {
        std::fprintf(stderr, "Unknown window for --show: %s (%s)\n", qPrintable(show_name),
                     qPrintable(show_names.join(QStringLiteral(", "))));
        return 2;
    }

    // Ended by the system (a logout, a shutdown) the program closes as its window does.
    if (!Signals_Install_Close([](const QString& in_Signal) {
            if (Form_GEN) Form_GEN->Close_On_Signal(in_Signal);
        }))
        std::fprintf(stderr, "Cannot catch SIGTERM, SIGINT and SIGHUP: the settings are kept "
                             "only when the window is closed.\n");

    if (const QString taken = Create_Application(); !taken.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(taken));
        auto* box =
            OBJ_Create<QMessageBox>(QStringLiteral("Folder_Taken_Box"), QMessageBox::Critical,
                                    KV.Application_Name, taken, QMessageBox::Ok);
        box->exec();
        delete box;
        return 1;
    }

    TQt_Clock clock;
    Create_Application_Timers(clock);

    // The demonstration device searches the bus first, as a real one does after power-up.
    Sim_Settings simulated;
    simulated.Bus = Sim_Bus::Search;
    simulated.All_Slots = true;
    // Listening works on a vehicle's internal bus: there the listen window has frames to show;
    // the import shows the J1939 table.
    simulated.J1939 = parser.value(show_option) == QLatin1String("listen") ||
                      parser.value(show_option) == QLatin1String("import");
    if (const QString error = faults.Apply(parser, simulated); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // The simulated device is a port of its own, chosen in the port window or by --simulator.
    auto device = std::make_shared<TSim_Device>(simulated);
    Ports.Simulated_Port = Simulated_Port_Name;
    Ports.Factory = [&clock, device](const QString& in_Name) -> std::unique_ptr<TComPort> {
        if (!Port_Name_Equal(in_Name, Simulated_Port_Name)) return nullptr;
        return std::make_unique<TSim_ComPort>(clock, device, Simulated_Port_Name);
    };
    faults.Start_Silence([device](bool in_Silent) { device->Settings().Silent = in_Silent; });
    // A port named on the command line is for this run: the saved choice stays.
    if (parser.isSet(simulator_option)) {
        Settings.ComPort_Name = Simulated_Port_Name;
        Settings.ComPort_Run_Only = true;
    } else if (parser.isSet(port_option)) {
        Ports.Extra_Ports << parser.value(port_option);
        Settings.ComPort_Name = parser.value(port_option);
        Settings.ComPort_Run_Only = true;
    }

    Create_Main_Form();
    Form_GEN->show();
    // The other windows are made while the show's timed event waits, not before the show.
    Create_Forms();
    if (parser.isSet(record_option)) {
        const QString error =
            Form_GEN->REC_Switch(true, QFileInfo(parser.value(record_option)).absoluteFilePath());
        if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    }

    const Window_Getter shown =
        parser.isSet(show_option) ? Show_At_Start(show_name) : [] { return Form_GEN; };
    if (parser.isSet(screenshot_option))
        Screenshot_When_Live(parser.value(screenshot_option), shown);
    const int result = app.exec();

    // Also when the program ends without its window's close (a picture taken, a signal).
    if (const QString error = LSN_Session_End(); !error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    ECU_Close();
    Destroy_Forms();
    Ports = {}; // the serial ports go while the application object still exists
    Destroy_Timers();
    return result;
}
