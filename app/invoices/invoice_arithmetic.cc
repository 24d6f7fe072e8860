/*
 * Computes line SubTotals, per-line tax, invoice totals and balances from plain Currency values,
 * without touching any table.
 */
#include "app/invoices/invoice_arithmetic.h"

namespace ll {

std::optional<Currency> LineSubTotal(std::optional<Currency> price, std::optional<double> quantity) {
  if (!quantity) return std::nullopt;
  return Currency::FromDouble(price.value_or(Currency()).ToDouble() * *quantity);
}

Currency LineTax(Currency subTotal, const TTaxSettings& tax) {
  if (tax.inclusive) {
    // For example, with inclusive prices at rate 10, a SubTotal of 110 gives Net 110 x 100 / 110 =
    // 100 and tax 10.
    Currency net = RoundTaxAmount(subTotal.ToDouble() * 100 / (100 + tax.rate));
    return subTotal - net;
  }
  return RoundTaxAmount(subTotal.ToDouble() * tax.rate / 100);
}

TInvoiceTotals ComputeInvoiceTotals(const std::vector<TLineAmount>& lines, const TTaxSettings& tax) {
  Currency netSum, taxSum;
  for (const TLineAmount& line : lines) {
    Currency subTotal = line.subTotal.value_or(Currency());
    netSum += subTotal;
    if (line.taxable) taxSum += LineTax(subTotal, tax);
  }
  // Inclusive SubTotals already hold the tax, so it is taken out to leave the net Total.
  if (tax.inclusive) netSum -= taxSum;
  return TInvoiceTotals{netSum, taxSum, netSum + taxSum};
}

Currency InvoiceBalance(Currency totalDue, Currency paid) { return (totalDue - paid).RoundTo(2); }

Currency AmountDue(Currency totalDue) { return totalDue.RoundTo(2); }

}  // namespace ll
