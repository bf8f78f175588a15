#pragma once
// The application settings object and its file.

#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

constexpr int ComPort_Box_Max = 20;
constexpr int DSP_Box_Max = 8;

struct Settings_Class {
    QString Language = QStringLiteral("English");
    QString Style = QStringLiteral("Transparent");
    int Delay_Answer = 60;
    // Ports found by the last search, as the system names them ("COM7", "ttyUSB0", or a
    // full path such as a pseudo-terminal); at most ComPort_Box_Max. Never stored.
    QStringList ComPort_Box;
    // The port to use. The file keeps a COM port as its number and any other as its name.
    QString ComPort_Name = QStringLiteral("COM1");
    // ComPort_Name came from the command line for this run only: the file keeps the user's
    // choice until the user chooses a port in the port window.
    bool ComPort_Run_Only = false;
    bool GEN_Screen = true;
    int GEN_Pos_X = 0;
    int GEN_Pos_Y = 0;
    int GEN_Width = 600;
    int GEN_Height = 750;
    bool SCN_Show = false;
    bool SCN_Screen = true;
    int SCN_Pos_X = 0;
    int SCN_Pos_Y = 0;
    int SCN_Width = 700;
    int SCN_Height = 700;
    // What loading could not read or had to correct, for the message bar; empty when none.
    QString Load_Note;
};

extern Settings_Class Settings;
// Settings back to the start state of a run; Core_Reset_Records calls it.
void Kv_SET_Reset();

// Geometry of one window as it is at exit.
struct Settings_Window {
    bool Screen = false; // maximised
    QRect Rect;          // left, top, width, height
};

// One open graph window at exit.
struct Settings_DSP_Box {
    int Name = 0; // graph kind, 1..8
    QRect Rect;
};

// What the windows hand to Save_Settings; a slot without a graph window stays empty.
struct Settings_Save_Data {
    Settings_Window GEN;
    bool SCN_Open = false;
    Settings_Window SCN;
    std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> DSP{}; // 1-based
};

// Every default, then the file (KV.Settings_File_Path). Values out of range keep their
// defaults and a file that cannot be read is not used; Settings.Load_Note says so.
void Create_Settings();
void Load_Settings();
// The graph windows to reopen, in slot order, with -1/0 where the file keeps no position/size.
std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> Load_Settings_DSP();
// "Could not save FILE: REASON" when the file could not be written (it is then as it was),
// empty when saved.
QString Save_Settings(const Settings_Save_Data& in_Data);

// The "ComPort" value for a port: on Windows a COM port is kept as its number,
// every other name (and every name elsewhere) as text.
QString Settings_ComPort_Value(const QString& in_Name, bool in_Com_As_Number);
// The port a "ComPort" value names: a number n is "COM<n>" (1..255), text is the name;
// an empty value or a number out of range gives in_Current.
QString Settings_ComPort_Name(const QString& in_Value, const QString& in_Current);
