#pragma once
// The value-formula evaluator of the command table.

#include <QString>
#include <cstdint>

QString Calc_Formula_Str(const QString& in_Str, std::uint8_t in_A, std::uint8_t in_B, bool in_Res);
// The value Calc_Formula_Str writes, before it is written: for checks that need every bit.
float Calc_Formula_Value(const QString& in_Str, std::uint8_t in_A, std::uint8_t in_B);
QString Convert_Formula_Str(const QString& in_Str);
std::uint16_t Calc_Bytes_Format(std::uint8_t in_Cnt, std::uint8_t in_A, std::uint8_t in_B);
