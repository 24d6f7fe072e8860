#include "app/navigation/table_setups.h"

#include "app/data_module.h"

namespace ll {
namespace {

// The master link is dropped before the index changes: while linked, the detail's leading index
// field is compared with the master's fields, and the old link against the new index would
// compare unrelated fields (a customer's Name with an invoice's Customer number).
void Link(TTarnTable& table, const char* indexFields, bool byIndexName, TDataSource* master,
          const char* masterFields) {
  // Already so (the usual case): changing nothing spares rebuilding the record list.
  if (table.MasterSource() == master && table.MasterFields() == masterFields &&
      (byIndexName ? table.IndexName() == indexFields
                   : table.IndexName().empty() && table.IndexFieldNames() == indexFields))
    return;
  table.SetMasterSource(nullptr);
  table.SetMasterFields("");
  if (byIndexName) {
    table.SetIndexName(indexFields);
  } else {
    table.SetIndexFieldNames(indexFields);
  }
  if (master) {
    table.SetMasterFields(masterFields);
    table.SetMasterSource(master);
  }
}

void JobsOfCurrentCustomer(TDataModule1& dm) {
  Link(*dm.tblJobs, "Job2Customer", true, dm.dsCustomers, "Index");
}

}  // namespace

void UseBrowseSetup(TDataModule1& dm) {
  Link(*dm.tblCustomers, "CustomerIndex", true, nullptr, "");
  dm.tblCustomers->Refresh();
  JobsOfCurrentCustomer(dm);
  dm.tblJobs->Refresh();
  dm.tblCustomers->First();
}

void UseFollowInvoiceSetup(TDataModule1& dm) {
  // The id index, whose one field is "Index", carries the link to the invoice's "Customer".
  Link(*dm.tblCustomers, "Index", false, dm.dsInvoice, "Customer");
  JobsOfCurrentCustomer(dm);
  UseItemsOfInvoiceSetup(dm);
}

void UseItemsOfInvoiceSetup(TDataModule1& dm) {
  Link(*dm.tblItems, "Item2Invoice", true, dm.dsInvoice, "Number");
}

}  // namespace ll
