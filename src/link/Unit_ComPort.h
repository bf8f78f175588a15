#pragma once
// The port list, opening and losing the port, and the port window's logic
// (the window only shows what these functions hand to the view).

#include "link/ComPort.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// One port as the system reports it.
struct Port_Info {
    QString Name;        // "COM7", "ttyUSB0", or a full path
    QString Description; // the system's description of the device
};

using TComPort_Factory = std::function<std::unique_ptr<TComPort>(const QString& in_Name)>;
using TPort_Enumerator = std::function<QList<Port_Info>()>;

struct Unit_ComPort_Record {
    // The open port, or none.
    std::unique_ptr<TComPort> ComPortKV;
    // Ports given up while one of them may still be inside its own OnRead; freed later.
    std::vector<std::unique_ptr<TComPort>> Retired;
    int Ports_Name_Num = 0;
    // The port window is open / was shown and not closed by the program since.
    bool Form_Port_Flag = false;
    bool Form_Port_Show = false;
    // The entry selected in the port window's list (-1 none).
    int ComboBox_Ports_Index = -1;
    // The last port whose open failed for lack of permission or of the device (said once).
    QString Open_Error_Shown;

    // Set up by the program (and tests):
    // names always listed, e.g. a pseudo-terminal from the command line;
    QStringList Extra_Ports;
    // the simulated device's port, listed after every other (empty: none);
    QString Simulated_Port;
    // opens a port by name instead of the serial port (nullptr result: the serial port);
    TComPort_Factory Factory;
    // lists the system's ports instead of QSerialPortInfo.
    TPort_Enumerator Enumerate;
};

extern Unit_ComPort_Record Ports;
// Ports (the open port closed, no factory or extra names) back to the start state of a run;
// Core_Reset_Records calls it.
void Unit_ComPort_Reset();

constexpr int Timer_Port_Interval = 1000;

// The port of the built-in simulated device.
inline const QString Simulated_Port_Name = QStringLiteral("Simulated KV-R4");

// The port names to offer: Bluetooth ports left out, natural order, extras always in,
// at most ComPort_Box_Max names.
QStringList Port_Names_Filter(const QList<Port_Info>& in_Ports, const QStringList& in_Extra);
// Position of a name in Settings.ComPort_Box, -1 if absent.
int Port_Index(const QString& in_Name);
bool Port_Name_Equal(const QString& in_A, const QString& in_B);

// Who may use a port's device, as the file system says.
struct Port_Access {
    QString Owner;
    QString Group;
    bool Readable = false; // by this user
    bool Writable = false;
    bool Group_Read_Write = false; // members of the group may read and write
};
// The hint shown when the port may not be used: the group to join when that is the fix,
// otherwise the permission that is missing.
QString Port_Permission_Text(const QString& in_Name, const Port_Access& in_Access);

// What the main window says while no device answers: the port listened to, the port waited
// for while it cannot be opened, or that none is open.
QString Port_Search_Text();

bool Get_List_ComPort();
QString Show_List_ComPort();
void Set_List_ComPort();
void Set_Num_ComPort(const QString& in_Name);
bool Open_ComPort(const QString& in_Port);
void Error_ComPort();
// Gives the open port up: it delivers and reports nothing more, and is freed when no
// delivery of it runs.
void Retire_ComPortKV();
// Frees retired ports that are not delivering; called where no port callback can be running.
void Free_Retired_Ports();
// The OnRead handler of the open port: the link's receive path.
void OnRead_ComPortKV(const QByteArray& in_Bytes);

// Selects an entry of the port list as the program does: a change runs Set_Num_ComPort.
void Port_Select_Entry(int in_Index);

// Handlers of the port window.
void Form_Port_OnShow();
void Form_Port_OnChange(int in_Index); // the user chose an entry
// The user typed a name (Enter or leaving the field): it is listed and tried like a listed one.
void Form_Port_OnEnter(const QString& in_Name);
// The list is about to drop down: searched again, the saved port's entry shown.
void Form_Port_OnDropDown();
void Form_Port_OnClose();
void Timer_Port_Tick();
