// What is stored, read apart from the shared cursors. The windows move tblInvoice and tblItems
// and hold edits in them; these reads go through the data module's private cursors
// (tblInvoiceStored, tblItemsStored), so they see the stored records whatever the shared
// cursors' order, filter, range or pending edit.
#pragma once

#include <optional>

#include "framework/core/currency.h"

namespace ll {

class TDataModule1;
class TTarnTable;

// The private invoice cursor, open, with no filter and no range; null-safe callers need not
// check.
TTarnTable& StoredInvoices(TDataModule1& dm);
// The private line cursor, open, on index Item2Invoice.
TTarnTable& StoredItems(TDataModule1& dm);

// The highest stored invoice Number; nothing when there is no invoice.
std::optional<int> HighestInvoiceNumber(TDataModule1& dm);
// True when an invoice with exactly this Number is stored (the private cursor is left on it,
// within a range of that Number until StoredInvoices is called).
bool FindStoredInvoice(TDataModule1& dm, int number);
// How many lines are stored under invoice Number `number`.
int StoredLineCount(TDataModule1& dm, int number);
// Deletes every stored line under `number` (no recomputation runs: these go through the private
// cursor). Returns how many were deleted.
int DeleteStoredLines(TDataModule1& dm, int number);

// The payment fields of an invoice as stored now.
struct TStoredPayment {
  Currency totalDue;
  Currency paid;
  bool open = false;
};
std::optional<TStoredPayment> StoredPaymentOf(TDataModule1& dm, int number);

}  // namespace ll
