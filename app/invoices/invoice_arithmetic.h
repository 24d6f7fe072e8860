// The invoice arithmetic: the amount of one line and the totals an invoice stores from its lines.
// Plain C++ without Qt, so the set-up tool and the books check compute exactly what the data
// module's recomputation stores.
//
// A line's SubTotal is Price x Quantity in floating point brought to Currency (four places kept,
// never rounded to two). Tax is rounded to two places per line (RoundTaxAmount), never on the
// sum: with prices inclusive of tax a taxable line has Net = SubTotal x 100 / (100 + rate)
// rounded and tax SubTotal - Net, and the net total excludes the tax; with exclusive prices a
// taxable line's tax is SubTotal x rate / 100 rounded. TotalDue = Total + Tax.
#pragma once

#include <optional>
#include <vector>

#include "framework/core/currency.h"

namespace ll {

struct TTaxSettings {
  double rate = 0;         // percent
  bool inclusive = false;  // prices include tax
};

// One line as the recomputation sees it: its SubTotal (empty when the quantity is empty) and
// whether it is taxable.
struct TLineAmount {
  std::optional<Currency> subTotal;
  bool taxable = false;
};

struct TInvoiceTotals {
  Currency total;     // net
  Currency tax;
  Currency totalDue;  // total + tax
};

// Price x Quantity; an empty quantity gives an empty SubTotal, an empty price counts as 0.
std::optional<Currency> LineSubTotal(std::optional<Currency> price, std::optional<double> quantity);

// The tax one line adds under `tax`.
Currency LineTax(Currency subTotal, const TTaxSettings& tax);

// Total, Tax and TotalDue of an invoice with these lines, in their order.
TInvoiceTotals ComputeInvoiceTotals(const std::vector<TLineAmount>& lines, const TTaxSettings& tax);

// The one balance rule, used by the recomputation and by payment entry alike: TotalDue - Paid
// rounded to the cent, halves to even. Lines keep four places, so TotalDue may carry fractions
// of a cent that the customer never sees; the balance never does.
Currency InvoiceBalance(Currency totalDue, Currency paid);

// The most a customer can owe on an invoice: TotalDue rounded to the cent. A payment that takes
// Paid above it is refused; one that takes Paid to it settles the invoice.
Currency AmountDue(Currency totalDue);

}  // namespace ll
