/*
 * Turns the OpenAir file into the airspace list and checks track points against it. AirInit reads
 * the file through ReadOpenAir. FinishAirspaces then drops entries without points or with
 * unreadable limits, sets colours, removes repeated points, works out centres and areas and sorts
 * by class. AirspacePunkte marks each track point with the colour, floor and ceiling of the
 * airspaces around it, and SmallestAirspaceAt picks the airspace under the cursor. Lists are
 * 1-based: element 0 is an empty placeholder.
 */
#include "mainprogram/geodata/airspaces.h"

#include "mainprogram/geodata/airspacelimit.h"
#include "mainprogram/flight/geodesy.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The sentence every file message of this unit carries.
const QString kFileSentence = QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft");
// The floor a fix starts with before any airspace has lowered it (metres).
constexpr int32_t kStartFloor = 100000;
// No airspace is larger than this (square radians): the start of the search
// for the smallest airspace under the cursor.
constexpr double kStartArea = 1000.0;

// The limit in whole metres, rounded; raises rtl::EConvertError when AirspaceLimitFeet does.
int32_t limitMetres(const QString &text)
{
    return static_cast<int32_t>(rtl::Round(AirspaceLimitFeet(text) / AirspaceFeetPerMetre));
}

void removeRepeatedPoints(TAirspace &a)
{
    // From the third point on; the point that moves into a freed place is not
    // compared again.
    std::vector<TLatLon> &pts = a.Points;
    // Starting at 2 means the second point is never removed. A B C C C becomes A B C C, since the
    // C moved into the freed place is skipped.
    for (size_t k = 2; k < pts.size(); ++k)
        if (pts[k].Lat == pts[k - 1].Lat && pts[k].Lon == pts[k - 1].Lon)
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k));
    a.PointCount = static_cast<int32_t>(pts.size());
}

void centreAndArea(TAirspace &a)
{
    const std::vector<TLatLon> &pts = a.Points;
    const size_t n = pts.size();
    double lat = 0, lon = 0;
    for (const TLatLon &p : pts) {
        lat += p.Lat;
        lon += p.Lon;
    }
    // The centre is the mean of the points, not the centroid of the area, so a point kept twice
    // weighs twice.
    a.CentreLat = lat / static_cast<double>(n);
    a.CentreLon = lon / static_cast<double>(n);
    double s = 0;
    for (size_t j = 0; j < n; ++j) {
        const TLatLon &p = pts[j];
        const TLatLon &q = pts[(j + 1) % n];
        // Shoelace sum over the closed ring: the last point pairs with the first.
        s += (p.Lon - q.Lon) * (p.Lat + q.Lat);
    }
    // The longitude differences are scaled by the cosine at the centre latitude (std::cos, so
    // radians), giving the area in the square radians that kStartArea assumes.
    a.Area = std::fabs(std::cos(a.CentreLat) * s) / 2;
}

// An airspace's box and limits, worked out once per check.
struct CheckBox {
    // The box is in the units of the points; floor and ceiling are in metres.
    double minLat, maxLat, minLon, maxLon;
    int32_t floor, ceiling;
};

// Airspaces by latitude band: each band lists, in list order, the airspaces
// whose box reaches into it, so a fix meets only the airspaces of its band.
class LatitudeBands {
public:
    // The latitude range of all boxes is split into 512 equal bands.
    static constexpr int kBandCount = 512;

    explicit LatitudeBands(const std::vector<CheckBox> &boxes)
    {
        // Index 0 is the placeholder and is skipped. An airspace without points keeps min above
        // max and stays out of every band.
        for (size_t k = 1; k < boxes.size(); ++k) {
            if (boxes[k].minLat > boxes[k].maxLat)
                continue;   // no points
            m_min = std::min(m_min, boxes[k].minLat);
            m_max = std::max(m_max, boxes[k].maxLat);
        }
        if (m_min > m_max)
            return;
        m_height = (m_max - m_min) / kBandCount;
        // When every box has one latitude the height is zero; 1 then puts everything into band 0.
        if (!(m_height > 0))
            m_height = 1;
        m_bands.resize(kBandCount);
        for (size_t k = 1; k < boxes.size(); ++k) {
            if (boxes[k].minLat > boxes[k].maxLat)
                continue;
            // An airspace goes into each band its box spans; k rises, so each band keeps list
            // order.
            for (int b = band(boxes[k].minLat); b <= band(boxes[k].maxLat); ++b)
                m_bands[static_cast<size_t>(b)].push_back(static_cast<int>(k));
        }
    }

