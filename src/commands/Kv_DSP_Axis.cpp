#include "commands/Kv_DSP_Axis.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Far inside the range of double: the span and the padding of the range never overflow.
constexpr double Axis_Value_Max = 1e300;
// Shown values carry at most about this many significant digits; a smaller spread than
// this share of the value is noise of the text, not a change.
constexpr double Axis_Relative_Min = 1e-9;
constexpr double Axis_Padding = 0.05;

double Held(double in_Value) {
    if (std::isnan(in_Value)) return 0;
    return std::clamp(in_Value, -Axis_Value_Max, Axis_Value_Max);
}

// The 1-2-5 step at or above in_Raw.
double Step_At_Least(double in_Raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(in_Raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= in_Raw * (1 - 1e-12)) return m * magnitude;
    return 10 * magnitude;
}

// The next smaller 1-2-5 step.
double Step_Below(double in_Step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(in_Step) + 1e-9));
    const double m = std::round(in_Step / magnitude);
    if (m >= 5) return 2 * magnitude;
    if (m >= 2) return magnitude;
    return magnitude / 2;
}

double Tick_Count(double in_Low, double in_High, double in_Step) {
    return std::floor(in_High / in_Step) - std::ceil(in_Low / in_Step) + 1;
}

} // namespace

DSP_Axis_Record DSP_Get_Axis(double in_Min, double in_Max, int in_Max_Ticks, bool in_Padded) {
    double low = Held(std::min(in_Min, in_Max));
    double high = Held(std::max(in_Min, in_Max));
    const int max_ticks = std::max(2, in_Max_Ticks);
    const double centre = low / 2 + high / 2;
    const double least = std::max(std::fabs(centre) * Axis_Relative_Min, 1e-300);
    if (high - low < least) {
        // Constant: a tenth of the value either side, or one unit around zero.
        const double half = centre == 0 ? 1 : std::fabs(centre) / 10;
        low = centre - half;
        high = centre + half;
    } else if (in_Padded) {
        const double pad = (high - low) * Axis_Padding;
        low -= pad;
        high += pad;
    }
    DSP_Axis_Record axis;
    axis.Low = low;
    axis.High = high;
    // From a step that leaves at most two ticks down to the finest that still fits.
    double step = Step_At_Least(high - low);
    while (Tick_Count(low, high, Step_Below(step)) <= max_ticks)
        step = Step_Below(step);
    axis.Step = step;
    for (double k = std::ceil(low / step); k <= std::floor(high / step); ++k)
        axis.Ticks.append(k * step + 0.0); // + 0.0: never "-0"
    const int step_exponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    const double largest = std::max(std::fabs(low), std::fabs(high));
    if (largest >= 1e6 || step_exponent < -4) {
        // As many significant digits as tell two neighbouring ticks apart.
        const int value_exponent =
            static_cast<int>(std::floor(std::log10(std::max(largest, 1e-300))));
        axis.Format = 'g';
        axis.Precision = std::clamp(value_exponent - step_exponent + 1, 1, 15);
    } else {
        axis.Precision = std::max(0, -step_exponent);
    }
    return axis;
}

QString DSP_Axis_Text(double in_Value, const DSP_Axis_Record& in_Axis) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(in_Value, in_Axis.Format, in_Axis.Precision);
}
