// TfrmAbout: the splash window shown while the data loads, and the About box.
//
// As splash: caption "        Loading Data...", a progress bar across the top from 0 to 7 that
// the data load steps once per table. As About box: caption "About Ledgerlark"; shown without
// blocking; it closes by itself 4000 ms after it opens. Closing it in either role discards the
// window (it deletes itself), so the next use makes a new one.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QTimer;

namespace ll {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kSplashCaption = "        Loading Data...";
  static constexpr const char* kAboutCaption = "About Ledgerlark";
  static constexpr int kAboutTimeoutMs = 4000;

  explicit TfrmAbout(QWidget* parent = nullptr);

  QProgressBar* ProgressBar1() const { return progress_; }
  QTimer* Timer1() const { return timer_; }
  QLabel* VersionLabel() const { return version_; }
  // Moves the bar one step on / to `position` (clamped to 0..7).
  void StepIt();
  void SetPosition(int position);
  // Turns this window into the About box, shows it without blocking and starts its timer.
  void ShowAsAbout();
  // Centres the window on `window` (or on the screen without one).
  void CentreOn(QWidget* window);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QProgressBar* progress_ = nullptr;
  QTimer* timer_ = nullptr;
  QLabel* version_ = nullptr;
};

}  // namespace ll
