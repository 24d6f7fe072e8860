/*
 * Formats and reads dates, times, floating-point and integer values according to a FormatSettings,
 * with one process-wide settings object returned by Formats. Date-time output interprets a pattern
 * run by run of repeated letters and may expand the settings' own short and long patterns, at most
 * two levels deep. Reading scans numbers and separators left to right, orders day, month and year
 * by the short date pattern, and requires the whole text to be consumed. FormatFloat picks the
 * positive, negative or zero section of a ';'-separated pattern, rounds with snprintf, then pads,
 * trims and groups the digits.
 */
#include "framework/core/format_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/calendar_names.h"
#include "framework/core/exceptions_convert.h"

namespace ll {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The caller must pass at <= s.size(); the unsigned subtraction only has meaning then.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[at + i]) != Lower(prefix[i])) return false;
  return true;
}

// At least two digits: 7 gives "07", while 123 stays "123".
std::string Pad2(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Whether the pattern holds an AM/PM marker outside quotes (then hours are 12-hour).
bool HasAmPm(std::string_view p) {
  // Text inside single or double quotes is skipped, so a quoted "am/pm" prints literally without
  // switching the hours to the 12-hour clock.
  char quote = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (quote) {
      if (p[i] == quote) quote = 0;
      continue;
    }
    if (p[i] == '\'' || p[i] == '"') {
      quote = p[i];
      continue;
    }
    if (StartsWithNoCase(p, i, "am/pm") || StartsWithNoCase(p, i, "a/p") ||
        StartsWithNoCase(p, i, "ampm"))
      return true;
  }
  return false;
}

// Decodes the value once and walks the pattern in runs of one letter repeated ignoring case; each
// case sets run to how many letters it consumes. depth stops the expansion of settings patterns
// after two nested levels, so a settings pattern that refers to itself cannot recurse without end.
void AppendFormatted(std::string& out, std::string_view p, TDateTime value,
                     const FormatSettings& fs, int depth) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  bool twelveHour = HasAmPm(p);
  char lastSpecifier = 0;
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    char lc = Lower(c);
    size_t run = 1;
    while (i + run < p.size() && Lower(p[i + run]) == lc) ++run;
    switch (lc) {
      // Quoted text is copied without its quotes, and an unterminated quote copies to the end;
      // continue skips the shared i += run.
      case '\'':
      case '"': {
        size_t end = p.find(c, i + 1);
        if (end == std::string_view::npos) end = p.size();
        out.append(p.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      case 'd':
        // d to dddd give the day, the padded day, and the short and long day name; ddddd inserts
        // the short date pattern and six or more the long one.
        if (run == 1) out += std::to_string(day);
        else if (run == 2) out += Pad2(day);
        else if (run == 3) out += kShortDayNames[DayOfWeek(value) - 1];
        else if (run == 4) out += kLongDayNames[DayOfWeek(value) - 1];
        else if (depth < 2)
          AppendFormatted(out, run == 5 ? fs.ShortDateFormat : fs.LongDateFormat, value, fs,
                          depth + 1);
        lastSpecifier = 'd';
        break;
      case 'm':
        // m or mm right after an hour is minutes: in "hh:mm" the ':' case leaves lastSpecifier at
        // 'h'. Month names are skipped when DecodeDate gave month 0.
        if (run <= 2 && lastSpecifier == 'h') {
          out += run == 1 ? std::to_string(minute) : Pad2(minute);
          lastSpecifier = 'n';
        } else {
          if (run == 1) out += std::to_string(month);
          else if (run == 2) out += Pad2(month);
          else if (month >= 1) out += run == 3 ? kShortMonthNames[month - 1] : kLongMonthNames[month - 1];
          lastSpecifier = 'm';
        }
        break;
      case 'y': {
        char buf[16];
        // One or two y give the last two digits (2024 gives "24"); three or more give four digits.
        if (run <= 2) std::snprintf(buf, sizeof buf, "%02d", year % 100);
        else std::snprintf(buf, sizeof buf, "%04d", year);
        out += buf;
        lastSpecifier = 'y';
        break;
      }
      case 'h': {
        int h = hour;
        // The 12-hour clock applies when the pattern has an AM/PM marker: hour 0 shows as 12 and
        // 13 as 1.
        if (twelveHour) {
          h = hour % 12;
          if (h == 0) h = 12;
        }
        out += run == 1 ? std::to_string(h) : Pad2(h);
        // At most two letters are consumed; in "hhh" the third h starts a new run, so 9 o'clock
        // prints "099".
        run = std::min<size_t>(run, 2);
        lastSpecifier = 'h';
        break;
      }
      case 'n':
        out += run == 1 ? std::to_string(minute) : Pad2(minute);
        run = std::min<size_t>(run, 2);
        lastSpecifier = 'n';
        break;
      case 's':
        out += run == 1 ? std::to_string(second) : Pad2(second);
        run = std::min<size_t>(run, 2);
        lastSpecifier = 's';
        break;
      case 'z': {
        char buf[16];
        // Three or more z give three padded digits and consume three; fewer give the plain number
        // and consume one.
        std::snprintf(buf, sizeof buf, run >= 3 ? "%03d" : "%d", msec);
        out += buf;
        run = run >= 3 ? 3 : 1;
        break;
      }
      case 't':
        // t is the short time pattern; tt or longer is the long one.
        if (depth < 2)
          AppendFormatted(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                          depth + 1);
        run = std::min<size_t>(run, 2);
        break;
      case 'c':
        if (depth < 2) {
          AppendFormatted(out, fs.ShortDateFormat, value, fs, depth + 1);
          // c is the short date, followed by the long time only when the time is not exactly
          // midnight.
          if (hour || minute || second || msec) {
            out += ' ';
            AppendFormatted(out, fs.LongTimeFormat, value, fs, depth + 1);
          }
        }
        run = 1;
        break;
      case 'a':
        // am/pm and a/p take their letter case from the pattern's first letter; ampm uses the
        // settings' strings; any other a is literal.
        if (StartsWithNoCase(p, i, "am/pm")) {
          bool upper = std::isupper(static_cast<unsigned char>(p[i]));
          out += hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
          run = 5;
        } else if (StartsWithNoCase(p, i, "a/p")) {
          bool upper = std::isupper(static_cast<unsigned char>(p[i]));
          out += hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
          run = 3;
        } else if (StartsWithNoCase(p, i, "ampm")) {
          out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
          run = 4;
        } else {
          out += c;
          run = 1;
        }
        break;
      case '/':
        // '/' and ':' print the settings' separators rather than themselves.
        out += fs.DateSeparator;
        run = 1;
        break;
      case ':':
        out += fs.TimeSeparator;
        run = 1;
        break;
      default:
        // Any other character is a literal, copied one at a time.
        out += c;
        run = 1;
        break;
    }
    i += run;
  }
}

