#include "loader/Kv_LDR_Import.h"

#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "link/Kv_GEN_View.h"
#include "loader/Kv_LDR.h"
#include "util/Unit_Files.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr char Hex_Ext[] = ".hex";

bool Same_Contents(const QString& in_A, const QString& in_B) {
    const File_Read_Result a = File_Read_All(in_A, LDR_File_Cap);
    const File_Read_Result b = File_Read_All(in_B, LDR_File_Cap);
    return a.Status == File_Status::Read && b.Status == File_Status::Read && a.Data == b.Data;
}

// The name a copy of in_Source gets: its own, with the extension the list looks for.
QString Import_Name(const QString& in_Source) {
    const QString name = QFileInfo(in_Source).fileName();
    return name.endsWith(QLatin1String(Hex_Ext), Qt::CaseInsensitive)
               ? name
               : name + QLatin1String(Hex_Ext);
}

// Where in_Source goes in in_Folder: in_Name, or "name (n).hex" with the first n that is free
// or holds the same file already.
QString Import_Target(const QString& in_Source, const QString& in_Folder, const QString& in_Name) {
    const qsizetype dot = in_Name.size() - qsizetype(sizeof Hex_Ext - 1);
    QString target = Get_PathCombine(in_Folder, in_Name);
    for (int n = 2; QFileInfo::exists(target) && !Same_Contents(in_Source, target); ++n)
        target = Get_PathCombine(
            in_Folder,
            QStringLiteral("%1 (%2)%3").arg(in_Name.left(dot)).arg(n).arg(in_Name.mid(dot)));
    return target;
}

void Say(const QString& in_Text, std::uint32_t in_Color) {
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, in_Text, in_Color);
}

} // namespace

void LDR_Import_HEX_File(const QString& in_Path) {
    KV.HEX_FileFullPath = in_Path;
    if (!LDR_Check_HEX_File_Show().Load_Enabled) return;

    const QString folder = KV.User_HEX_File_Path;
    const QFileInfo source(in_Path);
    if (source.absoluteDir() == QDir(folder)) return; // it is in the list already

    const QString name = Import_Name(in_Path);
    const QString target = Import_Target(in_Path, folder, name);
    if (QFileInfo::exists(target)) { // the same file, copied before
        KV.HEX_FileFullPath = target;
        return;
    }
    QString error;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder cannot be made");
    } else {
        const File_Read_Result file = File_Read_All(in_Path, LDR_File_Cap);
        error = file.Status == File_Status::Read ? File_Save_All(target, file.Data)
                                                 : QStringLiteral("it cannot be read");
    }
    if (!error.isEmpty()) {
        Say(QStringLiteral("Cannot copy %1 to %2 (%3); it is loaded from where it is")
                .arg(source.fileName(), QDir::toNativeSeparators(folder), error),
            MSG_Color_Error);
        return;
    }
    KV.HEX_FileFullPath = target;
    const QString target_name = QFileInfo(target).fileName();
    if (target_name == name)
        Say(QStringLiteral("Copied to %1").arg(QDir::toNativeSeparators(target)), MSG_Color_Hint);
    else
        Say(QStringLiteral("%1 holds another %2: copied as %3")
                .arg(QDir::toNativeSeparators(folder), name, target_name),
            MSG_Color_Hint);
}
