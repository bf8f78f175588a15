#include "link/Unit_ComPort.h"

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_Port_View.h"
#include "link/Kv_Session.h"
#include "util/Unit_Timers.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <tuple>

Unit_ComPort_Record Ports;

void Unit_ComPort_Reset() {
    Ports = {};
}

namespace {

QList<Port_Info> System_Ports() {
    QList<Port_Info> result;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        result.append({info.portName(), info.description()});
    return result;
}

bool Is_Bluetooth(const Port_Info& in_Port) {
    return in_Port.Name.startsWith(QLatin1String("rfcomm"), Qt::CaseInsensitive) ||
           in_Port.Description.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive);
}

// "COM10" after "COM9", "ttyUSB10" after "ttyUSB2": the name split into text and number.
bool Port_Natural_Less(const QString& in_A, const QString& in_B) {
    auto split = [](const QString& in_Name) {
        qsizetype digits = in_Name.size();
        while (digits > 0 && in_Name[digits - 1].isDigit())
            --digits;
        const QString number = in_Name.mid(digits);
        // Numbers compare by length first, so no conversion can overflow.
        return std::make_tuple(in_Name.left(digits).toLower(), number.size(), number);
    };
    const auto a = split(in_A);
    const auto b = split(in_B);
    if (a != b) return a < b;
    return in_A < in_B;
}

bool Contains_Port(const QStringList& in_List, const QString& in_Name) {
    return std::any_of(in_List.begin(), in_List.end(),
                       [&](const QString& in_Item) { return Port_Name_Equal(in_Item, in_Name); });
}

// The port the search tries: the saved one while it is listed, otherwise the first port
// that has appeared since the last search (an adapter just plugged in), otherwise none.
QString Port_To_Try(const QStringList& in_Before) {
    if (Port_Index(Settings.ComPort_Name) >= 0) return Settings.ComPort_Name;
    for (const QString& name : Settings.ComPort_Box)
        if (!Contains_Port(in_Before, name)) return name;
    return {};
}

} // namespace

QString Port_Permission_Text(const QString& in_Name, const Port_Access& in_Access) {
    // Joining the device's group is the fix only for a shared group that may use it:
    // never root, never a user's own group.
    const bool group_fix = !in_Access.Group.isEmpty() && in_Access.Group != QLatin1String("root") &&
                           in_Access.Group != in_Access.Owner && in_Access.Group_Read_Write;
    if (group_fix)
        return QStringLiteral("No permission to use the port %1. Add your user to the group "
                              "\"%2\" (sudo usermod -aG %2 $USER) and log in again")
            .arg(in_Name, in_Access.Group);
    const QString missing = in_Access.Readable   ? QStringLiteral("write to")
                            : in_Access.Writable ? QStringLiteral("read")
                                                 : QStringLiteral("read and write");
    return QStringLiteral("No permission to %1 the port %2").arg(missing, in_Name);
}

bool Port_Name_Equal(const QString& in_A, const QString& in_B) {
#ifdef Q_OS_WIN
    return in_A.compare(in_B, Qt::CaseInsensitive) == 0;
#else
    return in_A == in_B;
#endif
}

QStringList Port_Names_Filter(const QList<Port_Info>& in_Ports, const QStringList& in_Extra) {
    QStringList extra;
    for (const QString& name : in_Extra)
        if (!name.isEmpty() && !Contains_Port(extra, name)) extra.append(name);
    if (extra.size() > ComPort_Box_Max) extra = extra.mid(0, ComPort_Box_Max);

    QStringList found;
    for (const Port_Info& port : in_Ports)
        if (!port.Name.isEmpty() && !Is_Bluetooth(port) &&
            !port.Name.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive) &&
            !Contains_Port(found, port.Name) && !Contains_Port(extra, port.Name))
            found.append(port.Name);
    std::sort(found.begin(), found.end(), Port_Natural_Less);
    // The extras are always listed: they take their room from the end of the system's list.
    found = found.mid(0, ComPort_Box_Max - extra.size());
    return found + extra;
}

int Port_Index(const QString& in_Name) {
    const QStringList& box = Settings.ComPort_Box;
    for (int i = 0; i < box.size(); ++i)
        if (Port_Name_Equal(box[i], in_Name)) return i;
    return -1;
}

