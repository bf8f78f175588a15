// The firmware file check: any file passes or fails the check without reading outside a
// block, and leaves the file closed.

#include "Fuzz_Common.h"

#include "app/Kv_Variables.h"
#include "loader/Kv_LDR.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    KV.HEX_FileFullPath = Fuzz_Folder() + QStringLiteral("fuzz.hex");
    Fuzz_Write_File(KV.HEX_FileFullPath, in_Data, in_Size);
    const LDR_Check_Outcome outcome = LDR_Check_HEX_File();
    if (outcome.Load_Enabled != (LDR.Check_Fault == LDR_Check_Fault::None))
        Fuzz_Fail("the check's outcome and its fault disagree");
    if (LDR.LDR_Bin_File.Is_Open()) Fuzz_Fail("the check left the file open");
    LDR = {};
    return 0;
}
