/*
 * Switches the invoice, line and customer tables between the batch window's set-ups, and walks the
 * queue of marked invoices to print each one or clear its PrintBatch mark. ShowBatchList sets the
 * invoice filter that RunBatch and ResetBatchQueue both walk, and EndBatchList switches it off
 * again.
 */
#include "app/invoices/batch_queue.h"

#include "app/data_module.h"
#include "app/navigation/table_setups.h"

namespace ll {

void FollowInvoice(TDataModule1& dm) {
  dm.tblCustomers->CheckBrowseMode();
  dm.tblItems->CheckBrowseMode();
  UseFollowInvoiceSetup(dm);
}

void BrowseCustomers(TDataModule1& dm) {
  dm.tblCustomers->CheckBrowseMode();
  UseBrowseSetup(dm);
}

void ShowBatchList(TDataModule1& dm, bool unpaid) {
  dm.tblInvoice->CheckBrowseMode();
  dm.tblInvoice->SetFiltered(false);
  dm.tblInvoice->SetFilter(unpaid ? kUnpaidFilter : kBatchFilter);
  dm.tblInvoice->SetFiltered(true);
  dm.tblItems->CheckBrowseMode();
  UseItemsOfInvoiceSetup(dm);
  if (!unpaid) dm.tblItems->Refresh();
}

void EndBatchList(TDataModule1& dm) {
  dm.tblInvoice->CheckBrowseMode();
  dm.tblInvoice->SetFiltered(false);
}

std::string TemplateFor(bool isQuote) { return isQuote ? "QUOTE.FRF" : "INVOICE.FRF"; }

int RunBatch(TDataModule1& dm, const std::function<void(const std::string& templateFile)>& print) {
  ShowBatchList(dm, false);
  int printed = 0;
  dm.tblInvoice->First();
  while (!dm.tblInvoice->Eof()) {
    // The lines, customer and jobs are refreshed before each print, so the template sees the
    // records of the current invoice.
    dm.tblItems->Refresh();
    dm.tblCustomers->Refresh();
    dm.tblJobs->Refresh();
    // A null IsQuote counts as an invoice, so such a record prints through INVOICE.FRF.
    bool isQuote = !dm.tblInvoiceIsQuote->IsNull() && dm.tblInvoiceIsQuote->AsBoolean();
    print(TemplateFor(isQuote));
    ++printed;
    dm.tblInvoice->Next();
  }
  return printed;
}

int ResetBatchQueue(TDataModule1& dm) {
  ShowBatchList(dm, false);
  int cleared = 0;
  // Each cleared invoice leaves the filtered list; the bound only guards against a filter that
  // would keep one listed.
  const int queued = dm.tblInvoice->RecordCount();
  dm.tblInvoice->First();
  // The first record is taken each time because posting a false mark drops that invoice from the
  // filtered list. With 3 queued, the list is normally empty after 3 clears.
  while (!dm.tblInvoice->IsEmpty() && cleared <= queued) {
    dm.tblInvoice->First();
    dm.tblInvoice->Edit();
    dm.tblInvoicePrintBatch->SetAsBoolean(false);
    dm.tblInvoice->Post();
    dm.tblInvoice->Refresh();
    ++cleared;
  }
  return cleared;
}

}  // namespace ll