    // The candidates for a latitude, in list order; none outside every box.
    const std::vector<int> &at(double lat) const
    {
        static const std::vector<int> none;
        // A NaN latitude also gets none, since both comparisons fail.
        if (m_bands.empty() || !(lat >= m_min && lat <= m_max))
            return none;
        return m_bands[static_cast<size_t>(band(lat))];
    }

private:
    int band(double lat) const
    {
        // The clamp keeps the largest latitude in band 511, where (max − min) / height would give
        // 512.
        return std::clamp(static_cast<int>((lat - m_min) / m_height), 0, kBandCount - 1);
    }

    double m_min = 1e300, m_max = -1e300, m_height = 1;
    std::vector<std::vector<int>> m_bands;
};

} // namespace

AirspaceData &airspaceData()
{
    static AirspaceData data;
    return data;
}

int32_t AirspaceClassColor(const TAirspace &a)
{
    // The class is compared in capitals, but the lower limit text is searched as written, so only
    // a capitalised SFC or GND gives the ground colour.
    const QChar c = a.Class.toUpper();
    if (c == u'C' || c == u'D') {
        if (a.Lower.contains(QLatin1String("SFC")) || a.Lower.contains(QLatin1String("GND")))
            return AirspaceColorCDGround;
        return AirspaceColorCD;
    }
    if (c == u'F')
        return AirspaceColorF;
    if (c == u'W')
        return AirspaceColorW;
    if (c == u'Q')
        return AirspaceColorQ;
    return AirspaceColorOther;
}

void SortAirspaces(std::vector<TAirspace> &list, int count, const GeodataProgress &progress)
{
    // An exchange sort by class letter, ascending, with progress from 80 to 100. With count 0 the
    // loop does not run, so there is no division by zero.
    for (int i = 1; i <= count; ++i) {
        list[i].Class = list[i].Class.toUpper();
        if (progress)
            progress(80 + i * 20 / count);
        for (int j = i; j <= count; ++j) {
            const bool greater = list[i].Class > list[j].Class;
            // A ground-level D at position i is swapped with any later D, so position i ends with
            // a D above the ground if one follows and ground-level D airspaces end up behind the
            // others. AirspacePunkte gives a track point the colour of the last airspace holding
            // it, so their colour wins where they overlap.
            const bool groundD = list[i].Class == u'D' && list[j].Class == u'D' && list[i].Color == AirspaceColorCDGround;
            if (greater || groundD)
                std::swap(list[i], list[j]);
        }
    }
}

void FinishAirspaces(std::vector<TAirspace> &list, int &count, GeodataMessages &messages,
                     const QString &fileName, const GeodataProgress &progress)
{
    // The kept list starts with the placeholder at index 0.
    std::vector<TAirspace> kept(1);
    kept.reserve(static_cast<size_t>(count) + 1);
    QString previousName;   // of the entry before, in file order (none before the first)
    for (int i = 1; i <= count; ++i) {
        TAirspace &a = list[i];
        // before is the name of the entry just before in file order, whether that one was kept or
        // not.
        const QString before = std::exchange(previousName, a.Name);
        QString error;
        if (a.PointCount <= 0) {
            error = GeodataErrorText(QStringLiteral("EAirspaceError"),
                                     QStringLiteral("airspace %1 has no boundary points").arg(a.Name.trimmed()));
        } else {
            try {
                // The limits are converted only to test them; AirspacePunkte works them out again.
                limitMetres(a.Lower);
                limitMetres(a.Upper);
            } catch (const rtl::EConvertError &e) {
                error = GeodataErrorText(QStringLiteral("EConvertError"),
                                         QStringLiteral("%1 (airspace %2)").arg(e.message(), a.Name.trimmed()));
            }
        }
        if (error.isEmpty()) {
            kept.push_back(std::move(a));
            continue;
        }
        GeodataMessage m;
        m.Sentence = kFileSentence;
        m.FileName = fileName;
        m.ErrorText = error;
        // The message names the entry before and repeats the error text.
        m.Details << QStringLiteral("last correct airspace is: ") + before << error;
        messages.push_back(m);
    }
    list = std::move(kept);
    count = static_cast<int>(list.size()) - 1;

    // The colour is set before the sort, which reads it, and repeated points go before the centre
    // is averaged.
    for (int i = 1; i <= count; ++i)
        list[i].Color = AirspaceClassColor(list[i]);
    for (int i = 1; i <= count; ++i)
        removeRepeatedPoints(list[i]);
    for (int i = 1; i <= count; ++i)
        centreAndArea(list[i]);
    SortAirspaces(list, count, progress);
}

