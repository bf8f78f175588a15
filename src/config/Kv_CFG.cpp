#include "config/Kv_CFG.h"

#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "link/Kv_Versions.h"
#include "util/IniFile.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Tools.h"

#include <QFileInfo>

// clang-format off
const std::array<CFG_Default_Record, BUS_Protocol_Max + 1> CFG_Default = {{
    {QStringLiteral("OBD J1979"), QStringLiteral("J1979"),
     QStringLiteral("ISO 15765-4\n - 11 bit 125 kbaud\n - 11 bit 250 kbaud\n - 11 bit 500 kbaud\n"
                    " - 29 bit 125 kbaud\n - 29 bit 250 kbaud\n - 29 bit 500 kbaud"),
     false, true, true, true, true, false, 0, 3, 1, 3},
    {QStringLiteral("J1939 Truck/Bus CAN"), QStringLiteral("J1939"),
     QStringLiteral("Trucks: \n - Daimler\n - Mercedes-Benz\n - Man\n - Scania\n - DAF\n - IVECO\n"
                    " - Volvo\n - Renualt\nBus: \n - Daimler\n - Mercedes\n - Evo\n - Bus AG\n"
                    " - Scanis CV\n - Volvo\n - CNH IrisBus\n - VDL B.V."),
     true, true, true, false, false, false, 0, 3, 1, 3},
    {QStringLiteral("Honda ISO 15765-4 CAN"), QStringLiteral("J1979 Honda"),
     QStringLiteral("Accord\nCivic"),
     true, true, true, false, false, false, 0, 2, 1, 2},
}};
// clang-format on

CFG_Record CFG;
CAR_Record CAR;

void Kv_CFG_Reset() {
    CFG = {};
    CAR = {};
}

namespace {

const QString Section_CAN = QStringLiteral("CAN");
const QString Section_CFG = QStringLiteral("CFG");
const QString Section_CAR = QStringLiteral("CAR");

QString Section_CMD(int in_Slot) {
    return QStringLiteral("CMD") + QString::number(in_Slot);
}

QString On_Off(bool in_On) {
    return in_On ? QStringLiteral("On") : QStringLiteral("Off");
}

// The vehicle number becomes a file name: only the characters a file name may safely hold
// stay, so no number (typed, loaded or reported by the device) reaches outside the folder.
// Empty when the folders have not been set up: then there is nowhere to read or write.
QString CFG_File_Path(const QString& in_Number) {
    if (KV.Config_File_Path.isEmpty()) return {};
    return Get_PathCombine(KV.Config_File_Path, CheckFileName(in_Number) + QStringLiteral(".cfg"));
}

bool CFG_File_Exists(const QString& in_Path) {
    if (in_Path.isEmpty()) return false;
    const QFileInfo info(in_Path);
    return info.isFile() && info.isReadable();
}

std::uint8_t Read_Byte(const TIniFile& in_Ini, const QString& in_Section, const QString& in_Key,
                       int in_Default) {
    return static_cast<std::uint8_t>(in_Ini.ReadInteger(in_Section, in_Key, in_Default) & 0xFF);
}

struct CAR_Key {
    const char* Key;
    QString CAR_Record::*Field;
};

// Keys of the "CAR" section in file order.
const std::array<CAR_Key, 11> CAR_Keys = {{
    {"Model", &CAR_Record::Data_Model},
    {"Engine", &CAR_Record::Data_Engine},
    {"Mils", &CAR_Record::Data_Mils},
    {"Date_Last", &CAR_Record::Date_Last},
    {"Date_Install", &CAR_Record::Date_Install},
    {"Date_Installer", &CAR_Record::Date_Installer},
    {"Owner_Name", &CAR_Record::Owner_Name},
    {"Owner_Phone", &CAR_Record::Owner_Phone},
    {"Owner_Address", &CAR_Record::Owner_Address},
    {"Owner_eMail", &CAR_Record::Owner_eMail},
    {"Inst_Comments", &CAR_Record::Inst_Comments},
}};

} // namespace

const CFG_Default_Record& CFG_Default_Row() {
    return CFG_Default[CFG.Protocol <= BUS_Protocol_Max ? CFG.Protocol : 0];
}

void CFG_Set_Data(std::uint8_t in_Num) {
    // An unknown row would leave every later reader of Protocol outside the table.
    if (in_Num > BUS_Protocol_Max) in_Num = CFG_Default_Number;
    const CFG_Default_Record& row = CFG_Default[in_Num];
    CFG.Protocol = in_Num;
    CFG.Bus = row.Bus;
    CFG.Format = row.Format;
    CFG.Scan = row.Scan;
    CFG.Connect = row.Connect;
    CFG.Request = row.Request;
    CFG_Set_Mode();
    CFG.Access = 3;
    Load_CAN_Command();
    CFG.Cmd_Idx[1] = row.Cmd_1;
    CFG.Cmd_Idx[2] = row.Cmd_2;
    CFG.Cmd_Code[1] = CMD.Code[CFG.Cmd_Idx[1]];
    CFG.Cmd_Code[2] = CMD.Code[CFG.Cmd_Idx[2]];
}

