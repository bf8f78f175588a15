#include "app/Kv_SET.h"

#include "app/Kv_Variables.h"
#include "util/IniFile.h"

#include <QDir>
#include <QRegularExpression>

Settings_Class Settings;

void Kv_SET_Reset() {
    Settings = {};
}

namespace {

const QString Section_GEN = QStringLiteral("GEN");
const QString Section_SCN = QStringLiteral("SCN");
const QString Section_Settings = QStringLiteral("Settings");
const QString Section_DSP = QStringLiteral("DSP");

constexpr int Delay_Answer_Default = 60;
// A longer send delay would leave the device unpolled for good: its answers time out long
// before the next request.
constexpr int Delay_Answer_Max = 1000;
constexpr int ComPort_Number_Max = 255;
// Beyond this a stored window position or size is taken as not stored; it also keeps
// left + width inside int.
constexpr int Coord_Max = 100000;

#ifdef Q_OS_WIN
constexpr bool ComPort_As_Number = true;
#else
constexpr bool ComPort_As_Number = false;
#endif

QString DSP_Key(const char* in_Name, int in_Num) {
    return QLatin1String(in_Name) + QString::number(in_Num);
}

// An integer within in_Min..in_Max; anything else keeps io_Value and is noted.
void Read_Bounded(const TIniFile& in_Ini, const QString& in_Section, const QString& in_Key,
                  int in_Min, int in_Max, int& io_Value, QStringList& io_Notes) {
    const int value = in_Ini.ReadInteger(in_Section, in_Key, io_Value);
    if (value >= in_Min && value <= in_Max) {
        io_Value = value;
        return;
    }
    io_Notes << QStringLiteral("%1/%2 = %3 is outside %4..%5, %6 used")
                    .arg(in_Section, in_Key, QString::number(value), QString::number(in_Min),
                         QString::number(in_Max), QString::number(io_Value));
}

void Read_Window(const TIniFile& in_Ini, const QString& in_Section, bool& io_Screen, int& io_X,
                 int& io_Y, int& io_Width, int& io_Height, QStringList& io_Notes) {
    io_Screen = in_Ini.ReadBool(in_Section, QStringLiteral("Screen"), io_Screen);
    Read_Bounded(in_Ini, in_Section, QStringLiteral("Pos_X"), -Coord_Max, Coord_Max, io_X,
                 io_Notes);
    Read_Bounded(in_Ini, in_Section, QStringLiteral("Pos_Y"), -Coord_Max, Coord_Max, io_Y,
                 io_Notes);
    Read_Bounded(in_Ini, in_Section, QStringLiteral("Width"), 1, Coord_Max, io_Width, io_Notes);
    Read_Bounded(in_Ini, in_Section, QStringLiteral("Height"), 1, Coord_Max, io_Height,
                 io_Notes);
}

void Write_Window(TIniFile& io_Ini, const QString& in_Section, const Settings_Window& in_Window) {
    io_Ini.WriteBool(in_Section, QStringLiteral("Screen"), in_Window.Screen);
    io_Ini.WriteInteger(in_Section, QStringLiteral("Pos_X"), in_Window.Rect.left());
    io_Ini.WriteInteger(in_Section, QStringLiteral("Pos_Y"), in_Window.Rect.top());
    io_Ini.WriteInteger(in_Section, QStringLiteral("Width"), in_Window.Rect.width());
    io_Ini.WriteInteger(in_Section, QStringLiteral("Height"), in_Window.Rect.height());
}

} // namespace

QString Settings_ComPort_Value(const QString& in_Name, bool in_Com_As_Number) {
    if (in_Com_As_Number) {
        static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = com.match(in_Name);
        bool ok = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        if (ok && number >= 1 && number <= ComPort_Number_Max) return QString::number(number);
    }
    return in_Name;
}

QString Settings_ComPort_Name(const QString& in_Value, const QString& in_Current) {
    const QString value = in_Value.trimmed();
    if (value.isEmpty()) return in_Current;
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(value).hasMatch()) return value;
    // A number: a COM port, or nothing usable when out of range (even beyond 64 bits).
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < 1 || number > ComPort_Number_Max) return in_Current;
    return QStringLiteral("COM") + QString::number(number);
}

void Create_Settings() {
    Settings = {};
    Load_Settings();
}

