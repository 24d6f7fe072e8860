// Dates and times.
//
// `TDateTime` is a floating-point count of days since 30 December 1899 (day 0); the fraction is
// the time of day. For days before that date the integral part is negative and the fraction
// still counts forwards from midnight: -1.25 is 29 December 1899 06:00.
//
// The storage engine keeps dates as a day count in which 1 January of year 1 is day 1, times as
// milliseconds since midnight, and date-times as day count * 86 400 000 + milliseconds.
#pragma once

#include <cstdint>

namespace ll {

using TDateTime = double;

// Day count of 30 December 1899 in the engine's numbering (1 January of year 1 is day 1).
inline constexpr int32_t kDateDelta = 693594;
inline constexpr int64_t kMSecsPerDay = 86400000;

struct TTimeStamp {
  int32_t Time = 0;  // milliseconds since midnight
  int32_t Date = 0;  // engine day count; 1 January of year 1 is day 1
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// Raise ll::EConvertError on impossible dates or times.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime DateOf(TDateTime value);  // midnight of the same day
TDateTime TimeOf(TDateTime value);  // the time of day alone, in [0, 1)

// Engine representations. A date-time rounds to the nearest millisecond.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
int32_t DateTimeToDayCount(TDateTime value);  // the date part only
TDateTime DayCountToDateTime(int32_t dayCount);
double DateTimeToMSecs(TDateTime value);  // day count * 86 400 000 + milliseconds of the day
TDateTime MSecsToDateTime(double msecs);

// The clock; tests may replace it.
using TClockFunction = TDateTime (*)();
TDateTime Now();
TDateTime Date();  // today at midnight
void SetClockForTesting(TClockFunction clock);  // nullptr restores the system clock

}  // namespace ll
