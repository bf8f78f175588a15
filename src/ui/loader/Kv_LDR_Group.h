#pragma once
// The main window's loader group as the firmware transfer sees it, and its firmware file list.

#include <memory>

class QWidget;
class TForm_GEN;
class TLDR_View;

// The transfer's view of in_Form's loader group.
std::unique_ptr<TLDR_View> LDR_Create_Group_View(TForm_GEN* in_Form);
// The pick list of firmware files over in_Window: the user's and the shipped Hex folder's,
// and "Other file…" for one from anywhere.
void LDR_Install_File_List(QWidget* in_Window);
// Closes the firmware file list unapplied when it is open.
void LDR_Close_File_List();
