// TfrmTAXSettings: the tax dialog, caption "TAX Settings". A spin box for the rate (0 to 100
// percent) and the check box "TAX Inclusive Prices"; OK makes them the process-wide tax values
// and stores them under "TAX_Rate" (shortest number text) and "TAX_Inclusive" ("-1" or "0").
// Closing by the close box changes nothing. It opens showing the values in force.
#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace ll {

class TControlStore;

class TfrmTAXSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTAXSettings(TControlStore* store, QWidget* parent = nullptr);

  QDoubleSpinBox* TAX_Rate() const { return rate_; }
  QCheckBox* TAX_Inclusive() const { return inclusive_; }
  QPushButton* BitBtn1() const { return ok_; }
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TControlStore* store_;
  QDoubleSpinBox* rate_ = nullptr;
  QCheckBox* inclusive_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace ll
