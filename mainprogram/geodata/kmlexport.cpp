/*
 * Writes a flight as a KML document to a QIODevice. The document contains the track, the C-record
 * cylinders, the scored route with its markers, the nearby airspaces as 3D bodies, and a screen
 * overlay. WriteKml writes the styles first and then calls the section writers in a fixed order.
 * Each writer emits lines through the shared KmlLines buffer, which flushes to the device in 64
 * KiB blocks and reports progress in percent. Text goes through KmlText, so the output stays
 * ASCII. Coordinates are written as longitude,latitude[,metres] in degrees. ReadKmlOptions loads
 * the options from the settings.
 */
#include "mainprogram/geodata/kmlexport.h"

#include "mainprogram/geodata/airspacelimit.h"
#include "mainprogram/geodata/airspaces.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/flight/xcresult.h"

#include "platform/datetime.h"
#include "platform/inouterror.h"
#include "platform/rtl.h"

#include <QIODevice>

#include <numbers>

using Translate::T;

namespace {

constexpr int FlushBytes = 1 << 16;
constexpr double CylinderRadiusKm = 0.4;
constexpr int NearSamples = 10;
// A flight's title begins with the pilot field's name ("PILOT:"), which the
// document's name leaves out.
constexpr int PilotFieldNameLength = 6;

// Lines are collected and handed to the device in blocks.
class KmlLines {
public:
    // The extra 4096 bytes leave room for the line that pushes the buffer past FlushBytes, so the
    // buffer is not reallocated before it flushes.
    KmlLines(QIODevice &out, const std::function<void(int)> &progress)
        : m_out(out), m_progress(progress)
    {
        m_buffer.reserve(FlushBytes + 4096);
    }
    void operator()(const QByteArray &line)
    {
        m_buffer += line;
        m_buffer += "\r\n";
        // A flush happens only once a block is full. The tail stays in the buffer until flush() is
        // called explicitly.
        if (m_buffer.size() >= FlushBytes)
            flush();
    }
    void operator()(const char *line) { (*this)(QByteArray(line)); }
    void flush()
    {
        // A short write throws rtl::EInOutError and keeps the buffer. Nothing is cleared when the
        // write fails.
        if (!m_buffer.isEmpty() && m_out.write(m_buffer) != m_buffer.size())
            throw rtl::EInOutError(QStringLiteral("File write error: %1").arg(m_out.errorString()));
        m_buffer.clear();
    }
    void percent(int p)
    {
        // Only changes are reported, so the many calls in one percent step send a single progress
        // value.
        if (p != m_percent && m_progress)
            m_progress(p);
        m_percent = p;
    }

private:
    QIODevice &m_out;
    std::function<void(int)> m_progress;
    QByteArray m_buffer;
    int m_percent = -1;
};

// The German text is translated first, then escaped for KML.
QByteArray tr(const char *german)
{
    return KmlText(T(QString::fromUtf8(german)));
}

QByteArray pair(double lat, double lon)
{
    // KML wants longitude before latitude, in degrees. The values are stored in radians.
    return FormatDecimalPoint(lon / DegToRad) + ',' + FormatDecimalPoint(lat / DegToRad);
}

QByteArray triple(double lat, double lon, int64_t metres)
{
    return pair(lat, lon) + ',' + QByteArray::number(static_cast<qlonglong>(metres));
}

QByteArray hoursMinutes(rtl::TDateTime t)
{
    int h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(t, h, m, s, ms);
    // The minutes are padded and the hours are not, so 9 h 5 min gives "9:05".
    return QByteArray::number(h) + ':' + QByteArray::number(m).rightJustified(2, '0');
}

// A line style with an optional fill. Without `fill` there is no PolyStyle.
void style(KmlLines &w, const char *id, const QByteArray &line, const QByteArray &width, const QByteArray &fill = {})
{
    w(QByteArray("  <Style id=\"") + id + "\">");
    w("    <LineStyle>");
    w("      <color>" + line + "</color>");
    w("      <width>" + width + "</width>");
    w("    </LineStyle>");
    if (!fill.isEmpty()) {
        w("    <PolyStyle>");
        w("      <color>" + fill + "</color>");
        w("    </PolyStyle>");
    }
    w("  </Style>");
}

// The description shown for an airspace-class folder. Classes B to F share one text, and letters
// not listed get the default text.
QString classDescription(QChar c)
{
    const QString controlled = T(QStringLiteral("kontrollierter Luftraum"));
    switch (c.unicode()) {
    case 'A': return controlled + QStringLiteral(", ") + T(QStringLiteral("nur IFR"));
    case 'B': case 'C': case 'D': case 'E': case 'F': return controlled;
    case 'G': return T(QStringLiteral("unkontrollierter Luftraum"));
    case 'P': return T(QStringLiteral("verbotener Luftraum"));
    case 'R': return T(QStringLiteral("beschränkter Luftraum"));
    case 'Q': return T(QStringLiteral("Segelflugsektor"));
    case 'W': return T(QStringLiteral("Wellenfluggebiet"));
    default: return T(QStringLiteral("ohne Beschreibung"));
    }
}

QByteArray airspaceStyle(QChar c, int32_t lowerFeet)
{
    switch (c.unicode()) {
    case 'C': return "#AirspaceClassC";
    // A class D airspace that starts at 0 ft gets its own style, the one WriteKml defines with
    // width 2.
    case 'D': return lowerFeet == 0 ? "#AirspaceClassDCTR" : "#AirspaceClassD";
    case 'F': return "#AirspaceClassF";
    case 'Q': return "#AirspaceClassQ";
    case 'W': return "#AirspaceClassW";
    default: return "#AirspaceClassDefault";
    }
}

QByteArray altitudeMode(const QString &limit)
{
    // This checks for "AGL" in any letter case within the limit text. Every other limit is taken
    // as absolute.
    return limit.toUpper().contains(QLatin1String("AGL")) ? "<altitudeMode>relativeToGround</altitudeMode>"
                                                           : "<altitudeMode>absolute</altitudeMode>";
}

// This closes what ringStart opened, plus the Polygon and the Placemark the caller opened before
// it. The two calls must always come in pairs.
void ringEnd(KmlLines &w)
{
    w("</coordinates>");
    w("</LinearRing>");
    w("</outerBoundaryIs>");
    w("</Polygon>");
    w("</Placemark>");
}

void ringStart(KmlLines &w)
{
    w("<tessellate>1</tessellate>");
    w("<outerBoundaryIs>");
    w("<LinearRing>");
    w("<coordinates>");
}

// Only ten track points are tested against the airspace's points, not the whole track. `limit` is
// a central angle in radians.
bool nearTrack(const TAirspace &a, const LoadedFlight &lf, double limit)
{
    const int n = std::min(lf.TrackPointCount, TrackCapacity);
    if (n < 1)
        return false;
    for (int s = 1; s <= NearSamples; ++s) {
        // The samples are spread evenly over indexes 1 .. n. With n 101, s 1 gives 1 and s 10
        // gives round(900/9) + 1 = 101. With n 1, every sample is point 1.
        const auto i = static_cast<size_t>(rtl::Round((s - 1) * (n - 1) / 9.0) + 1);
        for (const TLatLon &p : a.Points)
            if (CentralAngle(p.Lat, p.Lon, lf.TrackLat[i], lf.TrackLon[i]) <= limit)
                return true;
    }
    return false;
}

// The 3D line's start, up to its coordinates.
void lineStringStart(KmlLines &w, bool extrude)
{
    w("<LineString>");
    if (extrude)
        w("<extrude>1</extrude>");
    w("<tessellate>1</tessellate>");
    w("<altitudeMode>absolute</altitudeMode>");
    w("<coordinates>");
}

void writeTrack(KmlLines &w, const LoadedFlight &lf, const KmlOptions &o)
{
    const int n = std::min(lf.TrackPointCount, TrackCapacity);
    const QByteArray width = QByteArray::number(o.LineWidth);
    // The settings' altitude shift is added to every height of the 3D line, in 64 bits.
    const auto alt = [&](int i) { return int64_t{lf.TrackAlt[static_cast<size_t>(i)]} + o.AltitudeShift; };
    const auto at = [](int i) { return static_cast<size_t>(i); };
    w("<Folder>");
    w("<name>" + tr("Tracklinie") + "</name>");
    w("<open>1</open>");
    // Option 3 writes only the ground line. Option 2 extrudes the 3D line to the ground. Options 1
    // and 3 add the ground line.
    if (o.Option != 3) {
        if (!o.ColourByAltitude && !o.ColourBySpeed) {
            w("<Placemark>");
            w("<name>Track</name>");
            w("<styleUrl>#TrackLine</styleUrl>");
            lineStringStart(w, o.Option == 2);
            for (int i = 1; i <= n; ++i) {
                w(triple(lf.TrackLat[at(i)], lf.TrackLon[at(i)], alt(i)));
                // The 3D line fills progress 0 .. 50, and the ground line fills 50 .. 100.
                w.percent(i * 50 / n);
            }
            w("</coordinates>");
            w("</LineString>");
            w("</Placemark>");
        } else {
            // Altitude colouring wins when both colourings are set.
            const int model = o.ColourByAltitude ? ColorByAltitude : ColorBySpeed;
            w("<Folder>");
            w("<name>" + tr("Tracklinie polychrom") + "</name>");
            w("<open>0</open>");
            // One placemark per segment, so n points give n − 1 segments. Each segment takes its
            // colour from its first point.
            for (int i = 1; i < n; ++i) {
                w("<Placemark>");
                w("<name>t" + QByteArray::number(i) + "</name>");
                w("<Style><LineStyle><color>" + KmlColour(0xFF, TrackPointColor(i, model)) + "</color><width>" + width
                  + "</width></LineStyle></Style>");
                lineStringStart(w, o.Option == 2);
                w(triple(lf.TrackLat[at(i)], lf.TrackLon[at(i)], alt(i)));
                w(triple(lf.TrackLat[at(i + 1)], lf.TrackLon[at(i + 1)], alt(i + 1)));
                w("</coordinates>");
                w("</LineString>");
                w("</Placemark>");
                w.percent(i * 50 / n);
            }
            w("</Folder>");
        }
    }
    if (o.Option == 1 || o.Option == 3) {
        w("<Placemark>");
        w("<name>" + tr("Bodenlinie") + "</name>");
        w("<styleUrl>#GroundLine</styleUrl>");
        w("<LineString>");
        w("<tessellate>1</tessellate>");
        w("<altitudeMode>clampedToGround</altitudeMode>");
        w("<coordinates>");
        for (int i = 1; i <= n; ++i) {
            w(pair(lf.TrackLat[at(i)], lf.TrackLon[at(i)]));
            w.percent(50 + i * 50 / n);
        }
        w("</coordinates>");
        w("</LineString>");
        w("</Placemark>");
    }
    w("</Folder>");
}

void writeCRecords(KmlLines &w, const LoadedFlight &lf)
{
    if (lf.CRecordCount() <= 0)
        return;
    w("<Folder>");
    w("<name>" + tr("C-Records") + "</name>");
    w("<open>1</open>");
    for (int n = 1; n <= lf.CRecordCount(); ++n) {
        const TLatLon &c = lf.CRecordPoints[static_cast<size_t>(n - 1)];
        w("<Placemark>");
        w("<name>Cylinder #" + QByteArray::number(n) + "</name>");
        w("<styleUrl>#Cylinder</styleUrl>");
        w("<Polygon>");
        w("<altitudeMode>clampedToGround</altitudeMode>");
        ringStart(w);
        // 61 points at 6° steps. k 60 reaches 2π and so repeats the first point, closing the ring.
        for (int k = 0; k <= 60; ++k) {
            // The 0.4 km radius is turned into a central angle for DestinationPoint.
            const TLatLon p = DestinationPoint(c.Lat, c.Lon, CylinderRadiusKm / EarthRadiusKm, k * std::numbers::pi / 30);
            w(pair(p.Lat, p.Lon));
        }
        ringEnd(w);
    }
    w("</Folder>");
}

void marker(KmlLines &w, const LoadedFlight &lf, int idx, const char *href, const char *y, const QByteArray &name,
            bool green)
{
    // The index is clamped into 0 .. TrackCapacity before TrackTime, TrackLat and TrackLon are
    // read.
    const auto i = static_cast<size_t>(std::clamp(idx, 0, TrackCapacity));
    w("<Placemark>");
    w("<Style>");
    w("<IconStyle>");
    if (green)
        w("<color>ff00ff00</color>");
    w("<Icon>");
    w(QByteArray("<href>") + href + "</href>");
    w("<x>160</x>");
    w(QByteArray("<y>") + y + "</y>");
    w("<w>32</w>");
    w("<h>32</h>");
    w("</Icon>");
    w("</IconStyle>");
    w("</Style>");
    w("<name>" + name + ' ' + hoursMinutes(lf.TrackTime[i]) + "</name>");
    w("<Point>");
    w("<coordinates>" + pair(lf.TrackLat[i], lf.TrackLon[i]));
    w("</coordinates>");
    w("</Point>");
    w("</Placemark>");
}

void writeMarks(KmlLines &w, const LoadedFlight &lf, const XcResult &r, const KmlOptions &o)
{
    w("<Folder>");
    w("<name>" + tr("Markierungen") + "</name>");
    w("<open>1</open>");
    // The free route is the default. A triangle route replaces it when it is best and FreeTp1Idx
    // is at least 1, and an FAI route replaces both under the same condition.
    XcRoute route = r.FreeRoute();
    if (r.BestIsTriangle && r.FreeTp1Idx >= 1)
        route = r.TriangleRoute();
    if (r.BestIsFai && r.FreeTp1Idx >= 1)
        route = r.FaiRoute();
    // Without a second turnpoint there is nothing to mark, and the folder stays empty.
    if (o.Turnpoints && route.tp2 >= 1) {
        const auto at = [](int i) { return static_cast<size_t>(std::clamp(i, 0, TrackCapacity)); };
        const auto p = [&](int i) { return pair(lf.TrackLat[at(i)], lf.TrackLon[at(i)]); };
        const bool triangle = r.BestIsTriangle || r.BestIsFai;
        w("<Placemark>");
        w("<name>" + tr("Wertungsstrecke") + "</name>");
        w("<description>");
        w(r.BestIsFai ? tr("FAI - Dreieck") : r.BestIsTriangle ? tr("flaches Dreieck") : tr("freie Strecke"));
        w("</description>");
        w("<styleUrl>#WertungsLine</styleUrl>");
        w("<LineString>");
        w("<tessellate>1</tessellate>");
        w("<altitudeMode>clampedToGround</altitudeMode>");
        w("<coordinates>");
        // A triangle is closed back to tp1. A free route runs from start over three turnpoints to
        // the finish. When neither flag is set, the coordinates stay empty.
        if (triangle) {
            for (int i : {route.tp1, route.tp2, route.tp3, route.tp1})
                w(p(i));
        } else if (r.BestIsFree) {
            for (int i : {route.start, route.tp1, route.tp2, route.tp3, route.finish})
                w(p(i));
        }
        w("</coordinates>");
        w("</LineString>");
        w("</Placemark>");
        marker(w, lf, route.start, "root://icons/palette-4.png", "0", tr("StartP"), true);
        const int tps[3] = {route.tp1, route.tp2, route.tp3};
        for (int k = 1; k <= 3; ++k)
            marker(w, lf, tps[k - 1], "root://icons/palette-2.png", "192", tr("WP") + QByteArray::number(k), false);
        marker(w, lf, route.finish, "root://icons/palette-4.png", "32", tr("ZielP"), false);
    }
    w("</Folder>");
}

void writeAirspace(KmlLines &w, const TAirspace &a, int i, int32_t upperFeet, int32_t lowerFeet)
{
    // Both limits are converted from feet to whole metres, which the absolute and ground-relative
    // heights below use.
    const int64_t high = rtl::Round(upperFeet / AirspaceFeetPerMetre);
    const int64_t low = rtl::Round(lowerFeet / AirspaceFeetPerMetre);
    const QByteArray styleLine = "<styleUrl>" + airspaceStyle(a.Class, lowerFeet) + "</styleUrl>";
    const QByteArray number = QByteArray::number(i);
    // Each ring repeats its first point at the end to close it. An airspace without points gives
    // an empty ring.
    const auto ring = [&](int64_t metres) {
        for (const TLatLon &p : a.Points)
            w(triple(p.Lat, p.Lon, metres));
        if (!a.Points.empty())
            w(triple(a.Points[0].Lat, a.Points[0].Lon, metres));
    };
    w("<Folder>");
    w("<name>" + KmlText(a.Name.trimmed()) + "</name>");
    w("<description>" + KmlText(T(QStringLiteral("Klasse")) + u' ' + a.Class + QStringLiteral(",  ") + a.Lower
                                + QStringLiteral(" - ") + a.Upper)
      + "</description>");
    w("<Placemark>");
    // An airspace from the ground is a single roof polygon whose extrusion draws the walls down to
    // the ground.
    w("<name>#" + number + (lowerFeet == 0 ? "" : " up") + "</name>");
    w(styleLine);
    w("<Polygon>");
    w(altitudeMode(a.Upper));
    w(QByteArray("<extrude>") + (lowerFeet == 0 ? "1" : "0") + "</extrude>");
    ringStart(w);
    ring(high);
    ringEnd(w);
    // A raised airspace needs a roof, a floor and one wall per edge, since extrusion would reach
    // the ground.
    if (lowerFeet != 0) {
        w("<Placemark>");
        w(styleLine);
        w("<name>#" + number + " low</name>");
        w("<Polygon>");
        w(altitudeMode(a.Lower));
        w("<extrude>0</extrude>");
        ringStart(w);
        ring(low);
        ringEnd(w);
        const auto count = a.Points.size();
        for (size_t j = 0; j < count; ++j) {
            const TLatLon &pj = a.Points[j];
            // The modulo joins the last point back to the first, so n points give n walls.
            const TLatLon &pn = a.Points[(j + 1) % count];
            w("<Placemark>");
            w(styleLine);
            w("<name>#" + number + " side" + QByteArray::number(static_cast<qulonglong>(j)) + "</name>");
            w("<Polygon>");
            w("<altitudeMode>absolute</altitudeMode>");
            w("<extrude>0</extrude>");
            ringStart(w);
            w(triple(pj.Lat, pj.Lon, low));
            w(triple(pj.Lat, pj.Lon, high));
            w(triple(pn.Lat, pn.Lon, high));
            w(triple(pn.Lat, pn.Lon, low));
            w(triple(pj.Lat, pj.Lon, low));
            ringEnd(w);
        }
    }
    w("</Folder>");
}

void writeAirspaces(KmlLines &w, const LoadedFlight &lf, const AirspaceData &ad, const KmlOptions &o)
{
    if (o.AirspaceOption <= 0)
        return;
    // Options 1 and 2 are 50 km and 200 km as central angles. Any higher value gives 10 radians,
    // more than the largest central angle of π, so every airspace with at least one point passes.
    const double limit = o.AirspaceOption == 1 ? 50.0 / EarthRadiusKm
                         : o.AirspaceOption == 2 ? 200.0 / EarthRadiusKm
                                                 : 10.0;
    w("<Folder>");
    w("<name>" + tr("Lufträume") + "</name>");
    w("<open>0</open>");
    w("<description>" + tr("Quelldatei") + ": " + KmlText(ad.AirspaceFileName) + "</description>");
    QChar previous = u'?';
    // The list is 1-based, so at most size − 1 entries are read, whatever AirspaceCount says.
    const int count = std::min<int>(ad.AirspaceCount, static_cast<int>(ad.AirspaceList.size()) - 1);
    for (int i = 1; i <= count; ++i) {
        // Progress runs over all airspaces, including those skipped as far away. The loop runs
        // only when count is positive, so the division is never by zero.
        w.percent(i * 100 / count);
        const TAirspace &a = ad.AirspaceList[static_cast<size_t>(i)];
        if (!nearTrack(a, lf, limit))
            continue;
        int32_t upper = 0, lower = 0;
        try {
            upper = AirspaceLimitFeet(a.Upper);
            lower = AirspaceLimitFeet(a.Lower);
        } catch (const rtl::EConvertError &) {
            // An airspace without readable limits has no body to draw.
            continue;
        }
        // A class folder closes when the class changes. Classes that are not contiguous in the
        // list get more than one folder.
        if (a.Class != previous) {
            if (previous != u'?')
                w("</Folder>");
            previous = a.Class;
            w("<Folder>");
            w("<name>" + tr("Lufträume") + ' ' + tr("Klasse") + ' ' + KmlText(QString(a.Class)) + "</name>");
            w("<description>" + KmlText(classDescription(a.Class)) + "</description>");
        }
        writeAirspace(w, a, i, upper, lower);
    }
    if (previous != u'?')
        w("</Folder>");
    w("</Folder>");
}

} // namespace

