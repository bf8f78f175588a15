// kvr4-tool: sets up, checks and updates KV-R4 devices from a terminal and from scripts. It
// runs the program's own link, device session, verified write, file checks, folders and
// settings; only the face is a terminal's.

#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_REC.h"
#include "config/Kv_CFG.h"
#include "config/Kv_CFG_Edit.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_SCR_Request.h"
#include "link/Kv_Session.h"
#include "link/Kv_Versions.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "sim/Sim_ComPort.h"
#include "sim/Sim_Faults.h"
#include "tool/Kv_Tool_View.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Signals.h"
#include "util/Unit_Timers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

namespace {

// The exit codes the manual page lists.
enum Tool_Exit : int {
    Exit_Done = 0,      // done and verified
    Exit_Usage = 1,     // the command line is wrong
    Exit_No_Device = 2, // no device, the wrong device, or several where one was meant
    Exit_Not_Kept = 3,  // the device did not keep something, or holds other than the file
    Exit_Bad_File = 4,  // the file is not valid (or cannot be written)
    Exit_Link_Lost = 5  // the link was lost, or the job was interrupted before its end
};

// A device answers its identification, capabilities and configuration in well under a second
// at 9600 baud; one that has not by then is not there.
constexpr qint64 Connect_Wait_ms = 5000;
// How long a device may take to answer a request of the tool's once connected.
constexpr qint64 Answer_Wait_ms = 10000;
constexpr qint64 Forever = -1;

const char* const Commands_Help =
    "Commands:\n"
    "  ports                  serial ports, and which of them answers as a KV-R4\n"
    "  info                   firmware version, generation, bus and protocol, bit rate,\n"
    "                         vehicle number, bus state\n"
    "  read CAR.cfg           the device's configuration into a vehicle file\n"
    "  write CAR.cfg          a vehicle file's configuration to the device, read back and\n"
    "                         compared; the fields the device did not keep are listed\n"
    "  diff CAR.cfg           what differs between the device and the file\n"
    "  firmware FILE.hex      check and send a firmware file through the loader\n"
    "  listen [--seconds N]   listened frames on standard output, candump log format\n"
    "  values [--seconds N]   live values as CSV rows (the drive log's columns)\n"
    "\n"
    "Exit codes: 0 done and verified; 1 usage; 2 no device or the wrong device; 3 the device\n"
    "did not keep something (listed), or diff found differences; 4 the file is not valid (or\n"
    "read cannot write it); 5 the link was lost or the job was interrupted (a firmware\n"
    "transfer says how to finish it).";

TTool_Progress Progress;
TTool_View View(Progress);
bool Json = false;
QString Interrupted; // the signal that asked the tool to end, empty while none did

void Print_Json(const QJsonObject& in_Object) {
    std::printf("%s\n", QJsonDocument(in_Object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void Print_Line(const QString& in_Text) {
    std::printf("%s\n", qPrintable(in_Text));
    std::fflush(stdout);
}

// Says why the job failed (standard error, and standard output as JSON with --json).
int Fail(int in_Code, const QString& in_Text) {
    Progress.Say(in_Text);
    if (Json) Print_Json({{"error", in_Text}, {"exit", in_Code}});
    return in_Code;
}

// Runs the event loop until in_Done, an interrupt or in_Limit_ms (Forever: none); in_Done's
// result.
bool Run_Until(const std::function<bool()>& in_Done, qint64 in_Limit_ms) {
    QElapsedTimer wall;
    wall.start();
    // The wait for events is bounded, so that the time limit is seen without any event.
    QTimer wake;
    wake.start(50);
    while (!in_Done() && Interrupted.isEmpty() && (in_Limit_ms < 0 || wall.elapsed() < in_Limit_ms))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return in_Done();
}

// The link on in_Port alone, until the device there is identified: empty when it is, else why
// not (with the exit code in out_Code).
QString Connect(const QString& in_Port, qint64 in_Wait_ms, int& out_Code) {
    out_Code = Exit_Done;
    if (!Ports.ComPortKV || !Port_Name_Equal(Ports.ComPortKV->PortName(), in_Port)) {
        Progress.Step(QStringLiteral("connecting to %1").arg(in_Port));
        ECU_Close();
        Ports.Extra_Ports = {in_Port};
        Settings.ComPort_Name = in_Port;
        Create_Connect();
        // A port that cannot be opened has no device behind it now; only a wait for one
        // keeps trying.
        if (!Ports.ComPortKV && in_Wait_ms != Forever) {
            out_Code = Exit_No_Device;
            return QStringLiteral("No KV-R4 answered on %1.").arg(in_Port);
        }
    }
    Run_Until([] { return Session.Identified || KV.Program_Update; }, in_Wait_ms);
    if (Session.Identified && !KV.Program_Update) return {};
    out_Code = Interrupted.isEmpty() ? Exit_No_Device : Exit_Link_Lost;
    if (KV.Program_Update)
        return QStringLiteral("The device on %1 is not one this program supports.").arg(in_Port);
    if (!Interrupted.isEmpty()) return QStringLiteral("Interrupted: nothing was done.");
    return QStringLiteral("No KV-R4 answered on %1.").arg(in_Port);
}

// The ports to look at: those named, the simulated device's, or the system's.
QStringList Candidates(const QStringList& in_Named) {
    if (!in_Named.isEmpty()) return in_Named;
    Ports.Extra_Ports.clear();
    Ports.Enumerate = nullptr;
    Get_List_ComPort();
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    return Settings.ComPort_Box;
}

struct Port_Answer {
    QString Port;
    QString Device; // the session's text of the device; empty when none answered
};

QList<Port_Answer> Probe(const QStringList& in_Ports) {
    QList<Port_Answer> answers;
    for (const QString& port : in_Ports) {
        int code = 0;
        const bool found = Connect(port, Connect_Wait_ms, code).isEmpty();
        Kv_Device_Identity device = Session.Device;
        device.Port.clear(); // the list says it
        answers.append({port, found ? device.Text() : QString()});
        if (!Interrupted.isEmpty()) break;
    }
    return answers;
}

// The port of the one device among in_Named (none named: the system's ports), connected
// and identified; empty, with the exit code, when there is not exactly one.
QString Choose_Port(const QStringList& in_Named, bool in_Auto, int& out_Code) {
    const QStringList ports = Candidates(in_Named);
    if (!in_Auto) {
        if (const QString error = Connect(ports.first(), Connect_Wait_ms, out_Code);
            !error.isEmpty()) {
            Fail(out_Code, error);
            return {};
        }
        return ports.first();
    }
    if (ports.isEmpty()) {
        out_Code = Fail(Exit_No_Device, QStringLiteral("No serial port found."));
        return {};
    }
    QStringList answering;
    for (const Port_Answer& answer : Probe(ports))
        if (!answer.Device.isEmpty()) answering << answer.Port;
    if (answering.size() == 1) {
        int code = 0;
        if (Connect(answering.first(), Connect_Wait_ms, code).isEmpty()) return answering.first();
    }
    out_Code = Exit_No_Device;
    if (answering.isEmpty())
        Fail(Exit_No_Device,
             QStringLiteral("No KV-R4 answered on %1.").arg(ports.join(QStringLiteral(", "))));
    else
        Fail(Exit_No_Device, QStringLiteral("Several ports answer as a KV-R4: %1. Choose one "
                                            "with --port.")
                                 .arg(answering.join(QStringLiteral(", "))));
    return {};
}

// ---------------------------------------------------------------- commands

int Ports_Command(const QStringList& in_Named) {
    const QList<Port_Answer> answers = Probe(Candidates(in_Named));
    ECU_Close();
    QJsonArray list;
    for (const Port_Answer& answer : answers) {
        if (Json)
            list.append(QJsonObject{{"port", answer.Port},
                                    {"kvr4", !answer.Device.isEmpty()},
                                    {"device", answer.Device}});
        else
            Print_Line(answer.Port + QStringLiteral("  ") +
                       (answer.Device.isEmpty() ? QStringLiteral("no KV-R4 answers")
                                                : answer.Device));
    }
    if (Json) Print_Json({{"ports", list}});
    return Interrupted.isEmpty() ? Exit_Done : Exit_Link_Lost;
}

int Info_Command(const QString& in_Port) {
    // A general-data answer after the identification says the bus's state.
    View.Bus_Status.clear();
    Run_Until([] { return !View.Bus_Status.isEmpty() || !KV.Device_Connect; }, Answer_Wait_ms);
    const QString format = CFG.Format ? QStringLiteral("29 bit") : QStringLiteral("11 bit");
    // Connected, or why not as the main window says it.
    const QString bus = KV.BUS_Connect ? QStringLiteral("connected") : View.Bus_Text;
    if (Json) {
        Print_Json({{"port", in_Port},
                    {"device", Session.Device.Caption},
                    {"firmware", Version_Text(KV.ECU_Version)},
                    {"generation", int(Session.Device.Generation)},
                    {"protocol", CFG_Default_Row().Name},
                    {"format", format},
                    {"bit_rate_kbaud", int(GetBitRate(CFG.Speed))},
                    {"vehicle", CFG.CAR_Data_Num},
                    {"bus_connected", KV.BUS_Connect},
                    {"bus", bus}});
    } else {
        const QList<std::pair<const char*, QString>> rows = {
            {"Port", in_Port},
            {"Device", Session.Device.Caption},
            {"Firmware", Version_Text(KV.ECU_Version)},
            {"Generation", QString::number(Session.Device.Generation)},
            {"Protocol", CFG_Default_Row().Name + QStringLiteral(", ") + format},
            {"Bit rate", QStringLiteral("%1 kbaud").arg(GetBitRate(CFG.Speed))},
            {"Vehicle", CFG.CAR_Data_Num.isEmpty() ? QStringLiteral("none") : CFG.CAR_Data_Num},
            {"Bus", bus}};
        for (const auto& [name, value] : rows)
            Print_Line(QStringLiteral("%1 %2").arg(QLatin1String(name) + QLatin1Char(':'), -12).arg(value));
    }
    return KV.Device_Connect ? Exit_Done : Fail(Exit_Link_Lost, QStringLiteral("The link was lost."));
}

int Read_Command(const QString& in_File) {
    CFG_Load_Data_CAR(); // the vehicle data of the device's vehicle file travel with it
    if (const QString error = CFG_Save_File(in_File); !error.isEmpty())
        return Fail(Exit_Bad_File, error);
    const QString number = CFG_File_Number(in_File);
    // A vehicle file's name is its number: written back, this one renames the device.
    if (number != CFG.CAR_Data_Num)
        Progress.Say(QStringLiteral("The device holds %1; written back, %2 gives it the vehicle "
                                    "number \"%3\".")
                         .arg(CFG.CAR_Data_Num.isEmpty()
                                  ? QStringLiteral("no vehicle number")
                                  : QStringLiteral("the vehicle number \"%1\"").arg(CFG.CAR_Data_Num),
                              QFileInfo(in_File).fileName(), number));
    if (!Progress.Quiet && !Json)
        Progress.Step(QStringLiteral("%1 written").arg(in_File));
    return Exit_Done;
}

// The device's configuration with the file's fields on top; empty when the file is not valid.
std::optional<CFG_Record> File_Over_Device(const QString& in_File, CAR_Record& out_CAR,
                                           QString& out_Error) {
    CFG_Record file = CFG;
    out_Error = CFG_Check_Load_File(in_File, file, out_CAR);
    if (!out_Error.isEmpty()) return std::nullopt;
    return file;
}

int Diff_Command(const QString& in_File) {
    CAR_Record car;
    QString error;
    const std::optional<CFG_Record> file = File_Over_Device(in_File, car, error);
    if (!file) return Fail(Exit_Bad_File, error);
    const QList<CFG_Field> fields = CFG_Fields_Differing(CFG, *file);
    QJsonArray list;
    for (const CFG_Field field : fields) {
        const QString device = CFG_Field_Text(field, CFG);
        const QString in_file = CFG_Field_Text(field, *file);
        if (Json)
            list.append(QJsonObject{
                {"field", CFG_Field_Name(field)}, {"device", device}, {"file", in_file}});
        else
            Print_Line(QStringLiteral("%1: device %2, file %3")
                           .arg(CFG_Field_Name(field), device, in_file));
    }
    if (Json) Print_Json({{"file", in_File}, {"same", fields.isEmpty()}, {"differences", list}});
    else if (fields.isEmpty())
        Print_Line(QStringLiteral("The device holds what %1 says.").arg(QFileInfo(in_File).fileName()));
    return fields.isEmpty() ? Exit_Done : Exit_Not_Kept;
}

struct Job_Result {
    int Code = Exit_Done;
    QString Text;
};

Job_Result Write_Job(const QString& in_File) {
    CAR_Record car;
    QString error;
    const std::optional<CFG_Record> file = File_Over_Device(in_File, car, error);
    if (!file) return {Exit_Bad_File, error};
    View.Verified = false;
    if (!CFG_Write_Request(CFG_Edit_Between(CFG, *file), &car, MSG_Parent_GEN))
        return {Exit_No_Device, QStringLiteral("The configuration was not written.")};
    Progress.Step(QStringLiteral("writing %1").arg(QFileInfo(in_File).fileName()));
    bool reading = false;
    View.Writing = true;
    Run_Until(
        [&reading] {
            if (SCR_Answer.CFG_Verify && !reading) {
                reading = true;
                Progress.Step(QStringLiteral("reading back"));
            }
            return View.Verified || !KV.Device_Connect;
        },
        Answer_Wait_ms);
    View.Writing = false;
    if (!View.Verified)
        return {Exit_Link_Lost,
                QStringLiteral("The device did not confirm the configuration: the link was "
                               "lost or the tool interrupted before its read-back. Write it "
                               "again.")};
    return {View.Not_Kept.isEmpty() ? Exit_Done : Exit_Not_Kept,
            QString(View.Verify_Text).replace(QLatin1Char('\n'), QLatin1Char(' '))};
}

void Print_Write_Result(const QString& in_File, const Job_Result& in_Result) {
    if (Json)
        Print_Json({{"file", in_File},
                    {"device", Session.Device.Text()},
                    {"kept", in_Result.Code == Exit_Done},
                    {"not_kept", QJsonArray::fromStringList(View.Verified ? View.Not_Kept
                                                                          : QStringList())},
                    {"message", in_Result.Text},
                    {"exit", in_Result.Code}});
    else
        Print_Line(in_Result.Text);
}

// in_Text as one word of a command to copy into a shell.
QString Shell_Word(const QString& in_Text) {
    return in_Text.contains(QLatin1Char(' ')) ? QLatin1Char('"') + in_Text + QLatin1Char('"')
                                               : in_Text;
}

// What the device is left with when a firmware job ends before its transfer did.
QString Firmware_State(const QString& in_Port, const QString& in_File) {
    if (LDR.LDR_Open_File || LDR.LDR_Rapeat_Flag)
        return QStringLiteral("The firmware transfer stopped at %1 of %2 bytes: the device holds "
                              "part of the new firmware and must not be put to use. Finish it "
                              "with: kvr4-tool --port %3 firmware %4 (it starts again from the "
                              "first block).")
            .arg(LDR.LDR_Progress_Value)
            .arg(LDR.LDR_Progress_Max)
            .arg(Shell_Word(in_Port), Shell_Word(in_File));
    if (KV.Loader_Connect)
        return QStringLiteral("Nothing of the firmware was sent: the device waits in its loader "
                              "with its firmware unchanged; its next request or power-up starts "
                              "its program.");
    return QStringLiteral("Nothing of the firmware was sent: the device runs its program as "
                          "before.");
}

Job_Result Firmware_Job(const QString& in_Port, const QString& in_File) {
    View.Loader_Pressed = true;
    LDR_Btn_Connect_Push();
    Progress.Step(QStringLiteral("connecting to the loader"));
    Run_Until([] { return KV.Loader_Connect; }, Answer_Wait_ms);
    if (!KV.Loader_Connect) return {Exit_Link_Lost, Firmware_State(in_Port, in_File)};
    // Checked again, as a pick in the window's list is: the file may have changed.
    KV.HEX_FileFullPath = in_File;
    if (!LDR_Check_HEX_File_Show().Load_Enabled)
        return {Exit_Bad_File, QString::fromLatin1(LDR_Caption_Not_Compatible)};
    const QString file_caption = View.Caption;
    View.Bar_Text = QStringLiteral("firmware");
    LDR_Btn_Load_Push();
    Run_Until(
        [] {
            return !LDR.LDR_Programming || LDR.LDR_Rapeat_Flag ||
                   LDR.LDR_Resume != LDR_Resume_State::None;
        },
        Forever);
    Progress.End();
    if (View.Caption != QLatin1String(LDR_Caption_Completed)) {
        if (LDR.LDR_Programming || LDR.LDR_Rapeat_Flag)
            return {Exit_Link_Lost, Firmware_State(in_Port, in_File)};
        return {Exit_Bad_File, View.Caption}; // the file went missing or changed while sent
    }
    // Released at once, as the loader's timer would: the device's program must answer again.
    LDR_Timer_Tick();
    Progress.Step(QStringLiteral("waiting for the device's program"));
    View.Caption.clear();
    auto answers = [] {
        return Session.Identified && !KV.Loader_Connect && View.Caption == Session.Device.Caption;
    };
    if (!Run_Until(answers, Answer_Wait_ms))
        return {Exit_Link_Lost,
                QStringLiteral("The firmware was sent, but the device's program did not answer "
                               "after it.")};
    return {Exit_Done, QStringLiteral("Firmware sent: %1; the device answers as %2.")
                           .arg(file_caption, Session.Device.Caption)};
}

// Copies what the core has added to in_Path since the last call to standard output.
class TFile_Follower {
public:
    void Follow(const QString& in_Path) {
        if (in_Path.isEmpty()) return;
        if (in_Path != FPath) {
            FPath = in_Path;
            FOffset = 0;
        }
        QFile file(FPath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(FOffset)) return;
        const QByteArray bytes = file.readAll();
        FOffset += bytes.size();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }

private:
    QString FPath;
    qint64 FOffset = 0;
};

// Runs for in_Seconds (none: until interrupted) while the link holds.
int Run_For(int in_Seconds) {
    Run_Until([] { return !KV.Device_Connect; }, in_Seconds < 0 ? Forever : in_Seconds * 1000LL);
    if (!KV.Device_Connect && Interrupted.isEmpty())
        return Fail(Exit_Link_Lost, QStringLiteral("The link was lost."));
    return Exit_Done;
}

int Listen_Command(int in_Seconds) {
    Run_Until([] { return KV.BUS_Connect || !KV.Device_Connect; }, Answer_Wait_ms);
    if (!KV.BUS_Connect || !CFG.Bus)
        return Fail(Exit_No_Device, QStringLiteral("Listening works on a vehicle's internal bus "
                                                   "(J1939), and the device is not on one."));
    TFile_Follower follower;
    View.On_Frames = [&follower] { follower.Follow(LSN_Capture.Path); };
    LSN_Set_Listen_Mode(true);
    Session_Queue_Bit(Bit_CMD_Listen_On);
    Progress.Step(QStringLiteral("listening"));
    const int code = Run_For(in_Seconds);
    LSN_Set_Listen_Mode(false);
    const QString error = LSN_Session_End();
    View.On_Frames = nullptr;
    if (KV.Device_Connect) {
        // The device is left as it was found: not listening.
        Session_Queue_Bit(Bit_CMD_Listen_Off);
        const QString interrupted = std::exchange(Interrupted, QString());
        Run_Until([] { return (KV.CAN_Status & CAN_Status_Listen) == 0 || !KV.Device_Connect; },
                  Answer_Wait_ms);
        Interrupted = interrupted;
    }
    if (!error.isEmpty()) return Fail(Exit_Bad_File, error);
    return code;
}

int Values_Command(int in_Seconds) {
    if (const QString error = REC_Start(); !error.isEmpty()) return Fail(Exit_Bad_File, error);
    TFile_Follower follower;
    follower.Follow(REC.Path); // the header first
    View.On_Values = [&follower] { follower.Follow(REC.Path); };
    Progress.Step(QStringLiteral("recording live values to %1").arg(REC.Path));
    const int code = Run_For(in_Seconds);
    follower.Follow(REC.Path);
    View.On_Values = nullptr;
    REC_Stop();
    return code;
}

// One device of --each: its result on a line of its own.
int Each_Job(const QString& in_Port, const QString& in_Command, const QString& in_File) {
    const Job_Result result =
        in_Command == QLatin1String("write") ? Write_Job(in_File) : Firmware_Job(in_Port, in_File);
    if (in_Command == QLatin1String("write")) {
        Print_Write_Result(in_File, result);
    } else if (Json) {
        Print_Json({{"file", in_File},
                    {"device", Session.Device.Text()},
                    {"message", result.Text},
                    {"exit", result.Code}});
    } else {
        Print_Line(Session.Device.Text() + QStringLiteral(": ") + result.Text);
    }
    return result.Code;
}

int Each_Command(const QString& in_Port, const QString& in_Command, const QString& in_File) {
    int worst = Exit_Done;
    for (;;) {
        Progress.Step(QStringLiteral("waiting for a device on %1").arg(in_Port));
        int code = 0;
        if (!Connect(in_Port, Forever, code).isEmpty()) {
            if (!Interrupted.isEmpty()) return worst;
            Progress.Say(QStringLiteral("The device on %1 is not one this program supports.")
                             .arg(in_Port));
        } else {
            worst = std::max(worst, Each_Job(in_Port, in_Command, in_File));
            if (!Interrupted.isEmpty()) return worst;
        }
        Progress.Step(QStringLiteral("done: unplug the device"));
        Run_Until([] { return !KV.Device_Connect && !KV.Loader_Connect; }, Forever);
        if (!Interrupted.isEmpty()) return worst;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvr4-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVR4_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up, checks and updates KV-R4 CAN controllers from a terminal and "
                       "from scripts.\n\n") +
        QLatin1String(Commands_Help));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port_option(
        QStringLiteral("port"),
        QStringLiteral("The serial port of the device; \"auto\" (the default) takes the one port "
                       "that answers as a KV-R4. Given more than once, the one of these."),
        QStringLiteral("name"), QStringLiteral("auto"));
    const QCommandLineOption simulator_option(
        QStringLiteral("simulator"), QStringLiteral("Use the built-in simulated KV-R4."));
    const QCommandLineOption json_option(
        QStringLiteral("json"),
        QStringLiteral("info, diff, write's result and errors as JSON on standard output."));
    const QCommandLineOption quiet_option(
        QStringLiteral("quiet"), QStringLiteral("No progress on standard error."));
    const QCommandLineOption each_option(
        QStringLiteral("each"),
        QStringLiteral("With write and firmware: wait for a device, do the job, print the result, "
                       "wait until it is unplugged, and again until interrupted."));
    const QCommandLineOption seconds_option(
        QStringLiteral("seconds"),
        QStringLiteral("With listen and values: stop after <N> seconds (default: when "
                       "interrupted)."),
        QStringLiteral("N"));
    parser.addOptions(
        {port_option, simulator_option, json_option, quiet_option, each_option, seconds_option});
    TSim_Fault_Options faults;
    faults.Add_To(parser, QStringLiteral("With --simulator: simulated device fault. "));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("ports, info, read, write, diff, firmware, "
                                                "listen or values."));
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The vehicle file (read, write, diff) or the "
                                                "firmware file (firmware)."),
                                 QStringLiteral("[file]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "kvr4-tool: %s\n", qPrintable(parser.errorText()));
        return Exit_Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return Exit_Done;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kvr4-tool %s\n", KVR4_VERSION);
        return Exit_Done;
    }
    Json = parser.isSet(json_option);
    Progress.Quiet = parser.isSet(quiet_option);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    const QStringList with_file = {QStringLiteral("read"), QStringLiteral("write"),
                                   QStringLiteral("diff"), QStringLiteral("firmware")};
    const QStringList without_file = {QStringLiteral("ports"), QStringLiteral("info"),
                                      QStringLiteral("listen"), QStringLiteral("values")};
    auto usage = [](const QString& in_Text) {
        std::fprintf(stderr, "kvr4-tool: %s\nSee kvr4-tool --help.\n", qPrintable(in_Text));
        if (Json) Print_Json({{"error", in_Text}, {"exit", Exit_Usage}});
        return Exit_Usage;
    };
    if (command.isEmpty()) return usage(QStringLiteral("no command given"));
    if (!with_file.contains(command) && !without_file.contains(command))
        return usage(QStringLiteral("unknown command \"%1\"").arg(command));
    if (with_file.contains(command) && arguments.size() != 2)
        return usage(QStringLiteral("%1 takes one file").arg(command));
    if (without_file.contains(command) && arguments.size() != 1)
        return usage(QStringLiteral("%1 takes no file").arg(command));
    if (parser.isSet(each_option) && command != QLatin1String("write") &&
        command != QLatin1String("firmware"))
        return usage(QStringLiteral("--each goes with write and firmware"));
    int seconds = -1;
    if (parser.isSet(seconds_option)) {
        bool ok = false;
        seconds = parser.value(seconds_option).toInt(&ok);
        if (!ok || seconds < 0) return usage(QStringLiteral("--seconds takes a number of seconds"));
        if (command != QLatin1String("listen") && command != QLatin1String("values"))
            return usage(QStringLiteral("--seconds goes with listen and values"));
    }
    QStringList named = parser.values(port_option);
    named.removeAll(QStringLiteral("auto"));
    const bool simulator = parser.isSet(simulator_option);
    if (simulator && !named.isEmpty())
        return usage(QStringLiteral("--simulator and --port name two devices"));
    // Listening works on a vehicle's internal bus: there the simulated device has frames.
    Sim_Settings simulated;
    simulated.J1939 = command == QLatin1String("listen");
    if (const QString error = faults.Apply(parser, simulated); !error.isEmpty())
        return usage(error);
    const QString file = arguments.size() > 1 ? QFileInfo(arguments[1]).absoluteFilePath() : QString();

    // The file is checked before any device is looked for: a bad file touches none.
    if (command == QLatin1String("firmware")) {
        KV.HEX_FileFullPath = file;
        if (!LDR_Check_HEX_File().Load_Enabled)
            return Fail(Exit_Bad_File, QStringLiteral("%1: %2").arg(
                                           arguments[1], QLatin1String(LDR_Caption_Not_Compatible)));
    }

    // The windows' folders and settings; the settings are read, never saved.
    Set_Application_Paths();
    if (const QString taken = Lock_User_Folder(); !taken.isEmpty())
        return Fail(Exit_No_Device, taken);
    Create_Settings();
    Copy_Default_Command_Files();
    CFG_Set_Data(CFG_Default_Number);
    if (command == QLatin1String("write") || command == QLatin1String("diff")) {
        CFG_Record record = CFG;
        CAR_Record car;
        if (const QString error = CFG_Check_Load_File(file, record, car); !error.isEmpty())
            return Fail(Exit_Bad_File, error);
    }

    TQt_Clock clock;
    Create_Timers(clock);
    ECU_Set_Timers();
    LDR_Install_Steps();
    View.Install();
    if (!Signals_Install_Close([](const QString& in_Signal) { Interrupted = in_Signal; }))
        Progress.Say(QStringLiteral("Cannot catch SIGINT: Ctrl+C ends the tool at once."));
    // Only the ports named are opened: the link's own search never wanders to another.
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    Settings.ComPort_Run_Only = true;
    auto device = std::make_shared<TSim_Device>(simulated);
    if (simulator) {
        named = {Simulated_Port_Name};
        Ports.Factory = [&clock, device](const QString& in_Name) -> std::unique_ptr<TComPort> {
            if (!Port_Name_Equal(in_Name, Simulated_Port_Name)) return nullptr;
            return std::make_unique<TSim_ComPort>(clock, device, Simulated_Port_Name);
        };
        faults.Start_Silence([device](bool in_Silent) { device->Settings().Silent = in_Silent; });
    }

    int code = Exit_Done;
    if (command == QLatin1String("ports")) {
        code = Ports_Command(named);
    } else {
        const QString port = Choose_Port(named, named.size() != 1, code);
        if (!port.isEmpty()) {
            if (parser.isSet(each_option)) {
                code = Each_Command(port, command, file);
            } else if (command == QLatin1String("info")) {
                code = Info_Command(port);
            } else if (command == QLatin1String("read")) {
                code = Read_Command(file);
            } else if (command == QLatin1String("diff")) {
                code = Diff_Command(file);
            } else if (command == QLatin1String("write")) {
                // A read-back is the result; anything else is an error.
                const Job_Result result = Write_Job(file);
                if (View.Verified)
                    Print_Write_Result(file, result);
                else
                    Fail(result.Code, result.Text);
                code = result.Code;
            } else if (command == QLatin1String("firmware")) {
                const Job_Result result = Firmware_Job(port, arguments[1]);
                if (result.Code == Exit_Done) {
                    if (Json) Print_Json({{"message", result.Text}, {"exit", 0}});
                    else Print_Line(result.Text);
                } else {
                    Fail(result.Code, result.Text);
                }
                code = result.Code;
            } else if (command == QLatin1String("listen")) {
                code = Listen_Command(seconds);
            } else {
                code = Values_Command(seconds);
            }
        }
    }
    Progress.End();

    ECU_Close();
    View.Uninstall();
    Ports = {}; // the serial ports go while the application object still exists
    Destroy_Timers();
    return code;
}
