// The command file: any file loads into the command table; the editor's list, a lookup, the
// value of every entry, and an edit saved and loaded back keep the table as edited.

#include "Fuzz_Common.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "config/Kv_CFG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    // The first byte picks the protocol preset, and with it the bus and the file name.
    const std::uint8_t preset = in_Size > 0 ? in_Data[0] % (BUS_Protocol_Max + 1) : 0;
    CFG_Set_Data(preset);
    Fuzz_Write_File(CMD_Get_File_Path(), in_Data + (in_Size > 0), in_Size - (in_Size > 0));
    if (!Load_CAN_Command()) Fuzz_Fail("an existing command file did not load");
    Load_CAN_List();
    for (int n = 1; n <= CMD.Cnt; ++n)
        Calc_Formula_Str(CMD.Math[n], 0x12, 0x34, CMD.Int[n]);
    const int found = Get_CMD_Index(CMD.Code[1], CMD.Byte[1]);
    if (CMD.Cnt > 0 && found < 1) Fuzz_Fail("an entry of the table was not found");

    // A new entry as the editor makes it: the user's, so it is saved.
    const int n = Get_CMD_Index_SetNonameCmd(0x18FEF100u, 1);
    if (n == 0) return 0; // the table is full
    CMD.Name[n] = QStringLiteral("Fuzz entry");
    CMD.Run_Only[n] = false;
    if (!Edit_CAN_List(n, true).isEmpty()) Fuzz_Fail("the command file could not be saved");
    const CMD_Data_Record edited = CMD;
    CMD = {};
    if (!Load_CAN_Command()) Fuzz_Fail("the saved command file did not load");
    if (CMD.Cnt != n || CMD.Code[n] != edited.Code[n] || CMD.Name[n] != edited.Name[n])
        Fuzz_Fail("the new entry differs after a save");
    return 0;
}
