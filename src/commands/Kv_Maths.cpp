#include "commands/Kv_Maths.h"

#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::uint8_t _Plus = 1;
constexpr std::uint8_t _Minus = 2;
constexpr std::uint8_t _Div = 3;
constexpr std::uint8_t _Mul = 4;
constexpr std::uint8_t _And = 5;

constexpr int Gen_Max = 10;

// Every value the evaluator keeps is a single; arithmetic runs in double (exact for one
// operation on two singles) and is rounded once when stored.
float Single(double in_Value) {
    return static_cast<float>(in_Value);
}

// trunc(a) AND trunc(b) on 64-bit integers; NaN when either side has no 64-bit integer part.
float And_Single(float in_A, float in_B) {
    constexpr double Limit = 9223372036854775808.0; // 2^63
    const double a = std::trunc(static_cast<double>(in_A));
    const double b = std::trunc(static_cast<double>(in_B));
    if (!(a >= -Limit && a < Limit && b >= -Limit && b < Limit))
        return std::numeric_limits<float>::quiet_NaN();
    return Single(static_cast<double>(static_cast<std::int64_t>(a) & static_cast<std::int64_t>(b)));
}

struct Calc_State {
    float res_ = 0;
    float data_ = 0;
    std::uint8_t action_ = 0;
    bool first_flag_ = false;
    bool data_flag_ = false;
    bool digit_flag_ = false;
    bool dot_flag_ = false;
    std::uint8_t dot_cnt_ = 0;
    std::uint8_t Gen_Cnt = 0;
    std::array<float, Gen_Max + 1> Gen_Res{};        // 1-based
    std::array<std::uint8_t, Gen_Max + 1> Gen_Sym{}; // 1-based
    std::uint8_t in_A = 0;
    std::uint8_t in_B = 0;

    void Calc_Formula_Clear() {
        data_flag_ = false;
        digit_flag_ = false;
        dot_flag_ = false;
        dot_cnt_ = 0;
    }

    void Calc_Formula_Res() {
        if (data_flag_ && dot_flag_) {
            // 10^n in double stays exact up to 22 decimals and finite far beyond the
            // longest constant a formula can hold, so long fractions still scale right.
            data_ = Single(static_cast<double>(data_) / std::pow(10.0, dot_cnt_));
        }
        dot_flag_ = false;
        digit_flag_ = false;
    }

    void Calc_Formula_Action(float d) {
        const double r = res_;
        switch (action_) {
        case _Plus:
            res_ = Single(r + d);
            break;
        case _Minus:
            res_ = Single(r - d);
            break;
        case _Div:
            res_ = Single(r / d);
            break;
        case _Mul:
            res_ = Single(r * d);
            break;
        case _And:
            res_ = And_Single(res_, d);
            break;
        default:
            break;
        }
        action_ = 0;
        Calc_Formula_Clear();
    }

    void Take_Operand() {
        if (!data_flag_) return;
        Calc_Formula_Res();
        if (first_flag_) {
            Calc_Formula_Action(data_);
        } else {
            res_ = data_;
            first_flag_ = true;
            Calc_Formula_Clear();
        }
    }

    void Set_Gen_Sym() {
        if (Gen_Cnt > 0) Gen_Sym[Gen_Cnt] = action_;
    }

    void Close_Group() {
        if (!data_flag_) return;
        Calc_Formula_Res();
        if (first_flag_) {
            Calc_Formula_Action(data_);
        } else {
            Set_Gen_Sym();
            res_ = data_;
            Calc_Formula_Clear();
        }
        // Groups beyond the tenth are evaluated but left out of the result.
        if (Gen_Cnt < Gen_Max) {
            Gen_Cnt += 1;
            Gen_Res[Gen_Cnt] = res_;
        }
        first_flag_ = false;
    }

    void Calc_Formula(const QString& in_Str) {
        // Only the first (length mod 256) characters count: stored formulas were
        // evaluated that way and their values must not change.
        const qsizetype len = in_Str.size() % 256;
        for (qsizetype i = 0; i < len; ++i) {
            const char16_t c = in_Str.at(i).unicode();
            switch (c) {
            case u'+':
            case u'-':
            case u'*':
            case u'/':
            case u'd':
            case u'&':
                Take_Operand();
                break;
            default:
                break;
            }
            switch (c) {
            case u'+':
                action_ = _Plus;
                break;
            case u'-':
                action_ = _Minus;
                break;
            case u'/':
            case u'd':
                action_ = _Div;
                break;
            case u'*':
                action_ = _Mul;
                break;
            case u'&':
                action_ = _And;
                break;
            case u'A':
                data_ = in_A;
                data_flag_ = true;
                break;
            case u'B':
                data_ = in_B;
                data_flag_ = true;
                break;
            case u'.':
            case u',':
                dot_flag_ = true;
                break;
            case u'(':
                if (!first_flag_) Set_Gen_Sym();
                break;
            case u')':
                Close_Group();
                break;
            default:
                if (c >= u'0' && c <= u'9') {
                    const int digit = c - u'0';
                    if (digit_flag_) {
                        if (dot_flag_) dot_cnt_ += 1;
                        data_ = Single(static_cast<double>(data_) * 10.0 + digit);
                    } else {
                        digit_flag_ = true;
                        data_flag_ = true;
                        data_ = static_cast<float>(digit);
                    }
                }
                break;
            }
        }
    }

