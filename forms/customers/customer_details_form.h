// TfrmCustomerDetails: "Customer And Job Information", the modal window that edits the current
// customer of the data module's customer table and that customer's jobs (the job table in the
// Browse set-up). It holds no data of its own: a customer being added stays in the table's insert
// state until a save path posts it or the closing question cancels it.
//
// Every way of closing (the close box, Esc, "Save && &Close") passes the closing question: with
// an edit pending it asks "Save changed details?"; Yes saves (a refused save keeps the window
// open with the table still editing), No cancels the job's edit, then the customer's.
#pragma once

#include <QDialog>

#include <vector>

class QPushButton;

namespace ll {

class TDataModule1;
class TDBEdit;
class TDBGrid;
class TReportBridge;

class TfrmCustomerDetails : public QDialog {
  Q_OBJECT
 public:
  // `dataModule` may be null (a window without data); `bridge`, when given, prints the sheet.
  explicit TfrmCustomerDetails(TDataModule1* dataModule, QWidget* parent = nullptr,
                               TReportBridge* bridge = nullptr);

  // Handlers.
  void btnAddJobClick();
  void btnDeleteJobClick();
  void btnPrintClick();
  void btnSaveClick();
  // The closing question; false keeps the window open.
  bool FormClose();
  // The jobs grid was left: a job row being typed is saved.
  void ExRxDBGrid1EditChange();

  TDBGrid* ExRxDBGrid1 = nullptr;
  QPushButton* btnAddJob = nullptr;
  QPushButton* btnDeleteJob = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnSave = nullptr;
  // The customer edits in tab order (Name first).
  std::vector<TDBEdit*> Edits;

  void done(int result) override;

 private:
  TDataModule1* dm_;
  TReportBridge* bridge_;
};

}  // namespace ll
