// Entering a payment against the current row of the payments list.
#pragma once

#include <QString>

#include "framework/core/currency.h"

namespace ll {

class TDataModule1;

inline constexpr const char* kNoUnpaidInvoicesMessage =
    "There are no unpaid invoices to make payments against.";
inline constexpr const char* kOverpaymentMessage =
    "Amount paid cannot be more then total invoice amount.";

// The payment types offered, in order; PayType keeps at most ten characters of the chosen one.
inline constexpr const char* kPaymentTypes[] = {"Cash", "Check", "BankCard", "MasterCard",
                                               "Visa", "Direct Deposit", "Other"};

enum class TPaymentOutcome {
  NoInvoice,  // the list is closed or empty; nothing changed
  Refused,    // the amount takes Paid above the amount due; nothing changed
  Recorded,   // Paid, Balance (and Open) stored with the row's pending date, type and details
};

struct TPaymentResult {
  TPaymentOutcome outcome = TPaymentOutcome::NoInvoice;
  Currency paid;     // Paid after the payment (Recorded)
  Currency balance;  // Balance after the payment (Recorded)
  bool closed = false;
};

// Records `amount` (rounded to four places) against the current row of qryPayments. TotalDue
// and Paid are read from the stored invoice, so a change made elsewhere since the list was
// opened is neither lost nor counted twice. The new Paid may reach the amount due rounded to the
// cent but not exceed it; a negative amount (a correction) lowers Paid but never below zero.
// Balance = TotalDue - Paid rounded to the cent (the rule of the recomputation); a balance of
// 0.00 closes the invoice. A failure of the save propagates with the row left pending.
TPaymentResult EnterPayment(TDataModule1& dm, double amount);

}  // namespace ll
