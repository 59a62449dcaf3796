/*
 * Builds loaded-flight state for the main-window tests: it clears every view's shared state, fills
 * the global 1-based track arrays in loadedFlight() from a fix generator or from a parsed IGC
 * file, then derives speeds, altitude bounds and scale limits that the views read. Both loaders
 * fill the arrays and set TrackPointCount before calling DeriveAfterRead, which needs that order.
 * LoadCirclingFlight supplies a generator to LoadSyntheticFlight. LoadIgcForTest calls ResetViews
 * itself, but the synthetic loaders leave resetting to the caller.
 */
#include "flightfixture.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/mainwindow/barogramseries.h"
#include "mainprogram/mainwindow/flightviewsources.h"
#include "mainprogram/mainwindow/frecordchart.h"
#include "mainprogram/mainwindow/perspectiveprojection.h"
#include "mainprogram/mainwindow/polarseries.h"
#include "platform/codepage.h"
#include "platform/datetime.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

// Puts the loaded flight, barogram, polar, perspective, F-record chart and view-source globals
// back to their defaults, so each test starts from the same shared state.
void ResetViews()
{
    ResetLoadedFlight();
    ResetBarogrammState();
    ResetPolarState();
    ResetPerspectiveState();
    fRecordState() = FRecordState{};
    flightViewSources() = FlightViewSources{};
}

// TrackSpeed[i] is the great-circle distance to the next valid fix after i, divided by the time
// between them. Times are in days, so the days are multiplied by 24 to give km/h. For example, 1
// km covered in 60 s is 1 / (1/1440 * 24) = 60 km/h. The last fix keeps 0, as does any fix with no
// later valid fix or with the same time stamp.
void DeriveAfterRead()
{
    LoadedFlight &lf = loadedFlight();
    const int n = lf.TrackPointCount;
    for (int i = 1; i <= n; ++i) {
        lf.TrackSpeed[i] = 0;
        int j = i + 1;
        while (j <= n && !lf.TrackValid[j])
            ++j;
        if (j <= n && lf.TrackTime[j] != lf.TrackTime[i])
            lf.TrackSpeed[i] = CentralAngle(lf.TrackLat[i], lf.TrackLon[i], lf.TrackLat[j], lf.TrackLon[j])
                               * EarthRadiusKm / ((lf.TrackTime[j] - lf.TrackTime[i]) * 24);
    }
    // These start values let the first sample win. Altitudes of 0 or below are left out of the low
    // bound, so if none is positive, TrackAltLow stays at 100000.
    lf.TrackAltHigh = 0;
    lf.TrackAltLow = 100000;
    lf.GroundHigh = 0;
    lf.SpeedScaleTop = 0;
    lf.VarioScaleTop = lf.VarioScaleBottom = 0;
    // Five fixes at each end are skipped. Because i runs only up to n-5, the read of i+1 stays
    // inside the track. With fewer than 10 fixes the loop body never runs and every bound keeps
    // its start value.
    for (int i = 5; i <= n - 5; ++i) {
        lf.TrackAltHigh = std::max(lf.TrackAltHigh, lf.TrackAlt[i]);
        if (lf.TrackAlt[i] > 0)
            lf.TrackAltLow = std::min(lf.TrackAltLow, lf.TrackAlt[i]);
        lf.GroundHigh = std::max(lf.GroundHigh, lf.TrackGround[i]);
        const double dt = lf.TrackTime[i + 1] - lf.TrackTime[i];
        if (dt != 0) {
            // Unlike TrackSpeed, this scale is central angle per day and has no earth radius in
            // it. The vario converts days to seconds, giving altitude units per second.
            lf.SpeedScaleTop = std::max(lf.SpeedScaleTop, CentralAngle(lf.TrackLat[i], lf.TrackLon[i],
                                                                       lf.TrackLat[i + 1], lf.TrackLon[i + 1]) / dt);
            const double vario = (lf.TrackAlt[i + 1] - lf.TrackAlt[i]) / (dt * rtl::SecsPerDay);
            lf.VarioScaleTop = std::max(lf.VarioScaleTop, vario);
            lf.VarioScaleBottom = std::min(lf.VarioScaleBottom, vario);
        }
    }
    // The whole track becomes both the flight range and the barogram view. The two replot flags
    // make the barogram and the polar redraw from the new data.
    lf.FlightFirstPoint = 1;
    lf.FlightLastPoint = n;
    lf.BaroViewFirst = 1;
    lf.BaroViewLast = n;
    lf.BaroReplot = true;
    lf.PolarReplot = true;
}

