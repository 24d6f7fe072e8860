/*
 * Creates the windows start-up needs once each and wires the main window's pages to them.
 * CreateAll makes the report bridge and the invoice output first, because the invoice, view and
 * batch windows are handed that output. It then makes every window as a child of the main window,
 * gives the set to the main window and installs the pages. Windows that need the data module's
 * tables are skipped when the main window has none, so their pointers stay null. ReleaseReports
 * drops the invoice output before the bridge it was built on.
 */
#include "forms/startup/startup_windows.h"

#include <QAction>

#include "forms/customers/customer_details_form.h"
#include "forms/customers/customers_page.h"
#include "forms/inventory/inventory_page.h"
#include "forms/date_select_form.h"
#include "forms/email_progress_form.h"
#include "forms/graph_form.h"
#include "forms/invoices/batch_form.h"
#include "forms/invoices/catalogue_picker.h"
#include "forms/invoices/invoice_list_page.h"
#include "forms/invoices/invoices_form.h"
#include "forms/invoices/report_invoice_output.h"
#include "forms/invoices/view_form.h"
#include "forms/main/main_form.h"
#include "forms/payments/payments_page.h"
#include "forms/process_form.h"
#include "forms/schedule/schedule_form.h"
#include "forms/startup/startup_view.h"
#include "forms/customers/customers_page.h"
#include "forms/inventory/inventory_page.h"
#include "forms/invoices/invoice_list_page.h"
#include "forms/tax_settings_form.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/widgets/sound_player.h"
#include "reports/report_bridge.h"
#include "reports/report_windows.h"

namespace ll {

TStartupWindows::TStartupWindows() = default;
TStartupWindows::~TStartupWindows() = default;

void TStartupWindows::CreateAll(TfrmMain* main) {
  // Without a data module the bridge and output stay empty, and the windows below that take them
  // get null.
  if (TDataModule1* dm = main->DataModule()) {
    reports = std::make_unique<TReportBridge>(*dm);
    ConnectReportWindows(*reports, &Dialogs(), main);
    invoiceOutput = std::make_unique<TReportInvoiceOutput>(*reports);
  }
  // The customer details window is made even without a data module; it then gets a null data
  // module and a null reports pointer.
  frmCustomerDetails = new TfrmCustomerDetails(main->DataModule(), main, reports.get());
  // The invoice windows work on the data module's tables; without one (a main window shown on
  // its own) they are not made.
  if (TDataModule1* dm = main->DataModule()) {
    frmProducts = new TfrmProducts(*dm, main);
    frmServices = new TfrmServices(*dm, main);
    frmInvoices = new TfrmInvoices(*dm, main->Store(), *frmProducts, *frmServices, invoiceOutput.get(), main);
    frmView = new TfrmView(*dm, main->Sounds1(), invoiceOutput.get(), main);
    // frmSearch is not made here: it is the view window's own search window.
    frmSearch = frmView->searchWindow();
  }
  frmDateSelect = new TfrmDateSelect(main);
  frmGraph = new TfrmGraph(main);
  frmProcess = main->StartupView().ProcessWindow();  // may exist already when an upgrade needed it
  if (TDataModule1* dm = main->DataModule()) frmBatch = new TfrmBatch(*dm, main->Sounds1(), invoiceOutput.get(), main);
  frmSchedule = new TfrmSchedule(main->DataModule(), main);
  frmTAXSettings = new TfrmTAXSettings(&main->Store(), main);
  frmEmailProgress = new TfrmEmailProgress(main);
  main->SetWindows(this);
  // The pages of the main window that have their own classes take the stand-ins' places.
  if (TDataModule1* dm = main->DataModule()) InstallPages(main, *dm);
}

void TStartupWindows::InstallPages(TfrmMain* main, TDataModule1& dm) {
  // Pages 1 to 4 take the place of the main window's empty ones; page 0 stays, and the Payments
  // page's OnShowToday navigates back to it.
  main->SetPage(1, new TCustomersPage(dm, *frmCustomerDetails));
  auto* invoices = new TInvoiceListPage(dm, *frmInvoices, *frmView);
  main->SetPage(2, invoices);
  // Each save in the invoices window refreshes the invoice list page.
  frmInvoices->OnSaved = [invoices] { invoices->btnRefreshInvoiceListClick(); };
  // The AddNew1 menu item is connected only when the main window has it; the page is the
  // connection's context, so Qt drops the connection when the page is destroyed.
  if (QAction* addNew = main->MenuItem(QStringLiteral("AddNew1"))) {
    QObject::connect(addNew, &QAction::triggered, invoices,
                     [invoices] { invoices->btnAddInvoiceClick(); });
  }
  auto* payments = new TPaymentsPage(dm, main->Sounds1());
  payments->OnShowToday = [main] { main->NavigateTo(0); };
  main->SetPage(3, payments);
  // The callback keeps `this` and `dm` by reference, so both must outlive frmInvoices' use of it.
  frmInvoices->OnAddNewCustomer = [this, &dm] { AddNewCustomerWithDetails(dm, *frmCustomerDetails); };
  main->SetPage(4, new TInventoryPage(dm));
}

void TStartupWindows::ReleaseReports() {
  // The invoice output was built on *reports, so it is reset first.
  invoiceOutput.reset();
  reports.reset();
}

int TStartupWindows::Count() const {
  // Only the thirteen window pointers are counted, not the reports. With no data module,
  // frmInvoices, frmProducts, frmServices, frmView, frmSearch and frmBatch stay null, so Count
  // returns 7.
  const void* all[] = {frmCustomerDetails, frmInvoices, frmProducts, frmServices, frmView,
                       frmSearch, frmDateSelect, frmGraph, frmProcess, frmBatch, frmSchedule,
                       frmTAXSettings, frmEmailProgress};
  int count = 0;
  for (const void* w : all) count += w != nullptr;
  return count;
}

}  // namespace ll
