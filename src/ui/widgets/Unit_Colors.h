#pragma once
// The palette of the run-time built widgets, as ARGB values.

#include <array>
#include <cstdint>

constexpr int Color_Style = 0;
constexpr int Color_Font = 1;
constexpr int Color_Background = 2;
constexpr int Colors_Box_Max_Num = 83;

constexpr std::uint32_t Color_Style_Transparent = 0xFF6BD2EE;

extern std::array<std::uint32_t, Colors_Box_Max_Num + 1> Colors_Box;
// Colors_Box back to the start state of a run (all zero, before Default_Colors_Box);
// UI_Reset_Records calls it.
void Unit_Colors_Reset();

void Default_Colors_Box();
