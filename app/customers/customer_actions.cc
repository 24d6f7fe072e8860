#include "app/customers/customer_actions.h"

#include "app/data_module.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

bool Pending(TDataSet& table) {
  TDataSetState state = table.State();
  return state == dsEdit || state == dsInsert;
}

// Runs a delete; a refusing rule has shown its message already.
bool Deleted(TDataSet& table) {
  if (!table.Active() || table.IsEmpty()) return false;
  try {
    table.Delete();
  } catch (const EAbort&) {
    return false;
  }
  return true;
}

}  // namespace

bool HasPendingCustomerEdits(TDataModule1& dm) {
  return Pending(*dm.tblCustomers) || Pending(*dm.tblJobs);
}

void SavePendingCustomerEdits(TDataModule1& dm) {
  if (Pending(*dm.tblCustomers)) dm.tblCustomers->Post();
  if (Pending(*dm.tblJobs)) dm.tblJobs->Post();
}

void CancelPendingCustomerEdits(TDataModule1& dm) {
  if (Pending(*dm.tblJobs)) dm.tblJobs->Cancel();
  if (Pending(*dm.tblCustomers)) dm.tblCustomers->Cancel();
}

void AddNewCustomer(TDataModule1& dm) { dm.tblCustomers->Append(); }

bool DeleteCurrentCustomer(TDataModule1& dm) {
  // A customer still being added is dropped rather than deleted.
  if (dm.tblCustomers->State() == dsInsert) {
    CancelPendingCustomerEdits(dm);
    return true;
  }
  return Deleted(*dm.tblCustomers);
}

void AddJob(TDataModule1& dm) {
  SavePendingCustomerEdits(dm);
  dm.tblJobs->Append();
}

bool DeleteCurrentJob(TDataModule1& dm) {
  if (dm.tblJobs->State() == dsInsert) {
    dm.tblJobs->Cancel();
    return true;
  }
  return Deleted(*dm.tblJobs);
}

bool SearchCustomerName(TDataModule1& dm, const std::string& text) {
  if (text.empty()) return false;
  TTarnTable& customers = *dm.tblCustomers;
  // The list is in name order already under CustomerIndex; choosing the index again would
  // rebuild the record list at every key stroke.
  if (customers.IndexFieldNames() != "Name" && customers.IndexName() != "CustomerIndex")
    customers.SetIndexFieldNames("Name");
  return customers.Locate("Name", TVariant(text), loCaseInsensitive | loPartialKey);
}

}  // namespace ll
