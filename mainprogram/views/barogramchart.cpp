/*
 * Renders the barogram window's graph into a QImage and maps between fixes and pixel columns.
 * BaroGeometryFor splits the image into a plot area and margins. BaroPointX places a fix by its
 * time within the view, while BaroPointAt goes back from a pixel column by position in the view.
 * DrawBarogram reads the shared loaded flight and barogrammState(), so the series and scale must
 * be built before it runs; it clamps the view itself. BaroPointInfo formats the hover line for one
 * fix.
 */
#include "mainprogram/views/barogramchart.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/map/mapcanvas.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Values 0 .. 5000, shifted by the scale's Offset, span the whole plot height whatever the main
// series' scale is.
constexpr double EnlRange = 5000;   // the engine-noise channel's fixed scale
constexpr int MinLabelGap = 60;     // pixels between time labels at least

using Translate::T;

} // namespace

void TextOut(QPainter &p, int x, int y, const QString &text)
{
    // The rectangle only gives the top-left anchor; its large size keeps a label from being cut
    // off at its right or bottom edge.
    p.drawText(QRect(x, y, 2000, 200), Qt::AlignLeft | Qt::AlignTop, text);
}

BaroGeometry BaroGeometryFor(int imageWidth, int imageHeight)
{
    BaroGeometry g;
    g.ImageWidth = imageWidth;
    g.ImageHeight = imageHeight;
    // E.g. a 500 x 300 image gives a 450 x 270 area; the 50 pixels left of it hold the value
    // labels and the 30 below it the time labels.
    g.AreaWidth = static_cast<int>(rtl::Trunc(0.9 * imageWidth));
    g.AreaHeight = static_cast<int>(rtl::Trunc(0.9 * imageHeight));
    g.LeftMargin = imageWidth - g.AreaWidth;
    return g;
}

int BaroPointX(const BaroGeometry &g, int i, int first, int last)
{
    const LoadedFlight &lf = loadedFlight();
    const double span = lf.TrackTime[last] - lf.TrackTime[first];
    // The negated test also catches a NaN span; a view whose ends share a time puts every fix at
    // the left edge instead of dividing by zero.
    if (!(span > 0))
        return g.LeftMargin;
    // span is in days, like TrackTime; e.g. a fix halfway in time across a 450-pixel area lands
    // 225 pixels right of LeftMargin.
    return g.LeftMargin + static_cast<int>(rtl::Trunc(g.AreaWidth * (lf.TrackTime[i] - lf.TrackTime[first]) / span));
}

int BaroPointAt(const BaroGeometry &g, int x)
{
    const LoadedFlight &lf = loadedFlight();
    const int first = lf.BaroViewFirst;
    const int last = lf.BaroViewLast;
    int i = first;
    if (g.AreaWidth > 0)
        i = first + static_cast<int>(rtl::Div(int64_t(x - g.LeftMargin) * (last - first), g.AreaWidth));
    // Columns left of the margin or past the area give indices outside the view, hence the clamp;
    // min/max tolerate a reversed view.
    i = std::clamp(i, std::min(first, last), std::max(first, last));
    // Finally kept in 1 .. TrackPointCount, and at least 1 even for an empty flight.
    return std::clamp(i, 1, std::max(lf.TrackPointCount, 1));
}

int TimeLabelSpacing(double pixelsPerHour)
{
    // Thresholds in pixels per hour pick the label step in minutes; e.g. a 450-pixel area over 45
    // minutes is 600 px/h, which gives 10.
    if (pixelsPerHour > 900)
        return 5;
    if (pixelsPerHour > 450)
        return 10;
    if (pixelsPerHour > 400)
        return 15;
    if (pixelsPerHour > 280)
        return 30;
    return 120;
}

