#pragma once
// The program's folders: where it runs from and where the user's files live.

#include <QString>
#include <QStringList>

// Fills the folder fields of KV from the running executable's folder and the user's
// documents folder, creating the user data folders that are missing. A program in
// <prefix>/bin beside a readable <prefix>/share/kvr4 reads its own files from there and
// keeps the user's in documents/KV-R4; anywhere else its own folder decides both. The
// user's own Styles, Language and Hex folders lie in the user data folder; they are not
// created here.
void Set_Application_Paths();
// The same from given folders (tests, or a caller that knows them); '/' or the system's
// separator, with or without a trailing one. Without a documents folder (no home folder) the
// user's folders and files are left empty: nothing is made, nothing can be saved.
void Set_Application_Paths(const QString& in_Exe_Dir, const QString& in_Documents_Dir);

// False where the system names no home folder (HOME unset).
bool Home_Folder_Known();

// Takes the user data folder for this run: one program per folder, so that two copies never
// save over each other's settings, listen index and tables. Empty when taken, when it is
// taken already or when there is no user folder to take (nothing is saved then); otherwise
// the message saying which program holds it. Kept until KV is reset or the program ends.
QString Lock_User_Folder();

// What the folder fields point at that is missing: program folders that cannot be read
// and a user data folder that could not be made, as one text for the message bar; empty
// when everything is in place.
QString Get_Folder_Problems();

// A style, language or firmware file by name: the user's copy in in_User_Folder when there
// is one, else the shipped one in in_Shipped_Folder.
QString Get_Program_File(const QString& in_User_Folder, const QString& in_Shipped_Folder,
                         const QString& in_Name);
// Names of the files ending in "." + in_Ext in both folders, the user's first; a name that
// is in both is listed once (it opens the user's copy).
QStringList Get_Program_File_List(const QString& in_User_Folder, const QString& in_Shipped_Folder,
                                  const QString& in_Ext);
// The files of Get_Program_File_List to choose from by name (without the extension), once each
// whatever the letter case, sorted; in_Current after them when no file has its name.
QStringList Get_Program_File_Names(const QString& in_User_Folder, const QString& in_Shipped_Folder,
                                   const QString& in_Ext, const QString& in_Current);

// in_Path and in_Name with one '/' between them (none added when in_Path ends with one).
QString Get_PathCombine(const QString& in_Path, const QString& in_Name);
