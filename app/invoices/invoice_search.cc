/*
 * Moves the shared tables for the search boxes with a case-insensitive prefix Locate, whose errors
 * count as no match. The customer and job searches chain two lookups: first they find the customer
 * or job, then they move the invoice table, reordered by that key, to that customer's or job's
 * first invoice.
 */
#include "app/invoices/invoice_search.h"

#include "app/data_module.h"

namespace ll {
namespace {

constexpr TLocateOptions kPrefix = loCaseInsensitive | loPartialKey;

// Locate refuses a value its field cannot hold (letters for a number); that is no match.
bool TryLocate(TDataSet* dataSet, const char* field, const TVariant& value) {
  try {
    return dataSet->Locate(field, value, kPrefix);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void LocateCatalogueCode(TDataSet* catalogue, const QString& text) {
  if (text.isEmpty()) {
    catalogue->First();
    return;
  }
  TryLocate(catalogue, "Number", TVariant(text.toStdString()));
}

void SearchInvoiceNumber(TDataModule1& dm, const QString& text) {
  if (text.isEmpty()) return;
  // A pending invoice edit is settled before the index changes.
  dm.tblInvoice->CheckBrowseMode();
  dm.tblInvoice->SetIndexFieldNames("Number");
  TryLocate(dm.tblInvoice, "Number", TVariant(text.toStdString()));
}

void SearchInvoiceCustomer(TDataModule1& dm, const QString& text) {
  if (text.isEmpty()) return;
  dm.tblCustomers->CheckBrowseMode();
  dm.tblCustomers->SetIndexFieldNames("Name");
  TryLocate(dm.tblCustomers, "Name", TVariant(text.toStdString()));
  dm.tblInvoice->CheckBrowseMode();
  dm.tblInvoice->SetIndexFieldNames("Customer");
  // The invoice locate is skipped only when the customer table is empty. After a failed name match
  // it uses whatever customer was already current, so the invoice table can still move.
  if (!dm.tblCustomers->IsEmpty()) {
    TryLocate(dm.tblInvoice, "Customer", TVariant(dm.tblCustomersIndex->AsInteger()));
  }
}

void SearchInvoiceJob(TDataModule1& dm, const QString& text) {
  if (text.isEmpty()) return;
  dm.tblJobs->CheckBrowseMode();
  dm.tblJobs->SetIndexFieldNames("JobNumber");
  TryLocate(dm.tblJobs, "JobNumber", TVariant(text.toStdString()));
  dm.tblInvoice->CheckBrowseMode();
  dm.tblInvoice->SetIndexFieldNames("Job");
  if (!dm.tblJobs->IsEmpty()) {
    TryLocate(dm.tblInvoice, "Job", TVariant(dm.tblJobsIndex->AsInteger()));
  }
}

}  // namespace ll
