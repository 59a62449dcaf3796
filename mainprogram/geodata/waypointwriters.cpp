/*
 * Turns the 1-based waypoint list into the lines of three waypoint file formats and into the lines
 * of the printed list. Each function walks entries 1 to count through forEach, formats every entry
 * on its own and converts radians to degrees; none of them changes the list. WptFileLines writes
 * the layout that the ".wpt" reader parses back.
 */
#include "mainprogram/geodata/waypointwriters.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"

#include "platform/rtl.h"

#include <cmath>

namespace {

// OziExplorer counts feet with this factor.
constexpr double OziFeetPerMetre = 3.28095;
// OziExplorer descriptions are cut and padded to exactly this many characters.
constexpr int OziDescriptionLength = 40;
// The description column of the printed list keeps this many characters.
constexpr int PrintDescriptionLength = 23;
// The masculine ordinal indicator the waypoint file has after its degrees.
constexpr char16_t WptDegreeMark = u'\u00BA';

// Calls f with the index and the entry for entries 1 to count, clamped to the entries the list
// holds; element 0 is skipped. Example: a list of size 4 with count 10 gives entries 1 to 3, and
// count 0 gives none.
template <class F>
void forEach(const std::vector<TWpt> &list, int count, F f)
{
    const int n = std::min<int>(count, static_cast<int>(list.size()) - 1);
    for (int i = 1; i <= n; ++i)
        f(i, list[static_cast<size_t>(i)]);
}

// Pads on the left up to width and does not cut longer text. Example: "12" at width 4 gives "
// 12".
QString leftPadded(const QString &text, int width)
{
    return text.rightJustified(width, u' ');
}

} // namespace

// Example: "Lake Constance" gives "Lake_C", and "AB" gives "AB" followed by four blanks, which the
// reader turns into "_".
QString WptShortName(const QString &name)
{
    QString s = name;
    s.replace(u' ', u'_');
    return s.leftJustified(6, u' ', true);
}

QStringList WptFileLines(const std::vector<TWpt> &list, int count)
{
    // Each waypoint gives a "W" line in the layout compeLine reads. It holds the name, the kind
    // "A", latitude and longitude with degree mark and hemisphere, a fixed date and time in fields
    // 3 and 4 that the reader skips, the altitude and then the description. A "w" line follows
    // each "W" line.
    QStringList lines{QStringLiteral("G  WGS 84"), QStringLiteral("U  1")};
    const QString mark(QChar{WptDegreeMark});
    forEach(list, count, [&](int, const TWpt &w) {
        const double lat = w.Lat / DegToRad;
        const double lon = w.Lon / DegToRad;
        lines << QStringLiteral("W  ") + WptShortName(w.Name) + QStringLiteral(" A ")
                     + rtl::FloatToStrFixed(std::fabs(lat), 10, 13) + mark + (lat >= 0 ? u'N' : u'S') + u' '
                     + rtl::FloatToStrFixed(std::fabs(lon), 10, 13) + mark + (lon >= 0 ? u'E' : u'W')
                     + QStringLiteral(" 27-MAR-62 00:00:00 ") + rtl::FloatToStrFixed(w.Altitude, 6) + u' '
                     + w.Description;
        lines << QStringLiteral("w Waypoint,0,-1.0,16777215,255,0,0,7,,0.0,");
    });
    return lines;
}

