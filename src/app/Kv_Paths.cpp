#include "app/Kv_Paths.h"

#include "app/Kv_Variables.h"
#include "util/Unit_Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QChar Path_Sep = QLatin1Char('/');

bool Ends_With_Separator(const QString& in_Path) {
    return in_Path.endsWith(QLatin1Char('/')) || in_Path.endsWith(QLatin1Char('\\'));
}

QString With_Separator(const QString& in_Path) {
    return Ends_With_Separator(in_Path) ? in_Path : in_Path + Path_Sep;
}

// The result of creating a folder is not examined: later file operations report their own.
void Create_Folder(const QString& in_Path) {
    if (!in_Path.isEmpty()) QDir().mkpath(in_Path);
}

// Position of a platform folder ("Win32", "Win64") as a whole folder name, or -1.
qsizetype Platform_Folder_Pos(const QString& in_Path, const QString& in_Name) {
    for (qsizetype pos = in_Path.indexOf(in_Name); pos >= 0;
         pos = in_Path.indexOf(in_Name, pos + 1)) {
        const qsizetype end = pos + in_Name.size();
        const bool starts = pos == 0 || in_Path.at(pos - 1) == Path_Sep;
        const bool ends = end == in_Path.size() || in_Path.at(end) == Path_Sep;
        if (starts && ends) return pos;
    }
    return -1;
}

// "<prefix>/share/kvr4" for a program folder "<prefix>/bin/", else empty.
QString Prefix_Data_Folder(const QString& in_Path) {
    const QString bin = QStringLiteral("/bin/");
    if (!in_Path.endsWith(bin)) return {};
    return in_Path.left(in_Path.size() - bin.size() + 1) + QStringLiteral("share/kvr4");
}

bool Is_Bin_Folder(const QString& in_Name) {
    return in_Name.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0;
}

// An empty folder is the working folder.
QFileInfo Folder_Info(const QString& in_Path) {
    return QFileInfo(in_Path.isEmpty() ? QStringLiteral(".") : in_Path);
}

