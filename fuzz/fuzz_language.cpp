// The language file: any bytes (any encoding, any line ends) give the tables, the unit
// words and a text for every key.

#include "Fuzz_Common.h"

#include "app/Kv_LNG.h"
#include "app/Kv_SET.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    LNG = {};
    Settings.Language = QStringLiteral("Fuzz");
    Fuzz_Write_File(LNG_Get_File_Name(), in_Data, in_Size);
    Create_Language();
    LNG_Set_SetringList();
    if (!LNG.CodeStrListLng || !LNG.WordStrListLng ||
        LNG.CodeStrListLng->size() != LNG.WordStrListLng->size())
        Fuzz_Fail("the language lists do not pair up");
    const QStringList codes = *LNG.CodeStrListLng;
    for (qsizetype n = 0; n < codes.size() && n < 16; ++n)
        LNG_Get_Str(codes[n]);
    LNG_Get_Str(QStringLiteral("LNG_Dim_RPM_Str"));
    LNG_Clr_SetringList();
    LNG = {};
    return 0;
}