void DrawBarogram(QImage &image, BaroGraph graph)
{
    image.fill(Qt::white);
    const LoadedFlight &lf = loadedFlight();
    const BarogrammState &st = barogrammState();
    const AxisScale &s = st.Scale;
    // Without a valid scale or with fewer than two fixes the image stays plain white.
    if (!s.Valid || lf.TrackPointCount < 2)
        return;
    // Clamping before reading the ends keeps first < last, so the loops and the startX division
    // below have a nonzero width.
    ClampBaroView();
    const int first = lf.BaroViewFirst;
    const int last = lf.BaroViewLast;
    const BaroGeometry g = BaroGeometryFor(image.width(), image.height());
    const int ah = g.AreaHeight;
    auto y = [&](double v) { return s.Y(v, ah); };
    auto x = [&](int i) { return BaroPointX(g, i, first, last); };

    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);

    // a. ground profile
    if (graph == BaroGraph::Baro) {
        const QColor grey = ColorOf(ColorGrey);
        // Drawn first so the frame, grid and curves paint over it; each fix gets a vertical bar
        // from zero up to the ground height, red where the fix is not valid.
        for (int i = first; i <= last; ++i) {
            p.setPen(lf.TrackValid[i] ? grey : QColor(Qt::red));
            p.drawLine(x(i), y(0), x(i), y(lf.TrackGround[i]));
        }
    }

    // b. frame
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(g.LeftMargin, 0), QPoint(g.ImageWidth - 1, ah - 1)));

    // c. value grid with bold labels
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    const double decade = s.Decade();
    // Grid lines at multiples of Step times the scale's decade; each label sits 45 pixels left of
    // the area and 8 pixels above its line.
    for (int k = s.FirstGridIndex(); k <= s.LastGridIndex(); ++k) {
        const double value = k * s.Step * decade;
        const int yy = y(value);
        TextOut(p, g.LeftMargin - 45, yy - 8, rtl::FloatToStrFixed(value, 0) + st.BaroUnitText);
        p.drawLine(g.LeftMargin, yy, g.ImageWidth, yy);
    }

    // d. time axis
    const double hours = (lf.TrackTime[last] - lf.TrackTime[first]) * 24;
    // A view with no time span counts as infinitely dense and gets the finest, 5-minute, spacing.
    const int spacing = TimeLabelSpacing(hours > 0 ? g.AreaWidth / hours : 1e9);
    int lastHour = -1;
    int lastBucket = -1;
    int lastX = g.LeftMargin;
    for (int i = first + 1; i <= last; ++i) {
        const double dayFraction = rtl::Frac(lf.TrackTime[i]);
        // TrackTime is in days; only its fraction is the time of day. The small addition keeps a
        // value such as 12:00:00 from truncating to 11:59:59 through rounding.
        const int64_t secs = rtl::Trunc(dayFraction * rtl::SecsPerDay + 1e-6);
        const int hour = static_cast<int>(secs / 3600);
        const int minute = static_cast<int>(secs / 60 % 60);
        // A fix is a label candidate only when its hour or its minute bucket differs from the last
        // label's; e.g. with spacing 10, 14:13 and 14:17 share bucket 1.
        if (hour == lastHour && minute / spacing == lastBucket)
            continue;
        const int xx = x(i);
        // A candidate too close to the previous label, or to the left margin where lastX starts,
        // is skipped, and the bucket stays open for a later fix.
        if (xx > lastX + MinLabelGap) {
            p.drawLine(xx, 0, xx, ah);
            TextOut(p, xx - 16, ah + 10, QString::number(hour) + QLatin1Char(':')
                                             + QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')));
            lastHour = hour;
            lastBucket = minute / spacing;
            lastX = xx;
        }
    }
    TextOut(p, g.ImageWidth - 100, g.ImageHeight - 16, T(QStringLiteral("Uhrzeit")) + QStringLiteral(" [UTC]"));

    // e. airspaces above the track
    if (graph == BaroGraph::Baro) {
        for (int i = first; i <= last; ++i) {
            // Fixes with neither floor nor ceiling have no airspace; the others get a vertical bar
            // between the two in the airspace's colour.
            if (lf.TrackAirspaceFloor[i] == 0 && lf.TrackAirspaceCeiling[i] == 0)
                continue;
            p.setPen(ColorOf(lf.TrackAirspaceColor[i]));
            p.drawLine(x(i), y(lf.TrackAirspaceFloor[i]), x(i), y(lf.TrackAirspaceCeiling[i]));
        }
    }

    // Each line series below starts at this x: the margin plus the area width divided by the
    // intervals in view, e.g. 450 pixels over 90 intervals gives margin + 5.
    const int startX = g.LeftMargin + static_cast<int>(rtl::Trunc(double(g.AreaWidth) / (last - first)));
    // f. GPS altitude
    if (graph == BaroGraph::Baro) {
        p.setPen(QPen(Qt::black, 1));
        QPoint prev(startX, y(lf.TrackGnssAlt[first]));
        for (int i = first + 1; i <= last; ++i) {
            const QPoint pt(x(i), y(lf.TrackGnssAlt[i]));
            p.drawLine(prev, pt);
            prev = pt;
        }
    }
    // g. engine noise
    if ((graph == BaroGraph::Baro || graph == BaroGraph::Vario) && lf.EnlPresent && lf.EnlIndex >= 1
        && lf.EnlIndex <= MaxExtensions) {
        const auto &enl = lf.TrackExt[lf.EnlIndex];
        // The engine-noise channel ignores the series scale; e.g. with Offset 0 a value of 2500
        // lies at half the plot height.
        auto ye = [&](double v) { return static_cast<int>(rtl::Trunc(ah * (1 - (v + s.Offset) / EnlRange))); };
        p.setPen(QPen(Qt::red, 2));
        QPoint prev(startX, ye(enl[first]));
        for (int i = first + 1; i <= last; ++i) {
            const QPoint pt(x(i), ye(enl[i]));
            p.drawLine(prev, pt);
            prev = pt;
        }
    }
    // h. the series, each segment in the colour of its end point
    const auto &colours = st.TurnColouring ? lf.TrackColors2 : lf.TrackColors;
    QPoint prev(startX, y(lf.TrackVario[first]));
    for (int i = first + 1; i <= last; ++i) {
        const QPoint pt(x(i), y(lf.TrackVario[i]));
        // Each segment takes the colour of its end fix i, so the colour of fix first is never
        // drawn.
        p.setPen(QPen(ColorOf(colours[i]), 2));
        p.drawLine(prev, pt);
        prev = pt;
    }
}

