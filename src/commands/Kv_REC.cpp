#include "commands/Kv_REC.h"

#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "util/Unit_Files.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

REC_Record REC;

void Kv_REC_Reset() {
    REC = {};
}

namespace {

QString Hex(std::uint32_t in_Value, int in_Digits) {
    return QString::number(in_Value, 16).toUpper().rightJustified(in_Digits, u'0');
}

// Writes one row; a failure ends the session with the rows before it.
QString Write_Row(const QByteArray& in_Row) {
    const QString error = File_Append(REC.Path, in_Row + "\r\n");
    if (!error.isEmpty()) {
        REC.On = false;
        return File_Save_Message(REC.Path, error);
    }
    ++REC.Rows;
    return {};
}

QByteArray Time_Text() {
    return Csv_Time(Timers_Now()).toUtf8();
}

} // namespace

QString REC_Start(const QString& in_Path) {
    REC_Stop();
    QString path = in_Path;
    if (path.isEmpty()) {
        const QString folder = Get_PathCombine(KV.User_File_Path, QLatin1String(REC_Folder_Name));
        // Named without colons, which some systems refuse in file names; a second session
        // within the same second gets a number.
        const QString stem = Get_PathCombine(
            folder, Timers_Now().toUTC().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
        path = stem + QStringLiteral(".csv");
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = stem + QStringLiteral("_%1.csv").arg(n);
        QDir().mkpath(folder);
    } else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        return File_Save_Message(path, QStringLiteral("the file exists already"));
    }
    const QString error = File_Append(path, QByteArrayView(REC_Header));
    if (!error.isEmpty()) return File_Save_Message(path, error);
    REC.On = true;
    REC.Path = path;
    REC.Rows = 0;
    REC.At_Gap = true;
    return {};
}

void REC_Stop() {
    REC.On = false;
}

QString REC_Add_Value(int in_Slot, std::uint32_t in_Code, std::uint8_t in_A, std::uint8_t in_B,
                      const QString& in_Value, const QString& in_Name, const QString& in_Unit) {
    if (!REC.On) return {};
    bool number = false;
    const double value = QLocale::c().toDouble(in_Value.trimmed(), &number);
    const QString shown = number && std::isfinite(value) ? in_Value.trimmed() : QString();
    REC.At_Gap = false;
    const QString fields =
        QStringLiteral("%1,%2,%3 %4,%5,")
            .arg(QString::number(in_Slot), Hex(in_Code, 8), Hex(in_A, 2), Hex(in_B, 2), shown);
    return Write_Row(Time_Text() + ',' + fields.toUtf8() + ',' + Csv_Field(in_Name) + ',' +
                     Csv_Field(in_Unit));
}

QString REC_Add_Gap(const char* in_Event) {
    if (!REC.On || REC.At_Gap) return {};
    REC.At_Gap = true;
    return Write_Row(Time_Text() + ",,,,," + in_Event + ",,");
}
