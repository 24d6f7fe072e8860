// The time stamps of an outgoing message: the Date header and the time part of the message id.
//
// The Date text is "Wed, 9 Dec 2026 13:05:08 +1100": English day and month names, the day of
// the month without a leading zero, the local time with colons, then the zone. The zone is
// "GMT" when local time is UTC, otherwise "+" (ahead of UTC) or "-" (behind) with the hours and
// minutes of the offset as two digits each.
#pragma once

#include <ctime>
#include <string>

namespace ll {

// A local time with its offset from UTC (local minus UTC, in seconds).
struct TLocalTime {
  std::tm tm{};
  long utcOffsetSeconds = 0;
};

// The local time of `t` in the process's time zone.
TLocalTime LocalTimeOf(std::time_t t);

// "GMT", "+hhmm" or "-hhmm".
std::string FormatMailZone(long utcOffsetSeconds);

// The Date header text of `local`.
std::string FormatMailDate(const TLocalTime& local);

// "hhnn.ddmmyyyy" (hours, minutes, day, month, year), the time part of the message id.
std::string FormatMessageIdTime(const std::tm& local);

}  // namespace ll
