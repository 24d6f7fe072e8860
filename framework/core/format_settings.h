// The process-wide format settings and the text forms of numbers and dates.
//
// Every date shown or read without a display format of its own uses the short date format. The
// user picks it from kDateFormatPatterns; until the main window is shown it is "MM/dd/yyyy" with
// the long date format "dddd, MMMM d yyyy".
//
// Patterns: d dd (day), ddd dddd (day names), ddddd dddddd (short/long date), m mm (month, or
// minutes right after an hour), mmm mmmm (month names), yy yyyy, h hh, n nn (minutes), s ss,
// z zzz (milliseconds), am/pm, a/p, ampm, "/" (date separator), ":" (time separator),
// c (short date and long time), text in single or double quotes. Letters match in any case.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "framework/core/date_time.h"

namespace ll {

struct FormatSettings {
  std::string ShortDateFormat = "MM/dd/yyyy";
  std::string LongDateFormat = "dddd, MMMM d yyyy";
  std::string ShortTimeFormat = "h:nn AMPM";
  std::string LongTimeFormat = "h:nn:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string CurrencyString = "$";
  int CurrencyDecimals = 2;
  // Two-digit years read as the year within this many years before the current year and the
  // rest of the century after it (50: in 2026, "76" is 1976 and "75" is 2075).
  int TwoDigitYearCenturyWindow = 50;
};

// The eight short date patterns the user may choose, in the order offered.
inline constexpr std::array<std::string_view, 8> kDateFormatPatterns = {
    "dd/MM/yyyy", "dd/MM/yy", "d/MM/yy", "d/M/yy", "MM/dd/yyyy", "MM/dd/yy", "MM/d/yy", "M/d/yy"};

// The process-wide settings (one thread uses them).
FormatSettings& Formats();
// Restores the start-up values.
void ResetFormats();

std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const FormatSettings& fs = Formats());
std::string DateToStr(TDateTime value, const FormatSettings& fs = Formats());
std::string TimeToStr(TDateTime value, const FormatSettings& fs = Formats());
// Date, and the long time when the value has a time of day.
std::string DateTimeToStr(TDateTime value, const FormatSettings& fs = Formats());

// Reads a date in the order of the short date format (day, month, year as its pattern has
// them), numbers separated by the date separator; a missing year is the current year; two-digit
// years follow the century window. False for anything else, including impossible dates.
bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs = Formats());
TDateTime StrToDate(std::string_view text, const FormatSettings& fs = Formats());
// A date optionally followed by a time (h:nn[:ss[.zzz]] [AM|PM]), or a time alone.
bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs = Formats());
TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs = Formats());
bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs = Formats());

// Shortest general form with up to 15 significant digits ("10", "12.5", "1E20").
std::string FloatToStr(double value, const FormatSettings& fs = Formats());
bool TryStrToFloat(std::string_view text, double& out, const FormatSettings& fs = Formats());
double StrToFloat(std::string_view text, const FormatSettings& fs = Formats());
// Number patterns: "0" digit, "#" optional digit, "." decimal point, "," thousands grouping,
// quoted or other text literal; up to three sections "positive;negative;zero". The value is
// rounded to the pattern's decimals, halves away from zero on its decimal digits.
std::string FormatFloat(std::string_view pattern, double value,
                        const FormatSettings& fs = Formats());
// Currency amount with the currency string and CurrencyDecimals ("$1,234.50", "-$0.50").
std::string FormatCurrencyText(double value, const FormatSettings& fs = Formats());
bool TryStrToInt(std::string_view text, int64_t& out);
int64_t StrToInt(std::string_view text);

}  // namespace ll
