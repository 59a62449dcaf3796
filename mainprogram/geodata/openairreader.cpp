/*
 * Turns OpenAir airspace text into a list of TAirspace records: an "AC" line opens a new airspace,
 * and the lines after it set its name, limits, label position, arc direction and centre, or add
 * boundary points from polygon points, arcs and circles. ReadOpenAir decodes the bytes and splits
 * them into lines. Each line that Reader::takes accepts goes to Reader::line, and progress is
 * reported up to 80 percent. The direction and centre persist in the Reader from line to line, so
 * "V D" and "V X=" lines must come before the arcs and circles that use them. The first failing
 * line ends the read: its airspace is dropped and one message describes that line.
 */
#include "mainprogram/geodata/openairreader.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/codepage.h"
#include "platform/rtl.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace {

// The sweep constants below are in radians, as arcByPoints and arcByAngles compute them.
constexpr double kPi = std::numbers::pi;
// Nautical miles of an OpenAir radius to metres, as the circle element stores it.
constexpr double kMetresPerNauticalMile = 1853.25;
// Arcs up to this sweep (radians) get kShortArcPoints intermediate points,
// longer ones kArcPointsPerRadian per radian.
constexpr double kShortArcSweep = 1.6;
// For example, a sweep of 1.0 gives 8 points, and a sweep of 3.0 gives Trunc(15.0) = 15, each
// multiplied by the precision.
constexpr int kShortArcPoints = 8;
constexpr double kArcPointsPerRadian = 5.0;
// Circles up to kSmallCircleNm get kSmallCirclePoints points, larger ones kLargeCirclePoints.
constexpr double kSmallCircleNm = 10.0;
// For example, radius 10 gives 20 points and radius 10.5 gives 50, before the precision
// multiplier.
constexpr int kSmallCirclePoints = 20;
constexpr int kLargeCirclePoints = 50;
// The longest line read as a record: names, limits and coordinates take far
// less. A longer record is a faulty line; a comment may be of any length.
constexpr qsizetype MaxOpenAirLineLength = 1000;

// The sentence shown in every message that a failing line produces.
const QString kFileSentence = QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft");

