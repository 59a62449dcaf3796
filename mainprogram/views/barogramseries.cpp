/*
 * Builds the per-fix series TrackVario that the barogram draws, picks its axis scale, finds
 * circles in the course series, and moves the view range. RebuildBarogram ties these together: it
 * fills the colours, builds the series, runs the circle analysis for the heading graph, then
 * computes the scale, all in the shared loaded flight and the single barogrammState(). Track
 * arrays are indexed from 1 to TrackPointCount. The view functions end with ClampBaroView, except
 * BaroWheel, which bounds its shift instead, so BaroViewFirst and BaroViewLast stay inside the
 * flight.
 */
#include "mainprogram/views/barogramseries.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int VarioLeadIn = 9;            // the first fixes of vario and course are 0
constexpr int CircleMinPoints = 40;       // more fixes than this for the circle analysis
constexpr double CircleMaxMeanStep = 6;   // seconds between fixes at most, on average
constexpr double CircleMaxSeconds = 60;   // a circle closes within this time
constexpr double GnssNearBaro = 400;      // GPS altitudes this close raise the baro scale
constexpr double BaroScaleFloor = 100;    // lowest top of the baro scale, m

using Translate::T;

// Signed course change from fix i-1 to i, folded into -180 .. 180; e.g. 350 to 10 gives -340 + 360
// = +20, a right turn.
double turn(const std::vector<double> &h, int i)
{
    double d = h[i] - h[i - 1];
    if (d < -180)
        d += 360;
    if (d > 180)
        d -= 360;
    return d;
}

bool passesSouthClockwise(const std::vector<double> &h, int i)
{
    // Course crosses 180 while turning right, e.g. 170 then 190; 10 then 350 is a left turn of 20
    // through north and does not count.
    return h[i - 1] < 180 && 180 <= h[i] && turn(h, i) > 0;
}

bool passesSouthAnticlockwise(const std::vector<double> &h, int i)
{
    // Mirror of the clockwise test: the course drops through 180 while turning left.
    return h[i - 1] > 180 && 180 >= h[i] && turn(h, i) < 0;
}

} // namespace

BarogrammState &barogrammState()
{
    // One instance shared by every caller for the program's life, created on first use.
    static BarogrammState s;
    return s;
}

void ResetBarogrammState()
{
    barogrammState() = BarogrammState{};
}

QString ExtensionTitle(const QString &code)
{
    static const struct {
        const char *code;
        const char *name;
    } names[] = {
        {"ENL", "Engine Noise Level"}, {"FXA", "Fix Accuracy"},     {"GSP", "Ground Speed"},
        {"HDM", "Magnetic Heading"},   {"HDT", "True Heading"},     {"IAS", "Ind. Airspeed"},
        {"RPM", "Engine RPM"},         {"TAS", "True Airspeed"},    {"SIU", "Sats in use"},
        {"TEN", "True Energy Alt."},   {"TRM", "Track Magnetic"},   {"TRT", "Track True"},
        {"VXA", "Vert. Fix Accuracy"}, {"WDI", "Wind Direction"},   {"WVE", "Wind Velocity"},
    };
    // Linear search of the fixed table; an unknown code comes back unchanged as its own title.
    for (const auto &n : names)
        if (code == QLatin1String(n.code))
            return QString::fromLatin1(n.name);
    return code;
}

