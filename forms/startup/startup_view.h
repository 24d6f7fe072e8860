// TStartupView: what the data module shows while it works. The splash window of the data load
// (TfrmAbout, made on first use and discarded when closed) and the shared processing window
// (TfrmProcess) that compaction, upgrade, backup and restore put their captions on, both
// centred on the main window.
#pragma once

#include <QPointer>

#include "app/data_load_view.h"

class QWidget;

namespace ll {

class TfrmAbout;
class TfrmProcess;

class TStartupView : public TDataLoadView {
 public:
  // `window` is the main window the others centre on and belong to.
  explicit TStartupView(QWidget* window);
  ~TStartupView() override;

  // The processing window, made on first use.
  TfrmProcess* ProcessWindow();
  // Makes the splash window (not shown) when it does not exist.
  void CreateSplash();
  // The splash / About window while it exists.
  TfrmAbout* Splash() const;
  // The About box: the splash window (made anew when gone) shown as the About box.
  void ShowAbout();

  void ShowSplash() override;
  void StepSplash() override;
  void SetSplashPosition(int position) override;
  void CloseSplash() override;
  void ShowProcess() override;
  void CloseProcess() override;
  void SetProcessProgress(int percent) override;
  void BeginWait() override;
  void EndWait() override;

 private:
  QWidget* window_;
  QPointer<TfrmAbout> splash_;
  QPointer<TfrmProcess> process_;
};

}  // namespace ll
