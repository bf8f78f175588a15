// The vehicle file: any .cfg loads into the configuration and vehicle records; what was
// loaded and saved once loads the same after every further save.

#include "Fuzz_Common.h"

#include "app/Kv_Variables.h"
#include "config/Kv_CFG.h"

namespace {

void Load(const QString& in_Number) {
    CFG = {};
    CFG_Load_Data(in_Number);
    CFG_Default_Row();
    CFG_Set_Mode();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    CFG_Set_Data(0);
    const QString number = QStringLiteral("1234");
    Fuzz_Write_File(KV.Config_File_Path + QStringLiteral("1234.cfg"), in_Data, in_Size);
    Load(number);
    if (!CFG_Save_Data().isEmpty()) Fuzz_Fail("the file could not be saved");
    Load(number);
    const CFG_Record loaded = CFG;
    const CAR_Record car = CAR;
    if (!CFG_Save_Data().isEmpty()) Fuzz_Fail("the file could not be saved");
    Load(number);
    if (!(CFG == loaded)) Fuzz_Fail("the configuration differs after a save");
    if (!(CAR == car)) Fuzz_Fail("the vehicle record differs after a save");
    return 0;
}
