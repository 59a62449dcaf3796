/*
 * Projects the loaded flight into a perspective sketch through one static PerspectiveState.
 * ApplyPerspectiveDefaults sets the height bar step and the grid counts once. PreparePerspective
 * then fills in the extent, height scale, grid positions, angle sines and cosines and rotation
 * offsets from the controls and the map, and only after that do RotateXY, PerspXY and PerspPoint
 * give valid pixels. DrawPerspective reads that state to draw the labels, grid, north arrow, plumb
 * lines, track, shadow, result legs and height bar in that order, so later items cover earlier
 * ones. PerspectiveDrag turns a mouse drag into azimuth and elevation positions.
 */
#include "mainprogram/views/perspectiveprojection.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramchart.h"
#include "mainprogram/map/flightviewsources.h"
#include "mainprogram/map/mapcanvas.h"
#include "platform/rtl.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int HeightSteps[] = {20, 50, 100, 200, 500, 1000, 2000};
constexpr double FlatHeightScale = 100.0;
// Smallest extent drawn, radians (about 600 m): a map view or a flight
// without size still gets a picture.
constexpr double MinExtent = 1e-4;

// Picks the largest step below the altitude, or 10 when there is none: 750 gives 500, and 20 gives
// 10 because the comparison is strict.
int heightStepFor(int altitude)
{
    int step = 10;
    for (int s : HeightSteps)
        if (altitude > s)
            step = s;
    return step;
}

void widen(double &high, double &low)
{
    // A non-finite bound would make every later coordinate non-finite, so both bounds fall to 0
    // and the widening below centres the extent there.
    if (!std::isfinite(high) || !std::isfinite(low)) {
        high = low = 0;
    }
    // Example: north 0.50000 and south 0.49998 differ by 2e-5, so they become 0.49999 plus and
    // minus 5e-5.
    if (high - low < MinExtent) {
        const double mid = (high + low) / 2;
        high = mid + MinExtent / 2;
        low = mid - MinExtent / 2;
    }
}

QString F(double x, int decimals)
{
    return rtl::FloatToStrFixed(x, decimals, 4);
}

void textOnBrush(QPainter &p, int x, int y, const QString &text, const QColor &brush)
{
    const QRect r = p.fontMetrics().boundingRect(QRect(x, y, 2000, 200), Qt::AlignLeft | Qt::AlignTop, text);
    p.fillRect(r, brush);
    TextOut(p, x, y, text);
}

} // namespace

PerspectiveState &perspectiveState()
{
    static PerspectiveState s;
    return s;
}

void ResetPerspectiveState()
{
    perspectiveState() = PerspectiveState{};
}

bool ApplyPerspectiveDefaults()
{
    PerspectiveState &s = perspectiveState();
    // Returns early, so a later flight keeps the step and grid counts taken from the first one;
    // ResetPerspectiveState clears the flag.
    if (s.PerspDefaultsSet)
        return false;
    s.PerspDefaultsSet = true;
    const LoadedFlight &lf = loadedFlight();
    s.PerspHeightStep = heightStepFor(lf.TrackAltHigh != 0 ? lf.TrackAltHigh : lf.GroundHigh);
    s.PerspGridLatCount = 11;
    s.PerspGridLonCount = 11;
    return true;
}