QString Port_Search_Text() {
    if (Ports.ComPortKV)
        return QStringLiteral("Searching for the KV-R4 on %1").arg(Ports.ComPortKV->PortName());
    // A port that went away (an adapter pulled, a simulator ended) is tried again every tick.
    if (Port_Index(Settings.ComPort_Name) >= 0)
        return QStringLiteral("Searching for the KV-R4 on %1: waiting for the port")
            .arg(Settings.ComPort_Name);
    return QStringLiteral("Searching for the KV-R4: no port open");
}

bool Get_List_ComPort() {
    Settings.ComPort_Box.clear();
    Ports.Ports_Name_Num = 0;
    QList<Port_Info> system;
    try {
        system = Ports.Enumerate ? Ports.Enumerate() : System_Ports();
    } catch (...) {
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error,
                              QStringLiteral("Port search error"), MSG_Color_Error);
    }
    QStringList extra = Ports.Extra_Ports;
    if (!Ports.Simulated_Port.isEmpty()) extra.append(Ports.Simulated_Port);
    Settings.ComPort_Box = Port_Names_Filter(system, extra);
    Ports.Ports_Name_Num = static_cast<int>(Settings.ComPort_Box.size());
    return Ports.Ports_Name_Num > 0;
}

QString Show_List_ComPort() {
    if (Settings.ComPort_Box.isEmpty()) return {};
    const int index = Port_Index(Settings.ComPort_Name);
    return index >= 0 ? Settings.ComPort_Box[index] : Settings.ComPort_Box.first();
}

void Set_List_ComPort() {
    // Refilling leaves no entry selected, without a change event.
    Ports.ComboBox_Ports_Index = -1;
    Port_View().Port_Set_List(Settings.ComPort_Box.mid(0, ComPort_Box_Max));
}

void Set_Num_ComPort(const QString& in_Name) {
    const int index = Port_Index(in_Name);
    if (index >= 0) {
        Settings.ComPort_Name = Settings.ComPort_Box[index];
        Port_Connect(Settings.ComPort_Name);
        Timers.Timer_Port->Set_Enabled(true);
    } else if (!Ports.Form_Port_Flag) {
        Port_View().Port_Show();
    }
}

bool Open_ComPort(const QString& in_Port) {
    Free_Retired_Ports();
    std::unique_ptr<TComPort> port;
    try {
        if (Ports.Factory) port = Ports.Factory(in_Port);
        if (!port) port = std::make_unique<TSerial_ComPort>(in_Port);
    } catch (...) {
        Error_ComPort();
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error,
                              QStringLiteral("I can not open the port"), MSG_Color_Error);
        return false;
    }
    Ports.ComPortKV = std::move(port);
    if (Ports.ComPortKV->ERR_ComPort() == 0) {
        Ports.ComPortKV->OnRead = OnRead_ComPortKV;
        Ports.ComPortKV->OnError = ECU_Link_Lost;
        Ports.Open_Error_Shown.clear();
        return true;
    }
    // The search retries every second: say it once per port, not once per try.
    QString text;
    if (Ports.ComPortKV->Permission_Denied()) {
        const QFileInfo device(Port_System_Location(in_Port));
        const Port_Access access{
            device.owner(), device.group(), device.isReadable(), device.isWritable(),
            device.permissions().testFlags(QFile::ReadGroup | QFile::WriteGroup)};
        text = Port_Permission_Text(in_Port, access);
    } else if (Ports.ComPortKV->Not_Found()) {
        text = QStringLiteral("The port %1 does not exist").arg(in_Port);
    } else if (Ports.ComPortKV->In_Use()) {
        text = QStringLiteral("The port %1 is in use by another program").arg(in_Port);
    }
    if (!text.isEmpty() && Ports.Open_Error_Shown != in_Port) {
        Ports.Open_Error_Shown = in_Port;
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error, text, MSG_Color_Error);
    }
    Error_ComPort();
    return false;
}

void Error_ComPort() {
    Retire_ComPortKV();
    GEN_View().GEN_Search_Text(Port_Search_Text());
    Timers.Timer_Port->Set_Enabled(true);
}

