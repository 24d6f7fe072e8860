/*
 * Reads and writes the typed options through the control store, supplying each key's default when
 * a value is missing or does not parse. Tax values pass through ParseTaxRate and TaxRateText, and
 * two free functions copy them between the store and the process-wide tax values.
 */
#include "app/settings/app_settings.h"

#include <cmath>
#include <string>

#include "app/tax_settings.h"
#include "framework/core/format_settings.h"

namespace ll {

const char kDefaultEMailMessage[] =
    "ATTACHED IS INVOICE IN ADOBE ACROBAT PDF FILE \r\nFORMAT\r\n\r\n"
    "Adobe Acrobat Reader is required to view the file.\r\n\r\n"
    "Adobe Acrobat Reader is available for free download \r\n"
    "from https://get.adobe.com/reader/\r\n\r\nKind Regards";

namespace k = settings_keys;

// Trims, rejects more than one separator, turns a comma into a point and parses with a point
// separator: " 12,5 " gives 12.5, while "1,234.5", "-1" and "101" give nothing.
std::optional<double> TAppSettings::ParseTaxRate(const QString& text) {
  QString t = text.trimmed();
  // One separator, either of them; no grouping (a rate is at most 100).
  if (t.count(QLatin1Char('.')) + t.count(QLatin1Char(',')) > 1) return std::nullopt;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  FormatSettings fs;
  fs.DecimalSeparator = '.';
  double value = 0;
  if (!TryStrToFloat(t.toStdString(), value, fs)) return std::nullopt;
  if (!std::isfinite(value) || value < 0 || value > 100) return std::nullopt;
  return value;
}

QString TAppSettings::TaxRateText(double rate) { return QString::fromStdString(FloatToStr(rate)); }

TTaxSettings TAppSettings::Tax() const {
  TTaxSettings tax;
  // A missing key reads as an empty text, which fails to parse, so the rate becomes 0.
  tax.rate = ParseTaxRate(store_.ReadString(k::kTaxRate, QString())).value_or(0);
  tax.inclusive = store_.ReadBool(k::kTaxInclusive, true);
  return tax;
}

void TAppSettings::SetTax(const TTaxSettings& tax) {
  store_.WriteString(k::kTaxRate, TaxRateText(tax.rate));
  // The inclusive flag is written as the text "-1" or "0" rather than through WriteBool.
  store_.WriteString(k::kTaxInclusive, tax.inclusive ? QStringLiteral("-1") : QStringLiteral("0"));
}

bool TAppSettings::HasTax() const { return store_.Contains(k::kTaxRate); }

bool TAppSettings::UseMapi() const { return store_.ReadBool(k::kUseMapi, true); }
void TAppSettings::SetUseMapi(bool value) { store_.WriteBool(k::kUseMapi, value); }
bool TAppSettings::Tips() const { return store_.ReadBool(k::kTips, true); }
void TAppSettings::SetTips(bool value) { store_.WriteBool(k::kTips, value); }

QString TAppSettings::DateFormat() const {
  QString stored = store_.ReadString(k::kDateFormatOption, QString());
  for (std::string_view pattern : kDateFormatPatterns) {
    QString p = QString::fromLatin1(pattern.data(), static_cast<int>(pattern.size()));
    // The match ignores case but returns the offered spelling, so a stored "DD/MM/YYYY" comes back
    // as "dd/MM/yyyy" when that pattern is offered.
    if (stored.compare(p, Qt::CaseInsensitive) == 0) return p;
  }
  return QString::fromLatin1(kDefaultDateFormat);
}

void TAppSettings::SetDateFormat(const QString& pattern) {
  store_.WriteString(k::kDateFormatOption, pattern);
}

QString TAppSettings::Text(const char* key) const {
  // Keys without a listed default, such as SMTPUserID and SMTPUserPass, fall back to an empty
  // text.
  const char* fallback = "";
  std::string_view name(key);
  if (name == k::kEMailName) fallback = kDefaultEMailName;
  else if (name == k::kEMailSubject) fallback = kDefaultEMailSubject;
  else if (name == k::kEMailAddress) fallback = kDefaultEMailAddress;
  else if (name == k::kEMailMessage) fallback = kDefaultEMailMessage;
  else if (name == k::kSmtpServer) fallback = kDefaultSmtpServer;
  return store_.ReadString(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

void TAppSettings::SetText(const char* key, const QString& value) {
  store_.WriteString(QString::fromLatin1(key), value);
}

void LoadTaxSettings(const TAppSettings& settings) {
  TTaxSettings tax = settings.Tax();
  SetTaxRate(tax.rate);
  SetTaxInclusive(tax.inclusive);
}

void ApplyTaxSettings(TAppSettings& settings, const TTaxSettings& tax) {
  SetTaxRate(tax.rate);
  SetTaxInclusive(tax.inclusive);
  settings.SetTax(tax);
}

}  // namespace ll
