// The windows start-up creates once each, after the data module, in this order; they live
// until the program ends.
#pragma once

#include <memory>

class QWidget;

namespace ll {

class TControlStore;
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

  // Creates them in start-up order, owned by (children of) `main`.
  void CreateAll(TfrmMain* main);
  // How many exist (tests).
  int Count() const;
};

}  // namespace ll
