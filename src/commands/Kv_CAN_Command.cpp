#include "commands/Kv_CAN_Command.h"

#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_LSN_View.h"
#include "commands/Kv_Maths.h"
#include "config/Kv_CFG.h"
#include "util/IniFile.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Timers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

CMD_Data_Record CMD;
CMD_File_Record CMD_File;
LSN_Index_Record LSN_Index;
LSN_Capture_Record LSN_Capture;
LSN_Session_Record LSN_Session;

void Kv_CAN_Command_Reset() {
    CMD = {};
    CMD_File = {};
    LSN_Index = {};
    LSN_Capture = {};
    LSN_Session = {};
}

namespace {

const QString CMD_Section = QStringLiteral("CMD");
const QString Default_Commands_Folder = QStringLiteral(":/Command");
const QString LSN_Section = QStringLiteral("ID");

QString Entry_Section(int in_Index) {
    return QStringLiteral("CMD ") + QString::number(in_Index);
}

// Codes are written signed; a hand-edited file may hold the unsigned or hexadecimal form.
std::uint32_t Read_Code(const TIniFile& in_Ini, const QString& in_Section) {
    return static_cast<std::uint32_t>(in_Ini.ReadInteger(in_Section, QStringLiteral("Code"), 0));
}

bool Is_Hex_Digit(QChar in_Char) {
    const char16_t c = in_Char.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The frame text as it is printed: eight times two hexadecimal digits and a space.
bool Check_Line(const QString& in_Data) {
    if (in_Data.size() != LSN_Line_Size - 2) return false;
    for (int k = 0; k < in_Data.size(); ++k) {
        if (k % 3 == 2) {
            if (in_Data[k] != QLatin1Char(' ')) return false;
        } else if (!Is_Hex_Digit(in_Data[k])) {
            return false;
        }
    }
    return true;
}

// The shipped table of the current protocol's command file name.
QString Default_File_Path() {
    return Get_PathCombine(Default_Commands_Folder, QFileInfo(CMD_Get_File_Path()).fileName());
}

QString Data_File_Path(const QString& in_ID) {
    return Get_PathCombine(KV.CMD_File_Path, in_ID + QStringLiteral(".cmd"));
}

// Recording stats the index and appends to a data file for every frame, so these take the
// fewest system calls the platform offers: one stat; open, write and close.
#ifndef Q_OS_WIN
File_Stamp Stamp_Of(const QString& in_Path) {
    struct stat info {};
    if (::stat(QFile::encodeName(in_Path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtime) * 1000000000LL +
#ifdef Q_OS_MACOS
                                                   info.st_mtimespec.tv_nsec
#else
                                                   info.st_mtim.tv_nsec
#endif
    };
}
#else
File_Stamp Stamp_Of(const QString& in_Path) {
    const QFileInfo info(in_Path);
    if (!info.isFile()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}
#endif

// Sizes of the files of one folder, looked up relative to the open folder so that listing
// thousands of identifiers does not walk the whole path for each of them.
class Folder_Sizes {
public:
    explicit Folder_Sizes(const QString& in_Folder)
        : FFolder(in_Folder.isEmpty() ? QStringLiteral(".") : in_Folder) {
#ifndef Q_OS_WIN
        FFd = ::open(QFile::encodeName(FFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    ~Folder_Sizes() {
#ifndef Q_OS_WIN
        if (FFd >= 0) ::close(FFd);
#endif
    }
    Folder_Sizes(const Folder_Sizes&) = delete;
    Folder_Sizes& operator=(const Folder_Sizes&) = delete;

    // -1 when there is no such regular file.
    qint64 Size(const QString& in_Name) const {
#ifndef Q_OS_WIN
        struct stat info {};
        if (FFd < 0 || ::fstatat(FFd, QFile::encodeName(in_Name).constData(), &info, 0) != 0 ||
            !S_ISREG(info.st_mode))
            return -1;
        return static_cast<qint64>(info.st_size);
#else
        return Stamp_Of(Get_PathCombine(FFolder, in_Name)).Size;
#endif
    }

private:
    QString FFolder;
    int FFd = -1;
};

// The index's keys 1..Cnt in key order, whatever order or gaps the file has; a huge "Cnt"
// costs nothing since only keys that exist are visited.
QList<QString> Read_Index_IDs(const TIniFile& in_Ini, int in_Cnt) {
    QList<std::pair<int, QString>> keyed;
    for (const QString& key : in_Ini.ReadSection(LSN_Section)) {
        bool ok = false;
        const int n = key.toInt(&ok);
        if (!ok || n < 1 || n > in_Cnt) continue;
        keyed.append({n, in_Ini.ReadString(LSN_Section, key, QString())});
    }
    const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), by_key))
        std::stable_sort(keyed.begin(), keyed.end(), by_key);
    QList<QString> result;
    result.reserve(keyed.size());
    for (const auto& entry : keyed)
        result.append(entry.second);
    return result;
}

// Keeps the session going or stops it for good with in_Reason; false once stopped.
bool LSN_Session_Check(const QString& in_Reason) {
    if (!in_Reason.isEmpty() && LSN_Session.Stop_Reason.isEmpty())
        LSN_Session.Stop_Reason = in_Reason;
    return LSN_Session.Stop_Reason.isEmpty();
}

// Counts what a session writes, refusing what would pass its cap.
bool LSN_Session_Write(qint64 in_Bytes) {
    if (LSN_Session.Bytes + in_Bytes > LSN_Session_Bytes_Max)
        return LSN_Session_Check(
            QStringLiteral("Listening stopped: this session has written %1 MB of listen files, "
                           "the most one session keeps.")
                .arg(LSN_Session_Bytes_Max / (1024 * 1024)));
    LSN_Session.Bytes += in_Bytes;
    return true;
}

} // namespace

QString LSN_Index_Save() {
    if (!LSN_Index.Dirty || !LSN_Index.Ini) return {};
    QDir().mkpath(QFileInfo(LSN_Index.Path).absolutePath());
    if (!LSN_Index.Ini->UpdateFile())
        return File_Save_Message(LSN_Index.Path, LSN_Index.Ini->Error());
    LSN_Index.Dirty = false;
    LSN_Index.Saved_At = Timers_Now().toMSecsSinceEpoch();
    const File_Stamp stamp = Stamp_Of(LSN_Index.Path);
    LSN_Index.Size = stamp.Size;
    LSN_Index.Time = stamp.Time;
    return {};
}

namespace {

// Gives in_ID (valid, upper-case, not listed yet) the next number of the in-memory index. A
// count that cannot grow (a damaged or hand-edited "Cnt") is renumbered first: the listed
// identifiers keep their order.
void LSN_Index_Add(const QString& in_ID) {
    if (LSN_Index.Cnt == INT_MAX) {
        const QList<QString> listed = Read_Index_IDs(*LSN_Index.Ini, LSN_Index.Cnt);
        LSN_Index.Ini->EraseSection(LSN_Section);
        LSN_Index.Ini->WriteInteger(LSN_Section, QStringLiteral("Cnt"), 0); // first, as ever
        QSet<QString> kept;
        for (const QString& id : listed)
            if (LSN_Check_ID(id) && !kept.contains(id.toUpper())) {
                kept.insert(id.toUpper());
                LSN_Index.Ini->WriteString(LSN_Section, QString::number(kept.size()), id.toUpper());
            }
        LSN_Index.Cnt = static_cast<int>(kept.size());
    }
    const int n = ++LSN_Index.Cnt;
    LSN_Index.Ini->WriteInteger(LSN_Section, QStringLiteral("Cnt"), n);
    LSN_Index.Ini->WriteString(LSN_Section, QString::number(n), in_ID);
    LSN_Index.IDs.insert(in_ID);
    LSN_Index.Dirty = true;
}

// Saves the index; one that could not be saved is read again from its file rather than kept
// unsaved, so that its failure is said once.
QString LSN_Index_Save_Or_Forget() {
    const QString error = LSN_Index_Save();
    if (!error.isEmpty()) LSN_Index = {};
    return error;
}

// Brings the in-memory index in step with the file; true when it is usable.
bool LSN_Index_Sync() {
    const QString path = KV.LOG_File_Path;
    if (path.isEmpty()) return false;
    if (LSN_Index.Ini && LSN_Index.Path == path && LSN_Index.Dirty) return true;
    const File_Stamp stamp = Stamp_Of(path);
    if (LSN_Index.Ini && LSN_Index.Path == path && LSN_Index.Size == stamp.Size &&
        LSN_Index.Time == stamp.Time)
        return true;
    // Another folder's index: what this one gained goes to its own file first.
    if (LSN_Index.Path != path) LSN_Session_Check(LSN_Index_Save());
    LSN_Index = {};
    LSN_Index.Path = path;
    LSN_Index.Size = stamp.Size;
    LSN_Index.Time = stamp.Time;
    LSN_Index.Ini = std::make_shared<TIniFile>(path);
    LSN_Index.Cnt = std::max(0, LSN_Index.Ini->ReadInteger(LSN_Section, QStringLiteral("Cnt"), 0));
    for (const QString& id : Read_Index_IDs(*LSN_Index.Ini, LSN_Index.Cnt))
        if (LSN_Check_ID(id)) LSN_Index.IDs.insert(id.toUpper());
    return true;
}

// Entry in_From of in_Table as entry in_To of out_Table.
void Copy_Entry(const CMD_Data_Record& in_Table, int in_From, CMD_Data_Record& out_Table,
                int in_To) {
    const auto f = static_cast<std::size_t>(in_From);
    const auto t = static_cast<std::size_t>(in_To);
    out_Table.Code[t] = in_Table.Code[f];
    out_Table.Name[t] = in_Table.Name[f];
    out_Table.Byte[t] = in_Table.Byte[f];
    out_Table.Math[t] = in_Table.Math[f];
    out_Table.Int[t] = in_Table.Int[f];
    out_Table.Dim[t] = in_Table.Dim[f];
    out_Table.Osc[t] = in_Table.Osc[f];
    out_Table.Run_Only[t] = in_Table.Run_Only[f];
}

} // namespace

void CMD_Read_Table(const TIniFile& in_Ini, CMD_Data_Record& out_Table) {
    out_Table = {};
    const int cnt =
        std::clamp(in_Ini.ReadInteger(CMD_Section, QStringLiteral("Cnt"), 0), 0, OBD_Command_Max);
    out_Table.Cnt = static_cast<std::uint8_t>(cnt);
    for (int n = 1; n <= cnt; ++n) {
        const QString section = Entry_Section(n);
        out_Table.Name[n] = in_Ini.ReadString(section, QStringLiteral("Name"), QString());
        out_Table.Code[n] = Read_Code(in_Ini, section);
        out_Table.Byte[n] = static_cast<std::uint8_t>(
            in_Ini.ReadInteger(section, QStringLiteral("Byte"), 0) & 0xFF);
        out_Table.Math[n] = in_Ini.ReadString(section, QStringLiteral("Math"), QString());
        out_Table.Dim[n] = in_Ini.ReadString(section, QStringLiteral("Dim"), QString());
        out_Table.Int[n] = in_Ini.ReadBool(section, QStringLiteral("Int"), true);
    }
}

void CMD_Write_Entry(TIniFile& io_Ini, const CMD_Data_Record& in_Table, int in_Index,
                     bool in_Byte) {
    const QString section = Entry_Section(in_Index);
    io_Ini.WriteString(section, QStringLiteral("Name"), in_Table.Name[in_Index]);
    io_Ini.WriteInteger(section, QStringLiteral("Code"),
                        static_cast<std::int32_t>(in_Table.Code[in_Index]));
    if (in_Byte) io_Ini.WriteInteger(section, QStringLiteral("Byte"), in_Table.Byte[in_Index]);
    io_Ini.WriteString(section, QStringLiteral("Math"), in_Table.Math[in_Index]);
    io_Ini.WriteString(section, QStringLiteral("Dim"), in_Table.Dim[in_Index]);
    io_Ini.WriteBool(section, QStringLiteral("Int"), in_Table.Int[in_Index]);
}

QString CMD_Save_Entries(const QString& in_Path, const CMD_Data_Record& in_Table, int in_First,
                         bool in_Byte) {
    TIniFile ini(in_Path);
    ini.WriteInteger(CMD_Section, QStringLiteral("Cnt"), in_Table.Cnt);
    for (int n = std::max(in_First, 1); n <= std::min<int>(in_Table.Cnt, OBD_Command_Max); ++n)
        CMD_Write_Entry(ini, in_Table, n, in_Byte);
    return ini.UpdateFile() ? QString() : File_Save_Message(in_Path, ini.Error());
}

QString CMD_Get_File_Path() {
    return Get_PathCombine(KV.User_File_Path, CFG_Default_Row().FileName + QStringLiteral(".ini"));
}

bool Load_CAN_Command() {
    QString path = CMD_Get_File_Path();
    // A user folder that could not be made holds no copy: the built-in table still names
    // the live values.
    if (!KV.User_File_Path.isEmpty() && !QFileInfo(KV.User_File_Path).isDir())
        path = Default_File_Path();
    // Entries past the file's count that active slots hold: a reload of the same file keeps
    // them, or the slots would point past the table.
    const bool again = CMD_File.Path == path;
    int held = 0;
    if (again)
        for (int k = 1; k <= Max_CAN_Num; ++k)
            if (((CFG.Access >> (k - 1)) & 1) != 0 && CFG.Cmd_Idx[k] <= CMD.Cnt)
                held = std::max<int>(held, CFG.Cmd_Idx[k]);
    // Every configuration answer loads the table: the file is parsed only when it changed.
    const File_Stamp stamp = Stamp_Of(path);
    if (CMD_File.Path != path || CMD_File.Stamp.Size != stamp.Size ||
        CMD_File.Stamp.Time != stamp.Time) {
        CMD_File = {};
        const TIniFile ini(path);
        CMD_File.Path = path;
        CMD_File.Stamp = stamp;
        CMD_File.Status = ini.Load_Status();
        if (CMD_File.Status == File_Status::Failed)
            CMD_File.Error = File_Read_Message(path, ini.Error());
        if (CMD_File.Status == File_Status::Read) CMD_Read_Table(ini, CMD_File.Table);
        // Every value would read as "Noname": a table cut short by a kill, or emptied by hand.
        if (CMD_File.Status == File_Status::Read && CMD_File.Table.Cnt == 0)
            CMD_File.Error = QStringLiteral("The command table %1 holds no commands")
                                 .arg(QDir::toNativeSeparators(path));
    }
    if (CMD_File.Status != File_Status::Read) return false;
    const CMD_Data_Record& table = CMD_File.Table;
    // The same file read again keeps every number the run has handed out: a run-time entry
    // stays where it is while a slot holds it or a file entry comes after it.
    CMD_Data_Record next = CMD;
    int n = 0;
    for (int f = 1; n < OBD_Command_Max && (f <= table.Cnt || n < held);) {
        ++n;
        if (again && n <= CMD.Cnt && CMD.Run_Only[n]) continue;
        // Past the file's end: a slot's entry, kept as it is.
        if (f > table.Cnt) continue;
        Copy_Entry(table, f++, next, n);
        // On the OBD connector the value always starts at byte 4 of the answer.
        if (!CFG.Bus) next.Byte[n] = 4;
    }
    next.Cnt = static_cast<std::uint8_t>(n);
    for (int m = n + 1; m <= OBD_Command_Max; ++m)
        next.Run_Only[m] = false;
    CMD = next;
    return true;
}

QString Edit_CAN_List(int in_Index, bool in_New) {
    const QString path = CMD_Get_File_Path();
    if (in_Index < 1 || in_Index > OBD_Command_Max)
        return File_Save_Message(path, QStringLiteral("entry %1 is outside the table").arg(in_Index));
    QDir().mkpath(KV.User_File_Path.isEmpty() ? QStringLiteral(".") : KV.User_File_Path);
    // The table in use may have come from another protocol's file: a new file gets all of
    // it, or it would hold a count with only this entry behind it.
    const bool whole = !QFileInfo::exists(path);
    const int last = in_New ? in_Index : std::max<int>(CMD.Cnt, in_Index);
    // The entries as the file numbers them, without the run-time ones.
    CMD_Data_Record saved;
    int index = 0;
    for (int n = 1; n <= std::min(last, OBD_Command_Max); ++n) {
        if (CMD.Run_Only[n]) continue;
        Copy_Entry(CMD, n, saved, ++saved.Cnt);
        if (n == in_Index) index = saved.Cnt;
    }
    // Nothing the user made: a run-time entry is never written.
    if (index == 0) return {};
    TIniFile ini(path);
    const int file_cnt = ini.ReadInteger(CMD_Section, QStringLiteral("Cnt"), 0);
    // What the file lacks goes with the count: entries appended in memory, or one the user
    // took over from the run, which moves those after it up by one in the file.
    const bool grows = whole || in_New || saved.Cnt > file_cnt;
    const int first = whole ? 1 : grows ? std::clamp(file_cnt + 1, 1, index) : index;
    if (grows) ini.WriteInteger(CMD_Section, QStringLiteral("Cnt"), saved.Cnt);
    for (int n = first; n <= (grows ? saved.Cnt : index); ++n)
        CMD_Write_Entry(ini, saved, n, CFG.Bus);
    return ini.UpdateFile() ? QString() : File_Save_Message(path, ini.Error());
}

int Get_CMD_Index(std::uint32_t in_Cmd, std::uint8_t in_Byte) {
    const int cnt = std::min<int>(CMD.Cnt, OBD_Command_Max);
    for (int n = 1; n <= cnt; ++n)
        if (CMD.Code[n] == in_Cmd && CMD.Byte[n] == in_Byte) return n;
    return 0;
}

int Get_CMD_Index_SetNonameCmd(std::uint32_t in_Cmd, std::uint8_t in_Byte) {
    if (CMD.Cnt >= OBD_Command_Max) return 0;
    const int n = ++CMD.Cnt;
    CMD.Code[n] = in_Cmd;
    CMD.Byte[n] = in_Byte;
    CMD.Name[n] = QStringLiteral("Noname");
    CMD.Math[n].clear();
    CMD.Dim[n].clear();
    CMD.Int[n] = false;
    CMD.Osc[n] = 0;
    CMD.Run_Only[n] = true;
    return n;
}

QString CMD_Caption(int in_Index) {
    const auto n = static_cast<std::size_t>(in_Index);
    if (n >= CMD.Name.size()) return {};
    return CMD.Dim[n].isEmpty() ? CMD.Name[n] : CMD.Name[n] + QStringLiteral(", ") + CMD.Dim[n];
}

QString CMD_Value_Text(int in_Index, std::uint8_t in_A, std::uint8_t in_B) {
    const auto n = static_cast<std::size_t>(in_Index);
    if (n >= CMD.Math.size() || CMD.Math[n].trimmed().isEmpty()) return QStringLiteral("\u2014");
    return Calc_Formula_Str(CMD.Math[n], in_A, in_B, CMD.Int[n]);
}

QStringList Load_CAN_List() {
    QStringList items;
    const int cnt = std::min<int>(CMD.Cnt, OBD_Command_Max);
    items.reserve(cnt);
    for (int n = 1; n <= cnt; ++n)
        items << LW2Hex(CMD.Code[n]) + QLatin1Char(' ') + CMD.Name[n];
    return items;
}

int Copy_Default_Command_Files() {
    const QDir defaults(Default_Commands_Folder);
    int copied = 0;
    for (const QString& name :
         defaults.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        const QString target = Get_PathCombine(KV.User_File_Path, name);
        if (QFileInfo::exists(target)) continue;
        const File_Read_Result source = File_Read_All(defaults.filePath(name), File_Cap_Text);
        if (source.Status != File_Status::Read) continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (File_Save_All(target, source.Data).isEmpty()) ++copied;
    }
    return copied;
}

QString CMD_File_Take_Error() {
    if (CMD_File.Error_Told) return {};
    CMD_File.Error_Told = true;
    return CMD_File.Error;
}

bool CMD_Default_Exists() {
    return QFileInfo(Default_File_Path()).isFile();
}

QString CMD_Restore_Default_File() {
    const QString path = CMD_Get_File_Path();
    const File_Read_Result source = File_Read_All(Default_File_Path(), File_Cap_Text);
    if (source.Status != File_Status::Read)
        return File_Save_Message(path, QStringLiteral("the program ships no table of that name"));
    if (const QString error = File_Save_All(path, source.Data); !error.isEmpty())
        return File_Save_Message(path, error);
    // A new table: the run-time entries that stood in for the missing ones go with the old.
    CMD_File = {};
    CMD = {};
    Load_CAN_Command();
    return {};
}

bool LSN_Check_ID(const QString& in_ID) {
    return in_ID.size() == 8 && std::all_of(in_ID.begin(), in_ID.end(), Is_Hex_Digit);
}

bool Save_Listen_Commands(const QString& in_Section, const QString& /*in_Data*/) {
    if (!LSN_Check_ID(in_Section) || !LSN_Session_Check({})) return false;
    const QString id = in_Section.toUpper();
    if (!LSN_Index_Sync()) return false;
    if (!LSN_Index.IDs.contains(id)) {
        if (LSN_Session.IDs >= LSN_Session_IDs_Max)
            return LSN_Session_Check(
                QStringLiteral("Listening stopped: this session has recorded %1 new identifiers, "
                               "the most one session keeps.")
                    .arg(LSN_Session_IDs_Max));
        LSN_Index_Add(id);
        ++LSN_Session.IDs;
    }
    // Written in batches: a device that sends thousands of new identifiers must not cost a
    // whole rewrite of the index each.
    if (LSN_Index.Dirty &&
        Timers_Now().toMSecsSinceEpoch() - LSN_Index.Saved_At >= LSN_Index_Save_Interval_ms)
        return LSN_Session_Check(LSN_Index_Save());
    return true;
}

bool Save_Listen_Commands_Data(const QString& in_Section, const QString& in_Data) {
    if (!LSN_Check_ID(in_Section) || !Check_Line(in_Data) || !LSN_Session_Check({})) return false;
    QByteArray line = in_Data.toLatin1().toUpper();
    line.append("\r\n");
    if (!LSN_Session_Write(line.size())) return false;
    // The line is with the system when this returns, before the next frame is taken.
    const QString path = Data_File_Path(in_Section.toUpper());
    QString error = File_Append(path, line);
    if (!error.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath()))
        error = File_Append(path, line);
    return LSN_Session_Check(error.isEmpty() ? QString() : File_Save_Message(path, error));
}

QString LSN_Index_Rebuild() {
    if (!LSN_Index_Sync()) return {};
    QStringList names = QDir(KV.CMD_File_Path.isEmpty() ? QStringLiteral(".") : KV.CMD_File_Path)
                            .entryList({QStringLiteral("????????.cmd")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString id = name.left(8);
        // Only the names the recorder writes: another file is not an identifier's.
        if (!LSN_Check_ID(id) || id != id.toUpper() || LSN_Index.IDs.contains(id)) continue;
        LSN_Index_Add(id);
    }
    return LSN_Index_Save_Or_Forget();
}

LSN_List LSN_Get_List() {
    LSN_List list;
    // The index in memory: while recording it is ahead of the file by up to one batch.
    if (!LSN_Index_Sync()) return list;
    list.Cnt = LSN_Index.Cnt;
    const QList<QString> ids = Read_Index_IDs(*LSN_Index.Ini, list.Cnt);
    const Folder_Sizes folder(KV.CMD_File_Path);
    struct Sized {
        qint64 Size;
        std::uint32_t Value;
    };
    std::vector<Sized> sized;
    sized.reserve(static_cast<size_t>(ids.size()));
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(static_cast<size_t>(ids.size()));
    for (const QString& text : ids) {
        if (!LSN_Check_ID(text)) continue;
        const auto value = static_cast<std::uint32_t>(text.toUInt(nullptr, 16));
        if (!seen.insert(value).second) continue;
        const qint64 size = folder.Size(LW2Hex(value) + QStringLiteral(".cmd"));
        sized.push_back({std::max<qint64>(0, size), value});
    }
    // Largest first; the stable sort keeps index order among equal sizes.
    std::stable_sort(sized.begin(), sized.end(),
                     [](const Sized& a, const Sized& b) { return a.Size > b.Size; });
    list.Items.reserve(static_cast<qsizetype>(sized.size()));
    for (const Sized& s : sized)
        list.Items.append({LW2Hex(s.Value), s.Size / LSN_Line_Size});
    return list;
}

QString LSN_Item_Text(const LSN_List_Item& in_Item) {
    return in_Item.ID + QStringLiteral(" = ") + QString::number(in_Item.Lines);
}

QString LSN_Get_Item_ID(const QString& in_Text) {
    const qsizetype p = in_Text.indexOf(QLatin1Char('=')) + 1 - 2;
    return p > 2 ? in_Text.left(p) : in_Text;
}

QString LSN_Get_File_Path(const QString& in_ID) {
    return LSN_Check_ID(in_ID) ? Data_File_Path(in_ID.toUpper()) : QString();
}

qint64 LSN_Get_Line_Count(const QString& in_ID) {
    if (!LSN_Check_ID(in_ID)) return -1;
    const qint64 size = Stamp_Of(Data_File_Path(in_ID.toUpper())).Size;
    return size < 0 ? -1 : size / LSN_Line_Size;
}

QStringList LSN_Get_Lines(const QString& in_ID) {
    if (!LSN_Check_ID(in_ID)) return {};
    const File_Read_Result file =
        File_Read_Tail(Data_File_Path(in_ID.toUpper()), qint64{LSN_Lines_Max} * LSN_Line_Size);
    if (file.Status != File_Status::Read) return {};
    // Lines are of one length, so the tail starts at a line of a well-formed file.
    const QByteArray& data = file.Data;
    QStringList lines;
    for (qsizetype start = 0; start < data.size();) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QByteArrayView line(data.constData() + start, end - start);
        while (line.endsWith('\r'))
            line.chop(1);
        QString text = QString::fromLatin1(line);
        // A damaged line (zeros left by a crash, say) must not hide the lines after it.
        for (QChar& c : text)
            if (c.unicode() < 0x20) c = u'?';
        lines << text;
        start = end + 1;
    }
    return lines;
}

QString LSN_Capture_Line(const QDateTime& in_Time, std::uint32_t in_ID, const QByteArray& in_Data,
                         bool in_Extended) {
    if (in_ID > 0x1FFFFFFFu) return {};
    const qint64 ms = in_Time.toMSecsSinceEpoch();
    const bool extended = in_Extended || in_ID > 0x7FFu;
    return QStringLiteral("(%1.%2) %3 %4#%5")
        .arg(QString::number(ms / 1000), QString::number(ms % 1000 * 1000).rightJustified(6, u'0'),
             QLatin1String(LSN_Capture_Interface),
             QString::number(in_ID, 16).toUpper().rightJustified(extended ? 8 : 3, u'0'),
             QString::fromLatin1(in_Data.toHex().toUpper()));
}

bool LSN_Capture_Frame(const QString& in_ID, const QString& in_Data) {
    if (!LSN_Check_ID(in_ID) || !Check_Line(in_Data) || !LSN_Session_Check({})) return false;
    const QDateTime now = Timers_Now();
    const QByteArray data = QByteArray::fromHex(in_Data.toLatin1());
    const QString line = LSN_Capture_Line(now, in_ID.toUInt(nullptr, 16), data, CFG.Format);
    if (line.isEmpty()) return false;
    if (LSN_Capture.Path.isEmpty()) {
        // Named without colons, which some systems refuse in file names.
        LSN_Capture.Path = Get_PathCombine(
            KV.CMD_File_Path,
            now.toUTC().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".log"));
        QDir().mkpath(QFileInfo(LSN_Capture.Path).absolutePath());
    }
    const QByteArray bytes = line.toLatin1() + '\n';
    if (!LSN_Session_Write(bytes.size())) return false;
    const QString error = File_Append(LSN_Capture.Path, bytes);
    if (!error.isEmpty()) return LSN_Session_Check(File_Save_Message(LSN_Capture.Path, error));
    ++LSN_Capture.Frames;
    return true;
}

QString LSN_Record_Frame(const QString& in_ID, const QString& in_Data) {
    Save_Listen_Commands(in_ID, QString());
    Save_Listen_Commands_Data(in_ID, in_Data);
    LSN_Capture_Frame(in_ID, in_Data);
    if (LSN_Session.Stop_Reason.isEmpty() || LSN_Session.Stop_Told) return {};
    // What was recorded up to here is kept whole.
    LSN_Session_Check(LSN_Index_Save());
    LSN_Session.Stop_Told = true;
    return LSN_Session.Stop_Reason;
}

bool LSN_Listening() {
    return KV.CAN_Listen_Mode && KV.Device_Connect;
}

void LSN_Set_Listen_Mode(bool in_On) {
    KV.CAN_Listen_Mode = in_On;
    LSN_View().LSN_Listening_Changed(LSN_Listening());
}

QString LSN_Session_End() {
    const QString error = LSN_Index_Save_Or_Forget();
    LSN_Capture = {};
    LSN_Session = {};
    return error;
}
