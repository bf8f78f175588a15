// The value formula of a command entry and the two data bytes it is computed from: the
// first two input bytes are A and B, the third picks the integer result and the byte
// format count, the rest is the formula text.

#include "Fuzz_Common.h"

#include "commands/Kv_Maths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    if (in_Size < 3) return 0;
    const std::uint8_t a = in_Data[0];
    const std::uint8_t b = in_Data[1];
    const std::uint8_t flags = in_Data[2];
    const QString formula = QString::fromUtf8(Fuzz_Bytes(in_Data + 3, in_Size - 3));
    Calc_Formula_Str(formula, a, b, (flags & 1) != 0);
    Calc_Formula_Str(Convert_Formula_Str(formula), a, b, (flags & 1) != 0);
    Calc_Bytes_Format(static_cast<std::uint8_t>(flags >> 1), a, b);
    return 0;
}
