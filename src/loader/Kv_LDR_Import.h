#pragma once
// A firmware file from anywhere, as the user's pick through the file browser ("Other file…"
// of the firmware file list): checked like a pick from the list, then kept in the user's
// own Hex folder, where the list finds it from then on.

#include <QString>

// Checks in_Path and shows the outcome as a pick from the list does (Button_LDR_Load,
// Label_ECU_Caption). A file that passes is copied into KV.User_HEX_File_Path under its own
// name ending in ".hex", or under a free name "name (2).hex" when a different file has that
// name there (the message bar says which), and the copy becomes KV.HEX_FileFullPath. A file
// already there is not copied again. A copy that fails is said in the message bar and the
// file is loaded from where it is.
void LDR_Import_HEX_File(const QString& in_Path);
