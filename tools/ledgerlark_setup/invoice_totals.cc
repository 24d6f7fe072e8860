/*
 * Computes the stored invoice amounts. Every line's SubTotal is summed into the net, and the tax
 * of each taxable line is rounded on its own before being summed. PaymentBalance applies cent
 * rounding only once a payment is entered.
 */
#include "tools/ledgerlark_setup/invoice_totals.h"

namespace ll::setup {

Currency LineSubTotal(const InvoiceLine& line) {
  return Currency::FromDouble(line.price.ToDouble() * line.quantity);
}

InvoiceAmounts ComputeInvoiceAmounts(const std::vector<InvoiceLine>& lines, const TaxSettings& tax,
                                     Currency paid) {
  Currency netSum, taxSum;
  for (const InvoiceLine& line : lines) {
    Currency subTotal = LineSubTotal(line);
    netSum += subTotal;
    if (!line.taxable) continue;
    if (tax.inclusive) {
      // Two 85.00 lines at 10 % inclusive give 7.73 tax each, 15.46 together, whereas rounding on
      // the 170.00 sum would give 15.45.
      Currency net = RoundTaxAmount(subTotal.ToDouble() * 100 / (100 + tax.rate));
      taxSum += subTotal - net;
    } else {
      taxSum += RoundTaxAmount(subTotal.ToDouble() * tax.rate / 100);
    }
  }
  if (tax.inclusive) netSum -= taxSum;
  InvoiceAmounts a;
  a.total = netSum;
  a.tax = taxSum;
  a.totalDue = netSum + taxSum;
  a.balance = a.totalDue - paid;
  return a;
}

Currency PaymentBalance(Currency totalDue, Currency paid) { return (totalDue - paid).RoundTo(2); }

}  // namespace ll::setup