enum class DateOrder { MDY, DMY, YMD };

// The first d, y or m in the pattern decides the order: "dd/mm/yyyy" is DMY and "yyyy/mm/dd" is
// YMD; a pattern with none gives MDY.
DateOrder GetDateOrder(std::string_view pattern) {
  for (char c : pattern) {
    char l = Lower(c);
    if (l == 'd') return DateOrder::DMY;
    if (l == 'y') return DateOrder::YMD;
    if (l == 'm') return DateOrder::MDY;
  }
  return DateOrder::MDY;
}

// Only spaces count as blanks.
void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Reads one to nine digits; a tenth digit fails the scan, which keeps the value inside int. digits
// reports the width, used to recognise a two-digit year.
bool ScanNumber(std::string_view s, size_t& pos, int& value, int& digits) {
  SkipBlanks(s, pos);
  size_t start = pos;
  int64_t v = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 9) {
    v = v * 10 + (s[pos] - '0');
    ++pos;
  }
  digits = static_cast<int>(pos - start);
  if (digits == 0) return false;
  if (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) return false;
  value = static_cast<int>(v);
  return true;
}

bool ScanChar(std::string_view s, size_t& pos, char c) {
  SkipBlanks(s, pos);
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// Two numbers give day and month in the current year (month first unless the order is DMY, so YMD
// also reads month then day); three numbers follow the order fully. Blanks may surround the
// numbers and separators.
bool ScanDate(std::string_view s, size_t& pos, TDateTime& out, const FormatSettings& fs) {
  int n1, n2, n3 = 0, d1, d2, d3 = 0;
  if (!ScanNumber(s, pos, n1, d1) || !ScanChar(s, pos, fs.DateSeparator) ||
      !ScanNumber(s, pos, n2, d2))
    return false;
  int year, month, day, yearDigits;
  int currentYear, cm, cd;
  // The current year comes through Date, so a test clock applies.
  DecodeDate(Date(), currentYear, cm, cd);
  DateOrder order = GetDateOrder(fs.ShortDateFormat);
  if (ScanChar(s, pos, fs.DateSeparator)) {
    if (!ScanNumber(s, pos, n3, d3)) return false;
    switch (order) {
      case DateOrder::MDY: month = n1; day = n2; year = n3; yearDigits = d3; break;
      case DateOrder::DMY: day = n1; month = n2; year = n3; yearDigits = d3; break;
      default: year = n1; yearDigits = d1; month = n2; day = n3; break;
    }
  } else {
    year = currentYear;
    yearDigits = 4;
    if (order == DateOrder::DMY) {
      day = n1;
      month = n2;
    } else {
      month = n1;
      day = n2;
    }
  }
  // With current year 2024 and a window of 50 the base is 1974: 30 becomes 2030 and 80 becomes
  // 1980. A window of 0 keeps the current century. Years of three or more digits are taken as
  // written.
  if (yearDigits <= 2) {
    int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
    year += centuryBase / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && year < centuryBase) year += 100;
  }
  return TryEncodeDate(year, month, day, out);
}

