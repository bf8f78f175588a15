// A CAN database file: it is read whole or refused with the line at fault and nothing kept;
// what is read gives entries the device can report or reasons, and the table made of them
// is written as a database that reads back.

#include "Fuzz_Common.h"

#include "commands/Kv_DBC.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    const QString path = Fuzz_Folder() + QStringLiteral("in.dbc");
    Fuzz_Write_File(path, in_Data, in_Size);
    const DBC_Database db = DBC_Read_File(path);
    if (!db.Error.isEmpty()) {
        if (!db.Messages.isEmpty()) Fuzz_Fail("a refused database kept messages");
        if (!db.Error.startsWith(path + QStringLiteral(": line ")))
            Fuzz_Fail("an error without its line");
        return 0;
    }
    // Each import checks its formula over every raw value: two signals per input keep the
    // run fast, the rest are looked at for their layout only.
    CMD_Data_Record table;
    int checked = 0;
    for (const DBC_Message& m : db.Messages) {
        for (const DBC_Signal& s : m.Signals) {
            DBC_Get_Raw(s, QByteArray(64, '\xA5'));
            if (checked >= 2) continue;
            ++checked;
            for (const bool obd : {false, true}) {
                const DBC_Import imp = DBC_Get_Import(m, s, obd);
                if (!imp.Reason.isEmpty()) continue;
                if (imp.Byte < 1 || imp.Byte > 8) Fuzz_Fail("an entry outside the frame's bytes");
                if (!obd && DBC_Append_Imports({imp}, table).isEmpty() && table.Cnt == 0)
                    Fuzz_Fail("an import appended nothing");
            }
        }
    }
    const DBC_Export exported = DBC_Get_Export(table, false);
    const DBC_Database back = DBC_Parse(exported.Text);
    if (!back.Error.isEmpty()) Fuzz_Fail("an exported table does not read back");
    const auto written = std::count_if(exported.Items.begin(), exported.Items.end(),
                                       [](const DBC_Export_Item& i) { return i.Reason.isEmpty(); });
    int signals_back = 0;
    for (const DBC_Message& m : back.Messages)
        signals_back += static_cast<int>(m.Signals.size());
    if (signals_back != written) Fuzz_Fail("the export lost a signal");
    return 0;
}
