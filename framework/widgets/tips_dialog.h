// The tips dialog: shows one tip at a time, drawn at random from its list and never the same
// tip twice in a row; "Next Tip" draws another, "Ok" closes it.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

namespace ll {

class TTipsDialog : public QDialog {
  Q_OBJECT
 public:
  TTipsDialog(const QString& caption, const QString& heading, const QStringList& tips,
              QWidget* parent = nullptr);

  // Draws the next tip to show (used by `ShowNextTip`): a random index other than the current
  // one. Tests may replace the source of random numbers; it gets the exclusive upper bound.
  void SetRandom(std::function<int(int)> random) { random_ = std::move(random); }

  // Shows a newly drawn tip.
  void ShowNextTip();
  int CurrentTip() const { return current_; }
  QString CurrentText() const;
  QPushButton* OkButton() const { return ok_; }
  QPushButton* NextButton() const { return next_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QStringList tips_;
  int current_ = -1;
  std::function<int(int)> random_;
  QLabel* text_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* next_ = nullptr;
};

}  // namespace ll
