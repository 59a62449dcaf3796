#pragma once
// Whether a decoded fix can be a fix on the earth at all.
//
// A logger's memory decoded from damaged or foreign bytes gives fixes at
// latitudes beyond the poles, kilometres up in space or in the year 2106.
// Such a fix is neither listed nor written: the decoders leave it out and
// count it, and the read-out tells how many were dropped.
//
//   if (!IsPlausibleFix(latDeg, lonDeg, heightM, timeUtc, nowUtc)) { ++dropped; continue; }
//   ...
//   if (dropped > 0)
//       memo << DroppedFixesLine(dropped, [&](const QString &german) { return T(german); });
//
// The ranges: latitude -90 .. 90 degrees, longitude -180 .. 180 degrees, a
// height of -1,000 .. 20,000 m, a time from 1 January 1990 (UTC) to the
// later of LatestFixTimeAnyClock and one day after `nowUtc`. The computer's
// clock alone does not bound the time: one that is behind (a flat clock
// battery) would drop every fix of a recent flight. A value that is not a
// number is outside every range. A height the instrument did not measure
// (no reading, std::nullopt) is not judged: such a fix stands or falls by
// its position and time.

#include "platform/datetime.h"

#include <QString>
#include <functional>
#include <optional>

inline constexpr double LowestFixHeightM = -1000;
inline constexpr double HighestFixHeightM = 20000;
// The latest fix time allowed, in days after the present moment.
inline constexpr double FixTimeAheadDays = 1;
// 21 November 2038, 00:00 UTC: the end of the GPS week-number era that
// began on 7 April 2019 (1024 weeks), in days since 30 December 1899. Fixes
// up to it are taken whatever the computer's clock says; the dates that
// damaged bytes give (2099, 2106 ...) lie beyond it.
inline constexpr rtl::TDateTime LatestFixTimeAnyClock = 50730;

// 1 January 1990, 00:00 UTC.
rtl::TDateTime EarliestFixTime();

// Coordinates in degrees, north and east positive.
bool IsPlausibleFix(double latDeg, double lonDeg, std::optional<double> heightM, rtl::TDateTime timeUtc,
                    rtl::TDateTime nowUtc);
// The same with the coordinates in radians.
bool IsPlausibleFixRadians(double latRad, double lonRad, std::optional<double> heightM, rtl::TDateTime timeUtc,
                           rtl::TDateTime nowUtc);

// The read-out's line "<n> Punkte mit unmöglicher Position, Höhe oder Zeit
// verworfen"; `translate` turns the German text into the window's language.
inline constexpr char DroppedFixesText[] = "Punkte mit unmöglicher Position, Höhe oder Zeit verworfen";
QString DroppedFixesLine(int dropped, const std::function<QString(const QString &german)> &translate = {});
