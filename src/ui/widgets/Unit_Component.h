#pragma once
// Fitting text to space, measured with the font metrics of the label's font; and the pick
// list built at run time over the main window.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QFont;
class QFrame;
class QLabel;
class QListWidget;
class QScrollArea;
class QToolButton;
class QWidget;

// Font sizes are pixel sizes.
double Font_Size(const QFont& in_Font);
void Set_Font_Size(QWidget* in_Widget, double in_Size);

double GetObjHeightByFontSize(const QLabel* in_CalcLabel, double in_FontSize, double in_Width);
double GetObjHeightByText(const QLabel* in_Label);
int GetFontSizeByText(const QLabel* in_Label);
int GetFontSizeByTextWidth(const QLabel* in_Label);
double GetFontSizeByTextWidthHeight(double in_Width, double in_Height, const QString& in_Text);

// Below this size text is no longer readable; above the upper one no window is that large.
constexpr int Font_Size_Min = 3;
constexpr int Font_Size_Max = 400;

// ---- The pick list: a framed list over the middle of the main window; one pick (a click,
// or Enter on the current entry) closes it and is applied. Its exit button and Esc close it
// unapplied. At most one exists at a time.

constexpr std::uint8_t CMP_HEX_File_Num = 1; // a firmware file of the HEX folder
constexpr std::uint8_t CMP_CAN_List_Num = 2; // the command of a live-value box

constexpr int ComboCheckBox_Element_Height = 30; // title bar and each entry
constexpr int ComboCheckBox_Element_Width = 60;  // per cent of the window's width
constexpr int ComboCheckBox_Element_FontSize = 18;
constexpr int ComboCheckBox_Max_Height = 80; // per cent of the window's height

// Guarded pointers: the window the list stands on takes it along when it goes.
struct ComboCheckBox_Record {
    std::uint8_t Num = 0; // the kind shown, 0 for none
    QPointer<QFrame> Panel;
    QPointer<QFrame> Head;
    QPointer<QLabel> Name;
    QPointer<QToolButton> ExitBtn;
    QPointer<QScrollArea> Scroll;
    QPointer<QListWidget> ListBox;
    QStringList StrList;
    bool Chosen = false; // an entry was picked: closing applies the selection
};

extern ComboCheckBox_Record ComboCheckBox;
// No list, no window and no kinds; UI_Reset_Records calls it.
void Unit_Component_Reset();

// What a kind of list shows and what picking entry in_Index (0-based) does. The window
// the list stands on installs its kinds, so this unit knows nothing of files or commands.
struct ComboCheckBox_Kind {
    std::function<QString()> Title;
    std::function<QStringList()> Entries;
    std::function<void(int in_Index, const QString& in_Entry)> Selected;
    // The entry the list opens on, selected and in view; -1 or none: no entry. With Marked it
    // is the one in use now, and keeps a mark (a tick, bold) while the selection moves.
    std::function<int(const QStringList& in_Entries)> Opens_On;
    bool Marked = false;
};
void ComboCheckBox_Set_Window(QWidget* in_Window);
void ComboCheckBox_Set_Kind(std::uint8_t in_Num, ComboCheckBox_Kind in_Kind);

// Where the tallest list stands, on the screen: the middle of the window the lists stand on
// (empty without one). Windows placed beside it keep clear of it.
QRect ComboCheckBox_Area();
// Opens a list of kind in_Num, replacing an open one unapplied; in_Cnt is not used.
void ComboCheckBox_Create(std::uint8_t in_Num, std::uint8_t in_Cnt);
// Applies the picked entry, if any, and removes the list; timed event 4 runs it.
void ComboCheckBox_Close();
void ComboCheckBox_Selected(int In_Index);
// Removes the list without applying anything.
void ComboCheckBox_Destroy();
// The exit button: close in 100 ms unapplied (Esc closes at once, Unit_Keys). A click or double
// click on an entry (or Enter): close in 100 ms, the entry picked.
void OnClick_CMP_ExitBtn();
void OnClick_CMD_ListBox();
