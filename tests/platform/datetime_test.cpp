/*
 * Tests the TDateTime helpers, where the integer part counts days and the fraction the time of
 * day. It covers encoding and decoding of dates and times, rejection of invalid parts, weekday
 * numbers, formatting with patterns, and parsing of day.month.year dates.
 */
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(DateTime, EncodeAndDecodeRoundTripWithoutLosingASecond)
{
    // Day 0 is 1899-12-30, so 2000-01-01 lies 36526 days later.
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
    const TDateTime t = EncodeDate(2011, 7, 15) + EncodeTime(10, 20, 30, 0);
    int y, m, d, h, n, s, z;
    DecodeDateTime(t, y, m, d, h, n, s, z);
    EXPECT_EQ(y, 2011);
    EXPECT_EQ(m, 7);
    EXPECT_EQ(d, 15);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(z, 0);
    // Built from seconds of the day the way the readers do.
    for (int sec = 0; sec < 86400; sec += 7) {
        // Each whole second divided by 86400 must decode to exactly that second with no
        // milliseconds, so floating error in the fraction must not cost a second.
        DecodeTime(sec / 86400.0, h, n, s, z);
        ASSERT_EQ(h * 3600 + n * 60 + s, sec);
        ASSERT_EQ(z, 0);
    }
    // A value just below midnight rounds into the next day, never 24:00.
    DecodeDateTime(EncodeDate(2020, 2, 28) + 0.9999999999, y, m, d, h, n, s, z);
    // The value is 1e-10 day (under 9 microseconds) before midnight of 2020-02-28, so it decodes
    // as the 29th, a leap day, at 00:00.
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 0);
}

TEST(DateTime, InvalidPartsAreRejected)
{
    TDateTime r;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, r));
    EXPECT_FALSE(TryEncodeDate(2000, 13, 1, r));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, r));
    // 1900 is divisible by 100 but not 400, so it has no 29 February and the throwing variant
    // raises EConvertError.
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
}

TEST(DateTime, WeekdaysAndTexts)
{
    // DayOfWeek counts Sunday as 1, which makes Saturday 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2000, 1, 1)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1); // Sunday
    const TDateTime t = EncodeDate(2011, 7, 5) + EncodeTime(9, 5, 3, 0);
    EXPECT_EQ(DateToStr(t), QStringLiteral("05.07.2011"));
    EXPECT_EQ(TimeToStr(t), QStringLiteral("09:05:03"));
    // A value at midnight prints the date alone, with no time.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2011, 7, 5)), QStringLiteral("05.07.2011"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn:ss"), t), QStringLiteral("9:05:03"));
    // mm right after hh means minutes, not month; a single h drops the leading zero.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:mm"), t), QStringLiteral("09:05"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yymmdd"), t), QStringLiteral("110705"));
}

TEST(DateTime, ShortDateParsing)
{
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("15.07.2011")), EncodeDate(2011, 7, 15));
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("1.2.1999")), EncodeDate(1999, 2, 1));
    TDateTime r;
    // Only dot-separated day.month.year is accepted; ISO dashes fail, as does a day the month
    // lacks.
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2011-07-15"), r));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("31.02.2011"), r));
    try {
        StrToDate(QStringLiteral("xx"));
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'xx' is not a valid date"));
    }
}
