/*
 * Builds the texts of the waypoint grid's cells, with fixed widths for coordinates and altitude.
 * It computes the row order for a sort column and direction, and joins grid rows into TAB and CR
 * LF text for the clipboard. The functions take their input as arguments and keep no state.
 */
#include "mainprogram/competition/waypointlist.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "platform/rtl.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

namespace {

constexpr int LatitudeWidth = 12;
constexpr int LongitudeWidth = 13;
constexpr int AltitudeWidth = 9;
const QString CrLf = QStringLiteral("\r\n");

QString coordinateText(double radians, bool degMinSec, int degreeDigits, QChar positive, QChar negative, int width)
{
    const double a = std::fabs(radians);
    QString text = degMinSec ? FormatDegMinSec(a) : FormatDegMin(a);
    // Leading zeros up to the degree digits: 5° becomes 05° or 005°.
    const double degrees = a / DegToRad;
    // The zeros go in front of the formatted text: a longitude of 5° takes two zeros (005°), a
    // latitude of 5° takes one (05°), and a longitude of 50° takes one (050°).
    if (degreeDigits == 3 && degrees < 100)
        text.prepend(u'0');
    if (degrees < 10)
        text.prepend(u'0');
    text.prepend(QString(radians < 0 ? negative : positive) + u' ');
    // rightJustified pads on the left only; it does not cut text that is longer than the width.
    return text.rightJustified(width, u' ');
}

} // namespace

QString WptLatitudeText(double radians, bool degMinSec)
{
    return coordinateText(radians, degMinSec, 2, u'N', u'S', LatitudeWidth);
}

QString WptLongitudeText(double radians, bool degMinSec)
{
    return coordinateText(radians, degMinSec, 3, u'E', u'W', LongitudeWidth);
}

QString WptAltitudeText(int metres)
{
    return (QString::number(metres) + QStringLiteral(" m ")).rightJustified(AltitudeWidth, u' ');
}

QStringList WptRowCells(const TWpt &w, int index, bool degMinSec)
{
    return {QString::number(index), w.Name, w.Description, WptLatitudeText(w.Lat, degMinSec),
            WptLongitudeText(w.Lon, degMinSec), WptAltitudeText(w.Altitude)};
}

std::vector<int> WptDisplayOrder(const std::vector<TWpt> &list, int count, int column, bool ascending)
{
    // Indices start at 1, so at most list.size() - 1 entries can be listed.
    count = std::clamp(count, 0, static_cast<int>(list.size()) - 1);
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i + 1;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto byKey = [&](int a, int b) {
        const TWpt &x = list[a];
        const TWpt &y = list[b];
        int c = 0;
        switch (column) {
        case WptColName: c = collator.compare(x.Name, y.Name); break;
        case WptColDescription: c = collator.compare(x.Description, y.Description); break;
        // The two comparisons yield -1, 0 or 1, like the collator's result.
        case WptColLat: c = (x.Lat > y.Lat) - (x.Lat < y.Lat); break;
        case WptColLon: c = (x.Lon > y.Lon) - (x.Lon < y.Lon); break;
        case WptColAlt: c = (x.Altitude > y.Altitude) - (x.Altitude < y.Altitude); break;
        default: break;
        }
        // Ties fall back to the index, so the order is a strict ordering and gives the same result
        // on every call.
        return c != 0 ? c < 0 : a < b;
    };
    if (column != WptColNr)
        std::sort(order.begin(), order.end(), byKey);
    // Descending is the ascending order reversed, so rows with equal keys also come in falling
    // index order.
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

QString WptListCopyText(const std::vector<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows)
        text += row.mid(WptColName, WptColCount - WptColName).join(u'\t') + CrLf;
    return text;
}

QString WptSelectionCopyText(const std::vector<QStringList> &rows, int top, int left, int bottom, int right)
{
    QString text;
    // Column 0 is never copied; QStringList::value gives an empty string for a column the row
    // lacks.
    const int first = std::max(left, static_cast<int>(WptColName));
    for (int r = std::max(top, 0); r <= bottom && r < static_cast<int>(rows.size()); ++r) {
        QString line;
        for (int c = first; c <= right; ++c) {
            line += rows[r].value(c);
            if (c != right)
                line += u'\t';
        }
        // A selection of column 0 alone gives an empty line for every row, so nothing is copied.
        if (!line.isEmpty())
            text += line + CrLf;
    }
    return text;
}
