/*
 * Adapts the framework calendar and formatter to the dialect's date values and settings, and reads
 * date and time texts. Every decode and format first passes the value through InCalendar, so
 * non-finite or out-of-range values act like day 0 and never reach the calendar. Reading splits
 * the text into digit runs with Numbers and places them in the order DateOrder takes from the
 * short date format. TryTextToDateTime builds a date-time by adding the date's whole days to the
 * time's fraction. The ISO functions ignore the settings and always print fixed-width fields.
 */
#include "engine/sql/date_time.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/core/date_time.h"
#include "framework/core/format_settings.h"

namespace ll::sql {

// A function-local static is built once, on the first call, and C++11 makes that initialisation
// thread-safe. Every call returns the same pointer, so callers may keep the reference.
const std::shared_ptr<const TSqlFormatSettings>& DefaultSqlFormats() {
  static const std::shared_ptr<const TSqlFormatSettings> defaults =
      std::make_shared<const TSqlFormatSettings>();
  return defaults;
}

// The calendar and the date formatter are the program's own (framework/core); this file adds
// the dialect's settings and its way of reading dates.
namespace {

// 1 January of year 1 and the day after 31 December 9999, as date-times.
constexpr double kFirstDay = -693593.0, kPastLastDay = 2958466.0;

// Values outside the calendar (not finite, before year 1, after 9999) read as day 0.
double InCalendar(double dateTime) {
  // For example, NaN or 3000000.0 gives 0.0, which the calendar reads as 30 December 1899 at
  // midnight.
  return std::isfinite(dateTime) && dateTime >= kFirstDay && dateTime < kPastLastDay ? dateTime
                                                                                     : 0.0;
}

// Only the formats and AM/PM texts come from the settings. The separators are fixed here because
// TSqlFormatSettings carries none.
FormatSettings AsFormatSettings(const TSqlFormatSettings& fs) {
  FormatSettings out;
  out.ShortDateFormat = fs.shortDateFormat;
  out.LongTimeFormat = fs.longTimeFormat;
  out.TimeAMString = fs.timeAMString;
  out.TimePMString = fs.timePMString;
  out.DateSeparator = '/';
  out.TimeSeparator = ':';
  return out;
}

}  // namespace

double EncodeDate(int year, int month, int day) { return ll::EncodeDate(year, month, day); }

bool TryEncodeDate(int year, int month, int day, double& out) {
  return ll::TryEncodeDate(year, month, day, out);
}

// Milliseconds since midnight over milliseconds per day: 12:00:00.000 gives 43200000 / 86400000 =
// 0.5. There is no range check, so hour 25 yields a value above 1.
double EncodeTime(int hour, int minute, int second, int msec) {
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(double dateTime, int& year, int& month, int& day) {
  ll::DecodeDate(InCalendar(dateTime), year, month, day);
}

void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& msec) {
  ll::DecodeTime(InCalendar(dateTime), hour, minute, second, msec);
}

int DayOfWeekMonday1(double dateTime) {
  // Worked: Sunday is 1, and (1 + 5) % 7 + 1 = 7. Monday is 2, and (2 + 5) % 7 + 1 = 1.
  return (ll::DayOfWeek(InCalendar(dateTime)) + 5) % 7 + 1;  // Sunday 1 .. Saturday 7 -> Monday 1
}

int DayOfYear(double dateTime) {
  int y, m, d;
  DecodeDate(dateTime, y, m, d);
  // Days since 1 January of the same year, plus one: 1 February gives 31 + 1 = 32.
  return static_cast<int>(ll::EncodeDate(y, m, d) - ll::EncodeDate(y, 1, 1)) + 1;
}

std::string FormatDateTimeText(const std::string& format, double dateTime,
                               const TSqlFormatSettings& fs) {
  // An empty pattern yields empty text without calling the formatter.
  if (format.empty()) return {};
  return FormatDateTime(format, InCalendar(dateTime), AsFormatSettings(fs));
}

std::string DateToText(double dateTime, const TSqlFormatSettings& fs) {
  return FormatDateTimeText(fs.shortDateFormat, dateTime, fs);
}

std::string TimeToText(double dateTime, const TSqlFormatSettings& fs) {
  return FormatDateTimeText(fs.longTimeFormat, dateTime, fs);
}

std::string DateTimeToText(double dateTime, const TSqlFormatSettings& fs) {
  int h, mi, s, ms;
  DecodeTime(dateTime, h, mi, s, ms);
  // Only exact midnight drops the time: 45000.0 prints the date alone, while 45000.5 prints the
  // date, a blank and the time.
  if (h == 0 && mi == 0 && s == 0 && ms == 0) return DateToText(dateTime, fs);
  return DateToText(dateTime, fs) + " " + TimeToText(dateTime, fs);
}

namespace {

// The order in which year, month and day appear in a date pattern ("ymd", "dmy", "mdy").
std::string DateOrder(const std::string& format) {
  // Keeps the first occurrence of each letter, ignoring case: "dd/MM/yyyy" gives "dmy" and
  // "M/d/yy" gives "mdy". A pattern lacking any of the three letters falls back to "ymd".
  std::string order;
  for (char ch : format) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if ((c == 'y' || c == 'm' || c == 'd') && order.find(c) == std::string::npos) order += c;
  }
  if (order.size() != 3) order = "ymd";
  return order;
}

// Skips leading blanks, then reads up to maxCount digit runs, each separated by exactly one '-',
// '/', '.' or ':'. It stops at any other character and reports the stopping offset in `consumed`.
// A run longer than 9 digits returns an empty list and leaves `consumed` as it was, which keeps
// every value within int. Example: "2024-05-17" gives {2024, 5, 17} and consumed 10.
std::vector<long long> Numbers(const std::string& text, size_t& consumed, size_t maxCount) {
  std::vector<long long> nums;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  while (i < text.size() && nums.size() < maxCount) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) break;
    long long v = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      if (++digits > 9) return {};
      v = v * 10 + (text[i] - '0');
      ++i;
    }
    nums.push_back(v);
    // Stopping here leaves a separator after the last number unconsumed. "1/2/3/" therefore stops
    // at the final '/', and TryTextToDate rejects it.
    if (nums.size() == maxCount) break;
    if (i < text.size() && (text[i] == '-' || text[i] == '/' || text[i] == '.' ||
                            text[i] == ':'))
      ++i;
    else
      break;
  }
  consumed = i;
  return nums;
}

}  // namespace

