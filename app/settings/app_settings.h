// The program's options, typed, over the control store: every key with its stored form and its
// default when missing or unreadable.
//
//   "TAX_Rate"       tax rate in percent, as text in the shortest general form with the
//                    process-wide decimal separator; read with either "." or "," as the
//                    separator (a rate stored under one locale is not read as 0 under another);
//                    default 0; values that are not a number from 0 to 100 give the default
//   "TAX_Inclusive"  prices include tax: "-1" true, "0" false; default true
//   "UseMAPI"        e-mail through the default mail client: flag "1"/"0"; default true
//   "Tips"           tips at start-up: flag "1"/"0"; default true
//   "DateFormatOption"  the short date pattern, one of the eight offered; default "dd/MM/yyyy"
//   "EMailName", "EMailSubject", "EMailAddress", "EMailMessage", "SMTPServer", "SMTPUserID",
//   "SMTPUserPass"  texts of the stored controls (defaults below)
// A flag is read as an integer from its text, any non-zero integer meaning true; anything else
// gives the default.
#pragma once

#include <QString>

#include <optional>

#include "app/invoices/invoice_arithmetic.h"
#include "framework/store/control_store.h"

namespace ll {

namespace settings_keys {
inline constexpr const char* kTaxRate = "TAX_Rate";
inline constexpr const char* kTaxInclusive = "TAX_Inclusive";
inline constexpr const char* kUseMapi = "UseMAPI";
inline constexpr const char* kTips = "Tips";
inline constexpr const char* kDateFormatOption = "DateFormatOption";
inline constexpr const char* kEMailName = "EMailName";
inline constexpr const char* kEMailSubject = "EMailSubject";
inline constexpr const char* kEMailAddress = "EMailAddress";
inline constexpr const char* kEMailMessage = "EMailMessage";
inline constexpr const char* kSmtpServer = "SMTPServer";
inline constexpr const char* kSmtpUserId = "SMTPUserID";
inline constexpr const char* kSmtpUserPass = "SMTPUserPass";
}  // namespace settings_keys

// Defaults of the stored controls' texts.
inline constexpr const char* kDefaultEMailName = "Corvalen Sales";
inline constexpr const char* kDefaultEMailSubject = "Copy of Invoice Attached SMTP";
inline constexpr const char* kDefaultEMailAddress = "sales@corvalen.example";
inline constexpr const char* kDefaultSmtpServer = "mail.corvalen.example";
extern const char kDefaultEMailMessage[];
inline constexpr const char* kDefaultDateFormat = "dd/MM/yyyy";

class TAppSettings {
 public:
  explicit TAppSettings(TControlStore& store) : store_(store) {}

  TTaxSettings Tax() const;
  // Writes both tax values as the tax dialog's OK does.
  void SetTax(const TTaxSettings& tax);
  // Whether a tax rate is stored at all.
  bool HasTax() const;

  bool UseMapi() const;
  void SetUseMapi(bool value);
  bool Tips() const;
  void SetTips(bool value);
  // The stored date pattern when it is one of the eight offered, else the first of them.
  QString DateFormat() const;
  void SetDateFormat(const QString& pattern);

  // A stored control's text, or its default when missing.
  QString Text(const char* key) const;
  void SetText(const char* key, const QString& value);

  // The stored text of "TAX_Rate" read as a rate; nothing when it is not one.
  static std::optional<double> ParseTaxRate(const QString& text);
  // The stored form of a rate (shortest general form, the process-wide decimal separator).
  static QString TaxRateText(double rate);

 private:
  TControlStore& store_;
};

// Reads the stored tax values into the process-wide TaxRate and TaxInclusive (main window shown,
// command-line tools).
void LoadTaxSettings(const TAppSettings& settings);
// The tax dialog's OK: the process-wide values and the store.
void ApplyTaxSettings(TAppSettings& settings, const TTaxSettings& tax);

}  // namespace ll