std::uint8_t CFG_Mode_Of(const CFG_Record& in_CFG) {
    std::uint8_t mode = 0;
    if (in_CFG.Bus) mode |= CFG_Mode_Bus;
    if (in_CFG.Format) mode |= CFG_Mode_Format;
    if (in_CFG.Scan) mode |= CFG_Mode_Scan;
    if (in_CFG.Connect) mode |= CFG_Mode_Connect;
    if (in_CFG.Request) mode |= CFG_Mode_Request;
    if (check_ECU_Program_Ver_111() && in_CFG.CLV_FAC) mode |= CFG_Mode_CLV_FAC;
    return mode;
}

void CFG_Set_Mode() {
    CFG.Mode = CFG_Mode_Of(CFG);
}

void CFG_Get_Bit_Mode(CFG_Record& io_CFG) {
    io_CFG.Bus = (io_CFG.Mode & CFG_Mode_Bus) != 0;
    io_CFG.Format = (io_CFG.Mode & CFG_Mode_Format) != 0;
    io_CFG.Scan = (io_CFG.Mode & CFG_Mode_Scan) != 0;
    io_CFG.Connect = (io_CFG.Mode & CFG_Mode_Connect) != 0;
    io_CFG.Request = (io_CFG.Mode & CFG_Mode_Request) != 0;
}

void CFG_Set_Cmd_Filter(bool in_access) {
    for (int k = 1; k <= Max_CAN_Num; ++k)
        CFG.Cmd_Filter[k] = in_access;
}

int CFG_Cmd_Entry(std::uint32_t in_Code, std::uint8_t in_Byte) {
    const int found = Get_CMD_Index(in_Code, in_Byte);
    if (found != 0) return found;
    return Get_CMD_Index_SetNonameCmd(in_Code, in_Byte);
}

bool CFG_Resolve_Cmd_Idx(bool in_Unknown_Too) {
    bool whole = true;
    for (int k = 1; k <= Max_CAN_Num; ++k) {
        if (!Get_Bit(CFG.Access, static_cast<std::uint16_t>(1u << (k - 1)))) continue;
        const int index = CFG.Cmd_Idx[k];
        if ((index >= 1 || !in_Unknown_Too) && index <= CMD.Cnt) continue;
        const int entry = CFG_Cmd_Entry(CFG.Cmd_Code[k], CFG.Cmd_Byte[k]);
        whole = whole && entry != 0;
        CFG.Cmd_Idx[k] = static_cast<std::uint8_t>(entry);
    }
    return whole;
}

QString CFG_Save_Data() {
    const QString path = CFG_File_Path(CFG.CAR_Data_Num);
    if (path.isEmpty())
        return File_Save_Message(CFG.CAR_Data_Num + QStringLiteral(".cfg"),
                                 QStringLiteral("there is no configuration folder"));
    // Without a number the file would be ".cfg", which no list shows.
    if (CheckFileName(CFG.CAR_Data_Num).trimmed().isEmpty())
        return QStringLiteral("No vehicle file was written: the configuration has no vehicle "
                              "number.");
    return CFG_Save_File(path);
}

