#include "framework/report/report_format.h"

#include <cstdint>

#include "framework/core/format_settings.h"
#include "framework/report/report_expression.h"

namespace ll::report {
namespace {

// "#,##0.00" and "0.00" over a Currency amount of whole cents, the commonest cell of a document,
// written straight from the fixed-point value. It gives what FormatFloat gives: with no third
// or fourth decimal there is nothing to round. Anything else returns false.
bool FormatWholeCents(const TVariant& value, const std::string& format, std::string& out) {
  bool grouped = format == "#,##0.00";
  if ((!grouped && format != "0.00") || value.VarType() != varCurrency) return false;
  int64_t raw = value.AsCurrency().Raw();
  if (raw % 100 != 0 || raw == INT64_MIN) return false;
  const FormatSettings& fs = Formats();
  bool negative = raw < 0;
  uint64_t cents = static_cast<uint64_t>(negative ? -raw : raw) / 100;
  char digits[32];
  int n = 0;
  uint64_t whole = cents / 100;
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  out.clear();
  if (negative) out.push_back('-');
  for (int i = n - 1; i >= 0; --i) {
    out.push_back(digits[i]);
    if (grouped && i > 0 && i % 3 == 0 && fs.ThousandSeparator) out.push_back(fs.ThousandSeparator);
  }
  out.push_back(fs.DecimalSeparator);
  out.push_back(static_cast<char>('0' + (cents % 100) / 10));
  out.push_back(static_cast<char>('0' + cents % 10));
  return true;
}

}  // namespace

std::string FormatValue(const TVariant& value, const std::string& format, bool hideZero) {
  if (value.IsNullOrEmpty()) return {};
  bool numeric = IsNumeric(value);
  if (hideZero && numeric && value.AsFloat() == 0) return {};
  if (format == "text") return value.AsString();
  if (format == "currency" && numeric) return FormatCurrencyText(value.AsFloat());
  if (format.rfind("date", 0) == 0 && value.VarType() == varDate) {
    TDateTime d = value.AsDateTime();
    if (format == "date") return DateToStr(d);
    if (format.size() > 5 && format[4] == ':') return FormatDateTime(format.substr(5), d);
  }
  if (std::string fast; FormatWholeCents(value, format, fast)) return fast;
  if (!format.empty() && format != "currency" && format.rfind("date", 0) != 0) {
    if (value.VarType() == varDate) return FormatDateTime(format, value.AsDateTime());
    if (numeric) return FormatFloat(format, value.AsFloat());
  }
  if (value.VarType() == varCurrency) return value.AsCurrency().ToFixed(2);
  return value.AsString();
}

}  // namespace ll::report
