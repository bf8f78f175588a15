#pragma once
// The message bar: a framed, non-modal message over the middle of a window, with an
// optional countdown and up to three buttons. At most one exists at a time.

#include "util/Unit_Message_Kinds.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

constexpr int MSG_Btn_OK = 1;
constexpr int MSG_Btn_Yes = 2;
constexpr int MSG_Btn_No = 3;
constexpr int MSG_Btn_Cancel = 4;
constexpr int MSG_Btn_Set = 5;
// The "button" of a countdown that ran out.
constexpr int MSG_Countdown_End = 0;

constexpr int MSG_Box_Element_Width = 300;
constexpr int MSG_Box_Element_Offset = 5;
constexpr int MSG_Box_Element_Bar_Height = 10;
constexpr int MSG_Box_Element_Btn_Height = 40;
constexpr int MSG_Box_Element_Btn_Num = 3;
constexpr int MSG_Box_Element_FontSize = 20;

// Guarded pointers: a window closed for good takes its message with it.
struct MSG_Box_Record {
    std::uint8_t Num = 0;
    QPointer<QFrame> Panel;
    QPointer<QLabel> Name;
    QPointer<QProgressBar> Bar;
    std::array<QPointer<QPushButton>, MSG_Box_Element_Btn_Num + 1> Btn{}; // 1-based
};

extern MSG_Box_Record MSG_Box;
// No message shown, no window registered and no action; UI_Reset_Records calls it.
void Unit_Message_Reset();

// The windows a message can appear in, by their number.
void MSG_Set_Window(int in_Parent, QWidget* in_Window);

void MSG_Create(std::uint8_t in_Parent, std::uint8_t in_Num, const QString& in_Text,
                std::uint32_t in_Color);
// What a message of kind in_Num does on button in_Tag (or MSG_Countdown_End) besides going.
// The program installs these: the bar knows nothing of the link.
void MSG_Set_Action(std::uint8_t in_Num, int in_Tag, std::function<void()> in_Action);
void MSG_Destroy();
void MSG_Button_Push(int in_Tag);
void MSG_Timer_Off();
QString MSG_Box_Create_Btn_Get_Name(std::uint8_t in_Btn);
// What a screen reader calls the countdown's bar.
QString MSG_Box_Create_Bar_Get_Name();

// A question over in_Owner, answered without a nested event loop; in_Yes runs on "Yes".
void Ask_Yes_No(QWidget* in_Owner, const QString& in_Name, const QString& in_Text,
                std::function<void()> in_Yes);
