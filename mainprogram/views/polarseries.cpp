/*
 * Builds and draws the polar diagram from the loaded flight. BuildPolarSeries puts x into
 * PolarState::PolarX and y into the flight's own TrackVario array. ComputePolarScales derives both
 * axis scales from them, and DrawPolar plots one dot per fix of the barogram view. PolarFirstPlot
 * ties these steps together and skips the rebuild right after a smoothing step, so smoothing keeps
 * working on already smoothed values. The state is static and lives for the whole run.
 */
#include "mainprogram/views/polarseries.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramchart.h"
#include "mainprogram/views/barogramseries.h"
#include "mainprogram/map/mapcanvas.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr int RingCount = 20;
constexpr double RingStepKmh = 10;
constexpr char PolarFontName[] = "MS Sans Serif";
constexpr int AxisLabelGap = 4;   // pixels between axis labels and before the frame
} // namespace

// PolarX is indexed from 1 like the track arrays, hence the one extra element.
PolarState::PolarState() : PolarX(TrackCapacity + 1, 0.0) {}

PolarState &polarState()
{
    static PolarState s;
    return s;
}

void ResetPolarState()
{
    polarState() = PolarState{};
}

QString BuildPolarSeries(PolarMode mode)
{
    LoadedFlight &lf = loadedFlight();
    PolarState &ps = polarState();
    const int n = lf.TrackPointCount;
    auto &y = lf.TrackVario;
    auto &x = ps.PolarX;
    if (mode == PolarMode::SpeedDirection) {
        for (int i = 1; i <= n - 1; ++i) {
            // Times are in days, so multiplying by 24 gives hours. The velocity components then
            // come out in km/h, from the radian differences times the earth radius.
            const double dt = (lf.TrackTime[i + 1] - lf.TrackTime[i]) * 24;
            // Two fixes with the same time give a zero vector rather than a division by zero.
            if (dt == 0) {
                y[i] = x[i] = 0;
                continue;
            }
            y[i] = (lf.TrackLat[i + 1] - lf.TrackLat[i]) * EarthRadiusKm / dt;
            // The east component scales the longitude difference by the cosine of the first fix's
            // latitude.
            x[i] = std::cos(lf.TrackLat[i]) * (lf.TrackLon[i + 1] - lf.TrackLon[i]) * EarthRadiusKm / dt;
        }
        ps.XUnit = ps.YUnit = QStringLiteral("kmh");
        return QStringLiteral("Speed und Richtung zum nächsten Punkt");
    }
    // Fix 1 gets no value from the loop below, which starts at 2, so it is set to zero here.
    if (n >= 1)
        y[1] = x[1] = 0;
    for (int i = 2; i <= n - 1; ++i) {
        const double dtDays = lf.TrackTime[i + 1] - lf.TrackTime[i];
        if (dtDays == 0) {
            y[i] = x[i] = 0;
            continue;
        }
        // y is the climb rate in m/s, from the altitude difference over the step in seconds. x is
        // the ground speed in km/h, from the great-circle angle.
        y[i] = (lf.TrackAlt[i + 1] - lf.TrackAlt[i]) / (dtDays * rtl::SecsPerDay);
        x[i] = CentralAngle(lf.TrackLat[i + 1], lf.TrackLon[i + 1], lf.TrackLat[i], lf.TrackLon[i]) * EarthRadiusKm
               / (dtDays * 24);
    }
    ps.XUnit = QStringLiteral("kmh");
    ps.YUnit = QStringLiteral("m/s");
    return QStringLiteral("Polardiagramm");
}

void ComputePolarScales(PolarMode mode)
{
    const LoadedFlight &lf = loadedFlight();
    PolarState &ps = polarState();
    double xMax = 0, xMin = 0, yMax = 0, yMin = 0;
    // Both ranges start at 0, so 0 always lies on each axis, and only fixes 2 to n-1 count.
    for (int i = 2; i <= lf.TrackPointCount - 1; ++i) {
        xMax = std::max(xMax, ps.PolarX[i]);
        xMin = std::min(xMin, ps.PolarX[i]);
        yMax = std::max(yMax, lf.TrackVario[i]);
        yMin = std::min(yMin, lf.TrackVario[i]);
    }
    // A constant x series (all 0) still gets an axis, by the barogram's rule
    // that a maximum of 0 becomes 1.
    ps.XScale = DecadeScale(xMax, xMin, mode == PolarMode::SpeedDirection);
    ps.XScale.Valid = true;
    if (yMax == yMin) {
        ps.YScale = AxisScale{};
        ps.YScale.Max = yMax;
        ps.YScale.Min = yMin;
    } else {
        ps.YScale = DecadeScale(yMax, yMin, true);
    }
}

void PolarFirstPlot(PolarMode mode, int colorModel, QString &caption)
{
    LoadedFlight &lf = loadedFlight();
    BarogrammState &bs = barogrammState();
    PolarState &ps = polarState();
    // Cleared here so that the next redraw does not recompute unless something sets the flag
    // again.
    lf.PolarReplot = false;
    // After a smoothing step, the colours, caption and series are kept and only the scales are
    // recomputed. The flag is then reset, so the next call rebuilds everything.
    if (!bs.PolarSmoothed) {
        for (int i = 1; i <= lf.TrackPointCount; ++i)
            lf.TrackColors[i] = TrackPointColor(i, colorModel);
        AddFlightTitle(caption);
        ps.Title = BuildPolarSeries(mode);
    }
    bs.PolarSmoothed = false;
    ComputePolarScales(mode);
}

