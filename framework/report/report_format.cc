#include "framework/report/report_format.h"

#include "framework/core/format_settings.h"
#include "framework/report/report_expression.h"

namespace ll::report {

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
  if (!format.empty() && format != "currency" && format.rfind("date", 0) != 0) {
    if (value.VarType() == varDate) return FormatDateTime(format, value.AsDateTime());
    if (numeric) return FormatFloat(format, value.AsFloat());
  }
  if (value.VarType() == varCurrency) return value.AsCurrency().ToFixed(2);
  return value.AsString();
}

}  // namespace ll::report
