// TPaymentsPage: the "Invoice Payments" page of the main window. Payments are entered against
// the current row of the payments list (the open invoices that are not quotations); the rules
// of app/payments decide what is stored. The navigation bar reopens the list each time.
#pragma once

#include <functional>
#include <memory>

#include "forms/common/main_page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ll {

class TDataModule1;
class TDBComboBox;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBNavigator;
class TFieldDataLink;
class TSoundPlayer;

class TPaymentsPage : public TMainPage {
  Q_OBJECT
 public:
  TPaymentsPage(TDataModule1& dm, TSoundPlayer& sounds, QWidget* parent = nullptr);
  ~TPaymentsPage() override;

  // The navigation bar shows the page: the payments list is closed and opened again.
  void PrepareForNavigation() override;

  // "Enter &Payment": records the amount in "Paid Amount" against the current row.
  void btnEnterPayClick();
  // The hidden "Save && C&lose" (the Customers menu keeps Alt+C): shows the Today page.
  void btnDoneClick();
  std::function<void()> OnShowToday;

  QLineEdit* RxCalcEdit1() const { return amount_; }
  TDBComboBox* PaymentType() const { return payType_; }
  TDBEdit* PaymentDetails() const { return payInfo_; }
  TDBDateEdit* PaymentDate() const { return payDate_; }
  QPushButton* btnEnterPay() const { return btnEnterPay_; }
  TDBGrid* grid() const { return grid_; }

 private:
  TDataModule1& dm_;
  TSoundPlayer& sounds_;
  TDBDateEdit* payDate_;
  QLineEdit* amount_;
  TDBComboBox* payType_;
  TDBEdit* payInfo_;
  QLabel* customer_;
  QLabel* job_;
  std::unique_ptr<TFieldDataLink> customerLink_, jobLink_;  // the bold texts follow the row
  QPushButton* btnEnterPay_;
  QPushButton* btnDone_;
  TDBGrid* grid_;
  TDBNavigator* navigator_;
};

}  // namespace ll
