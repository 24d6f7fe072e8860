#include "app/data_module.h"

#include <cmath>

#include "app/application_state.h"
#include "app/data_load_view.h"
#include "app/database_version.h"
#include "app/invoices/interrupted_saves.h"
#include "app/invoices/open_marker.h"
#include "app/settings/app_settings.h"
#include "app/tax_settings.h"
#include "framework/store/control_store.h"
#include "app/update/update_check.h"
#include "framework/core/app_dir.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TDataModule1::TDataModule1(TDataLoadView* view, int loadWaitMs, TComponent* owner)
    : TComponent(owner), view_(view), loadWaitMs_(loadWaitMs) {
  CreateComponents();
  CreateFields();
  AttachRules();
}

void TDataModule1::AttachRules() {
  auto notify = [this](void (TDataModule1::*handler)(TDataSet*)) {
    return [this, handler](TDataSet* dataSet) { (this->*handler)(dataSet); };
  };
  auto onError = [this](void (TDataModule1::*handler)(TDataSet*, EDatabaseError&, TDataAction&)) {
    return [this, handler](TDataSet* dataSet, EDatabaseError& error, TDataAction& action) {
      (this->*handler)(dataSet, error, action);
    };
  };
  tblItems->OnCalcFields = notify(&TDataModule1::tblItemsCalcFields);
  tblItems->BeforePost = notify(&TDataModule1::tblItemsBeforePost);
  tblItems->AfterPost = notify(&TDataModule1::tblItemsAfterPost);
  tblItems->AfterDelete = notify(&TDataModule1::tblItemsAfterPost);
  tblInvoice->BeforePost = notify(&TDataModule1::tblInvoiceBeforePost);
  tblInvoice->BeforeDelete = notify(&TDataModule1::tblInvoiceBeforeDelete);
  tblInvoice->OnPostError = onError(&TDataModule1::tblInvoicePostError);
  tblCustomers->BeforeDelete = notify(&TDataModule1::tblCustomersBeforeDelete);
  tblJobs->BeforeInsert = notify(&TDataModule1::tblJobsBeforeInsert);
  tblJobs->BeforeDelete = notify(&TDataModule1::tblJobsBeforeDelete);
  tblServices->OnPostError = onError(&TDataModule1::tblServicesPostError);
  tblProducts->OnPostError = onError(&TDataModule1::tblProductsPostError);
  tblSchedule->AfterInsert = notify(&TDataModule1::tblScheduleAfterInsert);
  tblSchedule->AfterPost = notify(&TDataModule1::tblScheduleAfterPost);
  tblSchedule->AfterDelete = notify(&TDataModule1::tblScheduleAfterPost);
}

TDataModule1::~TDataModule1() {
  // Datasets close before the database component and the field objects go.
  try {
    CloseDatabase();
  } catch (...) {
    // Every change was posted, and so written, when it was made; closing at exit only lets go
    // of the files, and a destructor has nobody left to tell.
  }
}

void TDataModule1::DataModule1Create() {
  appDir_ = AppDir();
  LoadData();
}

bool TDataModule1::LoadData() {
  if (appDir_.empty()) appDir_ = AppDir();
  bool cursorSet = false;
  try {
    // Without a database file, connecting would leave an empty container behind; a first run
    // makes the books the user chooses, or ends with the load error.
    std::string file = appDir_ + kDatabaseFile;
    if (!FileExistsIgnoringCase(file) && !OfferNewBooks(file)) {
      throw Exception("No database file \"" + file + "\".");
    }
    if (view_) view_->ShowSplash();
    if (view_) {
      view_->BeginWait();
      cursorSet = true;
    }
    Loading = true;
    ProcessMessages();

    TarnDatabase->SetConnected(false);
    ReleaseOpenMarker();
    TarnDatabase->SetDatabaseFileName(appDir_ + kDatabaseFile);
    TarnDatabase->SetConnected(true);
    WaitProcessing(loadWaitMs_);

    CheckDatabaseVersion();
    if (TerminateRequested()) {
      // The user refused the upgrade, or the database is too old: the program ends, and the
      // tables are not opened (with an old layout that would only add a second, false error).
      Loading = false;
      if (view_) view_->CloseSplash();
      if (cursorSet) view_->EndWait();
      return false;
    }

    for (TTarnTable* table :
         {tblInvoice, tblItems, tblCustomers, tblJobs, tblServices, tblProducts, tblSchedule}) {
      table->Open();
      if (view_) view_->StepSplash();
      ProcessMessages();
    }
    // A session killed between storing a line and its invoice's amounts left them apart; its
    // open marker is still there. The marker is made (durably) before anything is written, and
    // this module removes it only on a clean close after a finished load, so a start killed
    // during the repair repairs again. The options' tax values apply (the process-wide ones are
    // loaded only when the main window is shown).
    const std::string databaseFile = appDir_ + kDatabaseFile;
    const bool unclean = OpenMarkerPresent(databaseFile);
    SetOpenMarker(databaseFile);
    if (unclean) {
      TControlStore store;
      TAppSettings settings(store);
      FinishInterruptedSaves(*this, settings.HasTax() ? settings.Tax()
                                                      : TTaxSettings{TaxRate(), TaxInclusive()});
    }
    openMarker_ = databaseFile;

    Loading = false;
    WaitProcessing(loadWaitMs_);
    if (view_) view_->CloseSplash();
    if (cursorSet) view_->EndWait();
    return true;
  } catch (...) {
    // Leave nothing half-loaded behind the message: no hourglass, no splash on top of it.
    Loading = false;
    if (cursorSet) view_->EndWait();
    if (view_) view_->CloseSplash();
    Dialogs().ShowMessage(QString::fromLatin1(kLoadErrorMessage));
    RequestTerminate();
    return false;
  }
}

