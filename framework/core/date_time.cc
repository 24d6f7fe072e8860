/*
 * Converts between calendar dates, times of day and the floating day count, and between that count
 * and the storage engine's day-and-millisecond stamps. Encoding goes through a count of days from
 * 1970, shifted by the engine day of 1 January 1970 and then by kDateDelta. Decoding first rounds
 * a value to a TTimeStamp and reads every field from that stamp, so the date and time parts agree
 * after rounding. Now reads a replaceable clock function and falls back to the local system time.
 */
#include "framework/core/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "framework/core/calendar_names.h"
#include "framework/core/exceptions_convert.h"

namespace ll {

// Name tables indexed from zero: month minus one, and day of week minus one with Sunday first, as
// DayOfWeek numbers them.
const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};
const char* const kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

namespace {

// Days from 1 January 1970 for a proleptic Gregorian date (valid for year >= 1).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the previous year and the leap
  // day falls at the end of the counting year; era is the 400-year cycle of 146097 days, floored
  // for negative years.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // doy is the day within the March-based year; (153 * k + 2) / 5 gives the days before month k of
  // that year, e.g. April (k = 1) gives 155 / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: z counts days from 1 January 1970; yoe removes the cycle's leap days
// before dividing by 365, and the March-based months map back to 1..12, with January and February
// moved into the following calendar year.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Engine day count of 1 January 1970.
constexpr int64_t kUnixEpochDay = 719163;

// Built from the local calendar fields; only the sub-second part comes from the epoch count, taken
// modulo 1000.
TDateTime SystemClock() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms);
}

// Null means Now reads the system clock; it is set only through SetClockForTesting.
TClockFunction g_clock = nullptr;

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Returns 0 for a month outside 1..12, which makes IsValidDate reject it.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  // Years 1..9999 only; 29 February 1900 fails because 1900 is divisible by 100 but not by 400.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  // 30 December 1899 gives engine day 693594, equal to kDateDelta, so the result is 0.0; earlier
  // dates come out negative.
  int64_t engineDay = DaysFromCivil(year, month, day) + kUnixEpochDay;
  out = static_cast<double>(engineDay - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  // 6:00:00.000 gives 21600000 / 86400000 = 0.25.
  out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, msec, r))
    throw EConvertError("Invalid argument to time encode");
  return r;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // The date is the truncated part and the fraction is taken by magnitude, so -1.25 gives day -1
  // (engine day 693593) and 21600000 ms, matching the forward-counting fraction of negative
  // values.
  double whole = std::trunc(value);
  int64_t ms = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  int64_t date = static_cast<int64_t>(whole) + kDateDelta;
  if (ms >= kMSecsPerDay) {  // rounding reached the next midnight
    ms -= kMSecsPerDay;
    date += 1;
  }
  TTimeStamp s;
  s.Date = static_cast<int32_t>(date);
  s.Time = static_cast<int32_t>(ms);
  return s;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  double days = static_cast<double>(stamp.Date) - kDateDelta;
  double frac = static_cast<double>(stamp.Time) / kMSecsPerDay;
  // Negative day counts subtract the fraction, undoing the truncation above: day -1 with 6:00
  // gives -1.25.
  return days < 0 ? days - frac : days + frac;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  TTimeStamp s = DateTimeToTimeStamp(value);
  // Day counts of zero or less have no calendar date, so all three outputs become 0.
  if (s.Date <= 0) {
    year = month = day = 0;
    return;
  }
  CivilFromDays(s.Date - kUnixEpochDay, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  int32_t ms = DateTimeToTimeStamp(value).Time;
  hour = ms / 3600000;
  minute = ms / 60000 % 60;
  second = ms / 1000 % 60;
  msec = ms % 1000;
}

// Engine day 1, 1 January of year 1, gives 2 (Monday); day 693594 gives 693594 % 7 = 6, so 7
// (Saturday).
int DayOfWeek(TDateTime value) { return DateTimeToTimeStamp(value).Date % 7 + 1; }

TDateTime DateOf(TDateTime value) {
  TTimeStamp s = DateTimeToTimeStamp(value);
  s.Time = 0;
  // Goes through the rounded stamp, so a value less than half a millisecond before midnight yields
  // the next day.
  return TimeStampToDateTime(s);
}

TDateTime TimeOf(TDateTime value) {
  return static_cast<double>(DateTimeToTimeStamp(value).Time) / kMSecsPerDay;
}

int32_t DateTimeToDayCount(TDateTime value) { return DateTimeToTimeStamp(value).Date; }

TDateTime DayCountToDateTime(int32_t dayCount) { return static_cast<double>(dayCount) - kDateDelta; }

double DateTimeToMSecs(TDateTime value) {
  TTimeStamp s = DateTimeToTimeStamp(value);
  return static_cast<double>(s.Date) * kMSecsPerDay + s.Time;
}

TDateTime MSecsToDateTime(double msecs) {
  TTimeStamp s;
  // floor rather than truncation, so a negative count falls on the earlier day with a non-negative
  // remainder; rounding that remainder may reach a whole day, which is carried below.
  double day = std::floor(msecs / kMSecsPerDay);
  s.Date = static_cast<int32_t>(day);
  s.Time = static_cast<int32_t>(std::llround(msecs - day * kMSecsPerDay));
  if (s.Time >= kMSecsPerDay) {
    s.Time -= kMSecsPerDay;
    ++s.Date;
  }
  return TimeStampToDateTime(s);
}

// Date derives from Now, so a test clock fixes both.
TDateTime Now() { return g_clock ? g_clock() : SystemClock(); }
TDateTime Date() { return DateOf(Now()); }
void SetClockForTesting(TClockFunction clock) { g_clock = clock; }

}  // namespace ll
