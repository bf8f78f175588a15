// kvr4-dbc: moves signals between CAN databases (.dbc) and the program's command files, with
// the code the command editor's import and export run.
//
//   kvr4-dbc import DATABASE.dbc COMMANDFILE
//   kvr4-dbc export COMMANDFILE DATABASE.dbc

#include "commands/Kv_DBC.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

void Print(std::FILE* in_File, const QString& in_Text) {
    std::fputs(in_Text.toLocal8Bit().constData(), in_File);
    std::fputc('\n', in_File);
}

int Fail(const QString& in_Text) {
    Print(stderr, QStringLiteral("kvr4-dbc: ") + in_Text);
    return 1;
}

void Print_List(const QString& in_Title, const QStringList& in_Lines) {
    if (in_Lines.isEmpty()) return;
    Print(stdout, in_Title);
    for (const QString& line : in_Lines)
        Print(stdout, QStringLiteral("  ") + line);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvr4-dbc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVR4_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Imports the signals of a CAN database (.dbc) into a KV-R4 command file, or exports a\n"
        "command file as a CAN database.\n"
        "\n"
        "import adds every signal the device can report to the command file (made when\n"
        "missing), each with a formula that gives the database's value, and lists the\n"
        "signals it skipped and why.\n"
        "export writes one message per identifier and one signal per entry whose formula\n"
        "gives a factor and offset of one field of bits (unsigned or signed, either byte\n"
        "order), as the import writes them, and lists the entries it skipped and why.\n"
        "\n"
        "A command file named after an OBD preset (J1979.ini) holds OBD-II PIDs: they are\n"
        "read from and written as the OBD-II answer 7E8, multiplexed by the PID.\n"
        "\n"
        "Exit status: 0 when done, 1 when the database is malformed or a file could not be\n"
        "read or written (nothing is written then), 2 for wrong arguments."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption obd_opt(
        QStringLiteral("obd"), QStringLiteral("The command file is one of the OBD connector."));
    const QCommandLineOption can_opt(
        QStringLiteral("can"), QStringLiteral("The command file is one of an internal CAN bus."));
    parser.addOptions({obd_opt, can_opt});
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("import DATABASE.dbc COMMANDFILE, or export COMMANDFILE DATABASE.dbc."),
        QStringLiteral("import DATABASE.dbc COMMANDFILE | export COMMANDFILE DATABASE.dbc"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (args.size() != 3 ||
        (command != QLatin1String("import") && command != QLatin1String("export"))) {
        Print(stderr, QStringLiteral("Usage: kvr4-dbc import DATABASE.dbc COMMANDFILE\n"
                                     "       kvr4-dbc export COMMANDFILE DATABASE.dbc"));
        return 2;
    }
    if (parser.isSet(obd_opt) && parser.isSet(can_opt)) {
        Fail(QStringLiteral("--obd and --can exclude each other"));
        return 2;
    }
    const bool import = command == QLatin1String("import");
    const QString command_file = import ? args[2] : args[1];
    const bool obd =
        parser.isSet(obd_opt) || (!parser.isSet(can_opt) && DBC_Is_OBD_File(command_file));

    // Files are written only to a named folder: a bare name is the working folder's.
    const QString written = QFileInfo(args[2]).absoluteFilePath();
    const DBC_Report report =
        import ? DBC_Import_File(args[1], written, obd) : DBC_Export_File(args[1], written, obd);
    if (!report.Error.isEmpty()) return Fail(report.Error);
    if (import) {
        Print(stdout,
              QStringLiteral("Signals imported into %1: %2").arg(args[2]).arg(report.Done.size()));
        Print_List(QStringLiteral("Imported:"), report.Done);
        Print_List(QStringLiteral("Signals skipped: %1").arg(report.Skipped.size()),
                   report.Skipped);
    } else {
        Print(stdout,
              QStringLiteral("Entries exported to %1: %2").arg(args[2]).arg(report.Done.size()));
        Print_List(QStringLiteral("Exported:"), report.Done);
        Print_List(QStringLiteral("Entries skipped: %1").arg(report.Skipped.size()),
                   report.Skipped);
    }
    return 0;
}