QString BuildBaroSeries(BaroGraph graph, int extChannel)
{
    LoadedFlight &lf = loadedFlight();
    BarogrammState &st = barogrammState();
    const int n = lf.TrackPointCount;
    auto &v = lf.TrackVario;
    switch (graph) {
    case BaroGraph::Baro:
        // Fixes run 1 .. n; element 0 is not written.
        for (int i = 1; i <= n; ++i)
            v[i] = lf.TrackAlt[i];
        st.BaroUnitText = QStringLiteral(" m");
        return T(QStringLiteral("Barogramm"));
    case BaroGraph::Ext: {
        // The channel is clamped and remembered, since BaroScale checks it to decide whether
        // channel 1 holds a VAR series.
        const int k = std::clamp(extChannel, 1, MaxExtensions);
        st.BaroExtChannel = k;
        for (int i = 1; i <= n; ++i)
            v[i] = lf.TrackExt[k][i];
        st.BaroUnitText = QStringLiteral(" ");
        return ExtensionTitle(lf.IExtCode[k]);
    }
    case BaroGraph::Vario:
        // The first nine fixes get no climb value.
        for (int i = 1; i <= std::min(VarioLeadIn, n); ++i)
            v[i] = 0;
        for (int i = VarioLeadIn + 1; i <= n - 1; ++i) {
            // Starts as the previous value, so an invalid fix repeats the climb before it.
            v[i] = v[i - 1];
            if (!lf.TrackValid[i])
                continue;
            // A fix logged at the same time as the next one gets 0.
            if (lf.TrackTime[i] == lf.TrackTime[i + 1]) {
                v[i] = 0;
                continue;
            }
            int j = i + 1;
            // Skips to the next valid fix, stopping at fix n whether it is valid or not.
            while (j < n && !lf.TrackValid[j])
                ++j;
            // Climb over the time to that fix in m/s; e.g. 500 m, then 512 m four seconds later,
            // gives 3.
            const double seconds = (lf.TrackTime[j] - lf.TrackTime[i]) * rtl::SecsPerDay;
            // A later valid fix with the same time as this one gives no climb.
            v[i] = seconds != 0 ? (lf.TrackAlt[j] - lf.TrackAlt[i]) / seconds : 0;
        }
        // The last fix has no successor and gets 0.
        if (n > VarioLeadIn)
            v[n] = 0;
        st.BaroUnitText = QStringLiteral(" m/s");
        return T(QStringLiteral("Variogramm"));
    case BaroGraph::GSpeed:
        for (int i = 1; i <= n; ++i)
            v[i] = lf.TrackSpeed[i];
        st.BaroUnitText = QStringLiteral("kmh");
        return QStringLiteral("Groundspeed");
    case BaroGraph::Heading:
        for (int i = 1; i <= std::min(VarioLeadIn, n); ++i)
            v[i] = 0;
        // Course of the leg arriving at fix i from the previous fix; the first nine are 0, as in
        // the vario.
        for (int i = VarioLeadIn + 1; i <= n; ++i)
            v[i] = BearingDeg(lf.TrackLat[i - 1], lf.TrackLon[i - 1], lf.TrackLat[i], lf.TrackLon[i]);
        st.BaroUnitText = QStringLiteral("°");
        return QStringLiteral("True Heading");
    }
    return {};
}

AxisScale BaroScale(BaroGraph graph)
{
    const LoadedFlight &lf = loadedFlight();
    const int n = lf.TrackPointCount;
    double max = 0;
    double min = 0;
    // min and max start at 0, so the range always includes zero. Value k counts only when fix k+1
    // is valid and used, so fix n's value is never counted.
    for (int k = 1; k <= n - 1; ++k) {
        if (lf.TrackValid[k + 1] && lf.TrackUsed[k + 1]) {
            max = std::max(max, lf.TrackVario[k]);
            min = std::min(min, lf.TrackVario[k]);
        }
    }
    if (graph == BaroGraph::Baro) {
        // GPS altitudes within 400 m of the baro altitude can raise the top so the GPS curve drawn
        // with the barogram fits; ones farther off are ignored.
        for (int i = 1; i <= n; ++i)
            if (std::abs(double(lf.TrackGnssAlt[i]) - lf.TrackAlt[i]) <= GnssNearBaro)
                max = std::max(max, double(lf.TrackGnssAlt[i]));
    }
    AxisScale s;
    s.Max = max;
    s.Min = min;
    // A flat series or a flight under two fixes returns with Valid unset, and DrawBarogram then
    // draws nothing.
    if (n < 2 || max == min)
        return s;
    // Courses get a fixed scale over 360 degrees whatever the data.
    if (graph == BaroGraph::Heading) {
        s.Exponent = 1;
        s.Step = 9;
        s.Lower = 0;
        s.Upper = 36;
        s.Range = 360;
        s.Offset = 0;
        s.Valid = true;
        return s;
    }
    // A barogram's top is at least 100 m, so a low flight is not stretched over the full height.
    if (graph == BaroGraph::Baro && max < BaroScaleFloor)
        max = BaroScaleFloor;
    // Vario, or an extension graph showing channel 1 coded VAR, is passed to DecadeScale as
    // signed.
    const bool signedAxis = graph == BaroGraph::Vario
                            || (graph == BaroGraph::Ext && barogrammState().BaroExtChannel == 1
                                && lf.IExtCode[1] == QLatin1String("VAR"));
    return DecadeScale(max, min, signedAxis);
}

