// What the customer list and the customer details window do, on the data module's customer and
// job tables (in the Browse set-up, app/navigation/table_setups.h). Failures raise what the
// tables raise; a rule that refuses (app/customers/customer_rules.cc) has shown its message and
// raises the silent EAbort.
#pragma once

#include <string>

namespace ll {

class TDataModule1;

// Whether the customer or the job table is being edited or inserted.
bool HasPendingCustomerEdits(TDataModule1& dm);
// Posts the customer table if it is being edited or inserted, then the job table.
void SavePendingCustomerEdits(TDataModule1& dm);
// Cancels the job table's pending edit, then the customer table's.
void CancelPendingCustomerEdits(TDataModule1& dm);

// Appends a new customer record (left in insert state for the details window).
void AddNewCustomer(TDataModule1& dm);
// Deletes the current customer; false when there is none or a rule refused (message shown).
bool DeleteCurrentCustomer(TDataModule1& dm);
// Saves pending edits, then appends a job of the current customer (a new customer is stored
// first and so has its Index for the job's Customer).
void AddJob(TDataModule1& dm);
// Deletes the current job; false when there is none or a rule refused (message shown).
bool DeleteCurrentJob(TDataModule1& dm);

// Search as you type on the customer list: positions the customer table on the first customer,
// in name order, whose name begins with `text` ignoring case. An empty text, or one that no name
// begins with, leaves the table where it is. The master link is left as it is. True when found.
bool SearchCustomerName(TDataModule1& dm, const std::string& text);

}  // namespace ll
