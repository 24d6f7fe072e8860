/*
 * Builds the invoice editor around the data module's invoice and item sources. Header and footer
 * controls are bound to invoice fields, a grid shows the item lines, and a button band sits
 * between them. NewInvoice and ReviewInvoice position the shared tables and call ShowEditor.
 * ShowEditor records number_ and runs FormShow, either through showEvent or directly, which loads
 * the two stored lists and begins editing. Handlers that change data pass number_ or first focus
 * that invoice again. Every route out of the window runs FormClose, which writes the lists back
 * and closes the editing. Failures of data calls are routed through RunAction.
 */
#include "forms/invoices/invoices_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/invoices/batch_queue.h"
#include "app/invoices/invoice_editing.h"
#include "app/invoices/invoice_numbering.h"
#include "app/navigation/table_setups.h"
#include "forms/invoices/catalogue_picker.h"
#include "forms/invoices/db_list_combo.h"
#include "forms/common/window_parts.h"
#include "forms/invoices/invoice_output.h"
#include "forms/invoices/window_actions.h"
#include "framework/db/data_source.h"
#include "framework/dbaware/db_check_box.h"
#include "framework/dbaware/db_combo_box.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/store/control_store.h"

namespace ll {
namespace {

// Lists saved under these store keys are only found again while the keys stay the same.
constexpr const char* kPeriodListKey = "DBComboBox1.Items";
constexpr const char* kNoteListKey = "DBComboBox2.Items";

// The Billing Period list offered when the store has never held one.
QStringList MonthNames() {
  return {"January", "February", "March",     "April",   "May",      "June",
          "July",    "August",   "September", "October", "November", "December"};
}

// A missing key gives the fallback, while a stored empty string gives an empty list. So once a
// user removes every period, FormClose writes "" and the next show offers no periods instead of
// the month names.
QStringList ReadList(const TControlStore& store, const char* key, const QStringList& fallback) {
  if (!store.Contains(QString::fromLatin1(key))) return fallback;
  QString text = store.ReadString(QString::fromLatin1(key), {});
  // Splitting on '\n' mirrors the join in FormClose; for example "Q1\nQ2" reads back as the two
  // items Q1 and Q2.
  return text.isEmpty() ? QStringList{} : text.split(u'\n');
}

QLabel* Label(QWidget* parent, const char* caption, QWidget* buddy) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setBuddy(buddy);
  return l;
}

// A hint of two lines, as the window's balloon hints show them.
void Hint(QWidget* w, const char* first, const char* second = nullptr) {
  // Hint(w, "Select a Job") sets just that text; with a second part the tooltip becomes first, a
  // newline, then second.
  QString text = QString::fromLatin1(first);
  if (second) text += u'\n' + QString::fromLatin1(second);
  w->setToolTip(text);
}

// Makes a T owned by parent, gives it an object name and binds it to field on source; T must offer
// SetDataSource and SetDataField.
template <class T>
T* Bound(QWidget* parent, TDataSource* source, const char* field, const char* name) {
  auto* c = new T(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->SetDataSource(source);
  c->SetDataField(field);
  return c;
}

}  // namespace

TfrmInvoices::TfrmInvoices(TDataModule1& dm, TControlStore& store, TCataloguePicker& products,
                           TCataloguePicker& services, TInvoiceOutput* output, QWidget* parent)
    : QDialog(parent), dm_(dm), store_(store), products_(products), services_(services),
      output_(output) {
  setObjectName(QStringLiteral("frmInvoices"));
  setWindowTitle(QStringLiteral("Invoice Details"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  auto* header = new QGridLayout;
  BuildHeader(header);
  layout->addLayout(header);

  auto* band = new QHBoxLayout;
  btnService_ = NamedButton(this, "Add &Service", "btnService");
  btnProduct_ = NamedButton(this, "Add &Product", "btnProduct");
  btnRemove_ = NamedButton(this, "Remove &Item", "BitBtn1");
  btnPrint_ = NamedButton(this, "P&rint", "btnPrint");
  btnBatch_ = NamedButton(this, "&Batch", "btnBatch");
  btnEMail_ = NamedButton(this, "&Email", "btnEMail");
  for (QPushButton* b : {btnService_, btnProduct_, btnRemove_, btnPrint_, btnBatch_, btnEMail_}) {
    band->addWidget(b);
  }
  band->addStretch(1);
  layout->addLayout(band);

  lines_ = new TDBGrid(this);
  lines_->setObjectName(QStringLiteral("DBCtrlGrid1"));
  lines_->SetDataSource(dm_.dsItems);
  std::vector<TDBGridColumn> columns = {
      GridColumn("Item", QStringLiteral("Item"), 60),
      GridColumn("Description", QStringLiteral("Description"), 340),
      GridColumn("Quantity", QStringLiteral("Qty"), 60),
      GridColumn("Price", QStringLiteral("Price"), 80),
      GridColumn("Tax", QStringLiteral("Tax"), 40),
      GridColumn("SubTotal", QStringLiteral("SubTotal"), 90)};
  // The last column, SubTotal, cannot be edited in the grid; the other line columns can.
  columns.back().readOnly = true;
  lines_->SetColumns(std::move(columns));
  lines_->SetRecordKeys(false);
  lines_->setWordWrap(true);
  lines_->setTextElideMode(Qt::ElideNone);
  // Rows are three text lines tall plus 6 pixels, so wrapped descriptions show up to three lines;
  // with a line spacing of 16 a row is 54 pixels.
  lines_->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * 3 + 6);
  // Only section 1, Description, takes spare width; the other columns keep their given widths.
  lines_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(lines_, 1);

  auto* footer = new QGridLayout;
  BuildFooter(footer);
  layout->addLayout(footer);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  // "&&" shows a literal ampersand, and "&C" makes C the accelerator.
  btnClose_ = NamedButton(this, "Save && &Close", "btnClose");
  bottom->addWidget(btnClose_);
  layout->addLayout(bottom);

  setMinimumSize(740, 500);
  resize(740, 500);

  connect(btnService_, &QPushButton::clicked, this, [this] { btnServiceClick(); });
  connect(btnProduct_, &QPushButton::clicked, this, [this] { btnProductClick(); });
  connect(btnRemove_, &QPushButton::clicked, this, [this] { RemoveItem1Click(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] { btnPrintClick(); });
  connect(btnBatch_, &QPushButton::clicked, this, [this] { btnBatchClick(); });
  connect(btnEMail_, &QPushButton::clicked, this, [this] { btnEMailClick(); });
  // btnCalc_ is created in BuildFooter, which ran above, so the pointer is set before it is
  // connected here.
  connect(btnCalc_, &QPushButton::clicked, this, [this] { btnCalcClick(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// customerLink_ outlives this body, and its callbacks capture this; clearing them stops
// PaintCustomer from running on a window being destroyed.
TfrmInvoices::~TfrmInvoices() {
  customerLink_->OnDataChange = nullptr;
  customerLink_->OnActiveChange = nullptr;
}

void TfrmInvoices::PaintCustomer() {
  TField* f = customerLink_->Field();
  // No field, a null value or a value below 1 counts as no customer; for example Customer 0 is
  // painted as empty. Any other value restores the default style.
  bool empty = !f || f->IsNull() || f->AsInteger() < 1;
  customer_->setStyleSheet(empty ? QStringLiteral("QComboBox { background: #ffff80; }") : QString());
}

void TfrmInvoices::BuildHeader(QGridLayout* grid) {
  TDataSource* ds = dm_.dsInvoice;
  number__ = Bound<TDBEdit>(this, ds, "Number", "DBEdit1");
  // The number is fixed when the invoice is made in NewInvoice and cannot be typed here.
  number__->SetReadOnlyField(true);
  number__->setMaximumWidth(90);
  invoiceDate_ = Bound<TDBDateEdit>(this, ds, "InvoiceDate", "DBDateEdit1");
  customer_ = Bound<TDBLookupComboBox>(this, ds, "Customer", "DBLookupComboBox1");
  customer_->SetListSource(dm_.dsCustomers);
  customer_->SetKeyField("Index");
  customer_->SetListField("Name");
  customer_->setMaxVisibleItems(8);
  Hint(customer_, "Select a Customer OR", "Right Click to Add New Customer");
  customer_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(customer_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Add New Customer"), this, [this] {
      // The menu entry does nothing when no OnAddNewCustomer handler has been set.
      if (OnAddNewCustomer) RunAction(OnAddNewCustomer);
    });
    menu.exec(customer_->mapToGlobal(at));
  });
  // Yellow while no customer is chosen.
  customerLink_ = std::make_unique<TFieldDataLink>();
  customerLink_->SetFieldName("Customer");
  customerLink_->OnDataChange = [this] { PaintCustomer(); };
  customerLink_->OnActiveChange = [this] { PaintCustomer(); };
  // The data source is attached last, after both callbacks are in place, so the first data change
  // already repaints the selector.
  customerLink_->SetDataSource(ds);
  job_ = Bound<TDBLookupComboBox>(this, ds, "Job", "DBLookupComboBox2");
  job_->SetListSource(dm_.dsJobs);
  job_->SetKeyField("Index");
  job_->SetListField("JobNumber");
  job_->setMaxVisibleItems(8);
  Hint(job_, "Select a Job");
  period_ = Bound<TDBListCombo>(this, ds, "Month", "DBComboBox1");
  Hint(period_, "Right click to add/remove", "Period from list");
  period_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(period_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Add To List"), this, [this] { MenuItem1Click(); });
    menu.addAction(QStringLiteral("Remove From List"), this, [this] { MenuItem2Click(); });
    menu.exec(period_->mapToGlobal(at));
  });
  quote_ = Bound<TDBCheckBox>(this, ds, "IsQuote", "DBCheckBox1");
  quote_->setText(QStringLiteral("Quote Only"));
  dueDate_ = Bound<TDBDateEdit>(this, ds, "DueDate", "DBDateEdit2");
  orderNumber_ = Bound<TDBEdit>(this, ds, "OrderNumber", "DBEdit2");
  Hint(orderNumber_, "Customer Order Number");

  grid->addWidget(Label(this, "Invoice #", number__), 0, 0);
  grid->addWidget(number__, 0, 1);
  grid->addWidget(Label(this, "Invoice Date", invoiceDate_), 0, 2);
  grid->addWidget(invoiceDate_, 0, 3);
  grid->addWidget(quote_, 0, 5);
  grid->addWidget(Label(this, "Customer", customer_), 1, 0);
  grid->addWidget(customer_, 1, 1, 1, 3);
  grid->addWidget(Label(this, "Due Date", dueDate_), 1, 4);
  grid->addWidget(dueDate_, 1, 5);
  grid->addWidget(Label(this, "Job Number", job_), 2, 0);
  grid->addWidget(job_, 2, 1);
  grid->addWidget(Label(this, "Billing Period", period_), 2, 2);
  grid->addWidget(period_, 2, 3);
  grid->addWidget(Label(this, "Order #", orderNumber_), 2, 4);
  grid->addWidget(orderNumber_, 2, 5);
  // Columns 3 and 5, which hold the wide customer selector and the right-hand fields, take the
  // spare width.
  grid->setColumnStretch(3, 1);
  grid->setColumnStretch(5, 1);
}

void TfrmInvoices::BuildFooter(QGridLayout* grid) {
  TDataSource* ds = dm_.dsInvoice;
  total_ = Bound<TDBEdit>(this, ds, "Total", "DBEdit3");
  total_->SetReadOnlyField(true);
  Hint(total_, "Net Total Amount of Invoice");
  tax_ = Bound<TDBEdit>(this, ds, "TAX", "DBEdit4");
  Hint(tax_, "Invoice TAX Amount");
  totalDue_ = Bound<TDBEdit>(this, ds, "TotalDue", "DBEdit5");
  totalDue_->SetReadOnlyField(true);
  Hint(totalDue_, "Gross Total Amount Due");
  discount_ = Bound<TDBEdit>(this, ds, "Discount", "DBEdit6");
  deposit_ = Bound<TDBEdit>(this, ds, "Deposit", "DBEdit7");
  shipping_ = Bound<TDBEdit>(this, ds, "Shipping", "DBEdit8");
  note_ = Bound<TDBListCombo>(this, ds, "Note", "DBComboBox2");
  Hint(note_, "Right click to add/remove", "notes from list");
  note_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(note_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Add To List"), this, [this] { AddToList1Click(); });
    menu.addAction(QStringLiteral("Remove From List"), this, [this] { RemoveFromList1Click(); });
    menu.exec(note_->mapToGlobal(at));
  });
  btnCalc_ = NamedButton(this, "Re-Ca&lculate", "btnCalc");

  grid->addWidget(Label(this, "Short Note to Customer", note_), 0, 0);
  grid->addWidget(note_, 1, 0, 1, 2);
  grid->addWidget(btnCalc_, 2, 0);
  grid->addWidget(Label(this, "Discount", discount_), 0, 2);
  grid->addWidget(discount_, 0, 3);
  grid->addWidget(Label(this, "Deposit", deposit_), 1, 2);
  grid->addWidget(deposit_, 1, 3);
  grid->addWidget(Label(this, "Shipping", shipping_), 2, 2);
  grid->addWidget(shipping_, 2, 3);
  grid->addWidget(Label(this, "Total", total_), 0, 4);
  grid->addWidget(total_, 0, 5);
  grid->addWidget(Label(this, "TAX", tax_), 1, 4);
  grid->addWidget(tax_, 1, 5);
  grid->addWidget(Label(this, "Total Due", totalDue_), 2, 4);
  grid->addWidget(totalDue_, 2, 5);
  grid->setColumnStretch(1, 1);
}

bool TfrmInvoices::NewInvoice() {
  QString proposal;
  if (!RunAction([&] { proposal = ProposeInvoiceNumber(dm_); })) return false;
  std::optional<QString> typed = Dialogs().InputQuery(
      QString::fromLatin1(kNewNumberCaption), QString::fromLatin1(kNewNumberPrompt), proposal);
  if (!typed) return false;
  TNewNumberCheck check;
  if (!RunAction([&] { check = CheckNewInvoiceNumber(dm_, *typed); })) return false;
  if (!check.accepted) {
    // The text of the rejection decides how it is shown: the invalid-number message appears as
    // plain information, and every other rejection as a warning.
    if (check.message == QString::fromLatin1(kNotValidNumberMessage)) Dialogs().ShowMessage(check.message);
    else Dialogs().Warning(check.message);
    return false;
  }
  // The new record is started before the editor shows, so FormShow begins editing that record.
  if (!RunAction([&] { StartNewInvoice(dm_, check.number); })) return false;
  ShowEditor(check.number);
  return true;
}

bool TfrmInvoices::ReviewInvoice(int number) {
  bool found = false;
  if (!RunAction([&] {
        // When no invoice has this number, found stays false and the editor is not shown.
        if (!FocusInvoice(dm_, number)) return;
        found = true;
        // The customer table is put back into browse mode before the browse setup is applied.
        dm_.tblCustomers->CheckBrowseMode();
        UseBrowseSetup(dm_);
      })) {
    return false;
  }
  if (!found) return false;
  ShowEditor(number);
  return true;
}

void TfrmInvoices::ShowEditor(int number) {
  number_ = number;
  // A window that is already visible gets no new show event, so FormShow is called directly to
  // reload the lists and begin editing the new number.
  if (isVisible()) FormShow();
  else show();
  raise();
  activateWindow();
}

void TfrmInvoices::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when restoring a minimized
  // window; only a show made by the program reloads the lists and restarts editing.
  if (!event->spontaneous()) FormShow();
}

void TfrmInvoices::FormShow() {
  // The lists are read on every show, so items saved by the last FormClose come back.
  period_->SetItems(ReadList(store_, kPeriodListKey, MonthNames()));
  note_->SetItems(ReadList(store_, kNoteListKey, {}));
  RunAction([this] { BeginEditInvoice(dm_); });
}

void TfrmInvoices::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TfrmInvoices::reject() {
  FormClose();
  QDialog::reject();
}

void TfrmInvoices::FormClose() {
  // closing_ makes a nested call during the same close return at once, so the lists are written
  // and editing is closed only once per close.
  if (closing_) return;
  closing_ = true;
  // Joining with '\n' matches the split in ReadList.
  store_.WriteString(QString::fromLatin1(kPeriodListKey), period_->Items().join(u'\n'));
  store_.WriteString(QString::fromLatin1(kNoteListKey), note_->Items().join(u'\n'));
  RunAction([this] { CloseInvoiceEditing(dm_, number_); });
  closing_ = false;
}

bool TfrmInvoices::IsQuote() const {
  // A null IsQuote counts as an invoice, not a quote.
  return !dm_.tblInvoiceIsQuote->IsNull() && dm_.tblInvoiceIsQuote->AsBoolean();
}

void TfrmInvoices::btnProductClick() { products_.ShowForInvoice(number_); }

void TfrmInvoices::btnServiceClick() { services_.ShowForInvoice(number_); }

void TfrmInvoices::RemoveItem1Click() {
  RunAction([this] {
    FocusInvoice(dm_, number_);
    // Removes the current line when the table has rows. It also removes an inserted line not yet
    // saved, even while the table is otherwise empty.
    if (!dm_.tblItems->IsEmpty() || dm_.tblItems->State() == dsInsert) dm_.tblItems->Delete();
  });
}

void TfrmInvoices::btnCalcClick() {
  RunAction([this] {
    FocusInvoice(dm_, number_);
    PostPendingLine(dm_);
  });
}

void TfrmInvoices::btnPrintClick() {
  // The pending line is saved first, so the printed totals are those of the printed lines.
  if (!RunAction([this] {
        FocusInvoice(dm_, number_);
        PostPendingLine(dm_);
      })) {
    return;
  }
  // Without an output, the pending line is still saved but nothing is previewed.
  if (!output_) return;
  // DisableControls is paired with EnableControls after the preview, so the grid follows the item
  // table again once the report is done.
  dm_.tblItems->DisableControls();
  // The template is chosen from the invoice's quote flag.
  RunAction([this] { output_->Preview(TemplateFor(IsQuote())); });
  dm_.tblItems->EnableControls();
}

void TfrmInvoices::btnBatchClick() {
  RunAction([this] { MarkForBatch(dm_, number_); });
}

void TfrmInvoices::btnEMailClick() {
  // Sending waits for the mail delivery; until then the pending edits are saved, so what would
  // be sent is stored.
  RunAction([this] { SaveInvoice(dm_, number_); });
}

void TfrmInvoices::btnCloseClick() {
  // If the save fails, the filter, OnSaved and the close are all skipped and the window stays
  // open.
  if (!RunAction([this] { SaveInvoice(dm_, number_); })) return;
  // The invoice table is left unfiltered once the editor closes.
  RunAction([this] { dm_.tblInvoice->SetFiltered(false); });
  // OnSaved runs only after a successful save, before the window closes.
  if (OnSaved) RunAction(OnSaved);
  close();
}

// The four list handlers act on the combo box's current text only; the list reaches the store when
// the window closes.
void TfrmInvoices::MenuItem1Click() { period_->AddCurrentText(); }
void TfrmInvoices::MenuItem2Click() { period_->RemoveCurrentText(); }
void TfrmInvoices::AddToList1Click() { note_->AddCurrentText(); }
void TfrmInvoices::RemoveFromList1Click() { note_->RemoveCurrentText(); }

}  // namespace ll
