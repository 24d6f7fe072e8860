// TfrmView ("Search, View/Print Invoice"): every invoice and quotation of the invoice table,
// found by number as it is typed, previewed, e-mailed or deleted with all its lines; and
// TfrmSearch ("Search"), its search window by number, customer name or job number.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ll {

class TDataModule1;
class TDBGrid;
class TDBNavigator;
class TInvoiceOutput;
class TSoundPlayer;
class TfrmSearch;

class TfrmView : public QDialog {
  Q_OBJECT
 public:
  // `output` may be null: "&View/Print" then does nothing.
  TfrmView(TDataModule1& dm, TSoundPlayer& sounds, TInvoiceOutput* output,
           QWidget* parent = nullptr);
  ~TfrmView() override;

  void txtSearchChange(const QString& text);
  void btnViewClick();
  void btnEMailClick();
  // "&Delete": asks, plays the delete sound once, deletes every line and then the invoice. A
  // paid or part-paid invoice asks a second time.
  void btnVoidClick();
  void btnSearchClick();

  QLineEdit* txtSearch() const { return txtSearch_; }
  TDBGrid* grid() const { return grid_; }
  QPushButton* btnEMail() const { return btnEMail_; }
  TfrmSearch* searchWindow() const { return search_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  TDataModule1& dm_;
  TSoundPlayer& sounds_;
  TInvoiceOutput* output_;
  QLineEdit* txtSearch_;
  QPushButton* btnView_;
  QPushButton* btnEMail_;
  QPushButton* btnVoid_;
  QPushButton* btnSearch_;
  QPushButton* btnClose_;
  TDBGrid* grid_;
  TDBNavigator* navigator_;
  TfrmSearch* search_;
};

class TfrmSearch : public QDialog {
  Q_OBJECT
 public:
  TfrmSearch(TDataModule1& dm, TSoundPlayer& sounds, QWidget* parent = nullptr);
  void txtSearchChange(const QString& text);
  QLineEdit* txtSearch() const { return txtSearch_; }
  QRadioButton* rbInvoice() const { return rbInvoice_; }
  QRadioButton* rbCustomer() const { return rbCustomer_; }
  QRadioButton* rbJob() const { return rbJob_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDataModule1& dm_;
  TSoundPlayer& sounds_;
  QRadioButton* rbInvoice_;
  QRadioButton* rbCustomer_;
  QRadioButton* rbJob_;
  QLineEdit* txtSearch_;
};

}  // namespace ll
