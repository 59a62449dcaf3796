/*
 * Implements the program's TDateTime arithmetic on the Gregorian calendar, extended back to year
 * 1. Days are counted from 0001-01-01 and shifted by DateDelta, so that day 0 is 1899-12-30.
 * Encoding adds up the days of the whole years, the whole months and the day itself. Decoding
 * first splits a value into a day count and rounded milliseconds, then daysToDate removes 400-,
 * 100-, 4- and 1-year blocks. DateToStr and TimeToStr are FormatDateTime patterns, and
 * TryStrToDate parses dotted dates and hands them to TryEncodeDate for checking.
 */
#include "platform/datetime.h"

#include "platform/rtl.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace rtl {

namespace {

// Days from 0001-01-01 to 1899-12-30.
constexpr int64_t DateDelta = 693594;

const int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                              {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Splits into whole days and milliseconds of the day, the milliseconds
// rounded and carried into the day.
void split(TDateTime dt, int64_t &days, int64_t &msec)
{
    // The day truncates toward zero and the fraction is taken as a magnitude: -1.25 gives day -1
    // and 21600000 ms (6 hours).
    days = static_cast<int64_t>(std::trunc(dt));
    msec = static_cast<int64_t>(std::nearbyint(std::fabs(dt - std::trunc(dt)) * MSecsPerDay));
    // Rounding can reach a whole day: 0.9999999999 becomes 0 ms of the next day, or of the day
    // before for negative values.
    if (msec >= static_cast<int64_t>(MSecsPerDay)) {
        msec -= static_cast<int64_t>(MSecsPerDay);
        days += dt < 0 ? -1 : 1;
    }
}

void daysToDate(int64_t days, int &year, int &month, int &day)
{
    // Days since 0001-01-01, day 1 being 0001-01-01.
    int64_t t = days + DateDelta;
    if (t <= 0) {
        year = month = day = 0;
        return;
    }
    // From here t is zero-based. Example: dt 0 gives t 693593; four 400-year blocks leave 109205
    // (year 1601), two centuries leave 36157 (1801), 24 four-year blocks leave 1093 (1897), and
    // two years leave 363 (1899), which is 30 December.
    --t;
    int64_t y = 1;
    const int64_t d400 = 146097, d100 = 36524, d4 = 1461;
    while (t >= d400) {
        t -= d400;
        y += 400;
    }
    int64_t i = t / d100;
    int64_t d = t % d100;
    // i reaches 4 only on the last day of a 400-year block, the leap day of its fourth century,
    // which stays in century 3 as its day 36524.
    if (i == 4) {
        --i;
        d += d100;
    }
    y += i * 100;
    i = d / d4;
    d = d % d4;
    y += i * 4;
    i = d / 365;
    d = d % 365;
    // Likewise the leap day closing a 4-year block stays in year 3 as its day 365, instead of
    // starting a fifth year.
    if (i == 4) {
        --i;
        d += 365;
    }
    y += i;
    year = static_cast<int>(y);
    const int leap = IsLeapYear(year) ? 1 : 0;
    int m = 0;
    while (d >= MonthDays[leap][m]) {
        d -= MonthDays[leap][m];
        ++m;
    }
    month = m + 1;
    day = static_cast<int>(d) + 1;
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    // month must be 1..12, since it indexes the table directly.
    return MonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const int leap = IsLeapYear(year) ? 1 : 0;
    if (day > MonthDays[leap][month - 1])
        return false;
    int64_t d = day;
    for (int m = 0; m < month - 1; ++m)
        d += MonthDays[leap][m];
    const int64_t y = year - 1;
    // Days of all whole years before `year` under the leap rule. Example: 1900-01-01 gives 1 +
    // 693135 + 474 - 18 + 4 = 693596, and minus DateDelta that is 2.
    d += y * 365 + y / 4 - y / 100 + y / 400;
    result = static_cast<double>(d - DateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result)
{
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
        return false;
    result = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r = 0;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec)
{
    int64_t days = 0, ms = 0;
    split(dt, days, ms);
    daysToDate(days, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    int h, n, s, z;
    DecodeDateTime(dt, year, month, day, h, n, s, z);
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    int y, m, d;
    DecodeDateTime(dt, y, m, d, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt)
{
    int64_t days = 0, ms = 0;
    split(dt, days, ms);
    // 1899-12-30 was a Saturday (7).
    int64_t r = (days + DateDelta) % 7;
    if (r < 0)
        r += 7;
    return static_cast<int>(r) + 1;
}

double DateOf(TDateTime dt)
{
    return std::trunc(dt);
}

double TimeOf(TDateTime dt)
{
    return std::fabs(dt - std::trunc(dt));
}

namespace {

TDateTime fromQDateTime(const QDateTime &q)
{
    const QDate d = q.date();
    const QTime t = q.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

} // namespace

TDateTime Now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

TDateTime NowUtc()
{
    return fromQDateTime(QDateTime::currentDateTimeUtc());
}

QString DateToStr(TDateTime dt)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy"), dt);
}

QString TimeToStr(TDateTime dt)
{
    return FormatDateTime(QStringLiteral("hh:nn:ss"), dt);
}

QString DateTimeToStr(TDateTime dt)
{
    int y, m, d, h, n, s, z;
    DecodeDateTime(dt, y, m, d, h, n, s, z);
    if (h == 0 && n == 0 && s == 0 && z == 0)
        return DateToStr(dt);
    return DateToStr(dt) + u' ' + TimeToStr(dt);
}

bool TryStrToDate(const QString &text, TDateTime &result)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3)
        return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QString p = parts[i].trimmed();
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        v[i] = p.toInt();
    }
    int year = v[2];
    // Only one- or two-digit years go through the window; three or four digits are taken as
    // written, so "123" is year 123.
    if (parts[2].trimmed().size() <= 2) {
        // Two-digit years: the century window of the original (50 years
        // either side of this year).
        const int thisYear = QDate::currentDate().year();
        // Example for a current year of 2030: "85" gives 2085, which is more than 2080, so 1985;
        // "20" gives 2020.
        const int century = thisYear - thisYear % 100;
        year += century;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    // The parts are day, month and year in that order; TryEncodeDate refuses day 31 in a 30-day
    // month and the like.
    return TryEncodeDate(year, v[1], v[0], result);
}

TDateTime StrToDate(const QString &text)
{
    TDateTime r = 0;
    if (!TryStrToDate(text, r))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return r;
}

QString FormatDateTime(const QString &pattern, TDateTime dt)
{
    int y, mo, d, h, n, s, z;
    DecodeDateTime(dt, y, mo, d, h, n, s, z);
    QString out;
    bool lastWasHour = false;
    const int len = pattern.size();
    for (int i = 0; i < len;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        int run = 1;
        // Letters are grouped without regard to case, so "HH" and "hh" are both one run of 2.
        while (i + run < len && pattern[i + run].toLower() == lc)
            ++run;
        // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
        // pattern.
        if (c == u'"' || c == u'\'') {
            const int end = pattern.indexOf(c, i + 1);
            out += end < 0 ? pattern.mid(i + 1) : pattern.mid(i + 1, end - i - 1);
            i = end < 0 ? len : end + 1;
            continue;
        }
        if (lc == u'd') {
            out += run >= 2 ? two(d) : QString::number(d);
            lastWasHour = false;
        } else if (lc == u'm') {
            // An "m" after an hour means minutes: "hh:mm" at 9:05 gives "09:05", since the ":"
            // passes through the final else without clearing lastWasHour.
            if (lastWasHour)
                out += run >= 2 ? two(n) : QString::number(n);
            else
                out += run >= 2 ? two(mo) : QString::number(mo);
            lastWasHour = false;
        } else if (lc == u'y') {
            // Three or more y print the full year padded to four digits; one or two print only its
            // last two digits.
            out += run >= 3 ? QString::number(y).rightJustified(4, u'0') : two(y % 100);
            lastWasHour = false;
        } else if (lc == u'h') {
            out += run >= 2 ? two(h) : QString::number(h);
            lastWasHour = true;
        } else if (lc == u'n') {
            out += run >= 2 ? two(n) : QString::number(n);
            lastWasHour = false;
        } else if (lc == u's') {
            out += run >= 2 ? two(s) : QString::number(s);
            lastWasHour = false;
        } else if (lc == u'z') {
            out += run >= 3 ? QString::number(z).rightJustified(3, u'0') : QString::number(z);
            lastWasHour = false;
        } else if (c == u'/') {
            out += QString(run, u'.');
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

} // namespace rtl
