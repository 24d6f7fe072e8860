/*
 * Builds the customer list page: a search band holding a search box and three buttons, then a
 * read-only, row-select grid and a navigator with only the move buttons, both bound to the data
 * module's dsCustomers. Each edit of the search box passes its whole text to SearchCustomerName,
 * and a failure there is dropped. "View Details" and a double-click on the grid open the details
 * window modally. "Add New" runs AddNewCustomerWithDetails, and "Delete" asks first. Add and
 * delete failures are shown through ShowException, and PrepareForNavigation applies UseBrowseSetup
 * to the same data module.
 */
#include "forms/customers/customers_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

#include "app/customers/customer_actions.h"
#include "app/data_module.h"
#include "app/navigation/table_setups.h"
#include "forms/customers/customer_details_form.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

// The icon comes from the parent's style and the name becomes the object name. The parent owns the
// button, so it is deleted with the page.
QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name,
                        QStyle::StandardPixmap icon) {
  auto* button = new QPushButton(parent->style()->standardIcon(icon), text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Only meaningful inside a catch handler, where std::current_exception holds the exception being
// handled; both callers here call it from `catch (...)`.
void ShowFailure() { ShowException(std::current_exception()); }

}  // namespace

// The details window opens only after AddNewCustomer returned normally; a throw shows its message
// and returns before exec, so a failed add never opens the window.
void AddNewCustomerWithDetails(TDataModule1& dataModule, TfrmCustomerDetails& details) {
  try {
    AddNewCustomer(dataModule);
  } catch (...) {
    ShowFailure();
    return;
  }
  details.exec();
}

TCustomersPage::TCustomersPage(TDataModule1& dataModule, TfrmCustomerDetails& details,
                               QWidget* parent)
    : TMainPage(parent), dm_(dataModule), details_(details) {
  setObjectName(QStringLiteral("tsCustomerList"));
  auto* layout = new QVBoxLayout(this);

  auto* band = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Search"), this);
  txtSearch = new QLineEdit(this);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  txtSearch->setPlaceholderText(QStringLiteral("Type Customer Name"));
  txtSearch->setToolTip(QStringLiteral("Type Customer Name"));
  txtSearch->setClearButtonEnabled(true);
  // The minimum width is sixteen widths of 'M' in the box's own font; with an 'M' 9 pixels wide,
  // that is 144 pixels.
  txtSearch->setMinimumWidth(txtSearch->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
  // The buddy makes the label's Alt+S move focus into the search box.
  label->setBuddy(txtSearch);
  band->addWidget(label);
  // Stretch factor 1 lets the box share spare width with the stretch added after the buttons,
  // instead of all of it going to the gap.
  band->addWidget(txtSearch, 1);
  btnViewCustomerDetails = MakeButton(this, QStringLiteral("&View Details"),
                                      "btnViewCustomerDetails", QStyle::SP_FileDialogContentsView);
  BitBtn3 = MakeButton(this, QStringLiteral("Add Ne&w"), "BitBtn3", QStyle::SP_FileDialogNewFolder);
  BitBtn1 = MakeButton(this, QStringLiteral("&Delete"), "BitBtn1", QStyle::SP_TrashIcon);
  // Buttons are added in this order, so they appear left to right as View Details, Add New,
  // Delete.
  for (QPushButton* b : {btnViewCustomerDetails, BitBtn3, BitBtn1}) band->addWidget(b);
  band->addStretch(1);
  layout->addLayout(band);

  ExRxDBGrid1 = new TDBGrid(this);
  ExRxDBGrid1->setObjectName(QStringLiteral("ExRxDBGrid1"));
  ExRxDBGrid1->SetColumns({GridColumn("Name", {}, 200), GridColumn("Contact", {}, 200),
                           GridColumn("Phone", {}, 100), GridColumn("Fax", {}, 100),
                           GridColumn("Email", {}, 100)});
  ExRxDBGrid1->SetReadOnly(true);
  ExRxDBGrid1->SetRowSelect(true);
  ExRxDBGrid1->SetRecordKeys(false);
  ExRxDBGrid1->SetIndicator(false);
  // The last column, Email, takes whatever width the five fixed columns leave.
  ExRxDBGrid1->horizontalHeader()->setStretchLastSection(true);
  ExRxDBGrid1->SetDataSource(dm_.dsCustomers);
  layout->addWidget(ExRxDBGrid1, 1);

  DBNavigator1 = new TDBNavigator(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  // Only the kMoveButtons set is shown, so the navigator cannot insert, delete or edit records.
  DBNavigator1->SetVisibleButtons(kMoveButtons);
  DBNavigator1->SetDataSource(dm_.dsCustomers);
  layout->addWidget(DBNavigator1);

  // Explicit tab chain: search, View Details, Add New, Delete, then the grid.
  setTabOrder(txtSearch, btnViewCustomerDetails);
  setTabOrder(btnViewCustomerDetails, BitBtn3);
  setTabOrder(BitBtn3, BitBtn1);
  setTabOrder(BitBtn1, ExRxDBGrid1);

  // textChanged also fires for the clear button and for text set by code, so clearing the box
  // searches with an empty string.
  connect(txtSearch, &QLineEdit::textChanged, this, &TCustomersPage::txtSearchChange);
  connect(btnViewCustomerDetails, &QPushButton::clicked, this,
          &TCustomersPage::btnViewCustomerDetailsClick);
  connect(BitBtn3, &QPushButton::clicked, this, &TCustomersPage::BitBtn3Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TCustomersPage::BitBtn1Click);
  // The double-clicked index is not passed on; the same handler as "View Details" runs.
  connect(ExRxDBGrid1, &QAbstractItemView::doubleClicked, this,
          &TCustomersPage::btnViewCustomerDetailsClick);
}

void TCustomersPage::PrepareForNavigation() { UseBrowseSetup(dm_); }

void TCustomersPage::txtSearchChange() {
  // Search boxes never report: a text that matches nothing leaves the selection as it was.
  try {
    // toStdString converts the whole current text to UTF-8, and empty text is passed as well.
    SearchCustomerName(dm_, txtSearch->text().toStdString());
  } catch (...) {
  }
}

// exec blocks until the details window closes, and its result is ignored.
void TCustomersPage::btnViewCustomerDetailsClick() { details_.exec(); }

void TCustomersPage::BitBtn3Click() { AddNewCustomerWithDetails(dm_, details_); }

void TCustomersPage::BitBtn1Click() {
  // Anything other than mrYes, including closing the question, leaves the customer in place.
  if (Dialogs().Confirm(QStringLiteral("Are you sure you want to delete selected Customer details?"),
                        mbYesNo) != mrYes)
    return;
  try {
    // A throw here is shown to the user, and the page stays as it was.
    DeleteCurrentCustomer(dm_);
  } catch (...) {
    ShowFailure();
  }
}

}  // namespace ll
