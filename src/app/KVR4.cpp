// The KV-R4 configurator.

#include "app/Kv_GEN.h"
#include "app/Kv_SET.h"
#include "link/Kv_ECU.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "sim/Sim_ComPort.h"
#include "widgets/Unit_Message.h"
#include "widgets/Unit_Timers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace {

const QString Simulator_Port = QStringLiteral("Simulator");

// Waits until the answers have put live values on screen, saves a picture of the main
// window and ends the program; gives up after a minute.
void Screenshot_When_Live(const QString& in_File) {
    auto* poll = new QTimer(qApp);
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        constexpr int Polls_Shown = 3 * 8; // three general-data answers
        if (Form_GEN->Live_Values_Shown() >= Polls_Shown) {
            const bool saved = Form_GEN->grab().save(in_File);
            std::fprintf(saved ? stdout : stderr, "%s %s\n",
                         saved ? "Screenshot saved to" : "Cannot write", qPrintable(in_File));
            QCoreApplication::exit(saved ? 0 : 1);
        } else if (started->elapsed() > 60000) {
            std::fprintf(stderr, "No live values within a minute; no screenshot taken.\n");
            QCoreApplication::exit(1);
        }
    });
    poll->start(100);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("KV-R4"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.20"));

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
        QStringLiteral("Connect, wait for live values, save the main window to <file> and exit."),
        QStringLiteral("file"));
    parser.addOptions({port_option, simulator_option, screenshot_option});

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

    Create_Application();

    TQt_Clock clock;
    Create_Timers(clock);
    ECU_Set_Timers();
    LDR_Install_Steps();
    Timer_Event_Set_Action(Timer_Event_Number_Show, Show_Application);
    Timer_Event_Set_Action(Timer_Event_Number_MSG_Destroy, MSG_Destroy);

    // The demonstration device searches the bus first, as a real one does after power-up.
    Sim_Settings simulated;
    simulated.Bus = Sim_Bus::Search;
    simulated.All_Slots = true;
    auto device = std::make_shared<TSim_Device>(simulated);
    if (parser.isSet(simulator_option)) {
        Ports.Extra_Ports << Simulator_Port;
        Ports.Factory = [&clock, device](const QString& in_Name) -> std::unique_ptr<TComPort> {
            if (!Port_Name_Equal(in_Name, Simulator_Port)) return nullptr;
            return std::make_unique<TSim_ComPort>(clock, device, Simulator_Port);
        };
        Settings.ComPort_Name = Simulator_Port;
    } else if (parser.isSet(port_option)) {
        Ports.Extra_Ports << parser.value(port_option);
        Settings.ComPort_Name = parser.value(port_option);
    }

    Create_Forms();
    Form_GEN->show();

    if (parser.isSet(screenshot_option)) Screenshot_When_Live(parser.value(screenshot_option));
    const int result = app.exec();

    ECU_Close();
    Destroy_Forms();
    Ports = {}; // the serial ports go while the application object still exists
    Destroy_Timers();
    return result;
}
