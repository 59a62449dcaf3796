#pragma once
// The series, scales and drawing of the polar window: one dot per fix of
// the barogram window's view, either the velocity vector to the next fix
// (east against north, km/h) or ground speed against vertical speed.
//
// The y values go into TrackVario, which the barogram window shares; the x
// values into PolarX.

#include "mainprogram/views/chartscale.h"

#include <QRect>
#include <QString>
#include <vector>

class QImage;

enum class PolarMode { SpeedDirection, Polar };

struct PolarState {
    PolarState();
    std::vector<double> PolarX;   // 1 .. TrackCapacity
    bool PolarAnimation = false;
    AxisScale XScale;
    AxisScale YScale;
    QString XUnit = QStringLiteral("kmh");
    QString YUnit = QStringLiteral("kmh");
    QString Title;                // Label1
};
PolarState &polarState();
void ResetPolarState();

// Fills TrackVario and PolarX for fixes 1 .. N - 1 and the units; returns
// the title. Fixes with one time get the point (0, 0).
QString BuildPolarSeries(PolarMode mode);
// Scales from fixes 2 .. N - 1. The y axis is not valid (nothing to draw)
// when its values do not spread; the x axis always gets a scale.
void ComputePolarScales(PolarMode mode);
// Series (unless PolarSmoothed), colours and scales; clears PolarReplot
// and PolarSmoothed. The caption gets the flight title once.
void PolarFirstPlot(PolarMode mode, int colorModel, QString &caption);
// Three-point moving average of both series, fixes 2 .. N - 1.
void SmoothPolarSeries();

// The first and last fix drawn: the barogram window's view, limited to the
// fixes that have a series value.
void PolarDotRange(int &first, int &last);

// Draws the diagram with the current scales; white when the y axis has no
// scale. Returns where the axis labels went (a label that would touch the
// one before it is left out).
std::vector<QRect> DrawPolar(QImage &image, PolarMode mode);
