#include "engine/sql/date_time.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ll::sql {

const char* const kLongMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};
const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongDayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
const char* const kShortDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

TSqlFormatSettings& SqlFormatSettings() {
  static TSqlFormatSettings settings;
  return settings;
}

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kDelphiEpochFromUnix = 25569;  // 1970-01-01 as a day number

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Splits the day part and the time part of a date-time into whole days and milliseconds.
void Split(double dt, long long& days, long long& msOfDay) {
  if (!std::isfinite(dt) || std::fabs(dt) > 3e6) {
    days = 0;
    msOfDay = 0;
    return;
  }
  long long totalMs = std::llround(dt * 86400000.0);
  days = totalMs / 86400000;
  msOfDay = totalMs % 86400000;
  if (msOfDay < 0) {
    // Negative date-times keep the time as a positive fraction of the day.
    msOfDay = -msOfDay;
  }
}

std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

double EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) + kDelphiEpochFromUnix);
}

bool TryEncodeDate(int year, int month, int day, double& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  out = EncodeDate(year, month, day);
  return true;
}

double EncodeTime(int hour, int minute, int second, int msec) {
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(double dateTime, int& year, int& month, int& day) {
  long long days, ms;
  Split(dateTime, days, ms);
  CivilFromDays(days - kDelphiEpochFromUnix, year, month, day);
}

void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& msec) {
  long long days, ms;
  Split(dateTime, days, ms);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DayOfWeekMonday1(double dateTime) {
  long long days, ms;
  Split(dateTime, days, ms);
  // Day 0 (30 December 1899) was a Saturday.
  long long w = ((days + 5) % 7 + 7) % 7;  // 0 = Monday
  return static_cast<int>(w) + 1;
}

int DayOfYear(double dateTime) {
  int y, m, d;
  DecodeDate(dateTime, y, m, d);
  return static_cast<int>(DaysFromCivil(y, m, d) - DaysFromCivil(y, 1, 1)) + 1;
}

std::string FormatDateTimeText(const std::string& format, double dateTime,
                               const TSqlFormatSettings& fs) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(dateTime, y, mo, d);
  DecodeTime(dateTime, h, mi, s, ms);
  bool ampm = false;
  for (size_t i = 0; i + 1 < format.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(format[i])) == 'a' &&
        std::tolower(static_cast<unsigned char>(format[i + 1])) == 'm')
      ampm = true;
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + n])) == c)
      ++n;
    return n;
  };
  while (i < format.size()) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (format[i] == '"' || format[i] == '\'') {
      char q = format[i++];
      while (i < format.size() && format[i] != q) out += format[i++];
      if (i < format.size()) ++i;
      continue;
    }
    if (c == 'y') {
      size_t n = run('y');
      char b[16];
      if (n <= 2)
        std::snprintf(b, sizeof b, "%02d", y % 100);
      else
        std::snprintf(b, sizeof b, "%04d", y);
      out += b;
      i += n;
    } else if (c == 'm' && !afterHour) {
      size_t n = run('m');
      if (n == 1) out += std::to_string(mo);
      else if (n == 2) out += Two(mo);
      else if (n == 3) out += kShortMonthNames[mo - 1];
      else out += kLongMonthNames[mo - 1];
      i += n;
    } else if (c == 'n' || (c == 'm' && afterHour)) {
      size_t n = run(c);
      out += n == 1 ? std::to_string(mi) : Two(mi);
      i += n;
      afterHour = false;
    } else if (c == 'd') {
      size_t n = run('d');
      int w = DayOfWeekMonday1(dateTime) - 1;
      if (n == 1) out += std::to_string(d);
      else if (n == 2) out += Two(d);
      else if (n == 3) out += kShortDayNames[w];
      else out += kLongDayNames[w];
      i += n;
    } else if (c == 'h') {
      size_t n = run('h');
      int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
      out += n == 1 ? std::to_string(hh) : Two(hh);
      i += n;
      afterHour = true;
      continue;
    } else if (c == 's') {
      size_t n = run('s');
      out += n == 1 ? std::to_string(s) : Two(s);
      i += n;
    } else if (c == 'a' && i + 5 <= format.size() &&
               (format.compare(i, 5, "am/pm") == 0 || format.compare(i, 5, "AM/PM") == 0)) {
      out += h < 12 ? fs.timeAMString : fs.timePMString;
      i += 5;
    } else if (c == 'a' && i + 4 <= format.size() &&
               (format.compare(i, 4, "ampm") == 0 || format.compare(i, 4, "AMPM") == 0)) {
      out += h < 12 ? fs.timeAMString : fs.timePMString;
      i += 4;
    } else {
      out += format[i++];
      continue;
    }
    afterHour = false;
  }
  return out;
}

std::string DateToText(double dateTime, const TSqlFormatSettings& fs) {
  return FormatDateTimeText(fs.shortDateFormat, dateTime, fs);
}

std::string TimeToText(double dateTime, const TSqlFormatSettings& fs) {
  return FormatDateTimeText(fs.longTimeFormat, dateTime, fs);
}

std::string DateTimeToText(double dateTime, const TSqlFormatSettings& fs) {
  long long days, ms;
  Split(dateTime, days, ms);
  if (ms == 0) return DateToText(dateTime, fs);
  return DateToText(dateTime, fs) + " " + TimeToText(dateTime, fs);
}

namespace {

// The order in which year, month and day appear in a date pattern ("ymd", "dmy", "mdy").
std::string DateOrder(const std::string& format) {
  std::string order;
  for (char ch : format) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if ((c == 'y' || c == 'm' || c == 'd') && order.find(c) == std::string::npos) order += c;
  }
  if (order.size() != 3) order = "ymd";
  return order;
}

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
  if (rest != text.size() || n.size() != 3) return false;
  std::string order = DateOrder(fs.shortDateFormat);
  long long y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'y') y = n[k];
    if (order[k] == 'm') m = n[k];
    if (order[k] == 'd') d = n[k];
  }
  if (y < 100 && text.find_first_not_of(" ") != std::string::npos) {
    // A two-digit year (written with at most two digits) lies in 1950..2049.
    y += y < 50 ? 2000 : 1900;
  }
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
  if (used != t.size() || n.size() < 2) return false;
  long long h = n[0], mi = n[1], s = n.size() > 2 ? n[2] : 0;
  if (pm >= 0) {
    if (h < 1 || h > 12) return false;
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
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, mi, s);
  return b;
}

std::string IsoDateTime(double dateTime) { return IsoDate(dateTime) + " " + IsoTime(dateTime); }

}  // namespace ll::sql