void PreparePerspective(const PerspectiveControls &c, int width, int height)
{
    PerspectiveState &s = perspectiveState();
    const LoadedFlight &lf = loadedFlight();
    s.PictureWidth = std::max(width, 1);
    s.PerspAzimuth = c.Azimuth * DegToRad;
    s.PerspElevation = c.Elevation * DegToRad;

    const MapExtent map = CurrentMapExtent();
    s.MapNorth = map.North;
    s.MapSouth = map.South;
    s.MapEast = map.East;
    s.MapWest = map.West;
    widen(s.MapNorth, s.MapSouth);
    widen(s.MapEast, s.MapWest);

    // Zoom 20 gives z = 0, and the picture extent equals the map's. Zoom 10 adds a whole map
    // height on each side, while zoom 23 shrinks each side by 0.3 of it.
    const double z = (20 - c.Zoom) / 10.0;
    const double ns = s.MapNorth - s.MapSouth;
    const double ew = s.MapEast - s.MapWest;
    s.PerspNorth = s.MapNorth + ns * z;
    s.PerspSouth = s.MapSouth - ns * z;
    s.PerspEast = s.MapEast + ew * z;
    s.PerspWest = s.MapWest - ew * z;
    // The east-west span is scaled by the cosine of the middle latitude, so a degree of longitude
    // takes the room of its ground distance. RotateXY applies the same factor to longitudes.
    s.PerspCosMid = std::cos((s.MapSouth + s.MapNorth) / 2);
    const double m = (s.PerspEast + s.PerspWest) / 2;
    const double span = s.PerspEast - s.PerspWest;
    s.PerspWest = m - span / 2 * s.PerspCosMid;
    s.PerspEast = m + span / 2 * s.PerspCosMid;

    int top = 0;
    // The track's top altitude counts only from 1 m upward; otherwise the highest ground is used.
    // With neither, the fixed scale below applies.
    if (lf.TrackAltHigh >= 1)
        top = lf.TrackAltHigh;
    else if (lf.GroundHigh != 0)
        top = lf.GroundHigh;
    if (top != 0)
        s.PerspHeightScale = (c.HeightZoom * 10.0 / top) * height / 400.0 * ns / (s.PerspNorth - s.PerspSouth);
    else
        s.PerspHeightScale = FlatHeightScale;

    // The grid positions are refilled only while the grid is on, so switching it off keeps the
    // last positions, which the north arrow still reads.
    if (s.PerspGridLatCount > 1 && s.PerspGridLonCount > 1) {
        for (int k = 1; k <= s.PerspGridLatCount; ++k)
            s.PerspGridLat[k] = s.MapSouth + ns * (k - 1) / (s.PerspGridLatCount - 1);
        for (int k = 1; k <= s.PerspGridLonCount; ++k)
            s.PerspGridLon[k] = s.MapWest + ew * (k - 1) / (s.PerspGridLonCount - 1);
    }

    s.CosA = std::cos(s.PerspAzimuth);
    s.SinA = std::sin(s.PerspAzimuth);
    s.CosE = std::cos(s.PerspElevation);
    s.SinE = std::sin(s.PerspElevation);
    s.PerspYOffset = -height / 20;

    const double cLon = (s.PerspEast + s.PerspWest) / 2;
    const double cLat = (s.PerspNorth + s.PerspSouth) / 2;
    // The offsets are zeroed first because RotateXY adds them. Afterwards the centre of the extent
    // rotates onto itself, so the view turns about its middle.
    s.OffU = 0;
    s.OffV = 0;
    double rcU = 0, rcV = 0;
    RotateXY(rcU, rcV, cLon, cLat);
    s.OffU = cLon - rcU;
    s.OffV = cLat - rcV;
}

void RotateXY(double &U, double &V, double Lon, double Lat)
{
    const PerspectiveState &s = perspectiveState();
    U = Lon * s.PerspCosMid * s.CosA - Lat * s.SinA + s.OffU;
    // Latitude is compressed by the sine of the elevation: at 90° the ground is seen from straight
    // above, and at 0° it collapses to a line.
    V = (Lon * s.PerspCosMid * s.SinA + Lat * s.CosA) * s.SinE + s.OffV;
}

void PerspXY1(double FX, double FY, int &X, int &Y)
{
    const int w = perspectiveState().PictureWidth;
    X = static_cast<int>(rtl::Trunc(w * FX));
    // Both axes scale by the width, so the north-south extent maps to as many pixels as the
    // east-west one; an FY of 1 is the top.
    Y = static_cast<int>(rtl::Trunc((1 - FY) * w));
}

