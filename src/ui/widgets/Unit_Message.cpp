/*
 * Shows one message at a time as a panel laid over a registered window, and runs whatever action
 * was installed for the button pressed or for the end of its countdown. Windows and actions are
 * registered first; MSG_Create then looks up the kind's buttons and countdown, builds the panel,
 * and sizes it to the text and the window. A press or an expired countdown runs the action for the
 * current kind and schedules the removal 100 ms later. All of this shares MSG_Box, whose number
 * must stay set until the action has run. Ask_Yes_No stands apart: it opens a separate dialog and
 * touches none of that state.
 */
#include "ui/widgets/Unit_Message.h"

#include "app/Kv_LNG.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Timers.h"

#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

MSG_Box_Record MSG_Box;

namespace {

// The windows a message can appear in; a window that goes away unregisters itself.
std::array<QPointer<QWidget>, MSG_Parent_CMD + 1> MSG_Windows{};
// By kind and button; what the program installed with MSG_Set_Action.
std::map<std::pair<std::uint8_t, int>, std::function<void()>> MSG_Actions;

// The key combines the kind on screen with the tag, so Yes can do different things in different
// messages. A pair without an installed action, or with an empty function, does nothing.
void Run_Action(int in_Tag) {
    const auto found = MSG_Actions.find({MSG_Box.Num, in_Tag});
    if (found != MSG_Actions.end() && found->second) found->second();
}

struct MSG_Kind {
    bool Question; // the text ends with "?"
    int Ticks;     // countdown in ticks of 100 ms, 0 for none
    // Read from the left up to the first 0: {Yes, No, 0} gives two buttons, {} gives none. A
    // button placed after a 0 would not appear.
    std::array<std::uint8_t, MSG_Box_Element_Btn_Num> Buttons;
};

// Kinds with neither countdown nor buttons stay until code replaces or destroys them; an unlisted
// number gets the same bare layout.
MSG_Kind MSG_Kind_Of(int in_Num) {
    switch (in_Num) {
    case MSG_Num_Are_You_Sure:
        return {true, 0, {MSG_Btn_Yes, MSG_Btn_No, 0}};
    case MSG_Num_Str_Show:
        return {false, 0, {}};
    case MSG_Num_Str_Show_OK:
        return {false, 0, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_Str_Show_Time_OK:
        return {false, 30, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_SetConnect_ECU:
        return {false, 0, {}};
    case MSG_Num_ResConnect_ECU:
        return {false, 0, {MSG_Btn_Yes, MSG_Btn_No, 0}};
    case MSG_Num_DisConnect_ECU:
        return {false, 20, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_ACB_Start:
        return {false, 0, {MSG_Btn_OK, MSG_Btn_Cancel, 0}};
    case MSG_Num_BadFile_OSC:
        return {false, 20, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_SaveFile_OSC:
        return {false, 0, {MSG_Btn_Yes, MSG_Btn_No, 0}};
    case MSG_Num_Show_Error_ECU:
        return {true, 0, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_DontShow_Error_ECU:
        return {false, 0, {MSG_Btn_Yes, MSG_Btn_No, 0}};
    case MSG_Num_Clear_Error_ECU:
        return {false, 0, {MSG_Btn_Yes, MSG_Btn_No, 0}};
    case MSG_Num_Change_Style:
        return {false, 0, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_Old_Version:
        return {false, 30, {}};
    case MSG_Num_Gestures:
        return {false, 10, {}};
    case MSG_Num_Cannot_Save_File:
    case MSG_Num_Port_Error:
    case MSG_Num_LDR_Interrupted:
        return {false, 0, {MSG_Btn_OK, 0, 0}};
    case MSG_Num_LDR_Restart:
    case MSG_Num_Restore_Table:
        return {true, 0, {MSG_Btn_Yes, MSG_Btn_No, 0}};
    default:
        return {false, 0, {}};
    }
}

// A number outside this range still opens a panel, but without its text. The upper limit has to
// move when a kind is added after the last one.
bool MSG_Kind_Known(int in_Num) {
    return in_Num >= 1 && in_Num <= MSG_Num_Restore_Table;
}

void MSG_Box_Create_Bar(int in_Time, int& io_Height) {
    io_Height += MSG_Box_Element_Bar_Height;
    MSG_Box.Bar = OBJ_Create<QProgressBar>(QStringLiteral("MSG_Bar"));
    MSG_Box.Bar->setTextVisible(false);
    // The bar starts full and loses one per tick. With 30 ticks it reaches 0 on the 30th, and the
    // 31st ends the message, about 3.1 s after the start.
    MSG_Box.Bar->setRange(0, in_Time);
    MSG_Box.Bar->setValue(in_Time);
    MSG_Box.Bar->setFixedHeight(MSG_Box_Element_Bar_Height);
    MSG_Box.Bar->setAccessibleName(MSG_Box_Create_Bar_Get_Name());
    OBJ_Set_Align(MSG_Box.Panel, MSG_Box.Bar, TAlign::Top);
    Timers.Timer_MSG->OnTimer = MSG_Timer_Off;
    Timers.Timer_MSG->Stop();
    Timers.Timer_MSG->Start(100);
}

void MSG_Box_Create_Btn(const std::array<std::uint8_t, MSG_Box_Element_Btn_Num>& in_Btn,
                        int& io_Height) {
    int count = 0;
    // The bound is tested before the element, so a full array without a closing 0 is not read past
    // its end.
    while (count < MSG_Box_Element_Btn_Num && in_Btn[count] != 0)
        ++count;
    if (count == 0) return;
    io_Height += MSG_Box_Element_Btn_Height + 10;
    auto* row = OBJ_Create<QWidget>(QStringLiteral("MSG_Btn_Row"));
    auto* layout = new QHBoxLayout(row);
    // The frame's padding already gives part of the gap beside the outer buttons.
    const int side = MSG_Box_Element_Offset - OBJ_FormRect_Padding;
    layout->setContentsMargins(side, MSG_Box_Element_Offset, side, MSG_Box_Element_Offset);
    layout->setSpacing(MSG_Box_Element_Offset);
    for (int i = 1; i <= count; ++i) {
        auto* button = OBJ_Create<QPushButton>(QStringLiteral("MSG_Btn_%1").arg(i),
                                               MSG_Box_Create_Btn_Get_Name(in_Btn[i - 1]));
        button->setProperty("Tag", in_Btn[i - 1]);
        button->setFixedHeight(MSG_Box_Element_Btn_Height);
        // Equal shares of the row, however long the texts are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        Set_Font_Size(button, MSG_Box_Element_FontSize);
        // Captured by value, because the click comes long after in_Btn and the loop have gone.
        const int tag = in_Btn[i - 1];
        QObject::connect(button, &QPushButton::clicked, [tag] { MSG_Button_Push(tag); });
        layout->addWidget(button, 1);
        // Slots count from 1, like the object names; slot 0 stays empty, so readers must skip null
        // entries.
        MSG_Box.Btn[i] = button;
    }
    OBJ_Set_Align(MSG_Box.Panel, row, TAlign::Bottom);
}

} // namespace

// A number out of range is ignored, and a null window clears its slot.
void MSG_Set_Window(int in_Parent, QWidget* in_Window) {
    if (in_Parent >= 0 && in_Parent <= MSG_Parent_CMD) MSG_Windows[in_Parent] = in_Window;
}

QString MSG_Box_Create_Btn_Get_Name(std::uint8_t in_Btn) {
    // A window text by the button's kind: the buttons' own names only count them.
    const auto text = [](const char* in_Kind, const char* in_English) {
        return LNG_Window_Text(QLatin1String("MSG_Btn_") + QLatin1String(in_Kind),
                               QLatin1String(in_English));
    };
    switch (in_Btn) {
    case MSG_Btn_OK:
        return text("OK", "OK");
    case MSG_Btn_Yes:
        return text("Yes", "Yes");
    case MSG_Btn_No:
        return text("No", "No");
    case MSG_Btn_Cancel:
        return text("Cancel", "Cancel");
    case MSG_Btn_Set:
        return text("Set", "Set");
    default:
        return {};
    }
}

QString MSG_Box_Create_Bar_Get_Name() {
    return LNG_Window_Text(QStringLiteral("MSG_Bar"), QStringLiteral("Time left"));
}

void MSG_Create(std::uint8_t in_Parent, std::uint8_t in_Num, const QString& in_Text,
                std::uint32_t in_Color) {
    // A gestures hint still on screen holds back the next one; an interrupted update's result
    // or question holds back the port search, which speaks up every second while it runs.
    if (MSG_Box.Num == MSG_Num_Gestures && in_Num == MSG_Num_Gestures && MSG_Box.Panel) return;
    // Num keeps its value when the panel was deleted along with its window, so Panel is tested as
    // well; otherwise a message already gone would go on blocking new ones.
    if ((MSG_Box.Num == MSG_Num_LDR_Interrupted || MSG_Box.Num == MSG_Num_LDR_Restart) &&
        in_Num == MSG_Num_Port_Error && MSG_Box.Panel)
        return;
    // Done before the window is looked up: a message for an unregistered window shows nothing, yet
    // still removes the one on screen.
    MSG_Destroy();
    QWidget* window = in_Parent <= MSG_Parent_CMD ? MSG_Windows[in_Parent] : nullptr;
    if (!window) return;
    MSG_Box.Num = in_Num;
    const MSG_Kind kind = MSG_Kind_Of(in_Num);

    MSG_Box.Panel = OBJ_Create_FormRect(QStringLiteral("MSG_Panel"), TAlign::None);
    MSG_Box.Panel->setParent(window);
    const QSize client = window->size();
    int width = MSG_Box_Element_Width;
    if (width > client.width()) width = client.width() * 8 / 10;
    int start_height = 50;
    if (start_height > client.height()) start_height = client.height() * 8 / 10;
    const int left = (client.width() - width) / 2;
    // Centred for the starting height, not the final one, so the panel grows downwards. In a
    // window 600 high top is 275; a panel 400 high would end at 675, and the last adjustment moves
    // it up to 200.
    int top = (client.height() - start_height) / 2;

    MSG_Box.Name = OBJ_Create<QLabel>(QStringLiteral("MSG_Name"));
    MSG_Box.Name->setAlignment(Qt::AlignCenter);
    MSG_Box.Name->setWordWrap(true);
    // The colour is read as 0xAARRGGBB: 0xFFFF0000 is opaque red, while 0x00FF0000 would leave the
    // text fully transparent.
    MSG_Box.Name->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(in_Color).name(QColor::HexArgb)));
    Set_Font_Size(MSG_Box.Name, MSG_Box_Element_FontSize);
    if (MSG_Kind_Known(in_Num))
        MSG_Box.Name->setText(kind.Question ? in_Text + QLatin1Char('?') : in_Text);
    // Measured at the width the label gets inside the frame.
    const int name_width = width - 2 * OBJ_FormRect_Padding;
    // The measuring function receives only the label, so the label must have its final width
    // beforehand.
    MSG_Box.Name->resize(name_width, MSG_Box.Name->height());
    int name_height = static_cast<int>(std::ceil(GetObjHeightByText(MSG_Box.Name)));
    // A short text gets a box 80 high, and its font size is then chosen again for that box.
    if (name_height < 80) {
        name_height = 80;
        MSG_Box.Name->resize(name_width, name_height);
        Set_Font_Size(MSG_Box.Name, GetFontSizeByText(MSG_Box.Name));
    }
    int height = name_height + 10;

    const bool has_buttons = kind.Buttons[0] != 0;
    if (kind.Ticks > 0 || has_buttons) {
        MSG_Box.Name->setFixedHeight(name_height);
        OBJ_Set_Align(MSG_Box.Panel, MSG_Box.Name, TAlign::Top);
    } else {
        OBJ_Set_Align(MSG_Box.Panel, MSG_Box.Name, TAlign::Client);
    }
    if (kind.Ticks > 0) MSG_Box_Create_Bar(kind.Ticks, height);
    MSG_Box_Create_Btn(kind.Buttons, height);

    // The whole message on the window, its buttons above all: a text too tall for the window
    // shrinks to the room the rest leaves, and a panel that would reach below the window goes
    // up. A window too low even for the rest keeps the place above.
    const int rest = height - name_height;
    if (height > client.height() && client.height() > rest) {
        // For example, a text of 350 with a rest of 90 needs 440 in a window 300 high: the text
        // gets 210, the panel 300, and top becomes 0. The condition above keeps the text's share
        // above zero.
        name_height = client.height() - rest;
        height = client.height();
        if (kind.Ticks > 0 || has_buttons) MSG_Box.Name->setFixedHeight(name_height);
        MSG_Box.Name->resize(name_width, name_height);
        Set_Font_Size(MSG_Box.Name, GetFontSizeByText(MSG_Box.Name));
    }
    if (height <= client.height()) top = std::min(top, client.height() - height);
    MSG_Box.Panel->setGeometry(left, top, width, height);
    MSG_Box.Panel->raise();
    // Changing a widget's parent hides it, so the panel has to be shown explicitly.
    MSG_Box.Panel->show();
}

// Works with no message open, since deleting null does nothing. Clearing the record also resets
// Num, so no action can be looked up for the old kind afterwards.
void MSG_Destroy() {
    if (Timers.Timer_MSG) Timers.Timer_MSG->Stop();
    delete MSG_Box.Panel.data(); // owns the label, the bar and the buttons
    MSG_Box = {};
}

void Unit_Message_Reset() {
    MSG_Destroy();
    MSG_Windows = {};
    MSG_Actions.clear();
}

// Installing again for the same pair replaces the earlier action. The countdown's end uses this
// table too, under the tag MSG_Countdown_End.
void MSG_Set_Action(std::uint8_t in_Num, int in_Tag, std::function<void()> in_Action) {
    MSG_Actions[{in_Num, in_Tag}] = std::move(in_Action);
}

void MSG_Button_Push(int in_Tag) {
    Run_Action(in_Tag);
    // The removal is delayed because this runs inside the button's own clicked signal, and
    // deleting the panel here would destroy that button while it is still emitting.
    Timer_Event_ON(Timer_Event_Number_MSG_Destroy, 100);
}

void MSG_Timer_Off() {
    // The bar goes with its window, which can happen in mid-countdown; the timer then stops
    // without running the end action.
    if (!MSG_Box.Bar) {
        Timers.Timer_MSG->Stop();
        return;
    }
    if (MSG_Box.Bar->value() != 0) {
        OBJ_Set_Bar_Value(MSG_Box.Bar, MSG_Box.Bar->value() - 1);
        return;
    }
    // Stopped first, so that the end is handled once and not again on the next tick.
    Timers.Timer_MSG->Stop();
    Timer_Event_ON(Timer_Event_Number_MSG_Destroy, 100);
    Run_Action(MSG_Countdown_End);
}

// Returns at once; the answer arrives later through the finished signal. in_Yes must hold a
// function, as calling an empty one throws.
void Ask_Yes_No(QWidget* in_Owner, const QString& in_Name, const QString& in_Text,
                std::function<void()> in_Yes) {
    auto* box =
        OBJ_Create<QMessageBox>(in_Name, QMessageBox::Warning, QCoreApplication::applicationName(),
                                in_Text, QMessageBox::Yes | QMessageBox::No, in_Owner);
    // Enter pressed without moving the focus therefore declines.
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With in_Owner as the context, the connection ends when the owner is destroyed, so in_Yes
    // cannot run after that.
    QObject::connect(box, &QMessageBox::finished, in_Owner, [in_Yes](int in_Result) {
        if (in_Result == QMessageBox::Yes) in_Yes();
    });
    box->open();
}
