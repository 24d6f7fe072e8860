// TfrmProcess: the shared busy window, caption "Processing...", one gauge that shows a
// percentage. Long operations put their own caption on it, show it and move the gauge.
// It has no close button, so the user cannot close it while work goes on.
#pragma once

#include <QDialog>

class QProgressBar;

namespace ll {

class TfrmProcess : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Processing...";
  explicit TfrmProcess(QWidget* parent = nullptr);

  QProgressBar* Gauge1() const { return gauge_; }
  // Sets the gauge to `percent` (0..100, clamped).
  void SetProgress(int percent);
  void CentreOn(QWidget* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QProgressBar* gauge_ = nullptr;
};

}  // namespace ll