void Load_Settings() {
    if (KV.Settings_File_Path.isEmpty()) return;
    const TIniFile ini(KV.Settings_File_Path);
    auto& s = Settings;
    if (ini.Load_Status() == File_Status::Failed) {
        s.Load_Note = File_Read_Message(KV.Settings_File_Path, ini.Error()) +
                      QStringLiteral(". The defaults are used and the file is kept as it is.");
        return;
    }
    QStringList notes;
    Read_Window(ini, Section_GEN, s.GEN_Screen, s.GEN_Pos_X, s.GEN_Pos_Y, s.GEN_Width,
                s.GEN_Height, notes);
    s.SCN_Show = ini.SectionExists(Section_SCN);
    if (s.SCN_Show)
        Read_Window(ini, Section_SCN, s.SCN_Screen, s.SCN_Pos_X, s.SCN_Pos_Y, s.SCN_Width,
                    s.SCN_Height, notes);
    s.Language = ini.ReadString(Section_Settings, QStringLiteral("Language"), s.Language);
    s.Style = ini.ReadString(Section_Settings, QStringLiteral("Style"), s.Style);
    s.ComPort_Name = Settings_ComPort_Name(
        ini.ReadString(Section_Settings, QStringLiteral("ComPort"), QString()), s.ComPort_Name);
    s.Delay_Answer =
        ini.ReadInteger(Section_Settings, QStringLiteral("Delay_Answer"), s.Delay_Answer);
    if (s.Delay_Answer < 1) s.Delay_Answer = Delay_Answer_Default;
    if (s.Delay_Answer > Delay_Answer_Max) {
        notes << QStringLiteral("Settings/Delay_Answer = %1 is above %2, %3 used")
                     .arg(QString::number(s.Delay_Answer), QString::number(Delay_Answer_Max),
                          QString::number(Delay_Answer_Default));
        s.Delay_Answer = Delay_Answer_Default;
    }
    if (!notes.isEmpty())
        s.Load_Note = QStringLiteral("Settings file %1: %2.")
                          .arg(QDir::toNativeSeparators(KV.Settings_File_Path),
                               notes.join(QStringLiteral("; ")));
}

std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> Load_Settings_DSP() {
    std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> result{};
    const TIniFile ini(KV.Settings_File_Path);
    if (ini.Load_Status() != File_Status::Read) return result;
    auto position = [&ini](const char* in_Key, int in_Num) {
        const int value = ini.ReadInteger(Section_DSP, DSP_Key(in_Key, in_Num), -1);
        return value >= 0 && value <= Coord_Max ? value : -1;
    };
    auto size = [&ini](const char* in_Key, int in_Num) {
        const int value = ini.ReadInteger(Section_DSP, DSP_Key(in_Key, in_Num), 0);
        return value > 0 && value <= Coord_Max ? value : 0;
    };
    for (int n = 1; n <= DSP_Box_Max; ++n) {
        const int kind = ini.ReadInteger(Section_DSP, DSP_Key("Box_Name_", n), 0);
        if (kind < 1 || kind > DSP_Box_Max) continue;
        Settings_DSP_Box box;
        box.Name = kind;
        box.Rect = QRect(position("Box_Left_", n), position("Box_Top_", n), size("Box_Width_", n),
                         size("Box_Height_", n));
        result[n] = box;
    }
    return result;
}

QString Save_Settings(const Settings_Save_Data& in_Data) {
    if (KV.Settings_File_Path.isEmpty()) return {};
    TIniFile ini(KV.Settings_File_Path);
    Write_Window(ini, Section_GEN, in_Data.GEN);
    if (in_Data.SCN_Open)
        Write_Window(ini, Section_SCN, in_Data.SCN);
    else
        ini.EraseSection(Section_SCN);
    // At every close, so that the port and the language chosen in this run are kept.
    const auto& s = Settings;
    ini.WriteString(Section_Settings, QStringLiteral("Language"), s.Language);
    ini.WriteString(Section_Settings, QStringLiteral("Style"), s.Style);
    if (!s.ComPort_Run_Only)
        ini.WriteString(Section_Settings, QStringLiteral("ComPort"),
                        Settings_ComPort_Value(s.ComPort_Name, ComPort_As_Number));
    ini.WriteInteger(Section_Settings, QStringLiteral("Delay_Answer"), s.Delay_Answer);
    ini.EraseSection(Section_DSP);
    for (int n = 1; n <= DSP_Box_Max; ++n) {
        const auto& box = in_Data.DSP[n];
        if (!box) continue;
        ini.WriteInteger(Section_DSP, DSP_Key("Box_Name_", n), box->Name);
        ini.WriteInteger(Section_DSP, DSP_Key("Box_Top_", n), box->Rect.top());
        ini.WriteInteger(Section_DSP, DSP_Key("Box_Left_", n), box->Rect.left());
        ini.WriteInteger(Section_DSP, DSP_Key("Box_Width_", n), box->Rect.width());
        ini.WriteInteger(Section_DSP, DSP_Key("Box_Height_", n), box->Rect.height());
    }
    return ini.UpdateFile() ? QString() : File_Save_Message(ini.FileName(), ini.Error());
}
