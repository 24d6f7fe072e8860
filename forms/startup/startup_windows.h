// The windows start-up creates once each, after the data module, in this order; they live
// until the program ends.
#pragma once

#include <memory>

class QWidget;

namespace ll {

class TControlStore;
class TDataModule1;
class TInvoiceOutput;
class TReportBridge;
class TfrmBatch;
class TfrmCustomerDetails;
class TfrmDateSelect;
class TfrmEmailProgress;
class TfrmGraph;
class TfrmInvoices;
class TfrmMain;
class TfrmProcess;
class TfrmProducts;
class TfrmSchedule;
class TfrmSearch;
class TfrmServices;
class TfrmTAXSettings;
class TfrmView;

struct TStartupWindows {
  TfrmCustomerDetails* frmCustomerDetails = nullptr;
  TfrmInvoices* frmInvoices = nullptr;
  TfrmProducts* frmProducts = nullptr;
  TfrmServices* frmServices = nullptr;
  TfrmView* frmView = nullptr;
  TfrmSearch* frmSearch = nullptr;
  TfrmDateSelect* frmDateSelect = nullptr;
  TfrmGraph* frmGraph = nullptr;
  TfrmProcess* frmProcess = nullptr;
  TfrmBatch* frmBatch = nullptr;
  TfrmSchedule* frmSchedule = nullptr;
  TfrmTAXSettings* frmTAXSettings = nullptr;
  TfrmEmailProgress* frmEmailProgress = nullptr;
  // The reports the windows print, preview and design through, and the invoice windows' use of
  // them (made with the windows when there is a data module).
  std::unique_ptr<TReportBridge> reports;
  std::unique_ptr<TInvoiceOutput> invoiceOutput;

  TStartupWindows();
  ~TStartupWindows();

  // Creates them in start-up order, owned by (children of) `main`.
  void CreateAll(TfrmMain* main);
  // Lets the reports go (before the data module they are bound to).
  void ReleaseReports();
  // How many exist (tests).
  int Count() const;

 private:
  // Puts the Customers, Invoices, Payments and Inventory pages, which need the data module and
  // these windows, in place of the main window's empty ones.
  void InstallPages(TfrmMain* main, TDataModule1& dm);
};

}  // namespace ll
