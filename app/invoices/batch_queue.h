// Batch printing: the queue of invoices marked for printing, the unpaid list, the run and the
// reset of the queue. The printing itself is handed in, so this stays free of the report layer.
#pragma once

#include <functional>
#include <string>

namespace ll {

class TDataModule1;

inline constexpr const char* kBatchFilter = "PrintBatch = True";
// Unpaid invoices: a balance above zero, quotations left out (they are not owed).
inline constexpr const char* kUnpaidFilter =
    "Balance > 0 and (IsQuote = False or IsQuote is null)";
inline constexpr const char* kResetBatchQuestion = "Reset Batch Print for all marked invoices?";

// The Follow-invoice set-up the batch window works in: the customer table shows the current
// invoice's customer, the job table that customer's jobs.
void FollowInvoice(TDataModule1& dm);
// The customer table's normal set-up again (by name, no master), restored when the batch window
// closes so the Customers page lists every customer.
void BrowseCustomers(TDataModule1& dm);

// Narrows the invoice table to the queue (`unpaid` false) or the unpaid invoices, and links the
// lines to the current invoice.
void ShowBatchList(TDataModule1& dm, bool unpaid);
// Switches the invoice table's filter off.
void EndBatchList(TDataModule1& dm);

// The template an invoice prints through: its own IsQuote decides.
std::string TemplateFor(bool isQuote);

// Prints every queued invoice in the table's order: for each, the lines, customer and jobs
// follow it and `print` gets its template file name. An exception from `print` stops the run
// and propagates. Returns the number printed.
int RunBatch(TDataModule1& dm, const std::function<void(const std::string& templateFile)>& print);

// Clears the mark of every queued invoice. Returns how many were cleared.
int ResetBatchQueue(TDataModule1& dm);

}  // namespace ll
