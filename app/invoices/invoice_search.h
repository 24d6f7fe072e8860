// The search boxes of the invoice windows: the catalogue pickers, the view window and its
// search window. Each positions a shared table on the first record whose key begins with the
// typed text, ignoring case; no match leaves the current record.
#pragma once

#include <QString>

namespace ll {

class TDataModule1;
class TDataSet;

// A catalogue table (products or services) on the first entry whose item code begins with
// `text`; an empty text selects the first entry.
void LocateCatalogueCode(TDataSet* catalogue, const QString& text);

// The invoice table in Number order, on the invoice whose Number matches `text`. Empty: nothing.
void SearchInvoiceNumber(TDataModule1& dm, const QString& text);
// The customer whose Name begins with `text`, then that customer's first invoice (the invoice
// table then in Customer order). Empty: nothing.
void SearchInvoiceCustomer(TDataModule1& dm, const QString& text);
// The job whose JobNumber matches `text`, then its first invoice (the invoice table then in Job
// order). Empty: nothing.
void SearchInvoiceJob(TDataModule1& dm, const QString& text);

}  // namespace ll
