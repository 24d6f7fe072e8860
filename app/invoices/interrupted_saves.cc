/*
 * Repairs the stored books in two passes. The first pass gathers every invoice Number, groups each
 * line's amount under its invoice and deletes lines whose invoice is absent. The second pass sums
 * each invoice's line SubTotals and rewrites its Total, Tax, TotalDue and Balance only when
 * neither Total nor TotalDue equals that sum.
 */
#include "app/invoices/interrupted_saves.h"

#include <map>
#include <set>
#include <vector>

#include "app/data_module.h"
#include "app/invoices/stored_records.h"

namespace ll {
namespace {

// A null money field reads as zero, so an empty Total or Paid compares and computes as 0.
Currency MoneyOf(TField* field) { return field->IsNull() ? Currency() : field->AsCurrency(); }

}  // namespace

TRepairCounts FinishInterruptedSaves(TDataModule1& dm, const TTaxSettings& tax) {
  TRepairCounts counts;
  TTarnTable& invoices = StoredInvoices(dm);
  TTarnTable& items = StoredItems(dm);

  std::set<int> numbers;
  TField* number = invoices.FieldByName("Number");
  for (invoices.First(); !invoices.Eof(); invoices.Next()) numbers.insert(number->AsInteger());

  // The lines by invoice, in their order (the index is on Invoice, then Index).
  std::map<int, std::vector<TLineAmount>> lines;
  std::set<int> orphans;
  TField* invoice = items.FieldByName("Invoice");
  TField* quantity = items.FieldByName("Quantity");
  TField* price = items.FieldByName("Price");
  TField* taxable = items.FieldByName("Tax");
  for (items.First(); !items.Eof(); items.Next()) {
    // A line with no Invoice value is grouped under 0. Unless an invoice numbered 0 exists, it is
    // deleted as an orphan.
    int n = invoice->IsNull() ? 0 : invoice->AsInteger();
    if (!numbers.count(n)) {
      orphans.insert(n);
      continue;
    }
    std::optional<double> q;
    if (!quantity->IsNull()) q = quantity->AsFloat();
    std::optional<Currency> p;
    if (!price->IsNull()) p = price->AsCurrency();
    lines[n].push_back({LineSubTotal(p, q), !taxable->IsNull() && taxable->AsBoolean()});
  }
  for (int n : orphans) counts.orphanLines += DeleteStoredLines(dm, n);

  TField* total = invoices.FieldByName("Total");
  TField* taxField = invoices.FieldByName("Tax");
  TField* totalDue = invoices.FieldByName("TotalDue");
  TField* paid = invoices.FieldByName("Paid");
  TField* balance = invoices.FieldByName("Balance");
  TField* open = invoices.FieldByName("Open");
  TField* isQuote = invoices.FieldByName("IsQuote");
  for (invoices.First(); !invoices.Eof(); invoices.Next()) {
    // operator[] gives an invoice without lines an empty list. Its sum is then 0, so it is left
    // alone when Total or TotalDue is 0 or null.
    const std::vector<TLineAmount>& own = lines[number->AsInteger()];
    Currency sum;
    for (const TLineAmount& l : own) sum += l.subTotal.value_or(Currency());
    if (MoneyOf(total) == sum || MoneyOf(totalDue) == sum) continue;
    TInvoiceTotals totals = ComputeInvoiceTotals(own, tax);
    Currency newBalance = InvoiceBalance(totals.totalDue, MoneyOf(paid));
    invoices.Edit();
    total->SetAsCurrency(totals.total);
    taxField->SetAsCurrency(totals.tax);
    totalDue->SetAsCurrency(totals.totalDue);
    balance->SetAsCurrency(newBalance);
    bool quote = !isQuote->IsNull() && isQuote->AsBoolean();
    // Only a non-quote that still owes a nonzero balance is set open; Open is never cleared here.
    if (!quote && newBalance != Currency()) open->SetAsBoolean(true);
    invoices.Post();
    ++counts.invoices;
  }
  return counts;
}

}  // namespace ll
