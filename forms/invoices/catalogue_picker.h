// TCataloguePicker: what the product picker TfrmProducts ("Product List") and the service
// picker TfrmServices ("Service List") share: a stay-on-top dialog with a read-only grid of the
// catalogue, a "Search" box and, while it serves the invoice editor, an add button that asks a
// quantity and adds a line to the editor's invoice.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ll {

class TDataModule1;
class TDataSource;
class TDBGrid;

class TCataloguePicker : public QDialog {
  Q_OBJECT
 public:
  struct TKind {
    const char* objectName;    // "frmProducts"
    const char* caption;       // "Product List"
    const char* addCaption;    // "Add To Invoice"
    const char* quantityCaption;  // "Product Quantity"
    const char* quantityPrompt;
    bool product;              // moves to the last line before appending
  };

  TCataloguePicker(TDataModule1& dm, TDataSource* catalogue, const TKind& kind,
                   QWidget* parent = nullptr);

  // Shows the picker modally for the editor's invoice `number`, with its add button.
  void ShowForInvoice(int number);
  // The picker serves invoice `number` (its add button shown) without being shown itself.
  void ServeInvoice(int number);

  // "Add To Invoice": asks the quantity and adds a line (handlers named as the window's own).
  void btnAddClick();
  void txtSearchChange(const QString& text);
  void btnDoneClick();

  TDBGrid* grid() const { return grid_; }
  QLineEdit* txtSearch() const { return txtSearch_; }
  QPushButton* btnAdd() const { return btnAdd_; }
  QPushButton* btnDone() const { return btnDone_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  TDataModule1& dm_;
  TDataSource* catalogue_;
  TKind kind_;
  int invoiceNumber_ = 0;
  TDBGrid* grid_;
  QLineEdit* txtSearch_;
  QPushButton* btnAdd_;
  QPushButton* btnDone_;
};

class TfrmProducts : public TCataloguePicker {
  Q_OBJECT
 public:
  explicit TfrmProducts(TDataModule1& dm, QWidget* parent = nullptr);
};

class TfrmServices : public TCataloguePicker {
  Q_OBJECT
 public:
  explicit TfrmServices(TDataModule1& dm, QWidget* parent = nullptr);
};

}  // namespace ll
