// The INI layer: any file loads; after an edit and a save, loading the saved file again
// gives exactly what was in memory when it was written.

#include "Fuzz_Common.h"

#include "util/IniFile.h"

#include <cstdio>

namespace {

// What differs, for the report of a failed input.
void Fail_Differ(const char* in_What, const QStringList& in_Written, const QStringList& in_Read) {
    std::fprintf(stderr, "written: [%s]\nread:    [%s]\n",
                 qPrintable(in_Written.join(QLatin1String("|"))),
                 qPrintable(in_Read.join(QLatin1String("|"))));
    Fuzz_Fail(in_What);
}

void Check_Equal(const TIniFile& in_Written, const TIniFile& in_Read) {
    QStringList sections = in_Written.ReadSections();
    // Keys before any section header (or under "[ ]") form the unnamed section, which a
    // save always writes first, and without keys not at all: it has no header.
    if (sections.removeAll(QString()) > 0 && !in_Written.ReadSection(QString()).isEmpty())
        sections.prepend(QString());
    if (in_Read.ReadSections() != sections)
        Fail_Differ("sections differ after a save", sections, in_Read.ReadSections());
    for (const QString& section : sections) {
        const QStringList keys = in_Written.ReadSection(section);
        if (in_Read.ReadSection(section) != keys)
            Fail_Differ("keys differ after a save", keys, in_Read.ReadSection(section));
        for (const QString& key : keys)
            if (in_Read.ReadString(section, key, QString()) !=
                in_Written.ReadString(section, key, QString()))
                Fail_Differ("a value differs after a save",
                            {section, key, in_Written.ReadString(section, key, QString())},
                            {section, key, in_Read.ReadString(section, key, QString())});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    const QString path = Fuzz_Folder() + QStringLiteral("fuzz.ini");
    Fuzz_Write_File(path, in_Data, in_Size);
    TIniFile ini(path);
    // The edits the program makes: a value of any text (the tail of the input), an
    // integer over an existing key, a new section, an erased one.
    const QString value = QString::fromUtf8(Fuzz_Bytes(in_Data, in_Size).right(24));
    const QStringList sections = ini.ReadSections();
    ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Value"), value);
    if (!sections.isEmpty()) {
        // A name that is not valid UTF-8 lists with replacement characters and names
        // another key; the program only writes over names it can read back.
        const QStringList keys = ini.ReadSection(sections.first());
        if (!keys.isEmpty() && ini.ValueExists(sections.first(), keys.first())) {
            ini.ReadInteger(sections.first(), keys.first(), 0);
            ini.WriteInteger(sections.first(), keys.first(), static_cast<int>(in_Size));
        }
        ini.WriteBool(sections.first(), QStringLiteral("Flag"), true);
    }
    if (sections.size() > 1) ini.EraseSection(sections.at(1));
    if (!ini.UpdateFile()) Fuzz_Fail("the file could not be saved");
    Check_Equal(ini, TIniFile(path));
    return 0;
}