// A folder whose files can be listed and read.
bool Readable_Folder(const QString& in_Path) {
    const QFileInfo info = Folder_Info(in_Path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

QString Get_PathCombine(const QString& in_Path, const QString& in_Name) {
    // An empty folder means the working folder, never the root.
    if (in_Path.isEmpty()) return in_Name;
    return With_Separator(in_Path) + in_Name;
}

void Set_Application_Paths() {
    Set_Application_Paths(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void Set_Application_Paths(const QString& in_Exe_Dir, const QString& in_Documents_Dir) {
    const QString app_name_ = QStringLiteral("KV-R4");
    const QString exe_dir = QDir::fromNativeSeparators(in_Exe_Dir);
    const QString path_ = exe_dir.isEmpty() ? QString() : With_Separator(exe_dir);
    const QString documents = QDir::fromNativeSeparators(in_Documents_Dir);
    // Without a documents folder the user files go to the working folder, never to the root.
    QString shared_path_ = documents.isEmpty() ? QString() : With_Separator(documents);
    QString app_firm_;
    const QString installed = Prefix_Data_Folder(path_);

    if (!installed.isEmpty() && Readable_Folder(installed)) {
        // An installation prefix: the read-only files in share, the user files without a
        // vendor level.
        KV.Application_Path = installed + Path_Sep;
        shared_path_ += app_name_;
        Create_Folder(shared_path_);
        shared_path_ += Path_Sep;
    } else if (path_.contains(QLatin1String("Debug"))) {
        // A development build: files beside the project, above the platform folder.
        qsizetype pos = Platform_Folder_Pos(path_, QStringLiteral("Win32"));
        if (pos < 0) pos = Platform_Folder_Pos(path_, QStringLiteral("Win64"));
        KV.Application_Path = pos < 0 ? QString() : path_.left(pos);
        shared_path_ = KV.Application_Path;
    } else {
        KV.Application_Path = path_;
        // The folder that holds the program's folder names the vendor. A "bin" folder is
        // no program's own folder (a build tree's or a prefix's) and no vendor either: such
        // a program shares the installed one's data folder.
        const qsizetype p1 = path_.lastIndexOf(Path_Sep, path_.size() - 2);
        const qsizetype p2 = p1 > 0 ? path_.lastIndexOf(Path_Sep, p1 - 1) : -1;
        if (p1 > 0 && p2 >= 0) app_firm_ = path_.mid(p2 + 1, p1 - p2 - 1);
        const QString own = path_.mid(p1 + 1, path_.size() - p1 - 2);
        if (Is_Bin_Folder(own) || Is_Bin_Folder(app_firm_)) app_firm_.clear();
        if (!app_firm_.isEmpty()) {
            shared_path_ += app_firm_;
            Create_Folder(shared_path_);
            shared_path_ += Path_Sep;
        }
        shared_path_ += app_name_;
        Create_Folder(shared_path_);
        shared_path_ += Path_Sep;
    }

    KV.User_File_Path = shared_path_;
    KV.Settings_File_Path = shared_path_ + app_name_ + QStringLiteral(".ini");
    KV.Config_File_Path = shared_path_ + QStringLiteral("Config");
    Create_Folder(KV.Config_File_Path);
    KV.Config_File_Path += Path_Sep;
    KV.CMD_File_Path = shared_path_ + QStringLiteral("Command");
    Create_Folder(KV.CMD_File_Path);
    KV.CMD_File_Path += Path_Sep;
    KV.LOG_File_Path = KV.CMD_File_Path + app_name_ + QStringLiteral(".cmd");
    KV.Language_File_Path = KV.Application_Path + QStringLiteral("Language");
    KV.Styles_File_Path = KV.Application_Path + QStringLiteral("Styles");
    KV.HEX_File_Path = KV.Application_Path + QStringLiteral("Hex");
    KV.Database_File_Path = KV.Application_Path + QStringLiteral("Database");
    KV.User_Language_File_Path = shared_path_ + QStringLiteral("Language");
    KV.User_Styles_File_Path = shared_path_ + QStringLiteral("Styles");
    KV.User_HEX_File_Path = shared_path_ + QStringLiteral("Hex");
}

QString Get_Program_File(const QString& in_User_Folder, const QString& in_Shipped_Folder,
                         const QString& in_Name) {
    const QString own = Get_PathCombine(in_User_Folder, in_Name);
    return QFileInfo(own).isFile() ? own : Get_PathCombine(in_Shipped_Folder, in_Name);
}

QStringList Get_Program_File_List(const QString& in_User_Folder, const QString& in_Shipped_Folder,
                                  const QString& in_Ext) {
    QStringList names = GetFileListByExt(in_User_Folder, in_Ext);
    // A development build has one folder for both.
    if (QDir::cleanPath(in_User_Folder) == QDir::cleanPath(in_Shipped_Folder)) return names;
    for (const QString& name : GetFileListByExt(in_Shipped_Folder, in_Ext))
        if (!names.contains(name)) names << name;
    return names;
}

QString Get_Folder_Problems() {
    QStringList missing;
    // The language folder is optional: without it the built-in English table answers.
    for (const QString& folder : {KV.Styles_File_Path, KV.HEX_File_Path})
        if (!Readable_Folder(folder)) missing << QDir::toNativeSeparators(folder);
    // A program in <prefix>/bin looked for them in <prefix>/share/kvr4 first.
    const QString installed = Prefix_Data_Folder(KV.Application_Path);
    if (!missing.isEmpty() && !installed.isEmpty())
        missing.prepend(QDir::toNativeSeparators(installed));
    QStringList texts;
    if (!missing.isEmpty())
        texts << QStringLiteral("Program files not found: ") + missing.join(QStringLiteral(", "));
    for (const QString& folder : {KV.User_File_Path, KV.Config_File_Path, KV.CMD_File_Path}) {
        const QFileInfo info = Folder_Info(folder);
        if (info.isDir() && info.isWritable()) continue;
        texts << QStringLiteral("Cannot create the folder %1: settings and files are not saved")
                     .arg(QDir::toNativeSeparators(folder));
        break;
    }
    return texts.join(QStringLiteral(". "));
}