void TDataModule1::OpenBooks(const std::string& folder) {
  appDir_ = folder;
  if (!appDir_.empty() && appDir_.back() != '/') appDir_ += '/';
  std::string file = appDir_ + kDatabaseFile;
  if (!FileExistsIgnoringCase(file)) throw Exception("No database file \"" + file + "\".");
  TarnDatabase->SetConnected(false);
  TarnDatabase->SetDatabaseFileName(ResolveFileName(file));
  TarnDatabase->SetConnected(true);
  std::string version = StoredDatabaseVersion();
  if (VersionLess(version, kCurrentDatabaseVersion)) {
    throw Exception("The database is at version " + version +
                    "; start the program once to upgrade it to " + kCurrentDatabaseVersion + ".");
  }
  Loading = true;
  try {
    for (TTarnTable* table :
         {tblInvoice, tblItems, tblCustomers, tblJobs, tblServices, tblProducts, tblSchedule}) {
      table->Open();
    }
  } catch (...) {
    Loading = false;
    throw;
  }
  Loading = false;
}

bool TDataModule1::CloseAndCompact(std::string& log) {
  CloseDatabase();
  return TarnDatabase->CompactDatabase(log);
}

void TDataModule1::CloseDatabase() {
  if (TarnDatabase && TarnDatabase->Connected()) TarnDatabase->SetConnected(false);
  // Datasets that found the database on their own (none in this program) close with it too.
  for (TTarnTable* table : {tblInvoice, tblItems, tblCustomers, tblJobs, tblServices, tblProducts,
                            tblSchedule, tblSettings, tblInvoiceStored, tblItemsStored}) {
    if (table && table->Active()) table->Close();
  }
  ReleaseOpenMarker();
}

void TDataModule1::ReleaseOpenMarker() {
  if (openMarker_.empty()) return;
  ClearOpenMarker(openMarker_);
  openMarker_.clear();
}

void TDataModule1::CheckForUpdate() { UpdateCheck().Start(); }

TUpdateCheck& TDataModule1::UpdateCheck() {
  if (!updateCheck_) updateCheck_ = std::make_unique<TUpdateCheck>();
  return *updateCheck_;
}

void TDataModule1::BeginShutdown() {
  if (updateCheck_) updateCheck_->Shutdown();
}

void TDataModule1::SplashProgress(double percentDone) {
  if (view_) view_->SetSplashPosition(static_cast<int>(std::trunc(percentDone)));
}

void TDataModule1::tblInvoiceProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}
void TDataModule1::tblItemsProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}
void TDataModule1::tblCustomersProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}
void TDataModule1::tblJobsProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}
void TDataModule1::tblServicesProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}
void TDataModule1::tblProductsProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}
void TDataModule1::tblScheduleProgress(TTarnDataset*, double percentDone, TzqProgressProcess) {
  SplashProgress(percentDone);
}

void TDataModule1::TarnDatabaseProgress(TComponent*, double percentDone, TzqProgressProcess,
                                        bool&) {
  if (view_) view_->SetProcessProgress(static_cast<int>(std::trunc(percentDone)));
  ProcessMessages();
}

}  // namespace ll
