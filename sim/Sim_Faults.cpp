/*
 * Turns fault options from the command line into device settings and a timed silence. Add_To must
 * run before parsing and Apply after it. Apply writes the device faults into the caller's settings
 * but keeps the silence times in the object, where Start_Silence picks them up.
 */
#include "sim/Sim_Faults.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// A whole number in in_Min..in_Max from option in_Option, when it was given.
bool Number(const QCommandLineParser& in_Parser, const QCommandLineOption& in_Option, int in_Min,
            int in_Max, int& out_Value, QString& io_Error) {
    // False means absent or invalid; only the invalid case writes io_Error, so a later bad option
    // replaces an earlier message.
    if (!in_Parser.isSet(in_Option)) return false;
    bool ok = false;
    const int value = in_Parser.value(in_Option).toInt(&ok);
    if (!ok || value < in_Min || value > in_Max) {
        io_Error = QStringLiteral("--%1 takes a number %2..%3")
                       .arg(in_Option.names().constFirst())
                       .arg(in_Min)
                       .arg(in_Max);
        return false;
    }
    out_Value = value;
    return true;
}

} // namespace

void TSim_Fault_Options::Add_To(QCommandLineParser& io_Parser, const QString& in_Lead) const {
    // Copies, because the members are const; the parser finds options by name, so Apply can still
    // query with the members.
    for (QCommandLineOption option : {FDrop, FAlter, FSilent_At, FSilent_For, FCut_Write, FCut_Block}) {
        option.setDescription(in_Lead + option.description());
        io_Parser.addOption(option);
    }
}

QString TSim_Fault_Options::Apply(const QCommandLineParser& in_Parser, Sim_Settings& io_Settings) {
    QString error;
    int value = 0;
    if (in_Parser.isSet(FDrop) && in_Parser.isSet(FAlter))
        return QStringLiteral("--drop-config-byte and --alter-config-byte exclude each other");
    // Byte 3 is index 0 of the block; with a 64-byte block, 67 and up alter nothing.
    if (Number(in_Parser, FDrop, 3, Sim_Frame_Max, value, error)) io_Settings.CFG_Fault_Byte = value;
    if (Number(in_Parser, FAlter, 3, Sim_Frame_Max, value, error)) {
        io_Settings.CFG_Fault_Byte = value;
        io_Settings.CFG_Fault_Alter = true;
    }
    if (Number(in_Parser, FCut_Write, 1, 1000, value, error))
        io_Settings.CFG_Write_Lost_Frames = value;
    if (Number(in_Parser, FCut_Block, 1, 100000, value, error))
        io_Settings.Loader.Lost_At_Block = value;
    if (Number(in_Parser, FSilent_At, 0, 86400000, value, error)) FSilent_At_ms = value;
    // isSet ignores an option's default value, so the 5000 is repeated here.
    FSilent_For_ms = 5000;
    if (Number(in_Parser, FSilent_For, 1, 86400000, value, error)) FSilent_For_ms = value;
    return error;
}

void TSim_Fault_Options::Start_Silence(const std::function<void(bool)>& in_Set_Silent) const {
    // -1 means no silence was asked for; 0 is a valid start.
    if (FSilent_At_ms < 0) return;
    QObject* app = QCoreApplication::instance();
    // The lambda holds its own copy of the callback, which must stay callable until the second
    // timer fires.
    QTimer::singleShot(FSilent_At_ms, app, [in_Set_Silent] { in_Set_Silent(true); });
    QTimer::singleShot(FSilent_At_ms + FSilent_For_ms, app,
                       [in_Set_Silent] { in_Set_Silent(false); });
}
