#pragma once
// The axis scale every chart of the flight views shares: a decade exponent,
// a step of 1 or 2 in units of that decade, and bounds that are whole steps
// just outside the data, so the grid labels are round numbers.

#include <cmath>

struct AxisScale {
    bool Valid = false;     // the data spread (maximum differs from minimum)
    double Max = 0;
    double Min = 0;
    int Exponent = 0;       // e: the labels step by Step * 10^e
    double Step = 1;        // 1 or 2, in units of 10^e
    double Lower = 0;       // bounds in units of 10^e, whole multiples of Step
    double Upper = 0;
    double Range = 0;       // 10^e * (Upper - Lower)
    double Offset = 0;      // -10^e * Lower

    double Decade() const { return std::pow(10.0, Exponent); }
    // Pixel of value v on an axis of `length` pixels: x grows with v, y falls.
    int X(double v, int length, int margin) const;
    int Y(double v, int length) const;
    // First and last grid index k (value k * Step * 10^e), Upper excluded.
    int FirstGridIndex() const;
    int LastGridIndex() const;
};

// Scale over [Min, Max] where both started at 0 before the data was taken in
// (so Max >= 0 >= Min). A maximum of 0 becomes 1, so a series that never
// rises above 0 still gets a positive decade. With lowerFromData the lower
// bound is the step below the minimum, else 0. Valid is set by the caller's
// rule; this only computes the numbers.
AxisScale DecadeScale(double Max, double Min, bool lowerFromData);