// A fault of the file's structure (not of a number): kind "EAirspaceError".
class AirspaceError : public std::runtime_error {
public:
    // The text is stored as UTF-8 and read back with fromUtf8 when the message is built.
    explicit AirspaceError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads digits (with an optional decimal part when `decimals`) at pos.
bool readNumber(const QString &s, qsizetype &pos, bool decimals, double &value, bool &hadPoint)
{
    // hadPoint is only set once at least one digit was read, so on failure the caller's flag keeps
    // its old value.
    const qsizetype start = pos;
    while (pos < s.size() && isDigit(s[pos]))
        ++pos;
    if (pos == start)
        return false;
    hadPoint = false;
    qsizetype end = pos;
    // A point counts only when a digit follows it, so "12." reads as 12 and leaves pos on the ".".
    if (decimals && pos + 1 < s.size() && s[pos] == u'.' && isDigit(s[pos + 1])) {
        hadPoint = true;
        ++pos;
        while (pos < s.size() && isDigit(s[pos]))
            ++pos;
        end = pos;
    }
    value = s.mid(start, end - start).toDouble();
    return true;
}

// One coordinate from position pos on; pos ends after the hemisphere letter.
bool parseCoord(const QString &s, qsizetype &pos, double &value, QChar &hemisphere)
{
    // Skips every character up to and including space, so tabs and other control characters are
    // skipped too.
    while (pos < s.size() && s[pos] <= u' ')
        ++pos;
    double deg = 0, min = 0, sec = 0;
    bool point = false;
    if (!readNumber(s, pos, false, deg, point))
        return false;
    if (pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    if (!readNumber(s, pos, true, min, point))
        return false;
    // Seconds are read only when the minutes had no decimal part, so "47:30.5N" is 47 + 30.5/60
    // degrees.
    if (!point && pos < s.size() && s[pos] == u':') {
        ++pos;
        if (!readNumber(s, pos, true, sec, point))
            return false;
    }
    // Only spaces may stand between the number and its hemisphere letter.
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
    if (pos >= s.size())
        return false;
    const QChar h = s[pos].toUpper();
    if (h != u'N' && h != u'S' && h != u'E' && h != u'W')
        return false;
    ++pos;
    hemisphere = h;
    // For example, "47:30:15 S" gives -(47 + 0.5 + 0.0041667) degrees, stored in radians.
    value = (deg + min / 60.0 + sec / 3600.0) * DegToRad;
    if (h == u'S' || h == u'W')
        value = -value;
    return true;
}

[[noreturn]] void badCoordinate(const QString &text)
{
    // The message quotes the trimmed input.
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid OpenAir coordinate").arg(text.trimmed()));
}

// Number of intermediate points of an arc of the given sweep.
int arcPointCount(double sweep, int precision)
{
    // A sweep of exactly 1.6 still counts as short.
    const int n = sweep <= kShortArcSweep ? kShortArcPoints : static_cast<int>(rtl::Trunc(kArcPointsPerRadian * sweep));
    return n * precision;
}

// The reader's state while it goes through the lines.
struct Reader {
    // Multiplies the point count of every arc and circle.
    int precision = 1;
    // Starts with one entry, so list[count] is always the current airspace and list.size() is
    // count + 1; line() never writes into entry 0.
    std::vector<TAirspace> list{1};
    // The number of airspaces opened, which is also the index of the current one.
    int count = 0;
    bool inAirspace = false;   // a current airspace exists (an "AC" line was read)
    // Multiplies each bearing step of an arc: +1 makes bearings grow, -1 makes them shrink. Each
    // "AC" line resets it to +1.
    int direction = 1;
    // Not reset by "AC", so a centre from an earlier airspace stays in force until the next "V
    // X=".
    bool centreSet = false;
    TLatLon centre;

    TAirspace &cur() { return list[count]; }

    // Whether line() acts on the line: comments and records it passes over
    // are never looked into, whatever their length.
    bool takes(QStringView raw) const;

    void addPoint(const TLatLon &p)
    {
        // Keeps PointCount equal to the size of Points.
        cur().Points.push_back(p);
        cur().PointCount = static_cast<int32_t>(cur().Points.size());
    }
    void addElement(QChar kind, int32_t dir, const TLatLon &p)
    {
        // Keeps ElementCount equal to the size of Elements.
        cur().Elements.push_back({kind, dir, p.Lat, p.Lon});
        cur().ElementCount = static_cast<int32_t>(cur().Elements.size());
    }
    void requireCentre() const
    {
        if (!centreSet)
            throw AirspaceError(QStringLiteral("arc or circle without a centre (V X=)"));
    }

    void line(const QString &raw);
    void arcByPoints(const QString &text);
    void arcByAngles(const QString &text);
    void circle(const QString &text);
};

// Text of a record up to a "*" comment.
QString withoutComment(const QString &text)
{
    const qsizetype star = text.indexOf(u'*');
    return (star >= 0 ? text.left(star) : text).trimmed();
}

bool Reader::takes(QStringView raw) const
{
    // "AC", "TO" and "TC" are always taken, because they open or close a block.
    static const char *const starts[] = {"AC", "TO", "TC"};
    static const char *const inside[] = {"V D", "AN", "AL", "AH", "AT", "DB", "DA", "DC", "DP", "V X="};
    // A case-insensitive prefix test, which matches line(), since line() upper-cases the text
    // before comparing.
    const auto begins = [raw](const char *keyword) {
        return raw.startsWith(QLatin1String(keyword), Qt::CaseInsensitive);
    };
    return std::any_of(std::begin(starts), std::end(starts), begins)
           || (inAirspace && std::any_of(std::begin(inside), std::end(inside), begins));
}

void Reader::line(const QString &raw)
{
    const QString l = rtl::UpperCase(raw);
    if (l.startsWith(QLatin1String("AC"))) {
        ++count;
        list.emplace_back();
        TAirspace &a = cur();
        // The class is the character after "AC " ("AC R" gives 'R'); a line of three characters or
        // fewer leaves it as a null character.
        a.Class = l.size() > 3 ? l[3] : QChar();
        // Marks the airspace as having no "AT" label until one is read.
        a.LabelLat = OpenAirNoLabelLat;
        direction = 1;
        inAirspace = true;
        return;
    }
    // Terrain polygons share the point records with airspaces; their points
    // must not join the airspace before them.
    if (l.startsWith(QLatin1String("TO")) || l.startsWith(QLatin1String("TC"))) {
        inAirspace = false;
        return;
    }
    if (!inAirspace)
        return;

    // Only these two spellings change the direction; any other "V D" line is taken but has no
    // effect.
    if (l.startsWith(QLatin1String("V D=-")) || l.startsWith(QLatin1String("V D = -"))) {
        direction = -1;
    } else if (l.startsWith(QLatin1String("V D=+")) || l.startsWith(QLatin1String("V D = +"))) {
        direction = 1;
    } else if (l.startsWith(QLatin1String("AN"))) {
        // mid(3) skips the keyword and one separator. Because the line was upper-cased, names and
        // limits are stored in upper case.
        cur().Name = l.mid(3);
    } else if (l.startsWith(QLatin1String("AL"))) {
        cur().Lower = l.mid(3);
    } else if (l.startsWith(QLatin1String("AH"))) {
        cur().Upper = l.mid(3);
    } else if (l.startsWith(QLatin1String("AT"))) {
        TLatLon p;
        OpenAirStr(l.mid(2), p);
        cur().LabelLat = p.Lat;
        cur().LabelLon = p.Lon;
    } else if (l.startsWith(QLatin1String("DB"))) {
        arcByPoints(l.mid(2));
    } else if (l.startsWith(QLatin1String("DA"))) {
        arcByAngles(l.mid(2));
    } else if (l.startsWith(QLatin1String("DC"))) {
        circle(l.mid(2));
    } else if (l.startsWith(QLatin1String("DP"))) {
        TLatLon p;
        OpenAirStr(l.mid(2), p);
        addPoint(p);
        // A polygon point goes into both lists: into Points for drawing, and into Elements as 'P'
        // with direction 0.
        addElement(u'P', 0, p);
    } else if (l.startsWith(QLatin1String("V X="))) {
        OpenAirStr(l.mid(4), centre);
        centreSet = true;
        // The centre is also recorded as an 'X' element carrying the direction in force.
        addElement(u'X', direction, centre);
    }
}

void Reader::arcByPoints(const QString &text)
{
    requireCentre();
    // The two points are split at the first comma, or at a semicolon if there is no comma.
    qsizetype sep = text.indexOf(u',');
    if (sep < 0)
        sep = text.indexOf(u';');
    if (sep < 0)
        throw AirspaceError(QStringLiteral("arc without a second point"));
    TLatLon p1, p2;
    OpenAirStr(text.left(sep), p1);
    // A "*" comment after the second point needs no stripping, because OpenAirStr stops reading
    // after the longitude's letter.
    OpenAirStr(text.mid(sep + 1), p2);
    const TLatLon c = centre;

    // These are angles counter-clockwise from east, with the longitude difference scaled by
    // cos(latitude).
    const double a1 = std::atan2(p1.Lat - c.Lat, std::cos(c.Lat) * (p1.Lon - c.Lon));
    const double a2 = std::atan2(p2.Lat - c.Lat, std::cos(c.Lat) * (p2.Lon - c.Lon));
    // Wrapped into [0, 2π). For example, with direction +1, a1 = π/2 (north) and a2 = 0 (east)
    // give a sweep of π/2.
    double sweep = direction > 0 ? a1 - a2 : a2 - a1;
    if (sweep < 0)
        sweep += 2 * kPi;
    const int n = arcPointCount(sweep, precision);
    // The distance to the centre is blended linearly from p1's to p2's, so the arc reaches both
    // end points even when they lie at different distances.
    const double r1 = CentralAngle(p1.Lat, p1.Lon, c.Lat, c.Lon);
    const double r2 = CentralAngle(p2.Lat, p2.Lon, c.Lat, c.Lon);
    const double b1 = BearingDeg(c.Lat, c.Lon, p1.Lat, p1.Lon) * DegToRad;

    addPoint(p1);
    for (int k = 1; k <= n; ++k)
        addPoint(DestinationPoint(c.Lat, c.Lon, r1 + (r2 - r1) * k / (n + 1),
                                       b1 + direction * k * sweep / (n + 1)));
    addPoint(p2);
    // The arc's start and end are kept as 'T' and 'Z' elements.
    addElement(u'T', direction, p1);
    addElement(u'Z', direction, p2);
}

// "DA radius, start, end": radius in nautical miles, start and end as courses
// in degrees from the centre, drawn in the direction in force.
void Reader::arcByAngles(const QString &text)
{
    requireCentre();
    const QStringList parts = withoutComment(text).split(u',');
    if (parts.size() != 3)
        throw AirspaceError(QStringLiteral("arc needs radius, start and end angle"));
    const double radiusNm = rtl::StrToFloat(parts[0]);
    const double start = rtl::StrToFloat(parts[1]);
    const double end = rtl::StrToFloat(parts[2]);
    // Wrapped into [0, 360). For example, start 90, end 0, direction +1 gives fmod(-90) = -90,
    // then 270; direction -1 gives 90.
    double sweepDeg = std::fmod(direction > 0 ? end - start : start - end, 360.0);
    if (sweepDeg < 0)
        sweepDeg += 360.0;
    const double sweep = sweepDeg * DegToRad;
    const int n = arcPointCount(sweep, precision);
    // One nautical mile is taken as one arc minute, so the radius is divided by 60 to get degrees
    // and then converted to radians.
    const double r = radiusNm / 60.0 * DegToRad;
    const TLatLon c = centre;
    TLatLon first, last;
    // k runs from 0 to n + 1, giving n + 2 points, with both end courses included.
    for (int k = 0; k <= n + 1; ++k) {
        const TLatLon p = DestinationPoint(c.Lat, c.Lon, r,
                                                start * DegToRad + direction * k * sweep / (n + 1));
        if (k == 0)
            first = p;
        last = p;
        addPoint(p);
    }
    addElement(u'T', direction, first);
    addElement(u'Z', direction, last);
}

void Reader::circle(const QString &text)
{
    requireCentre();
    // Only a plain number is accepted, and only after the "*" comment is removed; units or extra
    // text are rejected.
    static const QRegularExpression radiusForm(QStringLiteral("^(\\d+(?:\\.\\d+)?)$"));
    const QString t = withoutComment(text);
    const QRegularExpressionMatch m = radiusForm.match(t);
    if (!m.hasMatch())
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid circle radius").arg(t));
    const double radiusNm = rtl::StrToFloat(m.captured(1));
    const int n = (radiusNm <= kSmallCircleNm ? kSmallCirclePoints : kLargeCirclePoints) * precision;
    const double d = radiusNm / 60.0 * DegToRad;
    // The points are evenly spaced, and the last one at bearing 2π lies on the first course.
    for (int k = 1; k <= n; ++k)
        addPoint(DestinationPoint(centre.Lat, centre.Lon, d, k * 2 * kPi / n));
    // Removes the airspace's earlier elements, its "V X=" 'X' element among them, and keeps only
    // 'C'. The Points list is kept.
    cur().Elements.clear();
    // The radius goes into the direction field in metres; for example, 5 nm rounds 9266.25 to
    // 9266.
    addElement(u'C', static_cast<int32_t>(rtl::Round(radiusNm * kMetresPerNauticalMile)), centre);
}

} // namespace

double OpenAirCoord(const QString &text)
{
    qsizetype pos = 0;
    double value = 0;
    QChar h;
    if (!parseCoord(text, pos, value, h))
        badCoordinate(text);
    return value;
}

void OpenAirStr(const QString &text, TLatLon &pos)
{
    qsizetype i = 0;
    double lat = 0, lon = 0;
    QChar h1, h2;
    // The first coordinate must be a latitude (N/S) and the second a longitude (E/W). Anything
    // after the longitude's letter is not looked at.
    if (!parseCoord(text, i, lat, h1) || (h1 != u'N' && h1 != u'S'))
        badCoordinate(text);
    if (!parseCoord(text, i, lon, h2) || (h2 != u'E' && h2 != u'W'))
        badCoordinate(text);
    pos.Lat = lat;
    pos.Lon = lon;
}

int OpenAirPrecision(int setting)
{
    // Any setting outside 1..OpenAirPrecisionMax falls back to the default.
    return setting >= 1 && setting <= OpenAirPrecisionMax ? setting : OpenAirPrecisionDefault;
}

OpenAirResult ReadOpenAir(const QByteArray &bytes, const QString &fileName, int precision,
                          const GeodataProgress &progress)
{
    const QString text = rtl::DecodeFileText(bytes, true);
    const QList<QStringView> lines = rtl::SplitLineViews(text);
    // For empty text a fixed total is used, which avoids a division by zero.
    const qint64 total = text.isEmpty() ? 100000 : text.size();

    Reader r;
    r.precision = OpenAirPrecision(precision);
    OpenAirResult result;
    qint64 read = 0;
    int lastProgress = -1;
    int lineNo = 0;
    for (const QStringView line : lines) {
        ++lineNo;
        read += line.size();
        // For example, 40000 of 100000 characters read gives 32. Line separators are not counted,
        // so the value may stay a little below 80.
        const int pos = static_cast<int>(read * 80 / total);
        // The callback is told only when the percentage changes.
        if (progress && pos != lastProgress) {
            lastProgress = pos;
            progress(pos);
        }
        if (!r.takes(line))
            continue;
        QString kind, error;
        try {
            // The length limit applies only to lines that were taken, so long comments pass.
            if (line.size() > MaxOpenAirLineLength)
                throw rtl::EConvertError(QStringLiteral("Line of %1 characters is too long for an OpenAir record (at most %2)")
                                             .arg(line.size())
                                             .arg(MaxOpenAirLineLength));
            r.line(line.toString());
            // A line that succeeds skips the error handling below.
            continue;
        } catch (const rtl::EConvertError &e) {
            kind = QStringLiteral("EConvertError");
            error = e.message();
        } catch (const AirspaceError &e) {
            kind = QStringLiteral("EAirspaceError");
            error = QString::fromUtf8(e.what());
        } catch (const rtl::EInvalidOp &e) {
            // A radius beyond any integer number of metres.
            kind = QStringLiteral("EInvalidOp");
            error = e.message();
        }
        // The airspace whose line failed would keep a boundary cut short.
        if (r.inAirspace && r.count > 0) {
            // count > 0 keeps entry 0 in place.
            r.list.pop_back();
            --r.count;
        }
        GeodataMessage m;
        m.Sentence = kFileSentence;
        m.FileName = fileName;
        m.LineNumber = lineNo;
        m.ErrorText = GeodataErrorText(kind, error);
        m.Details << rtl::LineExcerpt(line) << QStringLiteral("Linie number: %1").arg(lineNo) << m.ErrorText;
        result.Messages.push_back(m);
        // Reading stops at the first faulty line; the airspaces read before it are kept.
        result.Complete = false;
        break;
    }
    if (r.count == 0 && result.Messages.empty())
        result.Messages.push_back(GeodataNoDataMessage(fileName));
    // The list moves out with its placeholder entry at index 0, and Count gives the number of real
    // airspaces.
    result.List = std::move(r.list);
    result.Count = r.count;
    return result;
}
