// TfrmBatch ("Batch Print"): the invoices queued for batch printing (or the unpaid invoices),
// the queue changed in place, and the run that prints every queued invoice through its own
// template and then offers to clear the queue. While shown, the customer and job tables follow
// the current invoice; closing restores the customer table's normal set-up.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class QRadioButton;

namespace ll {

class TDataModule1;
class TDBGrid;
class TDBNavigator;
class TInvoiceOutput;
class TSoundPlayer;

class TfrmBatch : public QDialog {
  Q_OBJECT
 public:
  // `output` may be null: the run then prints nothing but still walks the queue.
  TfrmBatch(TDataModule1& dm, TSoundPlayer& sounds, TInvoiceOutput* output,
            QWidget* parent = nullptr);

  void RadioButton1Click();
  void RadioButton2Click();
  // "&Run Batch Print".
  void btnPrintClick();

  // Milliseconds waited between two print jobs (pending messages run before and after).
  void SetPrintPause(int ms) { printPauseMs_ = ms; }

  QRadioButton* RadioButton1() const { return queue_; }
  QRadioButton* RadioButton2() const { return unpaid_; }
  QPushButton* btnPrint() const { return btnPrint_; }
  TDBGrid* grid() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FormShow();
  void FormClose();
  TDataModule1& dm_;
  TSoundPlayer& sounds_;
  TInvoiceOutput* output_;
  int printPauseMs_ = 500;
  QRadioButton* queue_;
  QRadioButton* unpaid_;
  QPushButton* btnPrint_;
  TDBGrid* grid_;
  TDBNavigator* navigator_;
  QPushButton* btnClose_;
};

}  // namespace ll
