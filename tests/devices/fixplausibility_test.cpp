// The ranges a decoded fix must lie in to be listed or written.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/fixplausibility.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// Every case is checked twice, once in degrees and once in radians through DegToRad, so both entry
// points must agree on each boundary: 90 and 180 pass while 90.0001 and 180.0001 fail, and heights
// from -1000 to 20000 pass while -1000.5 fails.
TEST(FixPlausibility, EarthsRangesAndTime)
{
    // TDateTime counts days, so the added 0.5 makes now noon on 1 May 2026 and "now - 30" means
    // thirty days earlier.
    const rtl::TDateTime now = rtl::EncodeDate(2026, 5, 1) + 0.5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        double lat, lon;
        // With no height the height range is skipped, but the position and time limits still
        // apply, as the last two cases show.
        std::optional<double> height;   // std::nullopt: no reading
        rtl::TDateTime time;
        bool plausible;
    } cases[] = {
        {"an ordinary fix", 47.5, 11.25, 850, now - 30, true},
        {"the poles and the date line", -90, 180, 0, now, true},
        {"the height limits", 0, -180, -1000, now, true},
        {"", 90, 0, 20000, now, true},
        {"the first moment of 1990", 0, 0, 0, rtl::EncodeDate(1990, 1, 1), true},
        {"beyond a pole", 90.0001, 0, 0, now, false},
        {"beyond the date line", 0, -180.0001, 0, now, false},
        {"below the lowest height", 0, 0, -1000.5, now, false},
        {"above the highest height", 0, 0, 2140536847, now, false},
        {"before 1990", 0, 0, 0, rtl::EncodeDate(1989, 12, 31) + 0.999, false},
        {"the zero date", 0, 0, 0, 0, false},
        {"in 2106", 47, 11, 500, rtl::EncodeDate(2106, 2, 7), false},
        {"no number", nan, 0, 0, now, false},
        {"", 0, 0, nan, now, false},
        {"no height reading", 47.5, 11.25, std::nullopt, now, true},
        {"no height reading beyond a pole", 90.0001, 0, std::nullopt, now, false},
        {"no height reading before 1990", 47.5, 11.25, std::nullopt, rtl::EncodeDate(1989, 12, 31), false},
    };
    // SCOPED_TRACE prints the case's label with any failure, so a wrong verdict points to its row
    // in the table.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsPlausibleFix(c.lat, c.lon, c.height, c.time, now), c.plausible);
        EXPECT_EQ(IsPlausibleFixRadians(c.lat * DegToRad, c.lon * DegToRad, c.height, c.time, now), c.plausible);
    }
    // This is the lower bound the 1990 cases test: its first moment passes, while 31 December 1989
    // + 0.999 fails.
    EXPECT_EQ(EarliestFixTime(), rtl::EncodeDate(1990, 1, 1));
}

// The computer's clock alone does not bound a fix's time: one that is
// behind (a flat clock battery) keeps a recent flight; one that runs past
// the GPS week-number era still takes the fixes of its own day.
TEST(FixPlausibility, TheLatestTimeDoesNotRestOnTheComputersClock)
{
    // This is the latest fix time accepted whatever the clock says. A clock set to 2000 still lets
    // eraEnd through, but eraEnd + 0.001 fails.
    const rtl::TDateTime eraEnd = rtl::EncodeDate(2038, 11, 21);
    const struct {
        const char *what;
        rtl::TDateTime now, time;
        bool plausible;
    } cases[] = {
        {"a clock left at 1 January 2000, a flight of 2025", rtl::EncodeDate(2000, 1, 1),
         rtl::EncodeDate(2025, 6, 1) + 0.5, true},
        {"a right clock, a flight of today", rtl::EncodeDate(2026, 5, 1) + 0.5, rtl::EncodeDate(2026, 5, 1), true},
        {"the era's last moment", rtl::EncodeDate(2000, 1, 1), eraEnd, true},
        {"after the era, the clock behind", rtl::EncodeDate(2026, 5, 1), eraEnd + 0.001, false},
        {"a clock past the era: a day ahead", eraEnd + 400, eraEnd + 401, true},
        {"a clock past the era: more than a day ahead", eraEnd + 400, eraEnd + 401.001, false},
        {"in 2106 whatever the clock", rtl::EncodeDate(2000, 1, 1), rtl::EncodeDate(2106, 2, 7), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Position and height are fixed ordinary values, so only the time and the clock decide the
        // verdict.
        EXPECT_EQ(IsPlausibleFix(47.5, 11.25, 850, c.time, c.now), c.plausible);
    }
    // Once the clock is past eraEnd, the bound is now plus one day: with now = eraEnd + 400,
    // eraEnd + 401 passes and eraEnd + 401.001 fails.
    EXPECT_EQ(LatestFixTimeAnyClock, eraEnd);
}

TEST(FixPlausibility, TheReadOutSaysHowManyWereDropped)
{
    // The count goes in front of the text. An optional translator is applied only to the text, as
    // the angle brackets around it show.
    EXPECT_EQ(DroppedFixesLine(3), QStringLiteral("3 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen"));
    EXPECT_EQ(DroppedFixesLine(1, [](const QString &t) { return QStringLiteral("<") + t + QStringLiteral(">"); }),
              QStringLiteral("1 <Punkte mit unmöglicher Position, Höhe oder Zeit verworfen>"));
}

} // namespace
