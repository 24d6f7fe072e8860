// Dates as the engine's values carry them: a double counting days since 30 December 1899,
// the fraction being the time of day. The calendar and the formatter are the program's own
// (framework/core/date_time.h, format_settings.h); the SQL dialect adds its settings (the short
// date format, a pattern such as "yyyy-MM-dd", "dd/MM/yyyy" or "M/d/yy") and its reading of
// date texts.
#pragma once

#include <memory>
#include <string>

namespace ll::sql {

struct TSqlFormatSettings {
  std::string shortDateFormat = "yyyy-MM-dd";
  std::string longTimeFormat = "hh:nn:ss";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
};

// The dialect's default settings, shared and never changed. Settings belong to whoever runs
// SQL (a query takes the program's formats, `tarnsql --date-format` gives its script processor
// its own) and reach every function through the statement's environment (TExecEnv::fs) and
// every stored value through the catalog (ICatalog::Formats); these serve what has none.
const std::shared_ptr<const TSqlFormatSettings>& DefaultSqlFormats();

double EncodeDate(int year, int month, int day);  // no validation
bool TryEncodeDate(int year, int month, int day, double& out);
double EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(double dateTime, int& year, int& month, int& day);
void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& msec);
int DayOfWeekMonday1(double dateTime);  // 1 = Monday ... 7 = Sunday
int DayOfYear(double dateTime);

// Formats with the program's date patterns (framework/core/format_settings.h): yyyy yy m mm mmm
// mmmm d dd ddd dddd h hh n nn s ss am/pm ampm, text in quotes literal; "M" and "m" both mean
// month except right after an hour ("nn" minute). "ampm" writes the settings' AM and PM texts.
std::string FormatDateTimeText(const std::string& format, double dateTime,
                               const TSqlFormatSettings& fs);

std::string DateToText(double dateTime, const TSqlFormatSettings& fs);
std::string TimeToText(double dateTime, const TSqlFormatSettings& fs);
std::string DateTimeToText(double dateTime, const TSqlFormatSettings& fs);

// Text to date by the short date format's order of year, month and day; any non-digit
// separates the numbers. Two-digit years fall in 1950..2049.
bool TryTextToDate(const std::string& text, const TSqlFormatSettings& fs, double& out);
bool TryTextToTime(const std::string& text, const TSqlFormatSettings& fs, double& out);
// A date, optionally followed by a blank and a time.
bool TryTextToDateTime(const std::string& text, const TSqlFormatSettings& fs, double& out);

// ISO forms for output: yyyy-mm-dd, hh:nn:ss, yyyy-mm-dd hh:nn:ss.
std::string IsoDate(double dateTime);
std::string IsoTime(double dateTime);
std::string IsoDateTime(double dateTime);

}  // namespace ll::sql
