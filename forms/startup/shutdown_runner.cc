#include "forms/startup/shutdown_runner.h"

#include <string>

#include "app/application_state.h"
#include "app/data_module.h"
#include "forms/process_form.h"
#include "forms/startup/startup_view.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

bool TShutdownRunner::Run() {
  if (ending_) return true;
  if (Dialogs().Confirm(QString::fromLatin1(kCloseQuestion), mbYesNo) != mrYes) return false;
  ending_ = true;
  if (dataModule_) {
    dataModule_->BeginShutdown();
    TfrmProcess* process = view_.ProcessWindow();
    process->setWindowTitle(QString::fromLatin1(kCompactCaption));
    process->SetProgress(0);
    try {
      view_.ShowProcess();
      std::string log;
      if (!dataModule_->CloseAndCompact(log)) Dialogs().ShowMessage(QString::fromStdString(log));
    } catch (...) {
      view_.CloseProcess();
      // The database is closed already; the program still ends after telling the user.
      ShowException(std::current_exception());
    }
    view_.CloseProcess();
  }
  RequestTerminate();
  return true;
}

void TShutdownRunner::EndAtOnce() {
  if (ending_) return;
  ending_ = true;
  if (dataModule_) {
    dataModule_->BeginShutdown();
    try {
      dataModule_->CloseDatabase();
    } catch (...) {
      // Shutting down: every change was written when it was posted; closing lets go of files.
    }
  }
  RequestTerminate();
}

}  // namespace ll