// Defaults apply to every missing key: line width 2, colour 255, a dark ground line and turnpoint
// markers on.
KmlOptions ReadKmlOptions(const SettingsStore &store)
{
    using namespace SettingsKeys::Global;
    KmlOptions o;
    o.AltitudeShift = store.ReadInteger(Section, GoogleEarth_Verschiebung, 0);
    o.LineWidth = store.ReadInteger(Section, GoogleEarth_Linienbreite, 2);
    o.ColourByAltitude = store.ReadBool(Section, GoogleEarth_PolyFarbe, false);
    o.ColourBySpeed = store.ReadBool(Section, GoogleEarth_SpeedFarbe, false);
    o.Option = store.ReadInteger(Section, GoogleEarth_Option, 0);
    o.AirspaceOption = store.ReadInteger(Section, GoogleEarth_AirspaceOption, 0);
    o.Colour = store.ReadInteger(Section, GoogleEarth_Farbe, 255);
    o.GroundDark = store.ReadBool(Section, GoogleEarth_GroundtrackDunkel, true);
    o.Turnpoints = store.ReadBool(Section, GoogleEarth_Wendepunkte, true);
    return o;
}

QByteArray KmlText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        default:
            // Every character from 128 upwards becomes a numeric reference, so "é" becomes
            // "&#233;" and the output is pure ASCII.
            if (c >= 128)
                out += "&#" + QByteArray::number(static_cast<uint>(c)) + ';';
            else if (c < 32 && c != U'\t')
                out += ' ';   // not allowed in XML text
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

