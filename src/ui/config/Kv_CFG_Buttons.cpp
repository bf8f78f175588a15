/*
 * Builds the group of configuration buttons for both windows and returns the pointers, so that
 * each window connects its own handlers.
 */
#include "ui/config/Kv_CFG_Buttons.h"

#include "ui/widgets/Unit_Objects.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>

CFG_Buttons_Record CFG_Create_Buttons(bool in_Show) {
    // The pointers start as null, so Show stays null without in_Show.
    CFG_Buttons_Record buttons;
    buttons.Group = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_BTN"),
                                          QStringLiteral("Configuration buttons"));
    buttons.Set = OBJ_Create_Button(QStringLiteral("Button_Set_Config"), QStringLiteral("Set"));
    buttons.Get = OBJ_Create_Button(QStringLiteral("Button_Get_Config"), QStringLiteral("Get"));
    buttons.Load = OBJ_Create_Button(QStringLiteral("Button_Load_Config"), QStringLiteral("Load"));
    if (in_Show)
        buttons.Show =
            OBJ_Create_Button(QStringLiteral("Button_Show_Config"), QStringLiteral("Show"));
    auto* row = new QHBoxLayout(buttons.Group);
    row->setContentsMargins(4, OBJ_Group_Margin_Top, 4, 4);
    row->setSpacing(4);
    // The test skips a Show button that was not made; the equal stretch shares the width among the
    // others.
    for (QToolButton* button : {buttons.Set, buttons.Get, buttons.Load, buttons.Show})
        if (button) row->addWidget(button, 1);
    return buttons;
}
