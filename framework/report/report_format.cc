#include "framework/report/report_format.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "framework/core/format_settings.h"
#include "framework/report/report_expression.h"

namespace ll::report {
namespace {

// Writes the sign and the digits of `magnitude` at `p`, a `separator` between groups of three
// when it is not '\0'; returns the end. `p` has room for 27 characters.
char* WriteWholePart(char* p, bool negative, uint64_t magnitude, char separator) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) *p++ = '-';
  for (int i = n - 1; i >= 0; --i) {
    *p++ = digits[i];
    if (separator && i > 0 && i % 3 == 0) *p++ = separator;
  }
  return p;
}

// "#,##0.00" and "0.00" over a Currency amount of whole cents, the commonest cell of a document,
// written straight from the fixed-point value. It gives what FormatFloat gives: with no third
// or fourth decimal there is nothing to round. Anything else returns false.
bool FormatWholeCents(const TVariant& value, std::string_view format, std::string& out) {
  bool grouped = format == "#,##0.00";
  if ((!grouped && format != "0.00") || value.VarType() != varCurrency) return false;
  int64_t raw = value.AsCurrency().Raw();
  if (raw % 100 != 0 || raw == INT64_MIN) return false;
  const FormatSettings& fs = Formats();
  bool negative = raw < 0;
  uint64_t cents = static_cast<uint64_t>(negative ? -raw : raw) / 100;
  // Put together in a buffer and assigned once.
  char text[64];
  char* p = WriteWholePart(text, negative, cents / 100, grouped ? fs.ThousandSeparator : '\0');
  *p++ = fs.DecimalSeparator;
  *p++ = static_cast<char>('0' + (cents % 100) / 10);
  *p++ = static_cast<char>('0' + cents % 10);
  out.assign(text, static_cast<size_t>(p - text));
  return true;
}

// "0.##" and "#,##0.##" over a whole number (a quantity, most often), written from its
// integer value. It gives what FormatFloat gives: there are no decimals to write. Anything else
// returns false.
bool FormatWholeNumber(const TVariant& value, std::string_view format, std::string& out) {
  bool grouped = format == "#,##0.##";
  if (!grouped && format != "0.##") return false;
  int64_t whole = 0;
  switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varInt64:
      whole = value.AsInteger();
      break;
    case varDouble: {
      double d = value.AsFloat();
      if (!(std::fabs(d) < 1e15) || d != std::trunc(d)) return false;
      whole = static_cast<int64_t>(d);
      break;
    }
    case varCurrency: {
      int64_t raw = value.AsCurrency().Raw();
      if (raw % 10000 != 0) return false;
      whole = raw / 10000;
      break;
    }
    default:
      return false;
  }
  if (whole == INT64_MIN || whole > 999999999999999 || whole < -999999999999999) return false;
  bool negative = whole < 0;
  uint64_t magnitude = static_cast<uint64_t>(negative ? -whole : whole);
  char text[64];
  char* p = WriteWholePart(text, negative, magnitude, grouped ? Formats().ThousandSeparator : '\0');
  out.assign(text, static_cast<size_t>(p - text));
  return true;
}

}  // namespace

std::string FormatValue(const TVariant& value, const std::string& formatText, bool hideZero) {
  // Compared as a view: the lengths differ for all but the format that matches.
  const std::string_view format(formatText);
  if (value.IsNullOrEmpty()) return {};
  bool numeric = IsNumeric(value);
  if (hideZero && numeric && value.AsFloat() == 0) return {};
  if (format.empty()) {
    // No format (most text cells): none of the named formats or patterns below applies.
    if (value.VarType() == varCurrency) return value.AsCurrency().ToFixed(2);
    return value.AsString();
  }
  if (format == "text") return value.AsString();
  if (format == "currency" && numeric) return FormatCurrencyText(value.AsFloat());
  if (format.rfind("date", 0) == 0 && value.VarType() == varDate) {
    TDateTime d = value.AsDateTime();
    if (format == "date") return DateToStr(d);
    if (format.size() > 5 && format[4] == ':') return FormatDateTime(format.substr(5), d);
  }
  if (std::string fast; FormatWholeCents(value, format, fast) || FormatWholeNumber(value, format, fast)) return fast;
  if (!format.empty() && format != "currency" && format.rfind("date", 0) != 0) {
    if (value.VarType() == varDate) return FormatDateTime(formatText, value.AsDateTime());
    if (numeric) return FormatFloat(formatText, value.AsFloat());
  }
  if (value.VarType() == varCurrency) return value.AsCurrency().ToFixed(2);
  return value.AsString();
}

}  // namespace ll::report