void PerspXY(double U, double V, int &X, int &Y)
{
    const PerspectiveState &s = perspectiveState();
    PerspXY1((U - s.PerspWest) / (s.PerspEast - s.PerspWest), (V - s.PerspSouth) / (s.PerspNorth - s.PerspSouth), X, Y);
    Y += s.PerspYOffset;
}

QPoint PerspPoint(double Lon, double Lat, double altitude)
{
    const PerspectiveState &s = perspectiveState();
    double u = 0, v = 0;
    RotateXY(u, v, Lon, Lat);
    int x = 0, y = 0;
    PerspXY(u, v, x, y);
    // Altitude lifts the point by its metres times the height scale times the cosine of the
    // elevation, so at 90° it has no effect.
    return QPoint(x, y - static_cast<int>(rtl::Trunc(altitude * s.PerspHeightScale * s.CosE)));
}

void DrawPerspective(QImage &image, const PerspectiveControls &c)
{
    const PerspectiveState &s = perspectiveState();
    const LoadedFlight &lf = loadedFlight();
    const int W = image.width();
    const int H = image.height();
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);

    p.setPen(Qt::black);
    const QColor yellow(255, 255, 0);
    textOnBrush(p, 10, 10, QStringLiteral("Blick aus Richtung   ") + F(s.PerspAzimuth / DegToRad + 180, 0) + QStringLiteral("°"), yellow);
    textOnBrush(p, 10, 30, QStringLiteral("Elevation Blickpunkt ") + F(s.PerspElevation / DegToRad, 0) + QStringLiteral("°"), yellow);
    textOnBrush(p, 10, 50, QStringLiteral("Rasterfläche in x/y  ") + F((s.MapNorth - s.MapSouth) * EarthRadiusKm, 1) + QStringLiteral(" km"), yellow);

    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, W - 1, H - 1));

    auto ground = [](double lon, double lat) { return PerspPoint(lon, lat, 0); };

    // grid
    p.setPen(QPen(QColor(128, 128, 128), 1));
    const int lonCount = s.PerspGridLonCount;
    const int latCount = s.PerspGridLatCount;
    if (lonCount > 0 && latCount > 0) {
        for (int k = 1; k <= lonCount; ++k)
            p.drawLine(ground(s.PerspGridLon[k], s.PerspGridLat[1]), ground(s.PerspGridLon[k], s.PerspGridLat[latCount]));
        for (int k = 1; k <= latCount; ++k)
            p.drawLine(ground(s.PerspGridLon[1], s.PerspGridLat[k]), ground(s.PerspGridLon[lonCount], s.PerspGridLat[k]));
    }

    // north arrow, from the last grid positions computed
    p.setPen(QPen(QColor(255, 0, 0), 3));
    const auto &gl = s.PerspGridLon;
    const auto &gt = s.PerspGridLat;
    // The arrow stands over the grid's south-west part: its shaft runs from grid position (3, 3)
    // to (3, 6), and its head wings sit at latitude index 5, a third of the way toward the
    // neighbouring longitudes.
    const QPoint tip = ground(gl[3], gt[6]);
    p.drawLine(ground(gl[3], gt[3]), tip);
    const QPoint wingLeft = ground((2 * gl[3] + gl[2]) / 3, gt[5]);
    const QPoint wingRight = ground((2 * gl[3] + gl[4]) / 3, gt[5]);
    p.drawLine(tip, wingLeft);
    p.drawLine(wingLeft, wingRight);
    p.drawLine(wingRight, tip);

    const int n = lf.TrackPointCount;
    // Each fix gets a light line up to its altitude and a dark line to its ground height, both
    // drawn from its ground point.
    if (c.PlumbLines) {
        for (int i = 1; i <= n; ++i) {
            const QPoint g = ground(lf.TrackLon[i], lf.TrackLat[i]);
            p.setPen(QPen(QColor(192, 192, 192), 1));
            p.drawLine(g, PerspPoint(lf.TrackLon[i], lf.TrackLat[i], lf.TrackAlt[i]));
            p.setPen(QPen(QColor(51, 51, 51), 1));
            p.drawLine(g, PerspPoint(lf.TrackLon[i], lf.TrackLat[i], lf.TrackGround[i]));
        }
    }

    // track at altitude, then its shadow
    if (n >= 1) {
        const int model = CurrentTrackColorModel();
        QPoint prev = PerspPoint(lf.TrackLon[1], lf.TrackLat[1], lf.TrackAlt[1]);
        for (int i = 2; i <= n; ++i) {
            const QPoint pt = PerspPoint(lf.TrackLon[i], lf.TrackLat[i], lf.TrackAlt[i]);
            p.setPen(QPen(ColorOf(TrackPointColor(i, model)), 2));
            p.drawLine(prev, pt);
            prev = pt;
        }
        p.setPen(QPen(Qt::black, 1));
        prev = ground(lf.TrackLon[1], lf.TrackLat[1]);
        for (int i = 2; i <= n; ++i) {
            const QPoint pt = ground(lf.TrackLon[i], lf.TrackLat[i]);
            p.drawLine(prev, pt);
            prev = pt;
        }
    }

    // result legs, at altitude and on the ground
    const ResultLegs legs = CurrentResultLegs();
    if (legs.LegPointCount > 0) {
        // At most five leg points are drawn. A closed route draws the triangle of points 1 to 3
        // and, when there are five points, the line from 4 to 5 in red.
        const int count = std::min(legs.LegPointCount, 5);
        for (const bool lifted : {true, false}) {
            auto pt = [&](int k) {
                return PerspPoint(legs.LegPointLon[k], legs.LegPointLat[k], lifted ? legs.LegPointAlt[k] : 0);
            };
            const QPen green(QColor(0, 128, 0), lifted ? 2 : 1);
            p.setPen(green);
            if (legs.LegsClosed && count >= 3) {
                p.drawLine(pt(1), pt(2));
                p.drawLine(pt(2), pt(3));
                p.drawLine(pt(3), pt(1));
                if (count >= 5) {
                    p.setPen(QPen(QColor(255, 0, 0), lifted ? 2 : 1));
                    p.drawLine(pt(4), pt(5));
                }
            } else {
                for (int k = 2; k <= count; ++k)
                    p.drawLine(pt(k - 1), pt(k));
            }
        }
    }

    // height bar
    p.setPen(QPen(QColor(255, 0, 255), 3));
    // The bar is as tall as PerspHeightStep metres would be lifted by PerspPoint, so it reads as a
    // scale for the track's height.
    p.drawLine(20, H - 20, 20, H - 20 - static_cast<int>(rtl::Trunc(s.PerspHeightStep * s.PerspHeightScale * s.CosE)));
    p.setPen(QColor(255, 0, 255));
    textOnBrush(p, 25, H - 30, QString::number(s.PerspHeightStep) + QStringLiteral("m Höhe"), Qt::white);
}

void PerspectiveDrag(int x, int y, int &azimuth, int &elevation)
{
    const PerspectiveState &s = perspectiveState();
    const int dx = (s.MouseDownPoint.x() - x) / 2;
    const int dy = (s.MouseDownPoint.y() - y) / 2;
    // Half the drag distance in pixels is added in degrees: dragging 40 pixels left raises the
    // azimuth by 20°, and dragging up raises the elevation.
    const double a = std::clamp(s.PerspAzimuthAtDown / DegToRad + dx, -180.0, 180.0);
    const double e = std::clamp(s.PerspElevationAtDown / DegToRad + dy, 0.0, 90.0);
    // The angles went through radians and back: a whole degree must stay
    // that degree, not fall to the one below.
    constexpr double Nudge = 1e-9;
    azimuth = static_cast<int>(rtl::Trunc(a + (a < 0 ? -Nudge : Nudge)));
    elevation = static_cast<int>(rtl::Trunc(e + Nudge));
}
