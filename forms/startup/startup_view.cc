#include "forms/startup/startup_view.h"

#include <QGuiApplication>
#include <QWidget>

#include "app/application_state.h"
#include "forms/about_form.h"
#include "forms/process_form.h"

namespace ll {

TStartupView::TStartupView(QWidget* window) : window_(window) {}

TStartupView::~TStartupView() {
  // A splash made before the main window was shown has no parent; it goes with the view.
  if (splash_ && !splash_->parent()) delete splash_;
}

TfrmAbout* TStartupView::Splash() const { return splash_; }

TfrmProcess* TStartupView::ProcessWindow() {
  if (!process_) process_ = new TfrmProcess(window_);
  return process_;
}

void TStartupView::CreateSplash() {
  // Before the main window is shown the splash stands alone, so it is not hidden with it.
  if (!splash_) splash_ = new TfrmAbout(window_ && window_->isVisible() ? window_ : nullptr);
}

void TStartupView::ShowAbout() {
  if (!splash_) splash_ = new TfrmAbout(window_);
  splash_->CentreOn(window_);
  splash_->ShowAsAbout();
}

void TStartupView::ShowSplash() {
  CreateSplash();
  splash_->CentreOn(window_);
  splash_->show();
  splash_->raise();
  ProcessMessages();
}

void TStartupView::StepSplash() {
  if (splash_) splash_->StepIt();
}

void TStartupView::SetSplashPosition(int position) {
  if (splash_) splash_->SetPosition(position);
}

void TStartupView::CloseSplash() {
  if (splash_) splash_->close();
}

void TStartupView::ShowProcess() {
  TfrmProcess* process = ProcessWindow();
  process->CentreOn(window_);
  process->show();
  process->raise();
  ProcessMessages();
}

void TStartupView::CloseProcess() {
  if (process_) process_->hide();
}

void TStartupView::SetProcessProgress(int percent) {
  if (process_) process_->SetProgress(percent);
}

void TStartupView::BeginWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
void TStartupView::EndWait() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace ll
