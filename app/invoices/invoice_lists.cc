/*
 * Rebuilds the two invoice lists by closing and reopening their queries. The review query gets
 * fresh SQL text for the chosen selection, while the payments query is reopened with the text it
 * already has.
 */
#include "app/invoices/invoice_lists.h"

#include "app/data_module.h"

namespace ll {

void RefreshInvoiceList(TDataModule1& dm, TInvoiceSelection selection) {
  dm.qryReview->Close();
  if (selection == TInvoiceSelection::OpenInvoices) {
    dm.qryReview->SQL().Assign(
        {"SELECT * FROM INVOICE WHERE (INVOICE.\"Open\" = True AND INVOICE.\"IsQuote\" = False) "
         "ORDER BY INVOICE.NUMBER"});
  } else {
    dm.qryReview->SQL().Assign(
        {"SELECT * FROM INVOICE WHERE (INVOICE.\"IsQuote\" = True) ORDER BY INVOICE.NUMBER"});
  }
  dm.qryReview->Open();
}

void ReopenPayments(TDataModule1& dm) {
  dm.qryPayments->Close();
  dm.qryPayments->Open();
}

}  // namespace ll
