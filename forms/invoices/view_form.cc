/*
 * Builds the invoice list dialog and its search window, both working on the data module's invoice
 * table. Typing in either search box plays the typing sound through an event filter and moves the
 * table by a search: by number in the list window, and by the checked radio button in the search
 * window. Each handler runs its database work through RunAction, so an EAbort ends quietly and any
 * other failure goes to the error box. A program-made show ends the batch list and moves to the
 * last invoice. Preview asks the output for the template that matches the current row's quote
 * flag.
 */
#include "forms/invoices/view_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/invoices/batch_queue.h"
#include "app/invoices/invoice_delete.h"
#include "app/invoices/invoice_search.h"
#include "forms/common/window_parts.h"
#include "forms/invoices/invoice_output.h"
#include "forms/invoices/window_actions.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/widgets/sound_player.h"

namespace ll {
namespace {

// A key that types into a search box (each plays the typing sound).
bool IsKeyPress(QEvent* event) {
  // Only key presses count; every other event goes on to the base filter untouched.
  if (event->type() != QEvent::KeyPress) return false;
  // Keys that type nothing, such as arrows or Shift, give empty text and stay silent.
  return !static_cast<QKeyEvent*>(event)->text().isEmpty();
}

// Starts from GridColumn and then sets the read-only flag; alignment changes only when centred is
// set, so the other columns keep what GridColumn gave them.
TDBGridColumn Column(const char* field, const char* title, int width, bool readOnly,
                     bool centred = false) {
  TDBGridColumn c = GridColumn(field, QString::fromLatin1(title), width);
  c.readOnly = readOnly;
  if (centred) c.alignment = Qt::AlignCenter;
  return c;
}

}  // namespace

TfrmView::TfrmView(TDataModule1& dm, TSoundPlayer& sounds, TInvoiceOutput* output,
                   QWidget* parent)
    : QDialog(parent), dm_(dm), sounds_(sounds), output_(output) {
  setObjectName(QStringLiteral("frmView"));
  setWindowTitle(QStringLiteral("Search, View/Print Invoice"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  txtSearch_ = new QLineEdit(this);
  txtSearch_->setObjectName(QStringLiteral("txtSearch"));
  // Sends this box's events through eventFilter below, where the typing sound is played.
  txtSearch_->installEventFilter(this);
  btnView_ = NamedButton(this, "&View/Print", "btnView");
  btnEMail_ = NamedButton(this, "&Email Invoice", "btnEMail");
  btnVoid_ = NamedButton(this, "&Delete", "btnVoid");
  btnSearch_ = NamedButton(this, "&Search", "btnSearch");
  // The button stays hidden. btnSearchClick is still public and opens the search window when it is
  // called.
  btnSearch_->setVisible(false);
  auto* band = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Search Invoice"), this);
  label->setBuddy(txtSearch_);
  band->addWidget(label);
  band->addWidget(txtSearch_);
  band->addWidget(btnView_);
  band->addWidget(btnEMail_);
  band->addWidget(btnVoid_);
  band->addWidget(btnSearch_);
  band->addStretch(1);

  grid_ = new TDBGrid(this);
  grid_->setObjectName(QStringLiteral("ExRxDBGrid1"));
  grid_->SetDataSource(dm_.dsInvoice);
  // Open and Quote are read-only too: a click in the list must not reopen a paid invoice or
  // turn an invoice into a quotation behind the rules' back.
  grid_->SetColumns({Column("Number", "Number", 60, true, true),
                     Column("CustomerName", "Customer Name", 150, true),
                     Column("JobNumber", "Job #", 60, true),
                     Column("InvoiceDate", "Invoice Date", 100, true),
                     Column("TotalDue", "Total Due", 70, true), Column("Paid", "Paid", 70, true),
                     Column("Balance", "Balance", 70, true), Column("Open", "Open", 40, true, true),
                     Column("IsQuote", "Quote", 40, true)});
  grid_->SetRecordKeys(false);
  grid_->SetRowSelect(true);

  navigator_ = MoveNavigator(this, dm_.dsInvoice);
  btnClose_ = NamedButton(this, "&Close", "btnClose");
  btnClose_->setDefault(true);
  LayOutGridWindow(this, band, grid_, navigator_, btnClose_);
  resize(716, 453);

  // Created once, with this dialog as its parent. Its searches run on the same dm_ whose dsInvoice
  // feeds the grid, so the grid follows the row each search finds.
  search_ = new TfrmSearch(dm_, sounds_, this);

  connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& t) { txtSearchChange(t); });
  connect(btnView_, &QPushButton::clicked, this, [this] { btnViewClick(); });
  connect(btnEMail_, &QPushButton::clicked, this, [this] { btnEMailClick(); });
  connect(btnVoid_, &QPushButton::clicked, this, [this] { btnVoidClick(); });
  connect(btnSearch_, &QPushButton::clicked, this, [this] { btnSearchClick(); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
}

TfrmView::~TfrmView() = default;

void TfrmView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restore after a minimise.
  // Only shows made by the program run FormShow again, so a restore neither ends the batch list
  // nor jumps to the last invoice.
  if (!event->spontaneous()) FormShow();
}

void TfrmView::FormShow() {
  // Both steps share one RunAction. If EndBatchList throws, Last is never reached and the cursor
  // stays where it was.
  RunAction([this] {
    EndBatchList(dm_);
    dm_.tblInvoice->Last();
  });
  // The e-mail button is enabled again on every show.
  btnEMail_->setEnabled(true);
}

bool TfrmView::eventFilter(QObject* watched, QEvent* event) {
  // The base filter's result is returned, so the key still reaches the box. The filter only adds
  // the sound.
  if (watched == txtSearch_ && IsKeyPress(event)) sounds_.Play(TSound::MsgType);
  return QDialog::eventFilter(watched, event);
}

void TfrmView::txtSearchChange(const QString& text) {
  // The lambda holds text by reference. RunAction calls it before returning, so the reference is
  // still live when it is used.
  RunAction([&] { SearchInvoiceNumber(dm_, text); });
}

void TfrmView::btnViewClick() {
  // With no output or an empty table, nothing happens and no message is shown.
  if (!output_ || dm_.tblInvoice->IsEmpty()) return;
  RunAction([this] {
    // A null IsQuote counts as an invoice. For example, null gives quote false, so
    // TemplateFor(false) is used.
    bool quote = !dm_.tblInvoiceIsQuote->IsNull() && dm_.tblInvoiceIsQuote->AsBoolean();
    output_->Preview(TemplateFor(quote));
  });
}

void TfrmView::btnEMailClick() {
  // Sending is the mail delivery's; the button is given back whatever happens.
  btnEMail_->setEnabled(false);
  btnEMail_->setEnabled(true);
}

void TfrmView::btnVoidClick() {
  if (!dm_.tblInvoice->Active() || dm_.tblInvoice->IsEmpty()) return;
  // Cancel, or closing the box, leaves the invoice as it is.
  if (Dialogs().Confirm(QString::fromLatin1(kDeleteInvoiceQuestion), mbYes | mbCancel) != mrYes) {
    return;
  }
  // The second question is asked only when HasPayments reports payments; a No ends the delete
  // there.
  if (HasPayments(dm_) &&
      Dialogs().Confirm(QString::fromLatin1(kDeletePaidInvoiceQuestion), mbYesNo) != mrYes) {
    return;
  }
  // The sound plays before the deletion runs, whether or not the deletion succeeds.
  sounds_.Play(TSound::CancelAction);
  RunAction([this] { DeleteInvoiceWithLines(dm_); });
  // The grid is repainted even when RunAction reported a failure.
  grid_->viewport()->update();
}

// Shown without blocking. Repeated clicks show the same instance again, with its last text and
// choice intact.
void TfrmView::btnSearchClick() { search_->show(); }

TfrmSearch::TfrmSearch(TDataModule1& dm, TSoundPlayer& sounds, QWidget* parent)
    : QDialog(parent), dm_(dm), sounds_(sounds) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("Search"));
  // Stays above the list window, so it remains visible while the list moves under it.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  rbInvoice_ = new QRadioButton(QStringLiteral("By Invoice Number"), this);
  rbInvoice_->setObjectName(QStringLiteral("rbInvoice"));
  // Searching by number is the starting choice.
  rbInvoice_->setChecked(true);
  rbCustomer_ = new QRadioButton(QStringLiteral("By Customer Name"), this);
  rbCustomer_->setObjectName(QStringLiteral("rbCustomer"));
  rbJob_ = new QRadioButton(QStringLiteral("By Job Number"), this);
  rbJob_->setObjectName(QStringLiteral("rbJob"));
  txtSearch_ = new QLineEdit(this);
  txtSearch_->setObjectName(QStringLiteral("txtSearch"));
  txtSearch_->installEventFilter(this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("BitBtn1"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rbInvoice_);
  layout->addWidget(rbCustomer_);
  layout->addWidget(rbJob_);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Search"), this);
  label->setBuddy(txtSearch_);
  row->addWidget(label);
  row->addWidget(txtSearch_);
  layout->addLayout(row);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // OK only closes the window, because each search already ran as the text changed.
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& t) { txtSearchChange(t); });
}

bool TfrmSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtSearch_ && IsKeyPress(event)) sounds_.Play(TSound::MsgType);
  return QDialog::eventFilter(watched, event);
}

void TfrmSearch::txtSearchChange(const QString& text) {
  RunAction([&] {
    // The checked button picks the search, and number is the fallback. Changing the button alone
    // does not search again; the next text change does.
    if (rbCustomer_->isChecked()) SearchInvoiceCustomer(dm_, text);
    else if (rbJob_->isChecked()) SearchInvoiceJob(dm_, text);
    else SearchInvoiceNumber(dm_, text);
  });
}

}  // namespace ll