bool TryTextToDate(const std::string& text, const TSqlFormatSettings& fs, double& out) {
  size_t used = 0;
  std::vector<long long> n = Numbers(text, used, 3);
  size_t rest = used;
  while (rest < text.size() && text[rest] == ' ') ++rest;
  // Exactly three numbers are required, and only blanks may follow them.
  if (rest != text.size() || n.size() != 3) return false;
  std::string order = DateOrder(fs.shortDateFormat);
  long long y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'y') y = n[k];
    if (order[k] == 'm') m = n[k];
    if (order[k] == 'd') d = n[k];
  }
  // Any year below 100 is shifted: 24 becomes 2024, 73 becomes 1973 and 0 becomes 2000.
  if (y < 100 && text.find_first_not_of(" ") != std::string::npos) {
    // A two-digit year (written with at most two digits) lies in 1950..2049.
    y += y < 50 ? 2000 : 1900;
  }
  // TryEncodeDate does the range checks, so month 13 or 30 February fails here. Values have at
  // most 9 digits, so the casts to int keep them.
  return TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), out);
}

bool TryTextToTime(const std::string& text, const TSqlFormatSettings& fs, double& out) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  int pm = -1;
  auto endsWith = [&](const std::string& w) {
    if (w.empty() || t.size() < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(t[t.size() - w.size() + k])) !=
          std::toupper(static_cast<unsigned char>(w[k])))
        return false;
    return true;
  };
  // PM is tested before AM. The match ignores case and the suffix is cut off before the numbers
  // are read.
  if (endsWith(fs.timePMString)) {
    pm = 1;
    t.resize(t.size() - fs.timePMString.size());
  } else if (endsWith(fs.timeAMString)) {
    pm = 0;
    t.resize(t.size() - fs.timeAMString.size());
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t used = 0;
  std::vector<long long> n = Numbers(t, used, 3);
  // Accepts hh:nn or hh:nn:ss, with nothing else left over once the suffix and trailing blanks are
  // removed.
  if (used != t.size() || n.size() < 2) return false;
  long long h = n[0], mi = n[1], s = n.size() > 2 ? n[2] : 0;
  if (pm >= 0) {
    if (h < 1 || h > 12) return false;
    // With a suffix the hour must be 1..12: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
    h = h % 12 + (pm == 1 ? 12 : 0);
  }
  if (h > 23 || mi > 59 || s > 59) return false;
  out = EncodeTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s), 0);
  return true;
}

bool TryTextToDateTime(const std::string& text, const TSqlFormatSettings& fs, double& out) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // The text is split at the first blank after trimming. "2024-05-17 10:30 PM" gives the date
  // "2024-05-17" and the time "10:30 PM". Without a blank the date is tried first, then the time;
  // a time alone yields just the fraction of day 0.
  size_t blank = t.find(' ');
  if (blank == std::string::npos) {
    if (TryTextToDate(t, fs, out)) return true;
    return TryTextToTime(t, fs, out);
  }
  double d, tm;
  if (!TryTextToDate(t.substr(0, blank), fs, d)) return false;
  if (!TryTextToTime(t.substr(blank + 1), fs, tm)) return false;
  out = d + tm;
  return true;
}

// The value is decoded through InCalendar, so an out-of-range value prints as 1899-12-30.
std::string IsoDate(double dateTime) {
  int y, m, d;
  DecodeDate(dateTime, y, m, d);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

std::string IsoTime(double dateTime) {
  int h, mi, s, ms;
  DecodeTime(dateTime, h, mi, s, ms);
  char b[32];
  // Milliseconds are decoded but not printed.
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, mi, s);
  return b;
}

std::string IsoDateTime(double dateTime) { return IsoDate(dateTime) + " " + IsoTime(dateTime); }

}  // namespace ll::sql
