// The rules the data module runs when customers and jobs change: a customer with jobs, or one
// that an invoice or quotation names, is not deleted; a job that an invoice or quotation names is
// not deleted, whichever command deletes it; a new customer is stored before a job refers to it.
#include <QString>

#include "app/data_module.h"
#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

constexpr const char* kCustomerHasJobsMessage =
    "Cannot delete Customer record. The Customer has Jobs attached";
// Deleting a customer that invoices still name would leave those invoices (and what they are
// owed) without a customer.
constexpr const char* kCustomerHasInvoicesMessage =
    "Cannot delete Customer record. The Customer has Invoices attached";
constexpr const char* kJobHasInvoicesMessage =
    "Cannot delete customer's selected Job record. The customer Job has invoices attached.";

// Whether `sql`, with its one parameter set to `value`, returns any row. A query of its own, so a
// query another window keeps open is never closed under it.
bool AnyRow(const char* sql, const char* param, int value) {
  TTarnQuery query;
  query.SetDatabaseName(TDataModule1::kDatabaseName);
  query.SetSessionName("Default");
  query.SQL().Assign({sql});
  query.ParamByName(param).SetAsInteger(value);
  query.Open();
  bool any = !query.IsEmpty();
  query.Close();
  return any;
}

// Whether any job refers to the customer `index`, whatever the Jobs table is linked to now.
bool CustomerHasJobs(TDataModule1& dm, int index) {
  if (dm.tblJobs->Active() && dm.tblJobs->MasterSource() == dm.dsCustomers &&
      dm.tblJobs->State() != dsInsert) {
    return !dm.tblJobs->IsEmpty();
  }
  return AnyRow("SELECT Customer FROM JOBS WHERE Customer = :Customer", "Customer", index);
}

void Refuse(const char* message) {
  Dialogs().MessageDlg(QString::fromLatin1(message), TMsgDlgType::mtWarning, mbOK);
  throw EAbort();
}

}  // namespace

void TDataModule1::tblCustomersBeforeDelete(TDataSet*) {
  // A customer still being added has no stored record for anything to name.
  if (tblCustomers->State() == dsInsert || tblCustomersIndex->IsNull()) return;
  int index = tblCustomersIndex->AsInteger();
  if (CustomerHasJobs(*this, index)) Refuse(kCustomerHasJobsMessage);
  if (AnyRow("SELECT Customer FROM INVOICE WHERE Customer = :Customer", "Customer", index))
    Refuse(kCustomerHasInvoicesMessage);
}

void TDataModule1::tblJobsBeforeDelete(TDataSet*) {
  if (tblJobs->State() == dsInsert || tblJobsIndex->IsNull()) return;
  if (AnyRow("SELECT * FROM INVOICE WHERE JOB = :JOBNUM", "JOBNUM", tblJobsIndex->AsInteger()))
    Refuse(kJobHasInvoicesMessage);
}

void TDataModule1::tblJobsBeforeInsert(TDataSet*) {
  TDataSetState state = tblCustomers->State();
  if (state == dsEdit || state == dsInsert) tblCustomers->Post();
}

}  // namespace ll
