#pragma once
// The scales of a graph: round tick values (1, 2 or 5 times a power of ten) for a range of
// values, and their texts.

#include <QList>
#include <QString>

struct DSP_Axis_Record {
    // The range the axis spans: the data's, a little wider, so that the line fills the
    // height without touching the edges.
    double Low = 0;
    double High = 1;
    double Step = 1;     // between two ticks
    QList<double> Ticks; // within Low..High, ascending
    // How the ticks are written, as QLocale::toString takes it: the digits the step needs
    // ('f'), or as many significant digits for very large numbers or very fine steps ('g').
    char Format = 'f';
    int Precision = 0;
};

// The axis for values from in_Min to in_Max (either order) with at most in_Max_Ticks ticks
// (at least 2), as many as fit. A constant or nearly constant line gets a range around it
// instead of one that magnifies rounding noise; values beyond +-1e300 and non-finite
// bounds are held in range. in_Padded widens the range a little (values); without it the
// range is the bounds (a time span).
DSP_Axis_Record DSP_Get_Axis(double in_Min, double in_Max, int in_Max_Ticks, bool in_Padded = true);

// A tick's text with the digits its step needs, in the user's notation without group
// separators; very large or very small numbers in exponent notation.
QString DSP_Axis_Text(double in_Value, const DSP_Axis_Record& in_Axis);
