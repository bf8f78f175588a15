#include "util/Unit_Calc.h"

#include <cmath>
#include <limits>

namespace {

constexpr int Data_Str_Digits = 5; // significant digits of the fixed format

std::uint64_t Power10(int in_Exp) {
    std::uint64_t result = 1;
    for (int i = 0; i < in_Exp; ++i)
        result *= 10;
    return result;
}

int Digit_Count(std::uint64_t in_Value) {
    int count = 1;
    while (in_Value >= 10) {
        in_Value /= 10;
        ++count;
    }
    return count;
}

// in_Scaled / 10^in_Prec with five significant digits, mantissa without trailing zeros.
QString Format_Scientific(bool in_Negative, std::uint64_t in_Scaled, int in_Prec) {
    const int digits = Digit_Count(in_Scaled);
    int exponent = digits - 1 - in_Prec;
    std::uint64_t mantissa = in_Scaled;
    if (digits > Data_Str_Digits) {
        const std::uint64_t unit = Power10(digits - Data_Str_Digits);
        mantissa = (mantissa + unit / 2) / unit;
        if (mantissa >= Power10(Data_Str_Digits)) { // rounding carried into a new digit
            mantissa /= 10;
            ++exponent;
        }
    } else {
        mantissa *= Power10(Data_Str_Digits - digits);
    }
    QString text = QString::number(mantissa);
    while (text.size() > 1 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.size() > 1) text.insert(1, QLatin1Char('.'));
    text += QLatin1Char('E') + QString::number(exponent);
    return in_Negative ? QLatin1Char('-') + text : text;
}

// in_Value / 10^in_Prec (in_Prec 1..4) with in_Prec decimals, rounded half away from zero
// to five significant digits and padded with zeros. Exact: works on the integer itself.
QString Format_Fixed(std::int64_t in_Value, int in_Prec) {
    const bool negative = in_Value < 0;
    std::uint64_t scaled =
        negative ? 0 - static_cast<std::uint64_t>(in_Value) : static_cast<std::uint64_t>(in_Value);
    const std::uint64_t scale = Power10(in_Prec);
    std::uint64_t int_part = scaled / scale;
    if (int_part != 0) {
        const int int_digits = Digit_Count(int_part);
        if (int_digits > Data_Str_Digits) return Format_Scientific(negative, scaled, in_Prec);
        const int keep = Data_Str_Digits - int_digits;
        if (keep < in_Prec) {
            const std::uint64_t unit = Power10(in_Prec - keep);
            scaled = (scaled + unit / 2) / unit * unit;
            int_part = scaled / scale;
            if (Digit_Count(int_part) > Data_Str_Digits)
                return Format_Scientific(negative, scaled, in_Prec);
        }
    }
    QString text = QString::number(int_part) + QLatin1Char('.') +
                   QString::number(scaled % scale).rightJustified(in_Prec, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString Data_Str(std::int64_t in_Data, std::int64_t in_Div, int in_Prec) {
    // A zero divisor has no value to show: the text stays empty.
    if (in_Div == 0) return QString();
    const int prec = in_Prec < 0 ? 0 : (in_Prec > 4 ? 4 : in_Prec);
    const std::int64_t quotient = in_Data / in_Div; // 64-bit: INT_MIN / -1 fits
    if (prec == 0) return QString::number(quotient);
    return Comma2Dot(Format_Fixed(quotient, prec));
}

} // namespace

int BB2I(Byte Buf_H, Byte Buf_L) {
    return Buf_H * 256 + Buf_L;
}

void I2BB(int Data_int, Byte& Buf_H, Byte& Buf_L) {
    Buf_H = static_cast<Byte>(Data_int / 256);
    Buf_L = static_cast<Byte>(Data_int);
}

void LW2BBBB(std::uint32_t Data_int, Byte& Buf_W, Byte& Buf_U, Byte& Buf_H, Byte& Buf_L) {
    Buf_W = static_cast<Byte>(Data_int >> 24);
    Buf_U = static_cast<Byte>(Data_int >> 16);
    Buf_H = static_cast<Byte>(Data_int >> 8);
    Buf_L = static_cast<Byte>(Data_int);
}

std::uint32_t BBBB2LW(Byte Buf_W, Byte Buf_U, Byte Buf_H, Byte Buf_L) {
    return (std::uint32_t{Buf_W} << 24) | (std::uint32_t{Buf_U} << 16) |
           (std::uint32_t{Buf_H} << 8) | std::uint32_t{Buf_L};
}

QString LW2Hex(std::uint32_t Data_Longword) {
    // Digit by digit: the listen window names thousands of identifiers at every refresh.
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text(8, Qt::Uninitialized);
    for (qsizetype k = 7; k >= 0; --k, Data_Longword >>= 4)
        text[k] = QLatin1Char(Digits[Data_Longword & 0xF]);
    return text;
}

float GetPercentFloat(float in_data, Byte in_Percent) {
    return static_cast<float>(in_Percent * static_cast<double>(in_data) / 100.0);
}

int GetPercentInt(float in_data, Byte in_Percent) {
    const double value = std::trunc(in_Percent * static_cast<double>(in_data) / 100.0);
    // Out-of-range floats have no integer; clamp instead of undefined conversion.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::uint16_t GetBitRate(Byte in_Speed) {
    return static_cast<std::uint16_t>(1000 / (2 * (in_Speed + 1)));
}

QString GetVolt(int in_Data) {
    // Integer division truncates toward zero exactly like trunc(x * 500 / 255).
    return Data_Str(static_cast<std::int64_t>(in_Data) * 500 / 255, 1, 2);
}

QString Get_Data_Str(int In_Data, int IN_Div, int IN_Prec) {
    return Data_Str(In_Data, IN_Div, IN_Prec);
}

QString Comma2Dot(const QString& c2d_str) {
    QString text = c2d_str;
    return text.replace(QLatin1Char(','), QLatin1Char('.'));
}

int Shift_Left_Byte(Byte in_Byte) {
    return static_cast<int>(1u << (in_Byte % 32));
}
