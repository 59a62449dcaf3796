#pragma once
// The fix-interval histogram: how many steps between consecutive fixes last
// 0, 1, 2 ... 65 seconds (65 standing for 65 s and more, 0 also for steps
// that run backwards), and its bar chart.

#include "mainprogram/views/chartscale.h"

#include <QString>
#include <array>

class QImage;

constexpr int IntervalLastBucket = 65;

struct IntervalHistogram {
    std::array<int, IntervalLastBucket + 1> IntervalCounts{};
    int LastBucket = 32;   // the x axis runs to here
    AxisScale YScale;      // lower bound 0
};

// Whole seconds of a step between two fixes, halves to even, limited to
// 0 .. 65. The step is taken to the millisecond first, so that 2.5 s stays
// 2.5 s whatever the date's floating-point digits.
int IntervalBucket(double fromTime, double toTime);

// The histogram of the loaded flight; an empty flight gives no bars and a
// y axis from 0 to 2.
IntervalHistogram CountIntervals();

// The chart in an image of the size of the chart control.
void DrawIntervalChart(QImage &image, const IntervalHistogram &h, const QString &countText,
                       const QString &axisText);
