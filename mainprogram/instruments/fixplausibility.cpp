/*
 * Judges whether a decoded fix lies within the ranges a real fix on the earth can have, and
 * formats the read-out's count of dropped fixes. The radian form only converts and then defers to
 * the degree form.
 */
#include "mainprogram/instruments/fixplausibility.h"

#include "mainprogram/flight/geodesy.h"

#include <algorithm>

namespace {

// 1 January 1990 in days since 30 December 1899.
constexpr rtl::TDateTime Earliest = 32874;
constexpr double MaxLatitudeDeg = 90;
constexpr double MaxLongitudeDeg = 180;

// Written so that a NaN fails.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

} // namespace

rtl::TDateTime EarliestFixTime()
{
    return Earliest;
}

bool IsPlausibleFix(double latDeg, double lonDeg, std::optional<double> heightM, rtl::TDateTime timeUtc,
                    rtl::TDateTime nowUtc)
{
    // The time's upper bound is the later of 50730 and nowUtc + 1. A clock set years back
    // therefore still admits fixes up to 50730. A missing height skips only the height test.
    return Within(latDeg, -MaxLatitudeDeg, MaxLatitudeDeg) && Within(lonDeg, -MaxLongitudeDeg, MaxLongitudeDeg)
        && (!heightM || Within(*heightM, LowestFixHeightM, HighestFixHeightM))
        && Within(timeUtc, Earliest, std::max(LatestFixTimeAnyClock, nowUtc + FixTimeAheadDays));
}

bool IsPlausibleFixRadians(double latRad, double lonRad, std::optional<double> heightM, rtl::TDateTime timeUtc,
                           rtl::TDateTime nowUtc)
{
    return IsPlausibleFix(latRad / DegToRad, lonRad / DegToRad, heightM, timeUtc, nowUtc);
}

QString DroppedFixesLine(int dropped, const std::function<QString(const QString &)> &translate)
{
    const QString text = QString::fromUtf8(DroppedFixesText);
    // Without a translate function the German text stays as it is. For example, 3 gives "3 Punkte
    // mit unmöglicher …".
    return QString::number(dropped) + QLatin1Char(' ') + (translate ? translate(text) : text);
}