// Calls fix(i) for i = 1..n and stores degrees as radians and seconds as day fractions after a
// fixed start. The flag f.valid sets both TrackValid and TrackUsed.
void LoadSyntheticFlight(int n, const std::function<SyntheticFix(int)> &fix)
{
    LoadedFlight &lf = loadedFlight();
    // The start is a fixed calendar day plus half a day, that is noon, in the day units that
    // TrackTime uses.
    const double start = rtl::EncodeDate(2023, 7, 1) + 0.5;
    for (int i = 1; i <= n; ++i) {
        const SyntheticFix f = fix(i);
        lf.TrackLat[i] = f.latDeg * DegToRad;
        lf.TrackLon[i] = f.lonDeg * DegToRad;
        lf.TrackTime[i] = start + f.seconds / rtl::SecsPerDay;
        lf.TrackAlt[i] = f.alt;
        lf.TrackGnssAlt[i] = f.gnssAlt;
        lf.TrackGround[i] = f.ground;
        lf.TrackValid[i] = f.valid;
        lf.TrackUsed[i] = f.valid;
    }
    lf.TrackPointCount = n;
    lf.FlightTitle = QStringLiteral("Test Pilot   1.7.2023");
    DeriveAfterRead();
}

// There is one fix per second (t = i - 1), and period is counted in fixes. With period 20 and i =
// 6, t = 5 and a = 2π·5/20 = π/2 when clockwise, so the fix sits at full radius east of the
// centre. The altitude is 1000 + t, which climbs 1 per second.
void LoadCirclingFlight(int n, double period, bool clockwise)
{
    // Circles of 100 m radius drifting east with the wind, climbing 1 m/s.
    constexpr double radiusDeg = 100.0 / 111195.0;
    LoadSyntheticFlight(n, [&](int i) {
        SyntheticFix f;
        const double t = i - 1;
        const double a = 2 * M_PI * t / period * (clockwise ? 1 : -1);
        // Clockwise seen from above: north = cos, east = sin of a growing angle.
        f.latDeg = 47 + radiusDeg * std::cos(a);
        // Dividing by cos(47°) turns the east offset, measured in latitude-degree units, into
        // longitude degrees at that latitude. The drift adds 2e-6 of those units every second.
        f.lonDeg = 11 + (radiusDeg * std::sin(a) + t * 2e-6) / std::cos(47 * DegToRad);
        f.seconds = t;
        f.alt = f.gnssAlt = 1000 + static_cast<int>(t);
        return f;
    });
}

namespace {

// Parses count characters starting at from as an integer. ok receives the success of this parse.
int digits(const QString &s, int from, int count, bool &ok)
{
    return s.mid(from, count).toInt(&ok);
}

} // namespace