QStringList GeoWptLines(const std::vector<TWpt> &list, int count)
{
    QStringList lines{QStringLiteral("$FormatGEO")};
    forEach(list, count, [&](int, const TWpt &w) {
        const double lat = std::fabs(w.Lat / DegToRad);
        const double lon = std::fabs(w.Lon / DegToRad);
        QString line = w.Name + QStringLiteral("    ");
        line += w.Lat > 0 ? QStringLiteral("N ") : QStringLiteral("s ");
        // The zeros pad the degrees to two digits for latitude and three for longitude. Example: a
        // longitude of 9.5 degrees gets "00".
        if (lat < 10)
            line += u'0';
        line += FormatDegMinSec2(std::fabs(w.Lat)) + QStringLiteral("    ");
        line += w.Lon > 0 ? QStringLiteral("E ") : QStringLiteral("W ");
        if (lon < 100)
            line += u'0';
        if (lon < 10)
            line += u'0';
        line += FormatDegMinSec2(std::fabs(w.Lon));
        // The degree, second and minute marks become blanks across the whole line, the name
        // included.
        for (QChar c : {QChar(u'\u00B0'), QChar(u'"'), QChar(u'\'')})
            line.replace(c, u' ');
        // The altitude is right-aligned in six characters.
        line += leftPadded(rtl::IntToStr(w.Altitude), 6) + QStringLiteral("  ") + w.Description;
        lines << line;
    });
    return lines;
}

QStringList OziWptLines(const std::vector<TWpt> &list, int count)
{
    QStringList lines{QStringLiteral("OziExplorer Waypoint File Version 1.1"), QStringLiteral("WGS 84"),
                      QStringLiteral("Reserved 2"), QStringLiteral("garmin")};
    forEach(list, count, [&](int i, const TWpt &w) {
        // Commas separate the fields, so commas in the name and the description become "-".
        QString name = w.Name;
        name.replace(u',', u'-');
        QString description = w.Description.left(OziDescriptionLength);
        description.replace(u',', u'-');
        // The index is right-aligned in four characters, and Date is written as it stands, 0
        // unless set. Example: an altitude of 488 m gives 488 × 3.28095 = 1601.1, written as "
        // 1601".
        lines << leftPadded(rtl::IntToStr(i), 4) + u',' + name + QStringLiteral(", ")
                     + rtl::FloatToStrFixed(w.Lat / DegToRad, 6) + QStringLiteral(", ")
                     + rtl::FloatToStrFixed(w.Lon / DegToRad, 6) + QStringLiteral(", ")
                     + rtl::FloatToStrFixed(w.Date, 5) + QStringLiteral(", 0, 1, 3, 0, 65535,")
                     + description.leftJustified(OziDescriptionLength, u' ') + QStringLiteral(", 0, 0, 0,")
                     + leftPadded(rtl::IntToStr(rtl::Round(w.Altitude * OziFeetPerMetre)), 5)
                     + QStringLiteral(", 6, 0,17");
    });
    return lines;
}

std::vector<PrintedWaypointLine> PrintedWaypointLines(const std::vector<TWpt> &list, int count)
{
    std::vector<PrintedWaypointLine> out;
    int page = 1;
    int line = 1;
    forEach(list, count, [&](int, const TWpt &w) {
        if (line > PrintLinesPerPage) {
            ++page;
            line = 1;
        }
        const double lat = std::fabs(w.Lat / DegToRad);
        const double lon = std::fabs(w.Lon / DegToRad);
        PrintedWaypointLine p;
        p.Page = page;
        p.Line = line;
        p.Columns[0] = w.Name;
        p.Columns[1] = w.Description.left(PrintDescriptionLength);
        // A latitude of zero is shown as north. The zeros pad the degrees to two digits for
        // latitude and three for longitude.
        p.Columns[2] = (w.Lat < 0 ? QStringLiteral("S ") : QStringLiteral("N ")) + (lat < 10 ? QStringLiteral("0") : QString())
                       + FormatDegMinSec(std::fabs(w.Lat));
        p.Columns[3] = (w.Lon < 0 ? QStringLiteral("W ") : QStringLiteral("E ")) + (lon < 100 ? QStringLiteral("0") : QString())
                       + (lon < 10 ? QStringLiteral("0") : QString()) + FormatDegMinSec(std::fabs(w.Lon));
        // Example: altitude 488 gives "488 m", padded on the left to six characters.
        p.Columns[4] = leftPadded(rtl::IntToStr(w.Altitude) + QStringLiteral(" m"), 6);
        out.push_back(p);
        ++line;
    });
    return out;
}
