#include "app/data_module.h"

#include <QCursor>
#include <QGuiApplication>

#include <cmath>

#include "app/application_state.h"
#include "app/data_load_view.h"
#include "framework/core/app_dir.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TDataModule1::TDataModule1(TDataLoadView* view, int loadWaitMs, TComponent* owner)
    : TComponent(owner), view_(view), loadWaitMs_(loadWaitMs) {
  CreateComponents();
  CreateFields();
}

TDataModule1::~TDataModule1() {
  // Datasets close before the database component and the field objects go.
  try {
    CloseDatabase();
  } catch (...) {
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
    if (view_) view_->ShowSplash();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      cursorSet = true;
    }
    Loading = true;
    ProcessMessages();

    TarnDatabase->SetConnected(false);
    TarnDatabase->SetDatabaseFileName(appDir_ + kDatabaseFile);
    TarnDatabase->SetConnected(true);
    WaitProcessing(loadWaitMs_);

    CheckDatabaseVersion();
    if (TerminateRequested()) {
      // The user refused the upgrade, or the database is too old: the program ends, and the
      // tables are not opened (with an old layout that would only add a second, false error).
      Loading = false;
      if (view_) view_->CloseSplash();
      if (cursorSet) QGuiApplication::restoreOverrideCursor();
      return false;
    }

    for (TTarnTable* table :
         {tblInvoice, tblItems, tblCustomers, tblJobs, tblServices, tblProducts, tblSchedule}) {
      table->Open();
      if (view_) view_->StepSplash();
      ProcessMessages();
    }

    Loading = false;
    WaitProcessing(loadWaitMs_);
    if (view_) view_->CloseSplash();
    if (cursorSet) QGuiApplication::restoreOverrideCursor();
    return true;
  } catch (...) {
    // Leave nothing half-loaded behind the message: no hourglass, no splash on top of it.
    Loading = false;
    if (cursorSet) QGuiApplication::restoreOverrideCursor();
    if (view_) view_->CloseSplash();
    Dialogs().ShowMessage(QString::fromLatin1(kLoadErrorMessage));
    RequestTerminate();
    return false;
  }
}

bool TDataModule1::CloseAndCompact(std::string& log) {
  CloseDatabase();
  return TarnDatabase->CompactDatabase(log);
}

void TDataModule1::CloseDatabase() {
  if (TarnDatabase && TarnDatabase->Connected()) TarnDatabase->SetConnected(false);
  // Datasets that found the database on their own (none in this program) close with it too.
  for (TTarnTable* table : {tblInvoice, tblItems, tblCustomers, tblJobs, tblServices, tblProducts,
                            tblSchedule, tblSettings}) {
    if (table && table->Active()) table->Close();
  }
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
