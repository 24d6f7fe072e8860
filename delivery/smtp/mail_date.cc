/*
 * Formats the Date header and the message id's time stamp from local time. LocalTimeOf takes the
 * broken-down time and the zone offset from localtime_r. FormatMailDate prints the date with fixed
 * English names, then appends FormatMailZone's text.
 */
#include "delivery/smtp/mail_date.h"

#include <cstdio>
#include <cstdlib>

namespace ll {
namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

TLocalTime LocalTimeOf(std::time_t t) {
  TLocalTime local;
  localtime_r(&t, &local.tm);
  local.utcOffsetSeconds = local.tm.tm_gmtoff;
  return local;
}

std::string FormatMailZone(long utcOffsetSeconds) {
  // Zones are whole minutes; historic offsets with seconds are rounded to the nearest minute.
  long minutes = (std::labs(utcOffsetSeconds) + 30) / 60;
  if (minutes == 0) return "GMT";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%c%02ld%02ld", utcOffsetSeconds > 0 ? '+' : '-',
                minutes / 60 % 100, minutes % 60);
  return buffer;
}

std::string FormatMailDate(const TLocalTime& local) {
  const std::tm& t = local.tm;
  char buffer[64];
  // Weekday and month are folded into the tables' range, so an out-of-range tm value cannot index
  // past them.
  std::snprintf(buffer, sizeof buffer, "%s, %d %s %04d %02d:%02d:%02d ",
                kDayNames[(t.tm_wday % 7 + 7) % 7], t.tm_mday, kMonthNames[(t.tm_mon % 12 + 12) % 12],
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer + FormatMailZone(local.utcOffsetSeconds);
}

std::string FormatMessageIdTime(const std::tm& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d%02d.%02d%02d%04d", t.tm_hour, t.tm_min, t.tm_mday,
                t.tm_mon + 1, t.tm_year + 1900);
  return buffer;
}

}  // namespace ll
