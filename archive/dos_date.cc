/*
 * Converts between time_t and the archive's packed DOS date-time, both as local time. PackDosDate
 * clamps years outside the format; DosDateToTime rejects impossible field values and leaves the
 * rest to mktime, which normalises dates such as 31 February.
 */
#include "archive/dos_date.h"

namespace ll::archive {

int32_t PackDosDate(time_t t) {
  struct tm lt;
  if (localtime_r(&t, &lt) == nullptr || lt.tm_year < 80) {
    return static_cast<int32_t>((0u << 25) | (1u << 21) | (1u << 16));
  }
  if (lt.tm_year > 80 + 127) {
    return static_cast<int32_t>((127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
  }
  // For 2024-03-15 14:30:17 the fields are year 44, month 3, day 15, hour 14, minute 30 and 8 for
  // the seconds, losing the odd second.
  uint32_t v = (uint32_t(lt.tm_year - 80) << 25) | (uint32_t(lt.tm_mon + 1) << 21) |
               (uint32_t(lt.tm_mday) << 16) | (uint32_t(lt.tm_hour) << 11) |
               (uint32_t(lt.tm_min) << 5) | uint32_t(lt.tm_sec / 2);
  return static_cast<int32_t>(v);
}

bool DosDateToTime(int32_t packed, time_t* out) {
  uint32_t v = static_cast<uint32_t>(packed);
  int year = int(v >> 25) + 1980;
  int month = int((v >> 21) & 0x0F);
  int day = int((v >> 16) & 0x1F);
  int hour = int((v >> 11) & 0x1F);
  int minute = int((v >> 5) & 0x3F);
  int second = int(v & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  struct tm lt = {};
  lt.tm_year = year - 1900;
  lt.tm_mon = month - 1;
  lt.tm_mday = day;
  lt.tm_hour = hour;
  lt.tm_min = minute;
  lt.tm_sec = second;
  lt.tm_isdst = -1;
  time_t t = mktime(&lt);
  if (t == static_cast<time_t>(-1)) return false;
  *out = t;
  return true;
}

}  // namespace ll::archive