QString CFG_Save_File(const QString& in_Path) {
    TIniFile ini(in_Path);

    ini.WriteString(Section_CAN, "Type", CFG_Default[CFG.Bus ? 1 : 0].Name);
    ini.WriteString(Section_CAN, "Format",
                    CFG.Format ? QStringLiteral("Extendet (29 bit)")
                               : QStringLiteral("Standart (11 bit)"));
    ini.WriteInteger(Section_CAN, "Bit_Rate", GetBitRate(CFG.Speed));
    ini.WriteString(Section_CAN, "Scanning", On_Off(CFG.Scan));
    ini.WriteString(Section_CAN, "Connect_Request", On_Off(CFG.Connect));
    ini.WriteString(Section_CAN, "Always_Request", On_Off(CFG.Request));

    ini.WriteInteger(Section_CFG, "Mode", CFG.Mode);
    ini.WriteInteger(Section_CFG, "Speed", CFG.Speed);
    ini.WriteInteger(Section_CFG, "Access", CFG.Access);
    ini.WriteInteger(Section_CFG, "Start", CFG.Start);
    ini.WriteInteger(Section_CFG, "Transmit", CFG.Transmit);
    ini.WriteInteger(Section_CFG, "Scanning", CFG.Scanning);
    ini.WriteBool(Section_CFG, "CLV_Limit_On", CFG.CLV_FAC);
    ini.WriteInteger(Section_CFG, "CLV_Limit", CFG.CLV_Limit);
    ini.WriteInteger(Section_CFG, "CLV_Off", CFG.CLV_Off);
    ini.WriteBool(Section_CFG, "CLV_Speed", CFG.CLV_Speed);
    ini.WriteBool(Section_CFG, "CLV_Cruise", CFG.CLV_Cruise);
    ini.WriteBool(Section_CFG, "CLV_CruiseBy", CFG.CLV_CruiseBy);
    ini.WriteInteger(Section_CFG, "CLV_FAC_On", CFG.CLV_FAC_On);
    ini.WriteInteger(Section_CFG, "CLV_FAC_Off", CFG.CLV_FAC_Off);
    ini.WriteInteger(Section_CFG, "CLV_SpeedDiv", CFG.CLV_SpeedDiv);
    ini.WriteBool(Section_CFG, "Max_Speed_On", CFG.Max_Speed_On);
    ini.WriteInteger(Section_CFG, "Max_Speed", CFG.Max_Speed);
    ini.WriteBool(Section_CFG, "CLV_Mul2", CFG.CLV_Mul2);

    for (int k = 1; k <= Max_CAN_Num; ++k) {
        const QString section = Section_CMD(k);
        // A slot that is no longer set must not come back from an older save.
        ini.EraseSection(section);
        if (CFG.Cmd_Code[k] == 0) continue;
        // Codes of 2^31 and above go out as negative numbers; the 32 bits are kept.
        ini.WriteInteger(section, "Cmd", static_cast<std::int32_t>(CFG.Cmd_Code[k]));
        ini.WriteInteger(section, "Idx", CFG.Cmd_Idx[k]);
        ini.WriteInteger(section, "Byte", CFG.Cmd_Byte[k]);
        ini.WriteString(section, "Name", CFG.Cmd_Name[k]);
        ini.WriteBool(section, "Filter", CFG.Cmd_Filter[k]);
    }

    ini.WriteString(Section_CFG, "Software", CFG.Software);
    ini.WriteString(Section_CFG, "Firmware", CFG.Firmware);

    for (const CAR_Key& key : CAR_Keys)
        ini.WriteString(Section_CAR, QLatin1String(key.Key), CAR.*key.Field);

    return ini.UpdateFile() ? QString() : File_Save_Message(in_Path, ini.Error());
}

namespace {

void CFG_Read_From(const TIniFile& ini, const QString& in_Name, CFG_Record& io_CFG) {
    // The number is what names the file, so later saves go back to the same file.
    io_CFG.CAR_Data_Num = CheckFileName(in_Name);

    io_CFG.Mode = Read_Byte(ini, Section_CFG, "Mode", 0);
    CFG_Get_Bit_Mode(io_CFG);
    io_CFG.Speed = Read_Byte(ini, Section_CFG, "Speed", 0);
    io_CFG.Start = Read_Byte(ini, Section_CFG, "Start", 0);
    io_CFG.Transmit = Read_Byte(ini, Section_CFG, "Transmit", 0);
    io_CFG.Scanning = Read_Byte(ini, Section_CFG, "Scanning", 0);
    io_CFG.Mode |= CFG_Mode_Number;

    for (int k = 1; k <= Max_CAN_Num; ++k) {
        const QString section = Section_CMD(k);
        io_CFG.Cmd_Code[k] = static_cast<std::uint32_t>(ini.ReadInteger(section, "Cmd", 0));
        // The index selects a command table entry; one past the table means none.
        const std::uint8_t idx = Read_Byte(ini, section, "Idx", 0);
        io_CFG.Cmd_Idx[k] = idx <= OBD_Command_Max ? idx : 0;
        io_CFG.Cmd_Byte[k] = Read_Byte(ini, section, "Byte", 0);
        io_CFG.Cmd_Name[k] = ini.ReadString(section, "Name", QString());
        io_CFG.Cmd_Filter[k] = ini.ReadBool(section, "Filter", false);
    }

    io_CFG.CLV_FAC = ini.ReadBool(Section_CFG, "CLV_Limit_On", false);
    io_CFG.CLV_Limit = Read_Byte(ini, Section_CFG, "CLV_Limit", 10);
    io_CFG.CLV_Off = Read_Byte(ini, Section_CFG, "CLV_Off", 6);
    io_CFG.CLV_Speed = ini.ReadBool(Section_CFG, "CLV_Speed", false);
    io_CFG.CLV_Cruise = ini.ReadBool(Section_CFG, "CLV_Cruise", false);
    io_CFG.CLV_CruiseBy = ini.ReadBool(Section_CFG, "CLV_CruiseBy", false);
    io_CFG.CLV_FAC_On = Read_Byte(ini, Section_CFG, "CLV_FAC_On", 128);
    io_CFG.CLV_FAC_Off = Read_Byte(ini, Section_CFG, "CLV_FAC_Off", 128);
    io_CFG.CLV_SpeedDiv = Read_Byte(ini, Section_CFG, "CLV_SpeedDiv", 6);
    io_CFG.Max_Speed_On = ini.ReadBool(Section_CFG, "Max_Speed_On", false);
    io_CFG.Max_Speed = Read_Byte(ini, Section_CFG, "Max_Speed", 120);
    io_CFG.CLV_Mul2 = ini.ReadBool(Section_CFG, "CLV_Mul2", false);
    io_CFG.Software = ini.ReadString(Section_CFG, "Software", QString());
    io_CFG.Firmware = ini.ReadString(Section_CFG, "Firmware", QString());
}

void CFG_Read_CAR_From(const TIniFile& ini, CAR_Record& out_CAR) {
    out_CAR = {};
    for (const CAR_Key& key : CAR_Keys)
        out_CAR.*key.Field = ini.ReadString(Section_CAR, QLatin1String(key.Key), QString());
}

} // namespace