bool ScanTime(std::string_view s, size_t& pos, TDateTime& out, const FormatSettings& fs) {
  // Hour and minute are required; seconds are optional, and milliseconds may follow the seconds
  // only, after the decimal separator, read as a whole number of milliseconds.
  int hour, minute = 0, second = 0, msec = 0, digits;
  if (!ScanNumber(s, pos, hour, digits)) return false;
  if (!ScanChar(s, pos, fs.TimeSeparator) || !ScanNumber(s, pos, minute, digits)) return false;
  if (ScanChar(s, pos, fs.TimeSeparator)) {
    if (!ScanNumber(s, pos, second, digits)) return false;
    if (ScanChar(s, pos, fs.DecimalSeparator) && !ScanNumber(s, pos, msec, digits)) return false;
  }
  SkipBlanks(s, pos);
  auto takeMarker = [&](std::string_view marker) {
    if (!marker.empty() && StartsWithNoCase(s, pos, marker)) {
      pos += marker.size();
      return true;
    }
    return false;
  };
  // Markers match ignoring case, the settings' strings first and then AM or PM; with a marker the
  // hour must be 1..12, so 12 AM becomes 0 and 1 PM becomes 13. Without a marker the hour is taken
  // as 0..23.
  if (takeMarker(fs.TimeAMString) || takeMarker("AM")) {
    if (hour > 12 || hour == 0) return false;
    if (hour == 12) hour = 0;
  } else if (takeMarker(fs.TimePMString) || takeMarker("PM")) {
    if (hour > 12 || hour == 0) return false;
    if (hour < 12) hour += 12;
  }
  return TryEncodeTime(hour, minute, second, msec, out);
}

// pos is a copy: trailing spaces are accepted without moving the caller's position.
bool AtEnd(std::string_view s, size_t pos) {
  SkipBlanks(s, pos);
  return pos == s.size();
}

// One settings object for the process, built on first use; Formats hands out references to it, so
// every caller sees changes.
FormatSettings& Storage() {
  static FormatSettings settings;
  return settings;
}

}  // namespace

FormatSettings& Formats() { return Storage(); }
void ResetFormats() { Storage() = FormatSettings(); }

std::string FormatDateTime(std::string_view pattern, TDateTime value, const FormatSettings& fs) {
  std::string out;
  // An empty pattern means "c": the short date, plus the long time when it is not midnight.
  if (pattern.empty()) pattern = "c";
  AppendFormatted(out, pattern, value, fs, 0);
  return out;
}

std::string DateToStr(TDateTime value, const FormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}
std::string TimeToStr(TDateTime value, const FormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}
std::string DateTimeToStr(TDateTime value, const FormatSettings& fs) {
  return FormatDateTime("c", value, fs);
}

bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs) {
  size_t pos = 0;
  TDateTime d;
  if (!ScanDate(text, pos, d, fs) || !AtEnd(text, pos)) return false;
  out = d;
  return true;
}

TDateTime StrToDate(std::string_view text, const FormatSettings& fs) {
  TDateTime d;
  if (!TryStrToDate(text, d, fs))
    throw EConvertError("'" + std::string(text) + "' is not a valid date");
  return d;
}

bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs) {
  size_t pos = 0;
  TDateTime t;
  if (!ScanTime(text, pos, t, fs) || !AtEnd(text, pos)) return false;
  out = t;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs) {
  size_t pos = 0;
  TDateTime d = 0, t = 0;
  // A date may stand alone or be followed by a time. The time's milliseconds replace the stamp's,
  // so a negative day still reads forwards; text that does not begin with a date is read again
  // from the start as a time alone.
  if (ScanDate(text, pos, d, fs)) {
    if (AtEnd(text, pos)) {
      out = d;
      return true;
    }
    if (!ScanTime(text, pos, t, fs) || !AtEnd(text, pos)) return false;
    TTimeStamp ds = DateTimeToTimeStamp(d);
    ds.Time = DateTimeToTimeStamp(t).Time;
    out = TimeStampToDateTime(ds);
    return true;
  }
  return TryStrToTime(text, out, fs);
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs) {
  TDateTime d;
  if (!TryStrToDateTime(text, d, fs))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return d;
}

std::string FloatToStr(double value, const FormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);  // 15 significant digits
  // buf: [-]d.dddddddddddddde[+-]xx
  std::string s(buf);
  // digits holds the 15 significant digits with trailing zeros removed, and exponent is the power
  // of ten of the first one.
  size_t ePos = s.find('e');
  int exponent = std::atoi(s.c_str() + ePos + 1);
  bool negative = s[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < ePos; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Exponent form for magnitudes of 1e15 and above or below 0.00001: 1.5e20 gives "1.5E20" and
  // 0.000001 gives "1E-6".
  if (exponent >= 15 || std::fabs(value) < 0.00001) {
    out += digits[0];
    if (digits.size() > 1) {
      out += fs.DecimalSeparator;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  // Below 1: 0.00123 has exponent -3, so two zeros follow the point, giving "0.00123".
  if (exponent < 0) {
    out += '0';
    out += fs.DecimalSeparator;
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // 1234.5 gives digits 12345 with four integer digits, so "1234.5"; 100 gives the single digit 1
  // padded to "100".
  size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out += digits.substr(0, intDigits);
    out += fs.DecimalSeparator;
    out += digits.substr(intDigits);
  }
  return out;
}

bool TryStrToFloat(std::string_view text, double& out, const FormatSettings& fs) {
  // Spaces are trimmed, and an empty or blank text fails.
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) return false;
  std::string s(text.substr(b, e - b));
  // Only the settings' decimal separator is read as the point; a '.' fails when another separator
  // is set.
  for (char& c : s) {
    if (c == fs.DecimalSeparator) c = '.';
    else if (c == '.') return false;
  }
  const char* first = s.c_str();
  // std::from_chars takes no leading '+', so one is skipped; the whole remaining text must form
  // the number.
  if (*first == '+') ++first;
  double v;
  auto [ptr, ec] = std::from_chars(first, s.c_str() + s.size(), v);
  if (ec != std::errc() || ptr != s.c_str() + s.size()) return false;
  out = v;
  return true;
}

double StrToFloat(std::string_view text, const FormatSettings& fs) {
  double v;
  if (!TryStrToFloat(text, v, fs))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

bool TryStrToInt(std::string_view text, int64_t& out) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) return false;
  std::string s(text.substr(b, e - b));
  const char* first = s.c_str();
  if (*first == '+') ++first;
  int64_t v;
  // Values outside int64_t fail through the error code of from_chars.
  auto [ptr, ec] = std::from_chars(first, s.c_str() + s.size(), v);
  if (ec != std::errc() || ptr != s.c_str() + s.size()) return false;
  out = v;
  return true;
}