void SmoothSeries(std::vector<double> &series, int count)
{
    if (count < 3)
        return;
    // before holds the unsmoothed previous value, so each mean uses values from before this pass;
    // e.g. 0, 6, 0, 6 with count 4 becomes 0, 2, 4, 6, the ends unchanged.
    double before = series[1];
    for (int i = 2; i <= count - 1; ++i) {
        const double here = series[i];
        series[i] = (before + here + series[i + 1]) / 3;
        before = here;
    }
}

double CircleAnalysis::MeanRight() const
{
    double sum = 0;
    for (const auto &c : Circles)
        if (c.Right)
            sum += c.Duration;
    // Divides by RightCount, which AnalyseCircles keeps equal to the right entries in Circles; 0
    // when there are none.
    return RightCount > 0 ? sum / RightCount : 0;
}

double CircleAnalysis::MeanLeft() const
{
    double sum = 0;
    for (const auto &c : Circles)
        if (!c.Right)
            sum += c.Duration;
    return LeftCount > 0 ? sum / LeftCount : 0;
}

bool CircleAnalysisApplies()
{
    const LoadedFlight &lf = loadedFlight();
    const int n = lf.TrackPointCount;
    if (n <= CircleMinPoints)
        return false;
    // Mean seconds per fix between fix 20 and fix n-20, leaving out the ends; e.g. 100 fixes give
    // 60 intervals.
    const double meanStep = (lf.TrackTime[n - 20] - lf.TrackTime[20]) * rtl::SecsPerDay / (n - 40);
    return meanStep < CircleMaxMeanStep;
}

CircleAnalysis AnalyseCircles()
{
    LoadedFlight &lf = loadedFlight();
    const int n = lf.TrackPointCount;
    const std::vector<double> &h = lf.TrackVario;
    // Sixty seconds as a fraction of a day, matching TrackTime.
    const double window = CircleMaxSeconds / rtl::SecsPerDay;
    CircleAnalysis a;
    // All fixes start grey; circle fixes are overwritten below, and the left pass runs second, so
    // its red wins where circles overlap.
    for (int i = 1; i <= n; ++i)
        lf.TrackColors2[i] = ColorGrey;

    // One pass per direction; a circle closes where the course passes south
    // again the same way, and the next circle starts there.
    for (const bool right : {true, false}) {
        const auto passes = right ? passesSouthClockwise : passesSouthAnticlockwise;
        const int lastEnd = right ? n : n - 1;
        // The scan starts at fix 5 and stops before fix n-5.
        int i = 5;
        while (i < n - 5) {
            if (!passes(h, i)) {
                ++i;
                continue;
            }
            // The closing crossing is sought from two fixes on and only within 60 seconds of the
            // start.
            int m = i + 2;
            bool closed = false;
            while (m <= lastEnd && lf.TrackTime[m] < lf.TrackTime[i] + window) {
                if (passes(h, m)) {
                    closed = true;
                    break;
                }
                ++m;
            }
            if (closed) {
                CircleRecord c;
                c.Right = right;
                c.Number = right ? ++a.RightCount : ++a.LeftCount;
                c.Start = i;
                c.End = m;
                // Time for exactly 360 degrees: the course turned by a full
                // circle plus the overshoot past south at m against that at i.
                const double turned = right ? h[m] - h[i] + 360 : h[i] - h[m] + 360;
                // Scales the elapsed time to exactly 360 degrees; e.g. a right circle with h[i]
                // 182 and h[m] 185 turned 363, so 30 s gives 30 * 360 / 363, about 29.8 s.
                c.Duration = (lf.TrackTime[m] - lf.TrackTime[i]) * rtl::SecsPerDay * 360 / turned;
                a.Circles.push_back(c);
                // Colours from the fix before the start through the closing fix, the same fixes
                // whose courses the report lists.
                for (int k = i - 1; k <= m; ++k)
                    lf.TrackColors2[k] = right ? ColorGreen : ColorRed;
            }
            // Resumes just before m, so the closing crossing can start the next circle; after a
            // failed search this skips the fixes already searched.
            i = m - 1;
        }
    }
    return a;
}

