// The invoice lists: the Invoices page's list (open invoices or all quotations) and the
// payments list.
#pragma once

namespace ll {

class TDataModule1;

enum class TInvoiceSelection { OpenInvoices = 0, AllQuotes = 1 };

// Closes the review query, gives it the selection's text and opens it. Failures propagate; the
// page swallows them.
void RefreshInvoiceList(TDataModule1& dm, TInvoiceSelection selection);

// Closes and reopens the payments query (the open invoices that are not quotations).
void ReopenPayments(TDataModule1& dm);

}  // namespace ll
