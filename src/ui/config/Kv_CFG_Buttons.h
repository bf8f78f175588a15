#pragma once
// The "Configuration buttons" group, the same in the scanning and the vehicle window.

class QGroupBox;
class QToolButton;

struct CFG_Buttons_Record {
    QGroupBox* Group = nullptr;  // GroupBox_BTN
    QToolButton* Set = nullptr;  // Button_Set_Config
    QToolButton* Get = nullptr;  // Button_Get_Config
    QToolButton* Load = nullptr; // Button_Load_Config
    QToolButton* Show = nullptr; // Button_Show_Config, only with in_Show
};

// Set, Get, Load and, with in_Show, Show, side by side in equal widths.
CFG_Buttons_Record CFG_Create_Buttons(bool in_Show);
