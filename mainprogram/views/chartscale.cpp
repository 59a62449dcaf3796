/*
 * Builds the decade scale that all the charts use and maps values to pixels with it; Offset and
 * Range turn a value into a fraction of the axis.
 */
#include "mainprogram/views/chartscale.h"

#include "platform/rtl.h"

int AxisScale::X(double v, int length, int margin) const
{
    return static_cast<int>(rtl::Trunc((v + Offset) / Range * length)) + margin;
}

int AxisScale::Y(double v, int length) const
{
    return static_cast<int>(rtl::Trunc((1 - (v + Offset) / Range) * length));
}

int AxisScale::FirstGridIndex() const
{
    return static_cast<int>(rtl::Trunc(Lower / Step));
}

int AxisScale::LastGridIndex() const
{
    return static_cast<int>(rtl::Trunc(Upper / Step)) - 1;
}

AxisScale DecadeScale(double Max, double Min, bool lowerFromData)
{
    AxisScale s;
    if (Max <= 0)
        Max = 1;
    s.Max = Max;
    s.Min = Min;
    // Example with Max 350, Min -20 and lowerFromData: Exponent 2, decade 100, a 3.5, b -0.2, Step
    // 1, Upper 4, Lower -1, Range 500, Offset 100. A Max of 0.5 gives Exponent 0 and decade 1.
    s.Exponent = static_cast<int>(rtl::Trunc(std::log10(Max)));
    const double decade = s.Decade();
    const double a = Max / decade;
    const double b = Min / decade;
    // Above 8 decades the step doubles, which keeps the number of grid lines small.
    s.Step = a > 8 ? 2 : 1;
    s.Upper = (rtl::Trunc(a / s.Step) + 1) * s.Step;
    s.Lower = lowerFromData ? (rtl::Trunc(b / s.Step) - 1) * s.Step : 0;
    s.Range = decade * (s.Upper - s.Lower);
    s.Offset = -decade * s.Lower;
    s.Valid = true;
    return s;
}
