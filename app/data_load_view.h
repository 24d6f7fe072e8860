// What the data module shows while it works: the splash window of the data load and the gauge
// of the processing window. The windows implement it; the data module stays free of them.
#pragma once

namespace ll {

class TDataLoadView {
 public:
  virtual ~TDataLoadView() = default;
  // Shows the splash window, making it when it does not exist.
  virtual void ShowSplash() = 0;
  // Moves the splash progress bar one step / to `position` (0..7).
  virtual void StepSplash() = 0;
  virtual void SetSplashPosition(int position) = 0;
  virtual void CloseSplash() = 0;
  // Shows / hides the processing window (its caption left as it is), and sets its gauge.
  virtual void ShowProcess() = 0;
  virtual void CloseProcess() = 0;
  virtual void SetProcessProgress(int percent) = 0;
  // The hourglass: shown while the data load or another long step runs, restored after.
  virtual void BeginWait() {}
  virtual void EndWait() {}
};

}  // namespace ll
