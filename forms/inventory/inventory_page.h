// TInventoryPage: the Inventory page of the main window (tsInventory), with the button-style
// sub-pages "&Products" and "&Services" (PageControl2). Each has a search box positioning its
// list by item code as the user types, "Add Ne&w", "&Delete", the editable list and a record
// navigator. Rows are saved as TCatalogueGrid tells.
//
// "Add Ne&w" takes Alt+W: Alt+A belongs to the main menu's "&Accounting".
#pragma once

#include "forms/common/main_page.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ll {

class TCatalogueGrid;
class TDataModule1;
class TDBNavigator;

class TInventoryPage : public TMainPage {
  Q_OBJECT
 public:
  explicit TInventoryPage(TDataModule1& dataModule, QWidget* parent = nullptr);

  // Handlers.
  void btnAddProductClick();
  void btnAddServiceClick();
  // Both "&Delete" buttons: the entry of the sub-page shown.
  void btnDeleteProductClick();
  void Edit1Change();
  void Edit4Change();

  QTabWidget* PageControl2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QPushButton* btnAddProduct = nullptr;
  QPushButton* btnAddService = nullptr;
  QPushButton* btnDeleteProduct = nullptr;
  QPushButton* btnDeleteService = nullptr;
  TCatalogueGrid* ExRxDBGrid3 = nullptr;
  TCatalogueGrid* ExRxDBGrid4 = nullptr;
  TDBNavigator* DBNavigator2 = nullptr;
  TDBNavigator* DBNavigator3 = nullptr;

 private:
  void AddTo(TCatalogueGrid* grid);
  TDataModule1& dm_;
};

}  // namespace ll
