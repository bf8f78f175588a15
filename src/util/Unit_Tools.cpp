#include "util/Unit_Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {
constexpr std::size_t Byte_Result_Max = 255;
}

bool Get_Bit(std::uint16_t in_Byte, std::uint16_t in_Bit) {
    return (in_Byte & in_Bit) == in_Bit;
}

void Clr_Bit_In_Byte(Byte& in_Byte, Byte in_Bit) {
    in_Byte = static_cast<Byte>(in_Byte & ~in_Bit);
}

void Set_Bit_In_Byte(Byte& in_Byte, Byte in_Num, bool in_On) {
    // Bit numbers outside 1..8 have no bit in a byte: nothing changes.
    if (in_Num < 1 || in_Num > 8) return;
    const Byte mask = static_cast<Byte>(1u << (in_Num - 1));
    if (in_On)
        in_Byte = static_cast<Byte>(in_Byte | mask);
    else
        in_Byte = static_cast<Byte>(in_Byte & ~mask);
}

Byte Length_Byte_Data_In_Array(std::span<const Byte> in_array) {
    std::size_t count = 0;
    while (count < in_array.size() && in_array[count] != 0)
        ++count;
    // The result is a byte: longer runs report the largest count it holds.
    return static_cast<Byte>(std::min(count, Byte_Result_Max));
}

bool Exist_Byte_Data_In_Array(std::span<const Byte> in_array, Byte in_data) {
    for (Byte value : in_array)
        if (value == in_data) return true;
    return false;
}

Byte Count_Byte_Data_In_Array(std::span<const Byte> in_array, Byte in_data) {
    // A position past 255 cannot be told in a byte and counts as absent.
    const std::size_t size = std::min(in_array.size(), Byte_Result_Max);
    for (std::size_t i = 0; i < size; ++i)
        if (in_array[i] == in_data) return static_cast<Byte>(i + 1);
    return 0;
}

QStringList GetFileListByExt(const QString& in_Path, const QString& in_Ext) {
    QStringList result;
    // Letter case is ignored, as Windows does. Regular files only (links followed): a folder
    // cannot be opened as a file, and a FIFO or device named like one would stall whoever
    // opens it.
#ifndef Q_OS_WIN
    // Read from the system itself: Qt's listing leaves out a name that is not UTF-8 (copied
    // from an older system), which is listed here as it reads, so that opening it says why it
    // cannot be opened instead of the file going unseen.
    const QString suffix = QStringLiteral(".") + in_Ext;
    DIR* folder = ::opendir(in_Path.isEmpty() ? "." : QFile::encodeName(in_Path).constData());
    if (!folder) return result;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info {};
        if (name.endsWith(suffix, Qt::CaseInsensitive) &&
            ::fstatat(::dirfd(folder), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
            result << name;
    }
    ::closedir(folder);
#else
    QDirIterator entries(in_Path, QStringList{QStringLiteral("*.") + in_Ext},
                         QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        if (entries.fileInfo().isFile()) result << entries.fileName();
    }
#endif
    return result;
}

QString CheckFileName(const QString& in_Name) {
    QString result;
    result.reserve(in_Name.size());
    for (QChar c : in_Name) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'-' || u == u'_' || (u >= u'0' && u <= u'9') ||
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            result += c;
    }
    return result;
}

bool Is_Blank(QChar in_Char) {
    return in_Char.unicode() <= 0x20;
}

QString Trim_Blanks(const QString& in_Text) {
    qsizetype first = 0;
    qsizetype last = in_Text.size();
    while (first < last && Is_Blank(in_Text[first]))
        ++first;
    while (last > first && Is_Blank(in_Text[last - 1]))
        --last;
    return in_Text.mid(first, last - first);
}

namespace {

// UTF-16 without a byte-order mark, as some editors save: text whose characters are mostly
// ASCII has a zero in nearly every other byte, and a zero never in the other half.
// Windows-1252 from 0x80 to 0x9F, where it differs from Latin-1. Qt converts it only when
// built with ICU; its five unassigned bytes keep their Latin-1 meaning.
constexpr std::array<char16_t, 32> CP1252_80_9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<QStringConverter::Encoding> Utf16_Without_Mark(QByteArrayView in_Data) {
    const QByteArrayView head = in_Data.first(std::min<qsizetype>(in_Data.size(), 4096) & ~1);
    const qsizetype pairs = head.size() / 2;
    if (pairs == 0) return std::nullopt;
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < head.size(); i += 2) {
        even += head[i] == 0;
        odd += head[i + 1] == 0;
    }
    if (odd * 2 >= pairs && even * 16 <= odd) return QStringConverter::Utf16LE;
    if (even * 2 >= pairs && odd * 16 <= even) return QStringConverter::Utf16BE;
    return std::nullopt;
}

} // namespace

QString Decode_Text_File(QByteArrayView in_Data) {
    // The mark is cut off here, so a second one stays text instead of vanishing too.
    const auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    auto decode = [&](QStringConverter::Encoding in_Encoding, qsizetype in_Skip) {
        QStringDecoder decoder(in_Encoding, flags);
        return QString(decoder(in_Data.sliced(in_Skip)));
    };
    if (in_Data.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        return decode(QStringConverter::Utf8, 3);
    if (in_Data.startsWith(QByteArrayView("\xFF\xFE"))) return decode(QStringConverter::Utf16LE, 2);
    if (in_Data.startsWith(QByteArrayView("\xFE\xFF"))) return decode(QStringConverter::Utf16BE, 2);
    if (const auto utf16 = Utf16_Without_Mark(in_Data)) return decode(*utf16, 0);

    // No mark: UTF-8 when every byte sequence is valid.
    QStringDecoder utf8(QStringConverter::Utf8, flags);
    QString text = utf8(in_Data);
    if (!utf8.hasError()) return text;
    // Otherwise Windows-1252, the usual code page of files written on Windows; every byte
    // stays a character.
    text.resize(in_Data.size());
    for (qsizetype i = 0; i < in_Data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(in_Data[i]);
        text[i] = QChar(byte >= 0x80 && byte <= 0x9F ? CP1252_80_9F[byte - 0x80] : char16_t(byte));
    }
    return text;
}

std::optional<QByteArray> Encode_Windows_1252(const QString& in_Text) {
    QByteArray out;
    out.reserve(in_Text.size());
    for (const QChar c : in_Text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        const auto* at = std::find(CP1252_80_9F.begin(), CP1252_80_9F.end(), u);
        if (at == CP1252_80_9F.end()) return std::nullopt;
        out.append(static_cast<char>(0x80 + (at - CP1252_80_9F.begin())));
    }
    return out;
}

QString GetFileName(const QString& Full_Name) {
    // Both separators count, so a Windows path names the same file on every system.
    const qsizetype slash =
        std::max(Full_Name.lastIndexOf(QLatin1Char('/')), Full_Name.lastIndexOf(QLatin1Char('\\')));
    const QString name = Full_Name.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

qint64 GetFileSize(const QString& FileName) {
    // Looked up, not opened: opening a FIFO would wait for a writer.
    const QFileInfo info(FileName);
    return info.isFile() && info.isReadable() ? info.size() : -1;
}

QByteArray Csv_Field(const QString& in_Text) {
    QByteArray field = in_Text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace('"', "\"\"") + '"';
    return field;
}

QString Csv_Time(const QDateTime& in_Time) {
    return in_Time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}