QString BaroPointInfo(int i, BaroGraph graph)
{
    const LoadedFlight &lf = loadedFlight();
    const BarogrammState &st = barogrammState();
    const double t = lf.TrackTime[i];
    const double lat = lf.TrackLat[i];
    const double lon = lf.TrackLon[i];
    QString s = T(QStringLiteral("Trackpunkt Nr")) + QStringLiteral(". ") + QString::number(i) + QStringLiteral("   ")
                + rtl::DateToStr(t) + QStringLiteral("  ") + FormatTimeOfDay(t) + QStringLiteral("    ");
    // Latitude exactly 0 is labelled south and longitude 0 west, since only strictly positive
    // values count as north or east.
    s += T(lat > 0 ? QStringLiteral("Nord") : QStringLiteral("Süd")) + QStringLiteral(": ") + FormatDegMin(std::abs(lat));
    s += QStringLiteral("   ") + T(lon > 0 ? QStringLiteral("Ost") : QStringLiteral("West")) + QStringLiteral(": ")
         + FormatDegMin(std::abs(lon));
    s += QStringLiteral("   ") + T(QStringLiteral("Baro-Höhe")) + QStringLiteral(": ") + QString::number(lf.TrackAlt[i])
         + QStringLiteral("m   ");
    // Graphs other than the barogram show the series value at this fix with its unit; the barogram
    // adds the GPS altitude only when it is at least 1 m.
    if (graph != BaroGraph::Baro)
        s += rtl::FloatToStrFixed(lf.TrackVario[i], 1) + QLatin1Char(' ') + st.BaroUnitText + QStringLiteral("  ");
    else if (lf.TrackGnssAlt[i] >= 1)
        s += QStringLiteral("   ") + T(QStringLiteral("GPS-Höhe")) + QStringLiteral(": ")
             + QString::number(lf.TrackGnssAlt[i]) + QStringLiteral("m");
    s += QString(17, QLatin1Char(' '));
    return s;
}
