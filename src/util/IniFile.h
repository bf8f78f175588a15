#pragma once
// The one INI file class of the program. Section and key names ignore letter case,
// values are trimmed, an existing file is updated in place (keys this program does
// not write keep their place), and every save replaces the file atomically.

#include <QString>
#include <QStringList>
#include <memory>

class TIniFile {
public:
    // Loads the file when it exists, in any encoding Decode_Text_File knows; a missing or
    // unreadable file starts empty.
    explicit TIniFile(const QString& in_FileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return FFileName; }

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

    // Writes the whole file as UTF-8 with CRLF line ends, through a temporary file
    // renamed over the old one. False when the file could not be written.
    bool UpdateFile();

private:
    struct Impl;
    QString FFileName;
    std::unique_ptr<Impl> FImpl;
};
