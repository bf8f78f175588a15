#pragma once
// The one INI file class of the program. Section and key names ignore letter case,
// values are trimmed, an existing file is updated in place (keys this program does
// not write keep their place), and every save replaces the file atomically.

#include "util/Unit_Files.h"

#include <QString>
#include <QStringList>
#include <memory>

class TIniFile {
public:
    // Loads the file when it exists, in any encoding Decode_Text_File knows; a missing file
    // starts empty, and so does one that could not be read (Load_Status() Failed, Error()
    // says why), which UpdateFile() then never writes over.
    explicit TIniFile(const QString& in_FileName, qint64 in_Cap = File_Cap_Text);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return FFileName; }
    File_Status Load_Status() const { return FLoad_Status; }
    // Why loading or the last UpdateFile() failed.
    const QString& Error() const { return FError; }

    QString ReadString(const QString& in_Section, const QString& in_Key,
                       const QString& in_Default) const;
    // A whole number, decimal or hexadecimal ("$1F", "0x1F"), signed or unsigned 32-bit
    // (4294967295, $FFFFFFFF and -1 are the same value); anything else reads as the default.
    int ReadInteger(const QString& in_Section, const QString& in_Key, int in_Default) const;
    // Any non-zero integer is true.
    bool ReadBool(const QString& in_Section, const QString& in_Key, bool in_Default) const;

    void WriteString(const QString& in_Section, const QString& in_Key, const QString& in_Value);
    void WriteInteger(const QString& in_Section, const QString& in_Key, int in_Value);
    void WriteBool(const QString& in_Section, const QString& in_Key, bool in_Value);

    bool SectionExists(const QString& in_Section) const;
    bool ValueExists(const QString& in_Section, const QString& in_Key) const;
    void EraseSection(const QString& in_Section);
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& in_Section) const; // key names, in file order

    // Writes the whole file as UTF-8 with CRLF line ends through File_Save_All. False, with
    // the old file as it was, when it could not be written or was not read.
    bool UpdateFile();

private:
    struct Impl;
    QString FFileName;
    File_Status FLoad_Status = File_Status::Missing;
    QString FLoad_Error;
    QString FError;
    std::unique_ptr<Impl> FImpl;
};