GeodataMessages AirInit(AirspaceData &data, const GeodataProgress &progress)
{
    // The list is emptied first, so a file that cannot be read leaves no airspaces.
    data.AirspaceList.assign(1, TAirspace());
    data.AirspaceCount = 0;
    if (progress)
        progress(0);
    const QString path = rtl::FindFileNoCase(data.AirspaceFilePath + data.AirspaceFileName);
    GeodataMessages messages;
    QByteArray bytes;
    QString reason;
    if (!rtl::ReadFileBytes(path, bytes, reason)) {
        GeodataMessage m = GeodataCannotOpenMessage(kFileSentence, path, reason);
        m.Details << QString() << QStringLiteral("Linie number: 0") << m.ErrorText;
        messages.push_back(m);
        return messages;
    }
    OpenAirResult r = ReadOpenAir(bytes, path, data.AirspacePrecision, progress);
    messages = std::move(r.Messages);
    // The reader's messages come first, then those of FinishAirspaces.
    FinishAirspaces(r.List, r.Count, messages, path, progress);
    data.AirspaceList = std::move(r.List);
    data.AirspaceCount = r.Count;
    return messages;
}

bool PointInAirspace(const TAirspace &airspace, const TLatLon &p)
{
    // Only the first PointCount points count, and never more than are stored.
    const int n = std::min<int>(airspace.PointCount, static_cast<int>(airspace.Points.size()));
    if (n <= 0)
        return false;
    // Poly[1 .. n + 1], closed: Poly[n + 1] is Poly[1].
    const auto poly = [&](int j) -> const TLatLon & { return airspace.Points[j == n + 1 ? 0 : j - 1]; };

    double maxLat = poly(1).Lat, minLat = maxLat, maxLon = poly(1).Lon, minLon = maxLon;
    for (int j = 2; j <= n; ++j) {
        maxLat = std::max(maxLat, poly(j).Lat);
        minLat = std::min(minLat, poly(j).Lat);
        maxLon = std::max(maxLon, poly(j).Lon);
        minLon = std::min(minLon, poly(j).Lon);
    }
    // o lies outside the box, beyond the largest latitude and longitude by half the box's size:
    // latitudes 0.80 to 0.90 give 0.95. The test counts how often the segment from o to p crosses
    // the boundary; an odd count means inside.
    const TLatLon o{maxLat + (maxLat - minLat) / 2, maxLon + (maxLon - minLon) / 2};

    int k = 1;
    double v = 0;
    // The first vertex off the line through o and p sets the starting side; when every vertex lies
    // on that line the point counts as outside.
    for (; k <= n + 1; ++k) {
        v = CrossProduct3(o, p, poly(k));
        if (v != 0)
            break;
    }
    if (k > n + 1)
        return false;
    int side = v > 0 ? 1 : -1;
    bool inside = false;
    for (int j = k + 1; j <= n + 1; ++j) {
        // A vertex on the line counts to the positive side.
        const int s = CrossProduct3(o, p, poly(j)) >= 0 ? 1 : -1;
        if (s == side)
            continue;
        side = s;
        // The edge from poly(j − 1) to poly(j) changes side of the line o–p. It crosses the
        // segment o–p only when o and p lie on different sides of the edge or one lies on it.
        const double a = CrossProduct3(poly(j - 1), poly(j), o);
        const double b = CrossProduct3(poly(j - 1), poly(j), p);
        if (a * b <= 0)
            inside = !inside;
    }
    return inside;
}

