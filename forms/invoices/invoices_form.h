// TfrmInvoices ("Invoice Details"): the invoice editor. Made once and shown modelessly for a new
// invoice or quotation (NewInvoice, the "Create New Invoice" / "Add New" command) or for the
// invoice chosen in the invoice list (ReviewInvoice). It edits the current records of the shared
// invoice and line tables through data-aware controls; every change of the data goes through
// app/invoices, which also does all the arithmetic.
//
// The editor remembers the Number of the invoice it shows: lines are added to and saves act on
// that invoice, whatever the view, batch or chart windows have done to the shared invoice table
// meanwhile. The "Billing Period" and note lists are kept in the option store as
// "DBComboBox1.Items" and "DBComboBox2.Items" (one item per line).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace ll {

class TControlStore;
class TDataModule1;
class TFieldDataLink;
class TDBCheckBox;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBListCombo;
class TDBLookupComboBox;
class TCataloguePicker;
class TInvoiceOutput;

class TfrmInvoices : public QDialog {
  Q_OBJECT
 public:
  // `output` may be null: printing then does nothing. The pickers are the program's own.
  TfrmInvoices(TDataModule1& dm, TControlStore& store, TCataloguePicker& products,
               TCataloguePicker& services, TInvoiceOutput* output, QWidget* parent = nullptr);
  ~TfrmInvoices() override;

  // "Create &New Invoice" / "&Add New": asks the new number (the highest stored plus one
  // proposed), checks it and shows the editor on the new invoice. False when nothing was made.
  bool NewInvoice();
  // "&Review": shows the editor on invoice `number` (nothing when there is none).
  bool ReviewInvoice(int number);

  // Run after "Save && Close" saved the invoice (the main window reloads its invoice list).
  std::function<void()> OnSaved;
  // "Add New Customer": the details window for the new customer (the customers page's own).
  std::function<void()> OnAddNewCustomer;

  int InvoiceNumber() const { return number_; }

  // Handlers, named after the window's controls.
  void btnProductClick();
  void btnServiceClick();
  void RemoveItem1Click();
  void btnCalcClick();
  void btnPrintClick();
  void btnBatchClick();
  void btnEMailClick();
  void btnCloseClick();
  void MenuItem1Click();      // Billing Period: Add To List
  void MenuItem2Click();      // Billing Period: Remove From List
  void AddToList1Click();     // note: Add To List
  void RemoveFromList1Click();  // note: Remove From List

  // Controls (tests find them by these).
  TDBEdit* Number() const { return number__; }
  TDBLookupComboBox* Customer() const { return customer_; }
  TDBLookupComboBox* Job() const { return job_; }
  TDBListCombo* DBComboBox1() const { return period_; }
  TDBListCombo* DBComboBox2() const { return note_; }
  TDBCheckBox* QuoteOnly() const { return quote_; }
  TDBGrid* DBCtrlGrid1() const { return lines_; }
  TDBEdit* Total() const { return total_; }
  TDBEdit* Tax() const { return tax_; }
  TDBEdit* TotalDue() const { return totalDue_; }
  QPushButton* btnPrint() const { return btnPrint_; }
  QPushButton* btnEMail() const { return btnEMail_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FormShow();
  void FormClose();
  void BuildHeader(QGridLayout* grid);
  void BuildFooter(QGridLayout* grid);
  void ShowEditor(int number);
  bool IsQuote() const;
  void PaintCustomer();

  TDataModule1& dm_;
  TControlStore& store_;
  TCataloguePicker& products_;
  TCataloguePicker& services_;
  TInvoiceOutput* output_;
  int number_ = 0;
  bool closing_ = false;

  TDBEdit* number__ = nullptr;
  TDBDateEdit* invoiceDate_ = nullptr;
  TDBLookupComboBox* customer_ = nullptr;
  std::unique_ptr<TFieldDataLink> customerLink_;  // paints the selector yellow while empty
  TDBLookupComboBox* job_ = nullptr;
  TDBListCombo* period_ = nullptr;
  TDBCheckBox* quote_ = nullptr;
  TDBDateEdit* dueDate_ = nullptr;
  TDBEdit* orderNumber_ = nullptr;
  TDBGrid* lines_ = nullptr;
  TDBEdit* total_ = nullptr;
  TDBEdit* tax_ = nullptr;
  TDBEdit* totalDue_ = nullptr;
  TDBEdit* discount_ = nullptr;
  TDBEdit* deposit_ = nullptr;
  TDBEdit* shipping_ = nullptr;
  TDBListCombo* note_ = nullptr;
  QPushButton* btnService_ = nullptr;
  QPushButton* btnProduct_ = nullptr;
  QPushButton* btnRemove_ = nullptr;
  QPushButton* btnPrint_ = nullptr;
  QPushButton* btnBatch_ = nullptr;
  QPushButton* btnEMail_ = nullptr;
  QPushButton* btnCalc_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

}  // namespace ll
