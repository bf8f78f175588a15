#include "app/Kv_SET.h"

#include "app/Kv_Variables.h"
#include "util/IniFile.h"

#include <QFileInfo>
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
constexpr int ComPort_Number_Max = 255;
// Beyond this a stored graph window position or size is taken as not stored; it also keeps
// left + width inside int.
constexpr int DSP_Coord_Max = 100000;

#ifdef Q_OS_WIN
constexpr bool ComPort_As_Number = true;
#else
constexpr bool ComPort_As_Number = false;
#endif

QString DSP_Key(const char* in_Name, int in_Num) {
    return QLatin1String(in_Name) + QString::number(in_Num);
}

void Read_Window(const TIniFile& in_Ini, const QString& in_Section, bool& io_Screen, int& io_X,
                 int& io_Y, int& io_Width, int& io_Height) {
    io_Screen = in_Ini.ReadBool(in_Section, QStringLiteral("Screen"), io_Screen);
    io_X = in_Ini.ReadInteger(in_Section, QStringLiteral("Pos_X"), io_X);
    io_Y = in_Ini.ReadInteger(in_Section, QStringLiteral("Pos_Y"), io_Y);
    io_Width = in_Ini.ReadInteger(in_Section, QStringLiteral("Width"), io_Width);
    io_Height = in_Ini.ReadInteger(in_Section, QStringLiteral("Height"), io_Height);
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
    if (!QFileInfo::exists(KV.Settings_File_Path)) return;
    const TIniFile ini(KV.Settings_File_Path);
    auto& s = Settings;
    Read_Window(ini, Section_GEN, s.GEN_Screen, s.GEN_Pos_X, s.GEN_Pos_Y, s.GEN_Width,
                s.GEN_Height);
    s.SCN_Show = ini.SectionExists(Section_SCN);
    if (s.SCN_Show)
        Read_Window(ini, Section_SCN, s.SCN_Screen, s.SCN_Pos_X, s.SCN_Pos_Y, s.SCN_Width,
                    s.SCN_Height);
    s.Language = ini.ReadString(Section_Settings, QStringLiteral("Language"), s.Language);
    s.Style = ini.ReadString(Section_Settings, QStringLiteral("Style"), s.Style);
    s.ComPort_Name = Settings_ComPort_Name(
        ini.ReadString(Section_Settings, QStringLiteral("ComPort"), QString()), s.ComPort_Name);
    s.Delay_Answer =
        ini.ReadInteger(Section_Settings, QStringLiteral("Delay_Answer"), s.Delay_Answer);
    if (s.Delay_Answer < 1) s.Delay_Answer = Delay_Answer_Default;
}

std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> Load_Settings_DSP() {
    std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> result{};
    if (!QFileInfo::exists(KV.Settings_File_Path)) return result;
    const TIniFile ini(KV.Settings_File_Path);
    auto position = [&ini](const char* in_Key, int in_Num) {
        const int value = ini.ReadInteger(Section_DSP, DSP_Key(in_Key, in_Num), -1);
        return value >= 0 && value <= DSP_Coord_Max ? value : -1;
    };
    auto size = [&ini](const char* in_Key, int in_Num) {
        const int value = ini.ReadInteger(Section_DSP, DSP_Key(in_Key, in_Num), 0);
        return value > 0 && value <= DSP_Coord_Max ? value : 0;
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

bool Save_Settings(const Settings_Save_Data& in_Data) {
    if (KV.Settings_File_Path.isEmpty()) return false;
    TIniFile ini(KV.Settings_File_Path);
    Write_Window(ini, Section_GEN, in_Data.GEN);
    if (in_Data.SCN_Open) {
        Write_Window(ini, Section_SCN, in_Data.SCN);
        const auto& s = Settings;
        ini.WriteString(Section_Settings, QStringLiteral("Language"), s.Language);
        ini.WriteString(Section_Settings, QStringLiteral("Style"), s.Style);
        ini.WriteString(Section_Settings, QStringLiteral("ComPort"),
                        Settings_ComPort_Value(s.ComPort_Name, ComPort_As_Number));
        ini.WriteInteger(Section_Settings, QStringLiteral("Delay_Answer"), s.Delay_Answer);
    } else {
        ini.EraseSection(Section_SCN);
    }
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
    return ini.UpdateFile();
}
