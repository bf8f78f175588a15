// The listen index and listing: any index file and any data files give a list of valid
// identifiers, each listed once, whose lines can be read; a frame recorded afterwards
// shows in the next list.
//
// Input: parts split by NUL bytes. The first is the index file; each further part is an
// identifier (its first eight bytes) and the contents of its data file (the rest). The last
// part also gives the recorded frame: identifier and 24-character line.

#include "Fuzz_Common.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"

#include <QDir>
#include <QFile>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    QDir(KV.CMD_File_Path).removeRecursively();
    QDir().mkpath(KV.CMD_File_Path);
    const QList<QByteArray> parts = Fuzz_Bytes(in_Data, in_Size).split('\0');
    QFile index(KV.LOG_File_Path);
    if (index.open(QIODevice::WriteOnly)) index.write(parts.first());
    index.close();
    for (qsizetype n = 1; n < parts.size(); ++n) {
        const QString path = LSN_Get_File_Path(QString::fromLatin1(parts[n].left(8)));
        if (path.isEmpty()) continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(parts[n].mid(8));
    }

    QSet<QString> listed;
    for (const LSN_List_Item& item : LSN_Get_List().Items) {
        if (!LSN_Check_ID(item.ID) || listed.contains(item.ID))
            Fuzz_Fail("an identifier is invalid or listed twice");
        listed.insert(item.ID);
        if (LSN_Get_Item_ID(LSN_Item_Text(item)) != item.ID)
            Fuzz_Fail("the list text does not give back its identifier");
        if (item.Lines > 0 && LSN_Get_Line_Count(item.ID) != item.Lines)
            Fuzz_Fail("the list and the data file disagree on the lines");
        LSN_Get_Lines(item.ID);
    }

    const QString id = QString::fromLatin1(parts.last().left(8));
    const QString line = QString::fromLatin1(parts.last().mid(8, 24));
    if (Save_Listen_Commands(id, line) && Save_Listen_Commands_Data(id, line)) {
        bool found = false;
        for (const LSN_List_Item& item : LSN_Get_List().Items)
            found = found || (item.ID == id.toUpper() && item.Lines > 0);
        if (!found) Fuzz_Fail("a recorded frame is not listed");
    }
    return 0;
}
