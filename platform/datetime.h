#pragma once
// Dates and times as the program keeps them: a TDateTime is a double counting
// days since 1899-12-30 00:00, the fraction being the time of day. Track times
// are UTC and carry whole days for midnight roll-overs.

#include <QString>
#include <cstdint>

namespace rtl {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;

// Raise EConvertError (rtl.h) for impossible dates or times, as the original
// runtime's date error did.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result);

// The value is rounded to the millisecond before it is split, so that a time
// built from 10:20:30 reads back as 30 s and not 29.999.
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime dt, int &year, int &month, int &day,
                    int &hour, int &min, int &sec, int &msec);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Whole days and time of day (the time part is taken positive for dates
// before 1899-12-30, as the original did).
double DateOf(TDateTime dt);
double TimeOf(TDateTime dt);

TDateTime Now();      // local clock
TDateTime NowUtc();

// Short date of the program: "dd.MM.yyyy".
QString DateToStr(TDateTime dt);
// Time of day: "HH:mm:ss" (hours with two digits).
QString TimeToStr(TDateTime dt);
// Short date and time; the time is left out at exact midnight.
QString DateTimeToStr(TDateTime dt);
// Reads "d.M.yyyy" (one or two digits for day and month, two- or four-digit
// year); raises EConvertError "'text' is not a valid date".
TDateTime StrToDate(const QString &text);
bool TryStrToDate(const QString &text, TDateTime &result);

// Formatting with the original's pattern letters: d dd m mm yy yyyy for the
// date, h hh n nn s ss z zzz for the time, "." ":" "/" and quoted text as
// literals (the "/" and ":" separators are written as "." and ":").
QString FormatDateTime(const QString &pattern, TDateTime dt);

} // namespace rtl