// Returns false when the file cannot be read or holds no B fixes. It handles HFDTE (date), HFPLT
// (pilot), I (extension layout), B (fix) and F (satellite) lines and ignores the rest. ResetViews
// runs before parsing, so even a failed parse of a readable file leaves the views cleared.
bool LoadIgcForTest(const QString &path)
{
    QStringList lines;
    if (!rtl::ReadTextFile(path, lines))
        return false;
    ResetViews();
    LoadedFlight &lf = loadedFlight();
    double date = rtl::EncodeDate(2000, 1, 1);
    double lastTime = -1;
    double dayOffset = 0;
    QString pilot;
    int n = 0;
    for (const QString &line : lines) {
        bool ok = true;
        if (line.startsWith(QLatin1String("HFDTE"))) {
            // The text after the colon, or after the five-letter tag when there is no colon, is
            // read as DDMMYY. Years map to 2000 + YY. A zero or unparsable day or month keeps the
            // default date.
            QString d = line.mid(5);
            if (d.contains(QLatin1Char(':')))
                d = d.mid(d.indexOf(QLatin1Char(':')) + 1);
            d = d.left(6);
            const int dd = d.mid(0, 2).toInt(), mm = d.mid(2, 2).toInt(), yy = d.mid(4, 2).toInt();
            if (dd >= 1 && mm >= 1)
                date = rtl::EncodeDate(2000 + yy, mm, dd);
        } else if (line.startsWith(QLatin1String("HFPLT"))) {
            pilot = line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
        } else if (line.startsWith(QLatin1Char('I')) && line.size() >= 3) {
            const int count = std::min(line.mid(1, 2).toInt(), MaxExtensions);
            lf.IExtCount = count;
            for (int k = 1; k <= count; ++k) {
                const QString e = line.mid(3 + (k - 1) * 7, 7);
                lf.IExtStart[k] = e.mid(0, 2).toInt();
                lf.IExtLength[k] = e.mid(2, 2).toInt() - lf.IExtStart[k] + 1;
                lf.IExtCode[k] = e.mid(4, 3);
                if (lf.IExtCode[k] == QLatin1String("ENL")) {
                    lf.EnlPresent = true;
                    lf.EnlIndex = k;
                }
            }
        } else if (line.startsWith(QLatin1Char('B')) && line.size() >= 35 && n < TrackCapacity) {
            const int hh = digits(line, 1, 2, ok), mi = digits(line, 3, 2, ok), ss = digits(line, 5, 2, ok);
            // Latitude is DD followed by MMmmm, that is minutes times 1000. For example, 47 and
            // 12345 give 47 + 12345/60000 = 47.20575 degrees. Longitude does the same with DDD.
            const double latDeg = digits(line, 7, 2, ok) + digits(line, 9, 5, ok) / 60000.0;
            const double lonDeg = digits(line, 15, 3, ok) + digits(line, 18, 5, ok) / 60000.0;
            if (!ok)
                continue;
            double t = date + dayOffset + (hh * 3600 + mi * 60 + ss) / rtl::SecsPerDay;
            // A backward jump of more than half a day counts as a midnight rollover. For example,
            // 23:59:50 followed by 00:00:05 adds one day to this fix and to every later B and F
            // line.
            if (lastTime >= 0 && t < lastTime - 0.5) {
                dayOffset += 1;
                t += 1;
            }
            lastTime = t;
            ++n;
            lf.TrackTime[n] = t;
            // Hemisphere letters sit at index 14 and index 23, and the validity flag 'A' sits at
            // index 24.
            lf.TrackLat[n] = (line[14] == QLatin1Char('S') ? -latDeg : latDeg) * DegToRad;
            lf.TrackLon[n] = (line[23] == QLatin1Char('W') ? -lonDeg : lonDeg) * DegToRad;
            lf.TrackValid[n] = line[24] == QLatin1Char('A');
            lf.TrackUsed[n] = lf.TrackValid[n];
            // Pressure altitude occupies columns 25–29 and GNSS altitude columns 30–34. A pressure
            // altitude of 0 falls back to the GNSS value.
            lf.TrackAlt[n] = line.mid(25, 5).toInt();
            lf.TrackGnssAlt[n] = line.mid(30, 5).toInt();
            if (lf.TrackAlt[n] == 0)
                lf.TrackAlt[n] = lf.TrackGnssAlt[n];
            lf.TrackGround[n] = 0;
            for (int k = 1; k <= lf.IExtCount; ++k)
                lf.TrackExt[k][n] = line.mid(lf.IExtStart[k] - 1, lf.IExtLength[k]).toInt();
        } else if (line.startsWith(QLatin1Char('F')) && line.size() >= 7) {
            // An F line holds HHMMSS followed by two-digit satellite numbers, stored from index 1
            // up to MaxFRecordSats. Its time uses the dayOffset in force at that point in the
            // file.
            TFRecordEntry f;
            const int hh = line.mid(1, 2).toInt(), mi = line.mid(3, 2).toInt(), ss = line.mid(5, 2).toInt();
            f.Time = date + dayOffset + (hh * 3600 + mi * 60 + ss) / rtl::SecsPerDay;
            for (int pos = 7; pos + 2 <= line.size() && f.SatCount < MaxFRecordSats; pos += 2)
                f.Sats[++f.SatCount] = static_cast<uint8_t>(line.mid(pos, 2).toInt());
            lf.FRecords.push_back(f);
        }
    }
    if (n == 0)
        return false;
    lf.TrackPointCount = n;
    lf.IgcFileName = path;
    // The title is the pilot, three spaces, then the date as d.m.yyyy. An empty pilot leaves only
    // the spaces and the date.
    lf.FlightTitle = pilot + QStringLiteral("   ") + rtl::FormatDateTime(QStringLiteral("d.m.yyyy"), date);
    DeriveAfterRead();
    return true;
}
