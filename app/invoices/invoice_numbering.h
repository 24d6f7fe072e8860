// Numbers for new invoices and quotations: the proposal, the checks of a typed number, and the
// start of the new record.
#pragma once

#include <QString>

namespace ll {

class TDataModule1;

inline constexpr const char* kNewNumberCaption = "Select new invoice number.";
inline constexpr const char* kNewNumberPrompt = "Please select or enter new invoice number.";
inline constexpr const char* kNotValidNumberMessage =
    "Not a valid new invoice number. Enter numeric digits only.";

// The highest stored invoice Number plus one as decimal text ("1" with no invoice), whatever
// order, filter or pending edit the shared invoice table has.
QString ProposeInvoiceNumber(TDataModule1& dm);

struct TNewNumberCheck {
  bool accepted = false;
  int number = 0;
  QString message;  // the refusal's text when not accepted
};

// Checks a typed number: digits only (blanks around them allowed) and a whole number from 1 to
// 2,147,483,647, else kNotValidNumberMessage; an existing number (invoice or quotation) gives
// "Selected invoice number <text> already exists. Please try again.".
TNewNumberCheck CheckNewInvoiceNumber(TDataModule1& dm, const QString& text);

// Sets the shared tables up for a new invoice (no invoice filter; lines of the current invoice;
// customers by name without a master; jobs of the current customer) and appends the invoice:
// Number, today's InvoiceDate, IsQuote false, nothing paid. The record stays unsaved (insert
// state) until a line or the editor saves it.
void StartNewInvoice(TDataModule1& dm, int number);

}  // namespace ll
