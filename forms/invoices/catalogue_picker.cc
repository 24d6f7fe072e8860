/*
 * Provides the catalogue picker dialog; TfrmProducts and TfrmServices differ only in the data
 * source and the TKind texts and product flag they pass. A read-only grid shows the catalogue, and
 * a search box positions it by code. The bold add button is visible only while serving an invoice:
 * ServeInvoice shows it, and close, reject and the return from ShowForInvoice hide it. Adding asks
 * for a quantity with a default of 1, checks it with ParseQuantity and hands the current entry to
 * AddCatalogueLine for invoiceNumber_.
 */
#include "forms/invoices/catalogue_picker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/invoices/invoice_editing.h"
#include "app/invoices/invoice_search.h"
#include "forms/invoices/window_actions.h"
#include "framework/dbaware/db_grid.h"

namespace ll {

TCataloguePicker::TCataloguePicker(TDataModule1& dm, TDataSource* catalogue, const TKind& kind,
                                   QWidget* parent)
    : QDialog(parent), dm_(dm), catalogue_(catalogue), kind_(kind) {
  // Object name and caption come from the kind, so the two pickers are told apart as frmProducts
  // and frmServices.
  setObjectName(QString::fromLatin1(kind.objectName));
  setWindowTitle(QString::fromLatin1(kind.caption));
  setWindowFlag(Qt::WindowStaysOnTopHint);

  grid_ = new TDBGrid(this);
  grid_->setObjectName(QStringLiteral("grdCatalogue"));
  grid_->SetDataSource(catalogue);
  grid_->SetColumns({GridColumn("Number", QStringLiteral("Item"), 50),
                     GridColumn("Description", {}, 245), GridColumn("Price", {}, 75),
                     GridColumn("Tax", {}, 30)});
  grid_->SetReadOnly(true);
  grid_->SetRowSelect(true);
  grid_->SetRecordKeys(false);
  grid_->setWordWrap(true);
  // Rows are 40 pixels high, giving word-wrapped descriptions room for more than one line.
  grid_->verticalHeader()->setDefaultSectionSize(40);
  grid_->horizontalHeader()->setStretchLastSection(true);

  txtSearch_ = new QLineEdit(this);
  txtSearch_->setObjectName(QStringLiteral("txtSearch"));
  // Typing is capped at 10 characters.
  txtSearch_->setMaxLength(10);
  btnAdd_ = new QPushButton(QString::fromLatin1(kind.addCaption), this);
  btnAdd_->setObjectName(QStringLiteral("btnAdd"));
  QFont bold = btnAdd_->font();
  bold.setBold(true);
  btnAdd_->setFont(bold);
  btnAdd_->setVisible(false);
  // With auto-default off, and Close set as the default button, Enter in the dialog presses Close
  // rather than adding a line.
  btnAdd_->setAutoDefault(false);
  btnDone_ = new QPushButton(QStringLiteral("Close"), this);
  btnDone_->setObjectName(QStringLiteral("btnDone"));
  btnDone_->setDefault(true);

  auto* band = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Search"), this);
  label->setBuddy(txtSearch_);
  band->addWidget(label);
  band->addWidget(txtSearch_);
  band->addStretch(1);
  band->addWidget(btnAdd_);
  band->addWidget(btnDone_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(band);
  layout->addWidget(grid_, 1);
  resize(470, 360);

  connect(btnAdd_, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDone_, &QPushButton::clicked, this, [this] { btnDoneClick(); });
  connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& t) { txtSearchChange(t); });
}

// Sets the invoice and shows the button without opening the dialog; the button stays visible until
// a close or reject.
void TCataloguePicker::ServeInvoice(int number) {
  invoiceNumber_ = number;
  btnAdd_->setVisible(true);
}

void TCataloguePicker::ShowForInvoice(int number) {
  ServeInvoice(number);
  // exec blocks until the dialog closes. Close and reject already hide the button, and the line
  // after covers any other way out of exec.
  exec();
  btnAdd_->setVisible(false);
}

void TCataloguePicker::btnAddClick() {
  TDataSet* entry = catalogue_->DataSet();
  // With no current entry the quantity question is not even asked.
  if (!entry || !entry->Active() || entry->IsEmpty()) return;
  std::optional<QString> typed = Dialogs().InputQuery(QString::fromLatin1(kind_.quantityCaption),
                                                      QString::fromLatin1(kind_.quantityPrompt),
                                                      QStringLiteral("1"));
  if (!typed) return;  // Cancel adds nothing
  double quantity = 0;
  QString message;
  // On failure ParseQuantity fills `message`, which is shown, and nothing is added.
  if (!ParseQuantity(*typed, quantity, message)) {
    Dialogs().ShowMessage(message);
    return;
  }
  // The lambda captures by reference and runs before RunAction returns, so `entry` and `quantity`
  // are still alive.
  RunAction([&] {
    TCatalogueEntry line;
    line.item = QString::fromStdString(entry->FieldByName("Number")->AsString());
    line.description = QString::fromStdString(entry->FieldByName("Description")->AsString());
    TField* price = entry->FieldByName("Price");
    // A null price becomes a default Currency, and a null tax flag counts as not taxable.
    line.price = price->IsNull() ? Currency() : price->AsCurrency();
    TField* tax = entry->FieldByName("Tax");
    line.taxable = !tax->IsNull() && tax->AsBoolean();
    // kind_.product is true for the products picker and false for services.
    AddCatalogueLine(dm_, invoiceNumber_, line, quantity, kind_.product);
  });
}

void TCataloguePicker::txtSearchChange(const QString& text) {
  // Runs on every text change, including clearing the box.
  RunAction([&] { LocateCatalogueCode(catalogue_->DataSet(), text); });
}

// close goes through closeEvent, which hides the add button.
void TCataloguePicker::btnDoneClick() { close(); }

void TCataloguePicker::closeEvent(QCloseEvent* event) {
  btnAdd_->setVisible(false);
  QDialog::closeEvent(event);
}

void TCataloguePicker::reject() {
  btnAdd_->setVisible(false);
  QDialog::reject();
}

TfrmProducts::TfrmProducts(TDataModule1& dm, QWidget* parent)
    : TCataloguePicker(dm, dm.dsProducts,
                       {"frmProducts", "Product List", "Add To Invoice", "Product Quantity",
                        "Please Enter Product Quantity to Add to Invoice.", true},
                       parent) {}

// Unlike the products caption, this add caption carries '&', giving it Alt+A.
TfrmServices::TfrmServices(TDataModule1& dm, QWidget* parent)
    : TCataloguePicker(dm, dm.dsServices,
                       {"frmServices", "Service List", "&Add To Invoice", "Service Quantity",
                        "Please Enter Service Quantity to Add to Invoice.", false},
                       parent) {}

}  // namespace ll