void SmoothPolarSeries()
{
    LoadedFlight &lf = loadedFlight();
    SmoothSeries(lf.TrackVario, lf.TrackPointCount);
    SmoothSeries(polarState().PolarX, lf.TrackPointCount);
}

void PolarDotRange(int &first, int &last)
{
    const LoadedFlight &lf = loadedFlight();
    first = std::max(lf.BaroViewFirst, 1);
    // A view end below 1 stands for the whole flight. The range stops at n-1 because the last fix
    // has no step to a next one.
    last = lf.BaroViewLast < 1 ? lf.TrackPointCount - 1 : std::min(lf.BaroViewLast, lf.TrackPointCount - 1);
}

std::vector<QRect> DrawPolar(QImage &image, PolarMode mode)
{
    std::vector<QRect> labels;
    image.fill(Qt::white);
    const LoadedFlight &lf = loadedFlight();
    const PolarState &ps = polarState();
    const AxisScale &xs = ps.XScale;
    const AxisScale &ys = ps.YScale;
    if (!ys.Valid || !xs.Valid)
        return labels;
    const int w = image.width();
    const int h = image.height();
    const int pw = static_cast<int>(rtl::Trunc(0.9 * w));
    const int ph = static_cast<int>(rtl::Trunc(0.9 * h));
    const int lm = w - pw;
    const int bm = h - ph;
    auto px = [&](double v) { return xs.X(v, pw, lm); };
    auto py = [&](double v) { return ys.Y(v, ph); };

    QPainter p(&image);
    // The window's font, bold.
    QFont font(QString::fromLatin1(PolarFontName));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);

    if (mode == PolarMode::SpeedDirection) {
        p.setPen(QColor(192, 192, 192));
        p.setBrush(Qt::NoBrush);
        const QPointF centre(px(0), py(0));
        for (int k = 1; k <= RingCount; ++k) {
            // The rings are 10 km/h apart and scaled separately for each axis, so they become
            // ellipses whenever the two axis ranges differ in proportion from the plot area.
            const double rx = RingStepKmh * k / xs.Range * pw;
            const double ry = RingStepKmh * k / ys.Range * ph;
            p.drawEllipse(centre, rx, ry);
        }
        // The rings may spill past the frame, so the left margin and the strip below the plot are
        // painted white again before the frame and labels go on.
        p.fillRect(QRect(QPoint(0, 0), QPoint(lm - 1, h - 1)), Qt::white);
        p.fillRect(QRect(QPoint(0, h - bm + 1), QPoint(w - 1, h - 1)), Qt::white);
    }

    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(lm, 0), QPoint(w - 1, ph - 1)));

    // Labels are measured: each stands centred under its line (right-aligned
    // before the frame on the y axis), and one that would touch the label
    // before it is left out, so that a dense grid keeps readable labels.
    int lastRight = INT_MIN;
    for (int k = xs.FirstGridIndex(); k <= xs.LastGridIndex(); ++k) {
        const double v = xs.Decade() * xs.Step * k;
        const int x = px(v);
        const QString label = rtl::FloatToStrFixed(v, 0, 4) + ps.XUnit;
        const int left = x - metrics.horizontalAdvance(label) / 2;
        // Example: if the previous label ends at x = 100, the next one is kept only if it starts
        // beyond 104.
        if (left > lastRight + AxisLabelGap) {
            TextOut(p, left, ph + 8, label);
            labels.emplace_back(left, ph + 8, metrics.horizontalAdvance(label), metrics.height());
            lastRight = labels.back().right();
        }
        p.drawLine(x, 0, x, ph);
    }
    int lastTop = INT_MAX;
    for (int k = ys.FirstGridIndex(); k <= ys.LastGridIndex(); ++k) {
        const double v = ys.Decade() * ys.Step * k;
        const int y = py(v);
        const QString label = rtl::FloatToStrFixed(v, 0, 4) + ps.YUnit;
        const int top = y - metrics.height() / 2;
        // A label is kept only when its bottom lies above the top of the last label kept.
        if (top + metrics.height() < lastTop) {
            const int width = metrics.horizontalAdvance(label);
            TextOut(p, lm - AxisLabelGap - width, top, label);
            labels.emplace_back(lm - AxisLabelGap - width, top, width, metrics.height());
            lastTop = top;
        }
        p.drawLine(lm, y, w, y);
    }

    int first = 0, last = 0;
    PolarDotRange(first, last);
    for (int i = first; i <= last; ++i) {
        const QColor c = ColorOf(lf.TrackColors[i]);
        p.setPen(c);
        p.setBrush(c);
        const int x = px(ps.PolarX[i]);
        const int y = py(lf.TrackVario[i]);
        p.drawEllipse(QRect(QPoint(x - 2, y - 2), QPoint(x + 2, y + 2)));
    }
    // The returned rectangles are those of the axis labels actually drawn.
    return labels;
}
