// The rules the data module runs when customers and jobs change: a customer with jobs is not
// deleted, and a new customer is stored before a job refers to it.
#include <QString>

#include "app/data_module.h"
#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

constexpr const char* kCustomerHasJobsMessage =
    "Cannot delete Customer record. The Customer has Jobs attached";

// Whether any job refers to the customer `index`, whatever the Jobs table is linked to now.
bool CustomerHasJobs(TDataModule1& dm, int index) {
  if (dm.tblJobs->Active() && dm.tblJobs->MasterSource() == dm.dsCustomers) {
    return !dm.tblJobs->IsEmpty();
  }
  TTarnQuery query;
  query.SetDatabaseName(TDataModule1::kDatabaseName);
  query.SetSessionName("Default");
  query.SQL().Assign({"SELECT Customer FROM JOBS WHERE Customer = :Customer"});
  query.ParamByName("Customer").SetAsInteger(index);
  query.Open();
  bool any = !query.IsEmpty();
  query.Close();
  return any;
}

}  // namespace

void TDataModule1::tblCustomersBeforeDelete(TDataSet*) {
  if (CustomerHasJobs(*this, tblCustomersIndex->AsInteger())) {
    Dialogs().MessageDlg(QString::fromLatin1(kCustomerHasJobsMessage), TMsgDlgType::mtWarning, mbOK);
    throw EAbort();
  }
}

void TDataModule1::tblJobsBeforeInsert(TDataSet*) {
  TDataSetState state = tblCustomers->State();
  if (state == dsEdit || state == dsInsert) tblCustomers->Post();
}

}  // namespace ll
