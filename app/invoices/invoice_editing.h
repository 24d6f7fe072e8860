// What the invoice editor does to its invoice and lines. The editor remembers the Number of the
// invoice it shows (its own invoice) and hands it to every call that adds or saves, so lines
// always attach to that invoice whatever other windows do to the shared invoice table.
#pragma once

#include <QString>

#include "framework/core/currency.h"

namespace ll {

class TDataModule1;

inline constexpr const char* kQuantityErrorTitle = "Quantity Value Entry ERROR!";

// True when `invoice` (its stored or pending payment fields) is settled: something was paid and
// the balance rounds to 0.00. A settled invoice stays closed when shown and saved.
bool IsSettledByPayment(TDataModule1& dm);

// Showing the editor: the invoice goes into edit state and is open (unless settled by payment);
// the lines go into edit state, which starts an empty first line when there is none.
void BeginEditInvoice(TDataModule1& dm);

// Moves the shared invoice table back to invoice `number` when another window moved it away
// (its filter is switched off when it hides the invoice). A pending edit of another invoice is
// saved first, as any move does. False when no such invoice is stored or pending.
bool FocusInvoice(TDataModule1& dm, int number);

// A catalogue entry as a line copies it.
struct TCatalogueEntry {
  QString item;
  QString description;
  Currency price;
  bool taxable = false;
};

// Reads a typed quantity as a floating-point number (the process-wide formats); on failure
// `message` is the error the picker shows: "Quantity Value Entry ERROR!" and, on the next line,
// the text followed by " is not a Numeric Value.".
bool ParseQuantity(const QString& text, double& quantity, QString& message);

// Adds a line for `entry` with `quantity` to invoice `number` and saves it (which recomputes the
// invoice). `product` moves to the last line first, as the product picker does. A pending line is
// saved when changed and dropped when not, by the move.
void AddCatalogueLine(TDataModule1& dm, int number, const TCatalogueEntry& entry, double quantity,
                      bool product);

// Saves the line being edited, if any (which recomputes the invoice); false when nothing was
// pending.
bool PostPendingLine(TDataModule1& dm);

// Saves the pending line, then the invoice.
void SaveInvoice(TDataModule1& dm, int number);

// Marks invoice `number` for batch printing and saves it.
void MarkForBatch(TDataModule1& dm, int number);

// Closing the editor: drops pending edits of the invoice and the lines. When invoice `number`
// is then not stored (a new invoice abandoned), the lines already stored under its number are
// deleted, so they cannot turn up on the next invoice given that number. Returns how many lines
// were removed.
int CloseInvoiceEditing(TDataModule1& dm, int number);

}  // namespace ll
