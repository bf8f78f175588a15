#include "app/Kv_LNG.h"

#include "app/Kv_LNG_Eng.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "util/Unit_Files.h"
#include "util/Unit_Tools.h"

#include <QFileInfo>
#include <utility>

Kv_LNG_Record LNG;

void Kv_LNG_Reset() {
    LNG = {};
}

namespace {

QStringList LNG_Split_Lines(const QString& in_Text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = in_Text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = in_Text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(in_Text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && in_Text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.append(in_Text.mid(start));
    return lines;
}

bool LNG_File_Exists() {
    return QFileInfo(LNG_Get_File_Name()).isFile();
}

qsizetype LNG_Find_Key(const std::optional<QStringList>& in_List, const QString& in_Key) {
    if (!in_List) return -1;
    for (qsizetype i = 0; i < in_List->size(); ++i)
        if (in_List->at(i).compare(in_Key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString LNG_Word_At(const std::optional<QStringList>& in_List, qsizetype in_Index) {
    if (!in_List || in_Index < 0 || in_Index >= in_List->size()) return {};
    return in_List->at(in_Index);
}

// Look-up of one key in the tables as they are loaded now.
QString LNG_Get_StrFromList_Run(const QString& in_Code) {
    const QString key = in_Code.toUpper();
    QString result;
    // Only the exact spelling "English" skips the language file.
    if (Settings.Language != QLatin1String("English") && LNG.CodeStrListLng)
        result = LNG_Word_At(LNG.WordStrListLng, LNG_Find_Key(LNG.CodeStrListLng, key));
    if (result.isEmpty()) {
        const qsizetype index = LNG_Find_Key(LNG.CodeStrListEng, key);
        result = index >= 0 ? LNG_Word_At(LNG.WordStrListEng, index) : in_Code;
    }
    return result;
}

// The keys, upper-cased, and texts of the language file's lines.
std::pair<QStringList, QStringList> LNG_Read_File() {
    QStringList codes;
    QStringList words;
    const QStringList lines = LNG_Load_Text_Lines(LNG_Get_File_Name());
    // Line 1 is free text (the language's own name, say); data starts on line 2.
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        qsizetype start = 0;
        while (start < line.size() && Is_Blank(line[start]))
            ++start;
        if (start == line.size() || line[start] == u'{') continue;
        qsizetype end = start;
        while (end < line.size() && line[end] != u' ' && line[end] != u'\t')
            ++end;
        codes.append(line.mid(start, end - start).toUpper());
        words.append(Trim_Blanks(line.mid(end)));
    }
    return {codes, words};
}

const QString Window_Key_Prefix = QStringLiteral("UI_");

} // namespace

QStringList LNG_Get_Language_List() {
    const QString english = QStringLiteral("English");
    QStringList names = Get_Program_File_Names(KV.User_Language_File_Path, KV.Language_File_Path,
                                               QStringLiteral("lng"), Settings.Language);
    names.removeAll(english);
    return QStringList{english} + names;
}

QString LNG_Set_Language(const QString& in_Name) {
    Settings.Language = in_Name;
    Create_Language();
    if (in_Name != QLatin1String("English") && !LNG_File_Exists())
        return QStringLiteral("No language file %1: English is used").arg(LNG_Get_File_Name());
    if (in_Name == LNG.Window_Language)
        return QStringLiteral("Language: %1, used at once and kept for the next start")
            .arg(in_Name);
    // The windows were built in their language; only a new start builds them again.
    return QStringLiteral("Language: %1, used at once for units and OBD-II texts, for the "
                          "windows' texts from the next start")
        .arg(in_Name);
}

QString LNG_Get_File_Name() {
    return Get_Program_File(KV.User_Language_File_Path, KV.Language_File_Path,
                            Settings.Language + QLatin1String(".lng"));
}

QStringList LNG_Load_Text_Lines(const QString& in_File_Name) {
    const File_Read_Result file = File_Read_All(in_File_Name, File_Cap_Text);
    return file.Status == File_Status::Read ? LNG_Split_Lines(Decode_Text_File(file.Data))
                                            : QStringList();
}

void LNG_Get_StringList() {
    auto [codes, words] = LNG_Read_File();
    LNG.CodeStrListLng = std::move(codes);
    LNG.WordStrListLng = std::move(words);
}

void LNG_Load_Window_Texts() {
    LNG.Window_Texts.clear();
    LNG.Window_Language = Settings.Language;
    if (Settings.Language == QLatin1String("English") || !LNG_File_Exists()) return;
    const auto [codes, words] = LNG_Read_File();
    // The first line of a key counts, as in the tables' look-up; an empty text is no text.
    for (qsizetype i = 0; i < codes.size(); ++i)
        if (codes[i].startsWith(Window_Key_Prefix) && !words[i].isEmpty() &&
            !LNG.Window_Texts.contains(codes[i]))
            LNG.Window_Texts.insert(codes[i], words[i]);
}

QString LNG_Window_Text(const QString& in_Name, const QString& in_English) {
    if (LNG.Window_Texts.isEmpty()) return in_English;
    return LNG.Window_Texts.value((Window_Key_Prefix + in_Name).toUpper(), in_English);
}

void LNG_Set_SetringList() {
    if (!LNG.CodeStrListEng || !LNG.WordStrListEng) LNG_SetEnglishToStringList();
    if ((!LNG.CodeStrListLng || !LNG.WordStrListLng) && LNG_File_Exists()) LNG_Get_StringList();
}

void LNG_Clr_SetringList() {
    LNG.CodeStrListEng.reset();
    LNG.WordStrListEng.reset();
    // Freed whether or not the file is still there, so a file removed while the
    // tables were open cannot leave stale lists behind.
    LNG.CodeStrListLng.reset();
    LNG.WordStrListLng.reset();
}

QString LNG_Get_Str(const QString& in_Code) {
    if (LNG.CodeStrListLng) return LNG_Get_StrFromList_Run(in_Code);
    LNG_Set_SetringList();
    QString result = LNG_Get_StrFromList_Run(in_Code);
    LNG_Clr_SetringList();
    return result;
}

void Create_Language() {
    LNG_Set_SetringList();
    LNG.LNG_Dim_Pa_Str = LNG_Get_Str(QStringLiteral("Dim_Pa_Short"));
    LNG.LNG_Dim_kPa_Str = LNG_Get_Str(QStringLiteral("Dim_kPa_Short"));
    LNG.LNG_Dim_RPM_Str = LNG_Get_Str(QStringLiteral("Dim_RPM_Short"));
    LNG.LNG_Dim_Km_H_Str = LNG_Get_Str(QStringLiteral("Dim_Km_H_Short"));
    LNG.LNG_Dim_Grams_Sec_Str = LNG_Get_Str(QStringLiteral("Dim_Grams_Sec_Short"));
    LNG.LNG_Dim_Volt_Str = LNG_Get_Str(QStringLiteral("Dim_Volt_Short"));
    LNG.LNG_Dim_Sec_Str = LNG_Get_Str(QStringLiteral("Dim_Sec_Long"));
    LNG.LNG_Dim_Km_Str = LNG_Get_Str(QStringLiteral("Dim_Km_Short"));
    LNG.LNG_Dim_mA_Str = LNG_Get_Str(QStringLiteral("Dim_mA_Short"));
    LNG.LNG_Dim_min_Str = LNG_Get_Str(QStringLiteral("Dim_min_Long"));
    LNG.LNG_Dim_L_H_Str = LNG_Get_Str(QStringLiteral("Dim_L_H_Short"));
    LNG.LNG_OBD_NotError_Str = LNG_Get_Str(QStringLiteral("MSG_Not_Error"));
    LNG.LNG_OBD_Error_Str = LNG_Get_Str(QStringLiteral("ERR_Code_Error"));
    LNG.LNG_OBD_Description_Str = LNG_Get_Str(QStringLiteral("OBD_Description"));
    LNG_Clr_SetringList();
}
