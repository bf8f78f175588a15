#include "ui/widgets/Unit_Colors.h"

std::array<std::uint32_t, Colors_Box_Max_Num + 1> Colors_Box{};

void Unit_Colors_Reset() {
    Colors_Box = {};
}

void Default_Colors_Box() {
    // Only the frame, text and fill colours are read; the rest stay opaque black.
    Colors_Box.fill(0xFF000000);
    Colors_Box[Color_Style] = Color_Style_Transparent;
    Colors_Box[Color_Font] = 0xFFFFFFFF;
    Colors_Box[Color_Background] = 0xFF000000;
}