int64_t StrToInt(std::string_view text) {
  int64_t v;
  if (!TryStrToInt(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

}  // namespace ll

namespace ll {
namespace {

// minFrac is the position of the last "0" after the point and maxFrac the count of digit places
// there: "0.0#" gives 1 and 2.
struct NumberPattern {
  std::string prefix, suffix;
  int minInt = 0;       // count of "0" before the point
  int minFrac = 0, maxFrac = 0;
  bool grouping = false;
  bool hasDigits = false;
};

// For "#,##0.00 'kg'" the result is an empty prefix, grouping, minInt 1, minFrac and maxFrac 2,
// and suffix " kg". Once another character ends the number, later digits and points become suffix
// text.
NumberPattern ParseSection(std::string_view s) {
  NumberPattern p;
  bool inNumber = false, afterNumber = false, afterPoint = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) end = s.size();
      std::string lit(s.substr(i + 1, end - i - 1));
      (inNumber || afterNumber ? p.suffix : p.prefix) += lit;
      if (inNumber) { inNumber = false; afterNumber = true; }
      i = end;
      continue;
    }
    if (!afterNumber && (c == '0' || c == '#' || c == '.' || c == ',')) {
      inNumber = true;
      p.hasDigits = true;
      if (c == '.') afterPoint = true;
      else if (c == ',') p.grouping = true;
      else if (afterPoint) {
        ++p.maxFrac;
        if (c == '0') p.minFrac = p.maxFrac;
      } else if (c == '0') {
        ++p.minInt;
      }
      continue;
    }
    if (inNumber) {
      inNumber = false;
      afterNumber = true;
    }
    (afterNumber ? p.suffix : p.prefix) += c;
  }
  return p;
}

// Puts the separator before each group of three digits counted from the right: "1234567" becomes
// "1,234,567".
std::string Group(const std::string& digits, char sep) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  // Sections are split at ';' outside quotes: positive, negative, zero.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (quote) {
      if (pattern[i] == quote) quote = 0;
    } else if (pattern[i] == '\'' || pattern[i] == '"') {
      quote = pattern[i];
    } else if (pattern[i] == ';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  if (pattern.empty()) return FloatToStr(value, fs);
  bool negative = value < 0;
  NumberPattern p = ParseSection(sections[0]);
  // The negative section is used only when present and not empty; it supplies its own sign, so no
  // minus is added.
  bool useNegSection = negative && sections.size() >= 2 && !sections[1].empty();
  if (useNegSection) p = ParseSection(sections[1]);
  // Rounding at the pattern's decimals decides whether the zero section applies.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", p.maxFrac, std::fabs(value) + 0.0);
  // Halves away from zero on the decimal digits: snprintf rounds the exact binary value, so a
  // decimal half such as 2.5 that is exact in binary would go to even; correct that case.
  {
    // For 0.125 with "0.00" the scaled value is 12.5, an exact half, so the value is printed again
    // as 0.13.
    double scaled = std::fabs(value) * std::pow(10.0, p.maxFrac);
    double fl = std::floor(scaled);
    if (scaled - fl == 0.5) std::snprintf(buf, sizeof buf, "%.*f", p.maxFrac,
                                          (fl + 1) / std::pow(10.0, p.maxFrac));
  }
  std::string fixed(buf);
  // A value that rounds to zero at the pattern's decimals, such as 0.001 with "0.00", uses the
  // zero section when one is given.
  bool isZero = fixed.find_first_not_of("0.") == std::string::npos;
  if (isZero && sections.size() >= 3 && !sections[2].empty()) {
    p = ParseSection(sections[2]);
    useNegSection = true;  // the zero section carries its own sign
    negative = false;
  }
  // A section without digit placeholders prints only its literal text.
  if (!p.hasDigits) return p.prefix + p.suffix;
  std::string intPart = fixed, fracPart;
  size_t dot = fixed.find('.');
  if (dot != std::string::npos) {
    intPart = fixed.substr(0, dot);
    fracPart = fixed.substr(dot + 1);
  }
  // Trailing zeros are removed down to minFrac, and leading zeros are dropped and then restored up
  // to minInt: 1234.5 with "#,##0.00" gives "1,234.50", and 0.5 with "#.##" gives the separator
  // followed by 5, with no integer digit.
  while (static_cast<int>(fracPart.size()) > p.minFrac && !fracPart.empty() &&
         fracPart.back() == '0')
    fracPart.pop_back();
  size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? "" : intPart.substr(firstNonZero);
  if (static_cast<int>(intPart.size()) < p.minInt)
    intPart.insert(0, p.minInt - intPart.size(), '0');
  if (p.grouping) intPart = Group(intPart, fs.ThousandSeparator);
  std::string out = p.prefix + intPart;
  if (!fracPart.empty()) {
    out += fs.DecimalSeparator;
    out += fracPart;
  }
  out += p.suffix;
  // No minus is added when the digits came out as zero, so -0.001 with "0.00" prints "0.00".
  if (negative && !useNegSection && !isZero) out.insert(0, "-");
  return out;
}

std::string FormatCurrencyText(double value, const FormatSettings& fs) {
  // The pattern groups thousands and shows CurrencyDecimals fixed places; the magnitude is
  // formatted and the sign goes before the currency string, so -1234.5 with two decimals and ','
  // and '.' as separators gives "-", then CurrencyString, then "1,234.50".
  std::string pattern = "#,##0";
  if (fs.CurrencyDecimals > 0) pattern += "." + std::string(fs.CurrencyDecimals, '0');
  std::string text = FormatFloat(pattern, std::fabs(value), fs);
  // Only '0', '.' and ',' count as zero text here.
  bool zero = text.find_first_not_of("0.,") == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + fs.CurrencyString + text;
}

}  // namespace ll
