// TCustomersPage: the Customers page of the main window (tsCustomerList). A search box that
// positions the list as the user types, "&View Details", "Add Ne&w" and "&Delete", the customer
// list in name order, and a record navigator. Coming to the page through the navigation bar puts
// the customer and job tables in the Browse set-up.
//
// "Add Ne&w" takes Alt+W: Alt+A belongs to the main menu's "&Accounting".
#pragma once

#include "forms/common/main_page.h"

class QLineEdit;
class QPushButton;

namespace ll {

class TDataModule1;
class TDBGrid;
class TDBNavigator;
class TfrmCustomerDetails;

// "Add New" of the customer list (also the invoice editor's "Add New Customer"): appends a new
// customer and shows the details window modally on it.
void AddNewCustomerWithDetails(TDataModule1& dataModule, TfrmCustomerDetails& details);

class TCustomersPage : public TMainPage {
  Q_OBJECT
 public:
  TCustomersPage(TDataModule1& dataModule, TfrmCustomerDetails& details, QWidget* parent = nullptr);

  void PrepareForNavigation() override;

  // Handlers.
  void txtSearchChange();
  void btnViewCustomerDetailsClick();
  void BitBtn3Click();
  void BitBtn1Click();

  QLineEdit* txtSearch = nullptr;
  QPushButton* btnViewCustomerDetails = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  TDBGrid* ExRxDBGrid1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;

 private:
  TDataModule1& dm_;
  TfrmCustomerDetails& details_;
};

}  // namespace ll
