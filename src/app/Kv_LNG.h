#pragma once
// Texts looked up by key: the built-in English table, optionally overridden by a
// language file named after Settings.Language in the language folder.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

struct Kv_LNG_Record {
    // Parallel key and text lists; a list that is not loaded is absent.
    std::optional<QStringList> CodeStrListEng; // keys as the English table spells them
    std::optional<QStringList> WordStrListEng;
    std::optional<QStringList> CodeStrListLng; // keys from the language file, upper-cased
    std::optional<QStringList> WordStrListLng;

    // Unit and status words, filled by Create_Language.
    QString LNG_Dim_Pa_Str;
    QString LNG_Dim_kPa_Str;
    QString LNG_Dim_RPM_Str;
    QString LNG_Dim_Km_H_Str;
    QString LNG_Dim_Grams_Sec_Str;
    QString LNG_Dim_Volt_Str;
    QString LNG_Dim_Sec_Str;
    QString LNG_Dim_Km_Str;
    QString LNG_Dim_mA_Str;
    QString LNG_Dim_min_Str;
    QString LNG_Dim_L_H_Str;
    QString LNG_OBD_NotError_Str;
    QString LNG_OBD_Error_Str;
    QString LNG_OBD_Description_Str;

    // The windows' own texts by key ("UI_" + a control's object name, upper-cased), read
    // once at start-up: the windows are built once, so they keep the language they were
    // built in until the next start.
    QHash<QString, QString> Window_Texts;
    QString Window_Language; // the language they were read for
};

// The one instance.
extern Kv_LNG_Record LNG;
// LNG back to the start state of a run; Core_Reset_Records calls it.
void Kv_LNG_Reset();

// The text for in_Code: the language file's text, else the English text, else in_Code
// itself. Loads the tables for this one call when no bracket has loaded them.
QString LNG_Get_Str(const QString& in_Code);
// Opens the tables for a batch of lookups.
void LNG_Set_SetringList();
// Closes them again.
void LNG_Clr_SetringList();
// Builds the two language lists from the language file (empty lists when it cannot be read).
void LNG_Get_StringList();
// Opens the tables, fills the fourteen words of LNG and closes the tables.
void Create_Language();

// The languages to choose from: "English" (built in), then every language file of the
// user's and the shipped language folder by name, and Settings.Language even without a file.
QStringList LNG_Get_Language_List();
// Settings.Language := in_Name, in use at once for the tables' words (read at every load),
// in the windows' texts from the next start, and kept in the settings file at exit;
// returns what the main window says about it.
QString LNG_Set_Language(const QString& in_Name);

// Reads the windows' texts of Settings.Language; the start-up calls it before it builds
// the windows.
void LNG_Load_Window_Texts();
// The text of the control or window in_Name: the language file's text for "UI_" + in_Name,
// else in_English, the design text.
QString LNG_Window_Text(const QString& in_Name, const QString& in_English);

// Language folder + Settings.Language + ".lng".
QString LNG_Get_File_Name();
// The lines of a text file: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE;
// without one UTF-16 when every other byte is zero, UTF-8 when valid, else Windows-1252.
// CR, LF and CRLF end lines. A file that is not a regular file of at most File_Cap_Text
// bytes gives no lines.
QStringList LNG_Load_Text_Lines(const QString& in_File_Name);
