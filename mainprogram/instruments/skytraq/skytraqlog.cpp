/*
 * Walks the raw log bytes entry by entry and turns each fix into a UTC time and a geodetic
 * position. The last full fix leaves its week, time of week and ECEF X, Y and Z as running state,
 * and compact fixes add their steps to it. GpsToUtc takes off the leap seconds, and a roll-over
 * step moves dates that come out too old forward. Fixes that fail the plausibility check are
 * counted instead of kept, and a time gap between kept fixes opens a new track number.
 * SkytraqDumpLine formats one decoded fix for a listing.
 */
#include "mainprogram/instruments/skytraq/skytraqlog.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/fixplausibility.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int FullFixSize = 18;
constexpr int CompactFixSize = 8;
constexpr int WeekMask = 0x3FF;
constexpr int SpeedMask = 0x3FF;
constexpr int StepMask = 0x3FF;
constexpr double DaysPerWeek = 7;
// 1024 weeks of 7 days, 7168 days, is the span after which the chip's 10-bit week count starts
// again.
constexpr double RolloverDays = 1024 * DaysPerWeek;

enum EntryType { FullFixA = 2, FullFixB = 3, CompactFix = 4, Erased = 7 };

uint16_t u16BigEndian(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

// The chip stores a 32-bit coordinate as bits 15-8, 7-0, 31-24, 23-16.
int32_t coordinate(const uint8_t *p)
{
    return int32_t(uint32_t(p[2]) << 24 | uint32_t(p[3]) << 16 | uint32_t(p[0]) << 8 | uint32_t(p[1]));
}

// A 10-bit step: 0 .. 511 metres up, 512 .. 1023 from -1 down to -512.
int step(int s) { return s < 512 ? s : 511 - s; }

rtl::TDateTime gpsEpoch() { return rtl::EncodeDate(1999, 8, 22); }

struct LeapStep {
    int Year, Month;
    int Seconds;
};
// Newest step first: GpsToUtc takes the first row whose start the shifted time still reaches.
constexpr std::array<LeapStep, 6> LeapSteps{{
    {2017, 1, 18}, {2015, 7, 17}, {2012, 7, 16}, {2009, 1, 15}, {2006, 1, 14}, {1999, 1, 13},
}};

} // namespace

rtl::TDateTime GpsToUtc(rtl::TDateTime gps)
{
    // Example: a time between the July 2015 and the 2017 steps is still before the 2017 start with
    // 18 s off, so it falls through to the next row and gets 17 s.
    for (const LeapStep &s : LeapSteps) {
        const double utc = gps - s.Seconds / rtl::SecsPerDay;
        if (utc >= rtl::EncodeDate(s.Year, s.Month, 1))
            return utc;
    }
    // Times before the oldest step still get its 13 s.
    return gps - LeapSteps.back().Seconds / rtl::SecsPerDay;
}

SkytraqDecodeResult SkytraqDecodeLog(const QByteArray &raw, rtl::TDateTime today)
{
    SkytraqDecodeResult result;
    const auto *data = reinterpret_cast<const uint8_t *>(raw.constData());
    const qsizetype size = raw.size();
    result.Fixes.reserve(size_t(size / CompactFixSize));

    int64_t x = 0, y = 0, z = 0;
    int week = 0;
    int64_t timeOfWeek = 0;
    int track = 1;
    int fixesInTrack = 0;
    const rtl::TDateTime epoch = gpsEpoch();

    qsizetype p = 0;
    // At least three bytes must remain, so a lone final word is never read and is counted in
    // LeftOver.
    while (p < size - 2) {
        const uint16_t w = u16BigEndian(data + p);
        const int type = w >> 13;
        const int speed = w & SpeedMask;
        if (type == FullFixA || type == FullFixB) {
            if (p + FullFixSize > size)
                break;
            const uint8_t *e = data + p + 2;
            const uint16_t w1 = u16BigEndian(e);
            week = w1 & WeekMask;
            // The time of week has 20 bits: e[2] gives bits 19-12, e[3] bits 11-4, and the top
            // nibble of the week word bits 3-0.
            timeOfWeek = (w1 >> 12) | int64_t(e[2]) << 12 | int64_t(e[3]) << 4;
            x = coordinate(e + 4);
            y = coordinate(e + 8);
            z = coordinate(e + 12);
            p += FullFixSize;
        } else if (type == CompactFix) {
            if (p + CompactFixSize > size)
                break;
            const uint8_t *e = data + p + 2;
            timeOfWeek += u16BigEndian(e);
            const uint16_t d1 = u16BigEndian(e + 2);
            const uint16_t d2 = u16BigEndian(e + 4);
            x += step(d1 >> 6);
            // The Y step is split: the low six bits come from the first word, and the top four
            // bits of the second word move to bits 6-9. For example, 0x05 and 0x1000 give 0x45, a
            // step of 69 m.
            y += step((d1 & 0x3F) | (d2 & 0xF000) >> 6);
            z += step(d2 & StepMask);
            p += CompactFixSize;
        } else if (type == Erased) {
            p += 2;
            continue;
        } else {
            result.UnknownEntry = true;
            break;
        }

        double gps = epoch + week * DaysPerWeek + double(timeOfWeek) / rtl::SecsPerDay;
        // Example: a fix that comes out 7200 days before today moves one step of 7168 days, to 32
        // days before today.
        while (gps < today - SkytraqRolloverLimitDays)
            gps += RolloverDays;
        const rtl::TDateTime t = GpsToUtc(gps);

        const TVector3 geo = EcefToGeodetic({double(x), double(y), double(z)});
        // A dropped compact fix has already moved x, y and z, so later steps still build on it.
        if (!IsPlausibleFixRadians(geo[0], geo[1], geo[2], t, today)) {
            ++result.Dropped;
            continue;
        }
        ++fixesInTrack;
        // The gap is measured to the last kept fix, and the first fix opens track 1.
        if (!result.Fixes.empty() && t - result.Fixes.back().Time > SkytraqNewTrackGapDays) {
            ++track;
            fixesInTrack = 1;
        }
        result.Fixes.push_back({geo[0], geo[1], t, geo[2], track, fixesInTrack, speed});
    }
    result.LeftOver = size - p;
    return result;
}

QString SkytraqDumpLine(const NavinFix &fix)
{
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss'Z'"), fix.Time) + QLatin1Char(' ')
        + QString::number(fix.Lat / DegToRad, 'f', 6) + QLatin1Char(' ') + QString::number(fix.Lon / DegToRad, 'f', 6)
        + QLatin1Char(' ') + QString::number(fix.EllipsoidHeight, 'f', 1);
}