void CFG_Load_Data(const QString& in_Name) {
    const QString path = CFG_File_Path(in_Name);
    if (CFG_File_Exists(path)) {
        const TIniFile ini(path);
        if (ini.Load_Status() == File_Status::Read) CFG_Read_From(ini, in_Name, CFG);
    }
    CFG_Load_Data_CAR();
}

QString CFG_File_Number(const QString& in_Path) {
    const QFileInfo info(in_Path);
    if (info.suffix().compare(QStringLiteral("cfg"), Qt::CaseInsensitive) != 0) return {};
    const QString number = info.completeBaseName();
    if (number.size() > CFG_Number_Max || CheckFileName(number) != number ||
        number.trimmed().isEmpty())
        return {};
    return number;
}

bool CFG_Read_File(const QString& in_Path, CFG_Record& io_CFG, CAR_Record& out_CAR) {
    if (!CFG_File_Exists(in_Path)) return false;
    const TIniFile ini(in_Path);
    // Every configuration this program writes has its mode; anything else (an empty or
    // binary file, another program's INI) is not taken.
    if (!ini.ValueExists(Section_CFG, QStringLiteral("Mode"))) return false;
    CFG_Read_From(ini, QFileInfo(in_Path).completeBaseName(), io_CFG);
    // The vehicle data travel with the file, wherever it was chosen.
    CFG_Read_CAR_From(ini, out_CAR);
    return true;
}

QString CFG_Check_Load_File(const QString& in_Path, CFG_Record& io_CFG, CAR_Record& out_CAR) {
    const QString name = QFileInfo(in_Path).fileName();
    // The file's name is the vehicle number it is saved under after the write: one that is not
    // a number would put it under another vehicle's name, or lose characters on the device.
    if (CFG_File_Number(in_Path).isEmpty())
        return QStringLiteral("%1 is not named by a vehicle number: a vehicle file is the number "
                              "(up to 16 letters, digits, spaces, '-' and '_') and \".cfg\". "
                              "Rename it to load it.")
            .arg(name);
    if (!CFG_Read_File(in_Path, io_CFG, out_CAR))
        return QStringLiteral("Not a configuration file: ") + name;
    return {};
}

bool CFG_Read_Vehicle_File(const QString& in_Number, CFG_Record& io_CFG, CAR_Record& out_CAR) {
    return CFG_Read_File(CFG_File_Path(in_Number), io_CFG, out_CAR);
}

QString CFG_Save_CAR_Data(const QString& in_Number, const CAR_Record& in_CAR) {
    const QString path = CFG_File_Path(in_Number);
    if (path.isEmpty())
        return File_Save_Message(in_Number + QStringLiteral(".cfg"),
                                 QStringLiteral("there is no configuration folder"));
    if (CheckFileName(in_Number).trimmed().isEmpty())
        return File_Save_Message(in_Number + QStringLiteral(".cfg"),
                                 QStringLiteral("there is no vehicle number"));
    TIniFile ini(path);
    for (const CAR_Key& key : CAR_Keys)
        ini.WriteString(Section_CAR, QLatin1String(key.Key), in_CAR.*key.Field);
    return ini.UpdateFile() ? QString() : File_Save_Message(path, ini.Error());
}

void CFG_Load_Data_CAR() {
    const QString path = CFG_File_Path(CFG.CAR_Data_Num);
    if (CFG_File_Exists(path))
        CFG_Read_CAR_From(TIniFile(path), CAR);
    else
        CAR = {};
}
