#include "util/IniFile.h"

#include "util/Unit_Tools.h"

#include <QStringDecoder>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cstdint>
#include <list>
#include <string>

struct TIniFile::Impl {
    CSimpleIniA Ini{false, false, false};
};

namespace {

std::string To_Store(const QString& in_Text) {
    return in_Text.toUtf8().toStdString();
}

// A value is one line: line breaks inside it would split the entry on reading. A NUL would
// end it early in memory but not in the file; it is a blank there, as on loading.
std::string To_Store_Value(QString in_Text) {
    in_Text.replace(QChar(u'\0'), QLatin1Char(' '));
    in_Text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    in_Text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    in_Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Trimmed of what reading trims, and no more: a form feed at the end stays.
    qsizetype first = 0;
    qsizetype last = in_Text.size();
    while (first < last && (in_Text[first] == u' ' || in_Text[first] == u'\t'))
        ++first;
    while (last > first && (in_Text[last - 1] == u' ' || in_Text[last - 1] == u'\t'))
        --last;
    return To_Store(in_Text.sliced(first, last - first));
}

// A name or value that begins with U+FEFF keeps it: QString::fromUtf8 would drop it, and
// the name listed would then not be the name stored.
QString From_Store(const char* in_Text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(in_Text);
}

// Signed or unsigned 32-bit values, decimal or hexadecimal ("$98FEF100", "0x98FEF100"):
// codes above 2^31 are written both ways, and both mean the same 32 bits.
bool Parse_Integer(const QString& in_Text, int& out_Value) {
    QString text = in_Text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > static_cast<qlonglong>(UINT32_MAX)) return false;
    out_Value = static_cast<int>(static_cast<std::uint32_t>(value));
    return true;
}

// A line that opens a section without closing it would file the next key under a section
// named by both lines, which a save then writes as a different section. Such a line is
// kept as a comment instead.
void Comment_Unclosed_Sections(QByteArray& io_Data) {
    for (qsizetype start = 0; start < io_Data.size();) {
        qsizetype end = start;
        while (end < io_Data.size() && io_Data[end] != '\n' && io_Data[end] != '\r')
            ++end;
        qsizetype first = start;
        while (first < end && (io_Data[first] == ' ' || io_Data[first] == '\t'))
            ++first;
        if (first < end && io_Data[first] == '[' &&
            !QByteArrayView(io_Data).sliced(first, end - first).contains(']')) {
            io_Data.insert(first, ';');
            ++end;
        }
        start = end + 1;
    }
}

} // namespace

TIniFile::TIniFile(const QString& in_FileName, qint64 in_Cap)
    : FFileName(in_FileName), FImpl(std::make_unique<Impl>()) {
    FImpl->Ini.SetSpaces(false);
    const File_Read_Result file = File_Read_All(in_FileName, in_Cap);
    FLoad_Status = file.Status;
    FLoad_Error = file.Reason;
    FError = file.Reason;
    if (file.Status != File_Status::Read) return;
    // Parsed as UTF-8 whatever the file's encoding, so a save writes every character back.
    QString text = Decode_Text_File(file.Data);
    // A NUL would end the parse early; nothing in a text INI file needs one.
    text.replace(QChar(0), QLatin1Char(' '));
    QByteArray data = text.toUtf8();
    Comment_Unclosed_Sections(data);
    // LoadData drops one leading byte-order mark: the one given here, so that text that
    // begins with U+FEFF keeps it.
    data.prepend("\xEF\xBB\xBF");
    FImpl->Ini.LoadData(data.constData(), static_cast<size_t>(data.size()));
}

TIniFile::~TIniFile() = default;

QString TIniFile::ReadString(const QString& in_Section, const QString& in_Key,
                             const QString& in_Default) const {
    const char* value =
        FImpl->Ini.GetValue(To_Store(in_Section).c_str(), To_Store(in_Key).c_str(), nullptr);
    return value ? From_Store(value) : in_Default;
}

int TIniFile::ReadInteger(const QString& in_Section, const QString& in_Key, int in_Default) const {
    int value = in_Default;
    const char* text =
        FImpl->Ini.GetValue(To_Store(in_Section).c_str(), To_Store(in_Key).c_str(), nullptr);
    if (text && Parse_Integer(From_Store(text), value)) return value;
    return in_Default;
}

bool TIniFile::ReadBool(const QString& in_Section, const QString& in_Key, bool in_Default) const {
    return ReadInteger(in_Section, in_Key, in_Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& in_Section, const QString& in_Key,
                           const QString& in_Value) {
    FImpl->Ini.SetValue(To_Store(in_Section).c_str(), To_Store(in_Key).c_str(),
                        To_Store_Value(in_Value).c_str());
}

void TIniFile::WriteInteger(const QString& in_Section, const QString& in_Key, int in_Value) {
    WriteString(in_Section, in_Key, QString::number(in_Value));
}

void TIniFile::WriteBool(const QString& in_Section, const QString& in_Key, bool in_Value) {
    WriteString(in_Section, in_Key, in_Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& in_Section) const {
    return FImpl->Ini.SectionExists(To_Store(in_Section).c_str());
}

bool TIniFile::ValueExists(const QString& in_Section, const QString& in_Key) const {
    return FImpl->Ini.KeyExists(To_Store(in_Section).c_str(), To_Store(in_Key).c_str());
}

void TIniFile::EraseSection(const QString& in_Section) {
    FImpl->Ini.Delete(To_Store(in_Section).c_str(), nullptr);
}

QStringList TIniFile::ReadSections() const {
    CSimpleIniA::TNamesDepend sections;
    FImpl->Ini.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto& section : sections)
        result << From_Store(section.pItem);
    return result;
}

QStringList TIniFile::ReadSection(const QString& in_Section) const {
    CSimpleIniA::TNamesDepend keys;
    FImpl->Ini.GetAllKeys(To_Store(in_Section).c_str(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto& key : keys)
        result << From_Store(key.pItem);
    return result;
}

bool TIniFile::UpdateFile() {
    // What could not be read would be lost.
    if (FLoad_Status == File_Status::Failed) {
        FError = QStringLiteral("it could not be read (%1), so it is kept as it is").arg(FLoad_Error);
        return false;
    }
    std::string text;
    if (FImpl->Ini.Save(text, false) < 0) {
        FError = QStringLiteral("out of memory");
        return false;
    }
    QByteArray data;
    data.reserve(static_cast<qsizetype>(text.size() + text.size() / 16));
    for (char c : text) {
        if (c == '\n') data.append('\r');
        data.append(c);
    }
    // Loading drops one byte-order mark; text that begins with one keeps it.
    if (data.startsWith("\xEF\xBB\xBF")) data.prepend("\xEF\xBB\xBF");
    // One blank line between sections, as people write them.
    while (data.contains("\r\n\r\n\r\n"))
        data.replace("\r\n\r\n\r\n", "\r\n\r\n");
    FError = File_Save_All(FFileName, data);
    return FError.isEmpty();
}