QStringList CircleReport(const CircleAnalysis &a, const QString &caption)
{
    const LoadedFlight &lf = loadedFlight();
    QStringList lines;
    lines << T(QStringLiteral("Ausgewertete Kreise für")) + QLatin1Char(' ') + caption;
    for (const auto &c : a.Circles) {
        QString line = QString::number(c.Number) + QStringLiteral(". ")
                       + T(c.Right ? QStringLiteral("Kreis rechts") : QStringLiteral("Kreis links"))
                       + QStringLiteral(" n: ") + QString::number(c.Start) + QStringLiteral("  m: ")
                       + QString::number(c.End) + QStringLiteral("  ") + T(QStringLiteral("Kreisdauer"))
                       + QStringLiteral("[sec]: ") + rtl::FloatToStrFixed(c.Duration, 1) + QStringLiteral("   ")
                       + T(QStringLiteral("Kurs")) + QStringLiteral("[n-1..m]:  ");
        // Courses from fix Start-1 through End, the fixes coloured for this circle.
        for (int k = c.Start - 1; k <= c.End; ++k)
            line += rtl::FloatToStrFixed(lf.TrackVario[k], 1) + QStringLiteral("  ");
        lines << line;
    }
    return lines;
}

QString CircleTitle(const CircleAnalysis &a)
{
    QString t = QStringLiteral("Heading  R: ") + QString::number(a.RightCount);
    if (a.RightCount > 0)
        t += QStringLiteral(" (") + rtl::FloatToStrFixed(a.MeanRight(), 1) + QStringLiteral("s)");
    t += QStringLiteral("  L: ") + QString::number(a.LeftCount);
    if (a.LeftCount > 0)
        t += QStringLiteral(" (") + rtl::FloatToStrFixed(a.MeanLeft(), 1) + QStringLiteral("s)");
    return t;
}

QString ColourLegend(int model)
{
    static const char *const names[] = {"Höhe", "Groundspeed", "Vario", "schwarz"};
    QString t = QStringLiteral("   ") + T(QStringLiteral("Farbe")) + QStringLiteral(": ");
    // Models outside 0 .. 3 get the label without a name.
    if (model >= 0 && model <= 3)
        t += T(QString::fromUtf8(names[model]));
    return t;
}

QString CircleReportFile()
{
    return rtl::IncludeTrailingPathDelimiter(rtl::TempFolder()) + QStringLiteral("~Kreise.txt");
}

void AddFlightTitle(QString &caption)
{
    const QString withTitle = QString(9, QLatin1Char(' ')) + loadedFlight().FlightTitle;
    // toUpper makes the pilot check case-insensitive; the ending check stops a repeated rebuild
    // from appending the title again.
    if (!caption.toUpper().contains(QLatin1String("PILOT")) && !caption.endsWith(withTitle))
        caption += withTitle;
}

void RebuildBarogram(BaroRebuild &r)
{
    LoadedFlight &lf = loadedFlight();
    BarogrammState &st = barogrammState();
    lf.BaroReplot = false;
    r.CirclesAnalysed = false;
    r.ReportFile.clear();
    r.ReportError.clear();
    const int n = lf.TrackPointCount;

    // A series smoothed since the last rebuild is kept: series, colours, title and circles are
    // left alone this once, and only the scale below is recomputed.
    if (!st.PolarSmoothed) {
        st.RightCircleCount = 0;
        st.LeftCircleCount = 0;
        st.TurnColouring = false;
        for (int i = 1; i <= n; ++i) {
            lf.TrackColors[i] = TrackPointColor(i, r.ColorModel);
            // While the turn-colour button is shown, TrackColors2 keeps its circle colours instead
            // of following the colour model.
            if (!r.ColourButtonShown)
                lf.TrackColors2[i] = lf.TrackColors[i];
        }
        AddFlightTitle(r.Caption);

        st.GraphTitle = BuildBaroSeries(r.Graph, r.ExtChannel);
        // Only the heading graph with enough densely logged fixes gets the circle analysis; its
        // title replaces the plain one and the report goes to the temporary file.
        if (r.Graph == BaroGraph::Heading && CircleAnalysisApplies()) {
            const CircleAnalysis a = AnalyseCircles();
            st.TurnColouring = true;
            r.ColourButtonShown = true;
            r.CirclesAnalysed = true;
            st.RightCircleCount = a.RightCount;
            st.LeftCircleCount = a.LeftCount;
            st.GraphTitle = CircleTitle(a);
            const QString file = CircleReportFile();
            // A failed write leaves ReportFile empty and sets ReportError with the file name.
            if (rtl::WriteTextFile(file, CircleReport(a, r.Caption)))
                r.ReportFile = file;
            else
                r.ReportError = T(QStringLiteral("Die Datei kann nicht geschrieben werden:")) + QLatin1Char(' ') + file;
        }
        st.GraphTitle += ColourLegend(r.ColorModel);
    }
    // Cleared on every rebuild, so a smoothed series survives exactly one.
    st.PolarSmoothed = false;
    st.Scale = BaroScale(r.Graph);
}

