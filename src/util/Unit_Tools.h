#pragma once
// Bit, array, file-name and file-text helpers.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

using Byte = std::uint8_t;

bool Get_Bit(std::uint16_t in_Byte, std::uint16_t in_Bit);
void Clr_Bit_In_Byte(Byte& in_Byte, Byte in_Bit);
void Set_Bit_In_Byte(Byte& in_Byte, Byte in_Num, bool in_On);
Byte Length_Byte_Data_In_Array(std::span<const Byte> in_array);
bool Exist_Byte_Data_In_Array(std::span<const Byte> in_array, Byte in_data);
Byte Count_Byte_Data_In_Array(std::span<const Byte> in_array, Byte in_data);
// Names, without folder, of the files (not folders) in in_Path ending in "." + in_Ext; a name
// that is not UTF-8 is listed with U+FFFD in place of what cannot be read.
QStringList GetFileListByExt(const QString& in_Path, const QString& in_Ext);
QString CheckFileName(const QString& in_Name);
// Blanks and control characters (0x00..0x20), which text from files and devices is padded with.
bool Is_Blank(QChar in_Char);
// in_Text without blanks and control characters at either end, and nothing else removed.
QString Trim_Blanks(const QString& in_Text);
// The text of a file in whatever encoding it was written: UTF-8 with or without a
// byte-order mark, UTF-16 LE/BE with one, otherwise Windows-1252 (every byte one character,
// so nothing is lost when the text is saved again as UTF-8).
QString Decode_Text_File(QByteArrayView in_Data);
// in_Text in Windows-1252; nothing when a character has no place there.
std::optional<QByteArray> Encode_Windows_1252(const QString& in_Text);
// One field of a CSV row in UTF-8: quoted when it holds a separator, a quote or a line end.
QByteArray Csv_Field(const QString& in_Text);
// A time as the CSV files stamp it, in UTC to the millisecond: "2024-05-01T12:00:00.250Z".
QString Csv_Time(const QDateTime& in_Time);
QString GetFileName(const QString& Full_Name);
qint64 GetFileSize(const QString& FileName);
