#include "app/Kv_Paths.h"

#include "app/Kv_Variables.h"
#include "util/Unit_Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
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

void Set_Program_Paths() {
    KV.Language_File_Path = KV.Application_Path + QStringLiteral("Language");
    KV.Styles_File_Path = KV.Application_Path + QStringLiteral("Styles");
    KV.HEX_File_Path = KV.Application_Path + QStringLiteral("Hex");
    KV.Database_File_Path = KV.Application_Path + QStringLiteral("Database");
}

void Clear_User_Paths() {
    for (QString* path : {&KV.User_File_Path, &KV.Settings_File_Path, &KV.Config_File_Path,
                          &KV.CMD_File_Path, &KV.LOG_File_Path, &KV.User_Language_File_Path,
                          &KV.User_Styles_File_Path, &KV.User_HEX_File_Path})
        path->clear();
    Set_Program_Paths();
}

// Why in_Folder cannot hold the user's files; empty when it can.
QString Folder_Problem(const QString& in_Folder) {
    const QString name = QDir::toNativeSeparators(in_Folder);
    // Without its trailing separator: a file in the folder's place is then seen as a file.
    const QFileInfo info = Folder_Info(QDir::cleanPath(in_Folder));
    if (!info.exists()) return QStringLiteral("Cannot create the folder %1").arg(name);
    if (!info.isDir()) return QStringLiteral("%1 is not a folder").arg(name);
    if (!info.isWritable()) return QStringLiteral("The folder %1 is read-only").arg(name);
    return {};
}

} // namespace

QString Get_PathCombine(const QString& in_Path, const QString& in_Name) {
    // An empty folder means the working folder, never the root.
    if (in_Path.isEmpty()) return in_Name;
    return With_Separator(in_Path) + in_Name;
}

void Set_Application_Paths() {
    // Without HOME the system's documents folder is one at the root: no place of the user's.
    const bool home = Home_Folder_Known();
    Set_Application_Paths(QCoreApplication::applicationDirPath(),
                          home ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : QString());
}

bool Home_Folder_Known() {
#ifdef Q_OS_WIN
    return true;
#else
    return !qEnvironmentVariableIsEmpty("HOME");
#endif
}

void Set_Application_Paths(const QString& in_Exe_Dir, const QString& in_Documents_Dir) {
    const QString app_name_ = QStringLiteral("KV-R4");
    const QString exe_dir = QDir::fromNativeSeparators(in_Exe_Dir);
    const QString path_ = exe_dir.isEmpty() ? QString() : With_Separator(exe_dir);
    const QString documents = QDir::fromNativeSeparators(in_Documents_Dir);
    QString shared_path_ = documents.isEmpty() ? QString() : With_Separator(documents);
    QString app_firm_;
    const QString installed = Prefix_Data_Folder(path_);

    const bool prefix = !installed.isEmpty() && Readable_Folder(installed);
    const bool development = !prefix && path_.contains(QLatin1String("Debug"));
    if (documents.isEmpty() && !development) {
        // No home folder: nothing is the user's, so nothing is made or saved.
        KV.Application_Path = prefix ? installed + Path_Sep : path_;
        Clear_User_Paths();
        return;
    }
    if (prefix) {
        // An installation prefix: the read-only files in share, the user files without a
        // vendor level.
        KV.Application_Path = installed + Path_Sep;
        shared_path_ += app_name_;
        Create_Folder(shared_path_);
        shared_path_ += Path_Sep;
    } else if (development) {
        // A development build: files beside the project, above the platform folder.
        qsizetype pos = Platform_Folder_Pos(path_, QStringLiteral("Win32"));
        if (pos < 0) pos = Platform_Folder_Pos(path_, QStringLiteral("Win64"));
        KV.Application_Path = pos < 0 ? QString() : path_.left(pos);
        // Files are only written to a named folder: the working one, named.
        shared_path_ = KV.Application_Path.isEmpty() ? With_Separator(QDir::currentPath())
                                                     : KV.Application_Path;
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
    Set_Program_Paths();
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

QStringList Get_Program_File_Names(const QString& in_User_Folder, const QString& in_Shipped_Folder,
                                   const QString& in_Ext, const QString& in_Current) {
    QStringList names;
    for (const QString& file : Get_Program_File_List(in_User_Folder, in_Shipped_Folder, in_Ext)) {
        const QString name = QFileInfo(file).completeBaseName();
        if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    }
    names.sort(Qt::CaseInsensitive);
    if (!in_Current.isEmpty() && !names.contains(in_Current)) names << in_Current;
    return names;
}

QString Lock_User_Folder() {
    if (KV.User_Folder_Lock || KV.User_File_Path.isEmpty()) return {};
    auto lock = std::make_shared<QLockFile>(
        Get_PathCombine(KV.User_File_Path, QStringLiteral("KV-R4.lock")));
    // Held for the whole run: only a program that has ended (a kill, a crash) leaves it stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        KV.User_Folder_Lock = lock;
        return {};
    }
    // A folder that cannot hold the lock cannot hold the files either: said by
    // Get_Folder_Problems.
    if (lock->error() != QLockFile::LockFailedError) return {};
    qint64 pid = 0;
    QString host;
    QString app;
    const QString holder = lock->getLockInfo(&pid, &host, &app)
                               ? QStringLiteral(" (process %1 on %2)").arg(pid).arg(host)
                               : QString();
    return QStringLiteral("Another copy of KV-R4%1 is working with the folder %2. One program at a "
                          "time keeps its files there, so this copy does not start: close the "
                          "other one first.")
        .arg(holder, QDir::toNativeSeparators(KV.User_File_Path));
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
    const QString not_saved = QStringLiteral(": settings and files are not saved");
    if (KV.User_File_Path.isEmpty())
        texts << QStringLiteral("There is no home folder (HOME is not set)") + not_saved;
    else
        for (const QString& folder : {KV.User_File_Path, KV.Config_File_Path, KV.CMD_File_Path})
            if (const QString problem = Folder_Problem(folder); !problem.isEmpty()) {
                texts << problem + not_saved;
                break;
            }
    return texts.join(QStringLiteral(". "));
}
