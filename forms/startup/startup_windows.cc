#include "forms/startup/startup_windows.h"

#include "forms/batch_form.h"
#include "forms/customers/customer_details_form.h"
#include "forms/date_select_form.h"
#include "forms/email_progress_form.h"
#include "forms/graph_form.h"
#include "forms/invoices_form.h"
#include "forms/main/main_form.h"
#include "forms/process_form.h"
#include "forms/startup/startup_view.h"
#include "forms/products_form.h"
#include "forms/schedule/schedule_form.h"
#include "forms/search_form.h"
#include "forms/services_form.h"
#include "forms/tax_settings_form.h"
#include "forms/view_form.h"

namespace ll {

void TStartupWindows::CreateAll(TfrmMain* main) {
  frmCustomerDetails = new TfrmCustomerDetails(main->DataModule(), main);
  frmInvoices = new TfrmInvoices(main);
  frmProducts = new TfrmProducts(main);
  frmServices = new TfrmServices(main);
  frmView = new TfrmView(main);
  frmSearch = new TfrmSearch(main);
  frmDateSelect = new TfrmDateSelect(main);
  frmGraph = new TfrmGraph(main);
  frmProcess = main->StartupView().ProcessWindow();  // may exist already when an upgrade needed it
  frmBatch = new TfrmBatch(main);
  frmSchedule = new TfrmSchedule(main->DataModule(), main);
  frmTAXSettings = new TfrmTAXSettings(&main->Store(), main);
  frmEmailProgress = new TfrmEmailProgress(main);
  main->SetWindows(this);
}

int TStartupWindows::Count() const {
  const void* all[] = {frmCustomerDetails, frmInvoices, frmProducts, frmServices, frmView,
                       frmSearch, frmDateSelect, frmGraph, frmProcess, frmBatch, frmSchedule,
                       frmTAXSettings, frmEmailProgress};
  int count = 0;
  for (const void* w : all) count += w != nullptr;
  return count;
}

}  // namespace ll