QByteArray FormatDecimalPoint(double value)
{
    return rtl::FloatToStrFixed(value, 5, 10).trimmed().toLatin1();
}

QByteArray KmlColour(uint32_t alpha, int32_t colour)
{
    // The low 24 bits of the colour pass through unchanged below the alpha byte. Alpha 0xFF with
    // colour 255 gives "FF0000FF".
    const uint32_t v = (alpha << 24) | (static_cast<uint32_t>(colour) & 0xFFFFFFu);
    return QByteArray::number(v, 16).toUpper().rightJustified(8, '0');
}

QByteArray KmlGroundColour(const KmlOptions &o)
{
    if (!o.GroundDark)
        return KmlColour(0xFF, o.Colour);
    const auto c = static_cast<uint32_t>(o.Colour);
    // Each channel is divided by three and the alpha becomes 0xA0. Colour 255 gives "A0000055".
    const uint32_t dark = (((c >> 16) & 0xFF) / 3) << 16 | (((c >> 8) & 0xFF) / 3) << 8 | ((c & 0xFF) / 3);
    return KmlColour(0xA0, static_cast<int32_t>(dark));
}

void WriteKml(QIODevice &out, const KmlSource &src, const KmlOptions &o, const std::function<void(int)> &progress)
{
    KmlLines w(out, progress);
    // The flight, result and airspace pointers in `src` are dereferenced without checks.
    const LoadedFlight &lf = *src.Flight;
    const QByteArray width = QByteArray::number(o.LineWidth);
    w(QByteArray("<kml xmlns=\"") + KmlNamespace + "\">");
    w("<Document>");
    // The styles come first because the placemarks below refer to them by id.
    style(w, "TrackLine", KmlColour(0xFF, o.Colour), width);
    style(w, "AirspaceClassDefault", "ffCC3030", "1", "4faa0000");
    style(w, "AirspaceClassC", "ff30CC30", "1", "3f00aa00");
    style(w, "AirspaceClassD", "ff30CC30", "1", "3F00aa00");
    style(w, "AirspaceClassDCTR", "ffff00ff", "2", "80ff00ff");
    style(w, "AirspaceClassF", "ff30CC30", "1", "7d0000aa");
    style(w, "AirspaceClassW", "ff40D0FF", "1", "4040D0FF");
    style(w, "AirspaceClassQ", "ff60B0FF", "1", "4060B0FF");
    style(w, "GroundLine", KmlGroundColour(o), width);
    style(w, "WertungsLine", "AF10ff10", QByteArray::number(2 * o.LineWidth));
    style(w, "Cylinder", "ff00ffff", "2", "4000ffff");
    // A date title is used whole. Any other title loses its first PilotFieldNameLength characters.
    w("<name>" + KmlText(lf.FlightTitleIsDate ? lf.FlightTitle : lf.FlightTitle.mid(PilotFieldNameLength)) + "</name>");
    w("<description>");
    w(tr("Quelldatei") + ": " + KmlText(src.SourceFileName) + "   ");
    w(tr("erstellt mit") + ' ' + KmlText(src.ApplicationTitle) + "   ");
    w(tr("Dateiname") + ": " + KmlText(src.FileName));
    w("</description>");
    w("<open>1</open>");

    // The sections are written in this order inside the Document: track, cylinders, route marks,
    // airspaces.
    writeTrack(w, lf, o);
    writeCRecords(w, lf);
    writeMarks(w, lf, *src.Result, o);
    writeAirspaces(w, lf, *src.Airspaces, o);

    w("<ScreenOverlay>");
    w("  <name>Volantrix Icon</name>");
    w("  <Icon>");
    w("    <href>" + KmlText(src.OverlayHref) + "</href>");
    w("  </Icon>");
    w("  <overlayXY x=\"1\" y=\"1\" xunits=\"fraction\" yunits=\"fraction\"/>");
    w("  <screenXY x=\"50\" y=\"0.98\" xunits=\"pixel\" yunits=\"fraction\"/>");
    w("  <size x=\"34\" y=\"34\" xunits=\"pixel\" yunits=\"pixel\"/>");
    w("</ScreenOverlay>");
    w("</Document>");
    w("</kml>");
    // Without this last flush, the final partial block would never reach the device.
    w.flush();
}