void Retire_ComPortKV() {
    // Kept until no delivery of it is running; it delivers and reports nothing more.
    if (!Ports.ComPortKV) return;
    Ports.ComPortKV->OnRead = nullptr;
    Ports.ComPortKV->OnError = nullptr;
    Ports.Retired.push_back(std::move(Ports.ComPortKV));
}

void Free_Retired_Ports() {
    auto& retired = Ports.Retired;
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](const std::unique_ptr<TComPort>& in_Port) {
                                     return !in_Port->Delivering();
                                 }),
                  retired.end());
}

void OnRead_ComPortKV(const QByteArray& in_Bytes) {
    try {
        Read_ComPort(in_Bytes);
    } catch (...) {
        // Whatever goes wrong on the receive path costs the port, never the program.
        Error_ComPort();
    }
}

void Port_Select_Entry(int in_Index) {
    if (in_Index < -1 || in_Index >= Settings.ComPort_Box.size()) in_Index = -1;
    if (in_Index == Ports.ComboBox_Ports_Index) return;
    Ports.ComboBox_Ports_Index = in_Index;
    Port_View().Port_Select(in_Index);
    if (in_Index >= 0) Set_Num_ComPort(Settings.ComPort_Box[in_Index]);
}

void Form_Port_OnShow() {
    Ports.Form_Port_Show = true;
    Ports.Form_Port_Flag = true;
    Port_Select_Entry(Port_Index(Settings.ComPort_Name));
}

void Form_Port_OnChange(int in_Index) {
    if (in_Index < 0 || in_Index >= Settings.ComPort_Box.size()) return;
    Settings.ComPort_Run_Only = false; // the user's choice, kept
    Ports.ComboBox_Ports_Index = in_Index;
    Set_Num_ComPort(Settings.ComPort_Box[in_Index]);
}

void Form_Port_OnEnter(const QString& in_Name) {
    const QString name = in_Name.trimmed();
    if (name.isEmpty()) return;
    const int selected = Ports.ComboBox_Ports_Index;
    if (selected >= 0 && selected < Settings.ComPort_Box.size() &&
        Port_Name_Equal(Settings.ComPort_Box[selected], name))
        return;
    Settings.ComPort_Run_Only = false;
    if (Port_Index(name) < 0) {
        // Listed from now on, like a port named on the command line.
        Ports.Extra_Ports.append(name);
        Get_List_ComPort();
        Set_List_ComPort();
    }
    Port_Select_Entry(Port_Index(name));
}

void Form_Port_OnDropDown() {
    Get_List_ComPort();
    Set_List_ComPort();
    // Shows the entry without choosing it again.
    Ports.ComboBox_Ports_Index = Port_Index(Settings.ComPort_Name);
    Port_View().Port_Select(Ports.ComboBox_Ports_Index);
}

void Form_Port_OnClose() {
    if (!Ports.Form_Port_Flag) Ports.Form_Port_Show = false;
    Ports.Form_Port_Flag = false;
    // Closing the window is no reason to stop looking for a device that does not answer.
    if (KV.Device_Connect) Timers.Timer_Port->Stop();
}

void Timer_Port_Tick() {
    Free_Retired_Ports();
    Timers.Timer_Port->Stop();
    ECU_ConnectBar(false);
    const QStringList before = Settings.ComPort_Box;
    Get_List_ComPort();
    Set_List_ComPort();
    GEN_View().GEN_Search_Text(Port_Search_Text()); // the port waited for may be gone
    // Offered once while no device has answered in this run. After a lost link the main
    // window says where the search listens, and the port button is there for another port.
    if (Ports.Form_Port_Flag)
        Port_Select_Entry(Port_Index(Settings.ComPort_Name));
    else if (!Ports.Form_Port_Show && !Session_Any())
        Port_View().Port_Show();
    const QString port = Port_To_Try(before);
    if (port.isEmpty()) {
        Set_Num_ComPort(Settings.ComPort_Name); // offers the window
    } else if (!Port_Name_Equal(port, Settings.ComPort_Name)) {
        // A newly plugged port is tried without taking the saved port's place: it becomes
        // the saved one when its device answers (ECU_Connect selects it).
        Port_Connect(port);
    } else {
        Set_Num_ComPort(port);
    }
    // Until a device answers, the list is searched again every tick.
    Timers.Timer_Port->Set_Enabled(true);
}
