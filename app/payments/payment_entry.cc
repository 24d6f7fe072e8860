/*
 * Computes and posts one payment against the current payments-list row. TotalDue and Paid come
 * from the stored invoice when one is found under the row's Number; otherwise the row's own values
 * are used.
 */
#include "app/payments/payment_entry.h"

#include <algorithm>

#include "app/data_module.h"
#include "app/invoices/invoice_arithmetic.h"
#include "app/invoices/stored_records.h"

namespace ll {

TPaymentResult EnterPayment(TDataModule1& dm, double amount) {
  TPaymentResult result;
  TTarnQuery* q = dm.qryPayments;
  if (!q->Active()) return result;
  // A control changed on an empty list starts a new row there; payments are entered only
  // against stored invoices.
  if (q->State() == dsInsert) q->Cancel();
  if (q->IsEmpty()) return result;

  Currency totalDue = dm.qryPaymentsTotalDue->IsNull() ? Currency() : dm.qryPaymentsTotalDue->AsCurrency();
  Currency paid = dm.qryPaymentsPaid->IsNull() ? Currency() : dm.qryPaymentsPaid->AsCurrency();
  if (std::optional<TStoredPayment> stored = StoredPaymentOf(dm, dm.qryPaymentsNumber->AsInteger())) {
    totalDue = stored->totalDue;
    paid = stored->paid;
  }
  // For example, an amount of 10.00 with a stored Paid of 90.00 gives 100.00. Against a TotalDue
  // of 100.00 that is not above the amount due, so it is recorded with a balance of 0.00 and the
  // invoice is closed.
  Currency newPaid = Currency::FromDouble(amount).RoundTo(4) + paid;
  if (newPaid > AmountDue(totalDue)) {
    result.outcome = TPaymentOutcome::Refused;
    return result;
  }
  // A negative correction larger than Paid is clamped to zero here, after the overpayment test.
  newPaid = std::max(newPaid, Currency());
  Currency balance = InvoiceBalance(totalDue, newPaid);

  q->Edit();
  dm.qryPaymentsTotalDue->SetAsCurrency(totalDue);
  dm.qryPaymentsPaid->SetAsCurrency(newPaid);
  dm.qryPaymentsBalance->SetAsCurrency(balance);
  if (balance == Currency()) dm.qryPaymentsOpen->SetAsBoolean(false);
  q->Post();

  result.outcome = TPaymentOutcome::Recorded;
  result.paid = newPaid;
  result.balance = balance;
  result.closed = balance == Currency();
  return result;
}

}  // namespace ll
