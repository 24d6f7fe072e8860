// The invoice amounts the program stores after each line is saved: Total, Tax, TotalDue and
// Balance from the lines, the tax rate and whether prices include tax.
//
// A line's SubTotal is Price x Quantity in floating point brought to Currency (four places kept).
// Tax is rounded to two places per line, never on the sum: inclusive prices give each taxable
// line Net = SubTotal x 100 / (100 + rate) rounded, tax SubTotal - Net, and the total excludes
// the tax; exclusive prices give each taxable line SubTotal x rate / 100 rounded.
// Balance is TotalDue - Paid; a payment entered afterwards rounds it to the cent (PaymentBalance).
#pragma once

#include <vector>

#include "framework/core/currency.h"

namespace ll::setup {

struct TaxSettings {
  double rate = 10;        // percent
  bool inclusive = true;   // prices include tax
};

struct InvoiceLine {
  Currency price;
  double quantity = 0;
  bool taxable = false;
};

struct InvoiceAmounts {
  Currency total;
  Currency tax;
  Currency totalDue;
  Currency balance;
};

Currency LineSubTotal(const InvoiceLine& line);

// The amounts of an invoice with these lines and `paid` received so far.
InvoiceAmounts ComputeInvoiceAmounts(const std::vector<InvoiceLine>& lines, const TaxSettings& tax,
                                     Currency paid);

// The balance a payment leaves: TotalDue - Paid rounded to the cent, halves to even.
Currency PaymentBalance(Currency totalDue, Currency paid);

}  // namespace ll::setup