    void Calc_Formula_Combine() {
        if (Gen_Cnt == 0) return;
        res_ = Gen_Res[1];
        for (int k = 2; k <= Gen_Cnt; ++k) {
            action_ = Gen_Sym[k - 1];
            Calc_Formula_Action(Gen_Res[k]);
        }
    }
};

QString Special_Str(float in_Value) {
    if (std::isnan(in_Value)) return QStringLiteral("NAN");
    return in_Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// The exact decimal digits of |in_Value|; sets in_Int_Len to the count before the point.
std::string Exact_Digits(float in_Value, int& in_Int_Len) {
    // 39 integer digits at most, and a single's fraction ends within 149 decimals.
    char buf[256];
    const auto r = std::to_chars(buf, buf + sizeof(buf), std::fabs(static_cast<double>(in_Value)),
                                 std::chars_format::fixed, 150);
    std::string text(buf, r.ptr);
    const auto point = text.find('.');
    in_Int_Len = static_cast<int>(point);
    text.erase(point, 1);
    return text;
}

QString Integer_Str(float in_Value) {
    if (!std::isfinite(in_Value)) return Special_Str(in_Value);
    // Written in full even beyond 64 bits: a single that large is already an integer.
    const double t = std::trunc(static_cast<double>(in_Value)) + 0.0;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof(buf), t, std::chars_format::fixed, 0);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Half away from zero to the fewer of five significant digits and two decimals; from
// 100000 up the five digits are written as d.ddddE+xx.
QString Decimal_Str(float in_Value) {
    if (!std::isfinite(in_Value)) return Special_Str(in_Value);
    int int_len = 0;
    std::string digits = Exact_Digits(in_Value, int_len);
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return QStringLiteral("0.00");

    // Digit i stands for 10^(int_len - 1 - i).
    const int lead_exp = int_len - 1 - static_cast<int>(first);
    const int keep_exp = std::max(lead_exp - 4, -2);
    int last = int_len - 1 - keep_exp; // index of the last kept digit
    const bool round_up = digits[last + 1] >= '5';
    digits.resize(last + 1);
    if (round_up) {
        int i = last;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            digits[i] += 1;
        } else {
            digits.insert(digits.begin(), '1');
            int_len += 1;
            last += 1;
        }
    }
    const auto lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) return QStringLiteral("0.00");
    const QString sign = in_Value < 0 ? QStringLiteral("-") : QString();
    const int exp = int_len - 1 - static_cast<int>(lead);

    if (exp >= 5) {
        std::string mant = digits.substr(lead, 5);
        mant.resize(5, '0');
        return sign + QString::fromLatin1(mant.substr(0, 1)) + QLatin1Char('.') +
               QString::fromLatin1(mant.substr(1)) + QStringLiteral("E+") +
               QStringLiteral("%1").arg(exp, 2, 10, QLatin1Char('0'));
    }
    digits.resize(int_len + 2, '0');
    std::string int_part = digits.substr(0, int_len);
    const auto nz = int_part.find_first_not_of('0');
    int_part = nz == std::string::npos ? std::string("0") : int_part.substr(nz);
    return sign + QString::fromLatin1(int_part) + QLatin1Char('.') +
           QString::fromLatin1(digits.substr(int_len, 2));
}

} // namespace

float Calc_Formula_Value(const QString& in_Str, std::uint8_t in_A, std::uint8_t in_B) {
    Calc_State s;
    s.in_A = in_A;
    s.in_B = in_B;
    s.Calc_Formula(in_Str);
    s.Calc_Formula_Combine();
    return s.res_;
}

QString Calc_Formula_Str(const QString& in_Str, std::uint8_t in_A, std::uint8_t in_B, bool in_Res) {
    const float res = Calc_Formula_Value(in_Str, in_A, in_B);
    return in_Res ? Integer_Str(res) : Decimal_Str(res);
}

QString Convert_Formula_Str(const QString& in_Str) {
    QString out = in_Str;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'*':
            c = u'/';
            break;
        case u'/':
        case u'd':
            c = u'*';
            break;
        case u'+':
            c = u'-';
            break;
        case u'-':
            c = u'+';
            break;
        default:
            break;
        }
    }
    return out;
}

std::uint16_t Calc_Bytes_Format(std::uint8_t in_Cnt, std::uint8_t in_A, std::uint8_t in_B) {
    // A slot or entry number out of range reads as an empty formula: the value is A.
    if (in_Cnt < 1 || in_Cnt > Max_CAN_Num) return in_A;
    const int idx = CFG.Cmd_Idx[in_Cnt];
    if (idx < 1 || idx > OBD_Command_Max) return in_A;
    const QString& math = CMD.Math[idx];
    const qsizetype pB = math.indexOf(QLatin1Char('B')) + 1;
    if (pB == 0) return in_A;
    const qsizetype pA = math.indexOf(QLatin1Char('A')) + 1;
    if (pB > pA) return static_cast<std::uint16_t>(in_A * 256 + in_B);
    return static_cast<std::uint16_t>(in_B * 256 + in_A);
}