int AirspacePunkte(LoadedFlight &flight, const AirspaceData &airspaces, bool checkEnabled,
                   const GeodataProgress &progress)
{
    const int n = flight.TrackPointCount;
    const int count = airspaces.AirspaceCount;
    // Without a check, airspaces or track points, every track point is cleared and 0 is returned.
    if (!checkEnabled || count <= 0 || n <= 0) {
        for (int i = 1; i <= n; ++i) {
            flight.TrackAirspaceColor[i] = 0;
            flight.TrackAirspaceCeiling[i] = 0;
            flight.TrackAirspaceFloor[i] = 0;
            flight.TrackInAirspace[i] = 0;
            flight.TrackAirspaceHit[i] = 0;
        }
        return 0;
    }

    // A fix outside an airspace's box is outside its polygon: the bands and
    // the box test spare the distance and polygon tests for nearly every pair
    // and keep the list order, on which the colour of a fix depends.
    std::vector<CheckBox> boxes(static_cast<size_t>(count) + 1);
    for (int k = 1; k <= count; ++k) {
        const TAirspace &a = airspaces.AirspaceList[k];
        CheckBox &b = boxes[k];
        b.minLat = b.minLon = 1e300;
        b.maxLat = b.maxLon = -1e300;
        for (int j = 0; j < a.PointCount && j < static_cast<int>(a.Points.size()); ++j) {
            b.minLat = std::min(b.minLat, a.Points[j].Lat);
            b.maxLat = std::max(b.maxLat, a.Points[j].Lat);
            b.minLon = std::min(b.minLon, a.Points[j].Lon);
            b.maxLon = std::max(b.maxLon, a.Points[j].Lon);
        }
        // The limits are converted once per airspace rather than once per track point.
        b.floor = limitMetres(a.Lower);
        b.ceiling = limitMetres(a.Upper);
    }
    const LatitudeBands bands(boxes);

    if (progress)
        progress(0);
    int lastProgress = 0;
    int inside = 0;
    for (int i = 1; i <= n; ++i) {
        // Progress in whole percent, called only when it changes, so there are about 100 calls at
        // most; int64_t keeps i × 100 from overflowing.
        const int pos = static_cast<int>(static_cast<int64_t>(i) * 100 / n);
        if (progress && pos != lastProgress) {
            lastProgress = pos;
            progress(pos);
        }
        const TLatLon p{flight.TrackLat[i], flight.TrackLon[i]};
        const int32_t alt = flight.TrackAlt[i];
        int32_t color = 0, ceiling = 0, floor = kStartFloor;
        bool in = false;
        for (const int k : bands.at(p.Lat)) {
            const CheckBox &b = boxes[k];
            if (p.Lat < b.minLat || p.Lat > b.maxLat || p.Lon < b.minLon || p.Lon > b.maxLon)
                continue;
            const TAirspace &a = airspaces.AirspaceList[k];
            // Only airspaces whose centre lies within AirspaceCheckRadius go on; a NaN angle fails
            // the test.
            if (!(CentralAngle(p.Lat, p.Lon, a.CentreLat, a.CentreLon) <= AirspaceCheckRadius))
                continue;
            if (!PointInAirspace(a, p))
                continue;
            // The ceiling is the highest and the floor the lowest over every airspace holding the
            // point; the colour is that of the last one in list order.
            ceiling = std::max(ceiling, b.ceiling);
            floor = std::min(floor, b.floor);
            color = a.Color;
            if (floor < alt && alt < ceiling)
                in = true;
        }
        // No airspace lowered the floor, so it reads 0.
        if (floor == kStartFloor)
            floor = 0;
        flight.TrackAirspaceColor[i] = color;
        flight.TrackAirspaceCeiling[i] = ceiling;
        flight.TrackAirspaceFloor[i] = floor;
        flight.TrackInAirspace[i] = in;
        flight.TrackAirspaceHit[i] = in;
        if (in)
            ++inside;
    }
    // The number of track points found inside an airspace.
    return inside;
}

int SmallestAirspaceAt(const AirspaceData &airspaces, const TLatLon &p)
{
    int best = 0;
    // Every airspace is tested, without bands or boxes, and only one smaller than kStartArea
    // counts. The strict < keeps the first in list order on equal areas, and 0 means none.
    double bestArea = kStartArea;
    for (int k = 1; k <= airspaces.AirspaceCount; ++k) {
        const TAirspace &a = airspaces.AirspaceList[k];
        if (PointInAirspace(a, p) && a.Area < bestArea) {
            best = k;
            bestArea = a.Area;
        }
    }
    return best;
}