void ClampBaroView()
{
    LoadedFlight &lf = loadedFlight();
    const int n = lf.TrackPointCount;
    int &first = lf.BaroViewFirst;
    int &last = lf.BaroViewLast;
    // With fewer than two fixes the view becomes 1 .. max(n, 1).
    if (n < 2) {
        first = 1;
        last = std::max(n, 1);
        return;
    }
    first = std::clamp(first, 1, n);
    last = std::clamp(last, 1, n);
    // A reversed view is swapped back.
    if (last < first)
        std::swap(first, last);
    // A one-fix view is widened by one, towards the end when possible; e.g. n .. n becomes n-1 ..
    // n.
    if (first == last) {
        if (last < n)
            ++last;
        else
            --first;
    }
}

void BaroZoomIn()
{
    LoadedFlight &lf = loadedFlight();
    ClampBaroView();
    // Keeps the first fix and halves the width; e.g. 1 .. 101 becomes 1 .. 51.
    const int w = lf.BaroViewLast - lf.BaroViewFirst;
    // At least two fixes stay in view, so the time axis keeps a length.
    lf.BaroViewLast = lf.BaroViewFirst + std::max(w / 2, 1);
    ClampBaroView();
}

void BaroZoomOut()
{
    LoadedFlight &lf = loadedFlight();
    ClampBaroView();
    const int w = lf.BaroViewLast - lf.BaroViewFirst;
    // Doubles the width from the first fix, capped at the last fix; e.g. 1 .. 51 of 80 fixes
    // becomes 1 .. 80.
    lf.BaroViewLast = std::min(lf.BaroViewFirst + 2 * w, lf.TrackPointCount);
    ClampBaroView();
}

void BaroZoomAll()
{
    LoadedFlight &lf = loadedFlight();
    lf.BaroViewFirst = 1;
    lf.BaroViewLast = lf.TrackPointCount;
    ClampBaroView();
}

void BaroPanRight()
{
    LoadedFlight &lf = loadedFlight();
    ClampBaroView();
    const int w = lf.BaroViewLast - lf.BaroViewFirst;
    // Moves one view width towards the end; at the end the width is kept by pulling first back,
    // e.g. 40 .. 70 of 100 becomes 70 .. 100.
    lf.BaroViewLast = std::min(lf.BaroViewLast + w, lf.TrackPointCount);
    lf.BaroViewFirst = lf.BaroViewLast - w;
    ClampBaroView();
}

void BaroPanLeft()
{
    LoadedFlight &lf = loadedFlight();
    ClampBaroView();
    const int w = lf.BaroViewLast - lf.BaroViewFirst;
    // Mirror of BaroPanRight: stops at fix 1 and keeps the width.
    lf.BaroViewFirst = std::max(lf.BaroViewFirst - w, 1);
    lf.BaroViewLast = lf.BaroViewFirst + w;
    ClampBaroView();
}

void BaroZoomToPoints(int a, int b)
{
    LoadedFlight &lf = loadedFlight();
    lf.BaroViewFirst = std::min(a, b);
    lf.BaroViewLast = std::max(a, b);
    ClampBaroView();
}

void BaroPanBy(int points)
{
    LoadedFlight &lf = loadedFlight();
    ClampBaroView();
    const int n = lf.TrackPointCount;
    const int w = lf.BaroViewLast - lf.BaroViewFirst;
    // first is bounded so that first + w does not pass n.
    const int first = std::clamp(lf.BaroViewFirst + points, 1, std::max(n - w, 1));
    lf.BaroViewFirst = first;
    lf.BaroViewLast = first + w;
    ClampBaroView();
}

void BaroWheel(bool down)
{
    LoadedFlight &lf = loadedFlight();
    ClampBaroView();
    // A tenth of the view width; a view under ten fixes wide gives 0, and the wheel does not move
    // it.
    const int step = (lf.BaroViewLast - lf.BaroViewFirst) / 10;
    if (down) {
        if (lf.BaroViewLast < lf.TrackPointCount) {
            // Limited so the view stops exactly at the last fix; no ClampBaroView follows, as both
            // branches stay in range.
            const int shift = std::min(step, lf.TrackPointCount - lf.BaroViewLast);
            lf.BaroViewFirst += shift;
            lf.BaroViewLast += shift;
        }
    } else if (lf.BaroViewFirst - step >= 1) {
        // Up moves back only when a full step fits above fix 1, so near the start the view stays
        // put.
        lf.BaroViewFirst -= step;
        lf.BaroViewLast -= step;
    }
}
