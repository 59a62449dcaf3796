// The flight-test table: separators and decimal marks by the locale, the
// first valid fix, and the distance flown over invalid fixes.

#include "mainprogram/flight/flighttestcsv.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"

#include "platform/datetime.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<LoadedFlight> flight(int n)
{
    auto f = std::make_unique<LoadedFlight>();
    f->TrackPointCount = n;
    for (int i = 1; i <= n; ++i) {
        f->TrackLat[i] = (47.12345 + (i - 1) * 0.01) * DegToRad;
        f->TrackLon[i] = 8.23456 * DegToRad;
        f->TrackTime[i] = rtl::EncodeDate(2023, 7, 1) + rtl::EncodeTime(12, 34, 56, 0) + (i - 1) * 62.5 / rtl::SecsPerDay;
        f->TrackAlt[i] = 1234 + i - 1;
        f->TrackValid[i] = true;
    }
    return f;
}

FlightTestCsvFormat german()
{
    return FlightTestCsvFormatOf(QLocale(QLocale::German, QLocale::Germany));
}

} // namespace

TEST(FlightTestCsv, FormatOfTheLocale)
{
    const FlightTestCsvFormat de = german();
    EXPECT_EQ(de.Separator, u';');
    EXPECT_EQ(de.TimeFormat, QStringLiteral("HH:mm:ss"));
    const FlightTestCsvFormat us = FlightTestCsvFormatOf(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.Separator, u',');
    EXPECT_FALSE(us.TimeFormat.contains(u't'));
}

TEST(FlightTestCsv, GermanRowsStartAtTheFirstValidFix)
{
    auto f = flight(4);
    f->TrackValid[1] = false;
    f->TrackLat[1] = 46 * DegToRad;   // before the first valid fix: not counted
    f->TrackValid[3] = false;
    const QStringList lines = FlightTestCsvLines(*f, german());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("UTC;Latitude;Longitude;Dauer[sec];Entfernung[km];Strecke[km];Höhe[m];Höhe[ft]"));
    EXPECT_EQ(lines[1], QStringLiteral("12:35:58;47,13345;8,23456;0;0;0;1235;4052"));
    // Point 3 is invalid: no row, but its steps count in the distance flown;
    // 125 s after the first valid fix (62.5 s steps, the tie to even).
    EXPECT_EQ(lines[2], QStringLiteral("12:38:03;47,15345;8,23456;125;2,224;2,224;1237;4058"));
}

TEST(FlightTestCsv, CommaSeparatorKeepsDecimalPoints)
{
    auto f = flight(2);
    FlightTestCsvFormat us;
    us.Separator = u',';
    const QStringList lines = FlightTestCsvLines(*f, us);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("12:34:56,47.12345,8.23456,0,0,0,1234,4049"));
    EXPECT_EQ(lines[2], QStringLiteral("12:35:58,47.13345,8.23456,62,1.112,1.112,1235,4052"));
}

TEST(FlightTestCsv, NoValidFixGivesTheHeaderOnly)
{
    auto f = flight(3);
    for (int i = 1; i <= 3; ++i)
        f->TrackValid[i] = false;
    EXPECT_EQ(FlightTestCsvLines(*f, german()).size(), 1);
    auto one = flight(1);
    EXPECT_EQ(FlightTestCsvLines(*one, german()).size(), 2);
}
