/*
 * Builds the "Batch Print" dialog: two radio buttons choose the batch queue or the unpaid
 * invoices, and a grid on dsInvoice, a move navigator and a close button are laid out by
 * LayOutGridWindow. A program-initiated show runs FollowInvoice and lists the queue. The print run
 * disables the controls, checks the queue button without relisting, passes each template file from
 * RunBatch to output_ with a pause after each, and then may clear the queue. Both close paths call
 * FormClose, which ends the list and calls BrowseCustomers. Every data-module call is wrapped in
 * RunAction.
 */
#include "forms/invoices/batch_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/invoices/batch_queue.h"
#include "forms/common/window_parts.h"
#include "forms/invoices/invoice_output.h"
#include "forms/invoices/window_actions.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/widgets/sound_player.h"

namespace ll {
namespace {

// Columns built here are always read-only; the Print column is built with GridColumn directly and
// does not get this flag.
TDBGridColumn Column(const char* field, const char* title, int width, bool centred = false) {
  TDBGridColumn c = GridColumn(field, QString::fromLatin1(title), width);
  c.readOnly = true;
  if (centred) c.alignment = Qt::AlignCenter;
  return c;
}

// Lets pending window messages run for `ms` milliseconds.
void Pause(int ms) {
  // Events run before and after the loop. Inside it each round runs events for up to 20 ms and
  // then sleeps 10 ms, so a 500 ms pause takes at most about 50 rounds, and 0 skips the loop.
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  QApplication::processEvents();
}

}  // namespace

TfrmBatch::TfrmBatch(TDataModule1& dm, TSoundPlayer& sounds, TInvoiceOutput* output,
                     QWidget* parent)
    : QDialog(parent), dm_(dm), sounds_(sounds), output_(output) {
  setObjectName(QStringLiteral("frmBatch"));
  setWindowTitle(QStringLiteral("Batch Print"));
  queue_ = new QRadioButton(QStringLiteral("List &batch print"), this);
  queue_->setObjectName(QStringLiteral("RadioButton1"));
  // The queue button starts checked, so FormShow's first call takes the direct RadioButton1Click
  // branch.
  queue_->setChecked(true);
  unpaid_ = new QRadioButton(QStringLiteral("List &unpaid invoices"), this);
  unpaid_->setObjectName(QStringLiteral("RadioButton2"));
  btnPrint_ = new QPushButton(QStringLiteral("&Run Batch Print"), this);
  btnPrint_->setObjectName(QStringLiteral("btnPrint"));
  btnPrint_->setDefault(true);
  auto* band = new QHBoxLayout;
  band->addWidget(queue_);
  band->addWidget(unpaid_);
  band->addStretch(1);
  band->addWidget(btnPrint_);

  grid_ = new TDBGrid(this);
  grid_->setObjectName(QStringLiteral("ExRxDBGrid1"));
  grid_->SetDataSource(dm_.dsInvoice);
  TDBGridColumn print = GridColumn("PrintBatch", QStringLiteral("Print"), 40);
  print.alignment = Qt::AlignCenter;
  grid_->SetColumns({Column("IsQuote", "Quote", 45, true), Column("Number", "Number", 65, true),
                     Column("InvoiceDate", "Invoice Date", 90),
                     Column("CustomerName", "Customer Name", 130), Column("JobNumber", "Job#", 50),
                     Column("Month", "Month", 70, true), Column("Balance", "Balance", 70), print});
  grid_->SetRecordKeys(false);
  grid_->SetPostOnCommit(true);

  navigator_ = MoveNavigator(this, dm_.dsInvoice);
  btnClose_ = NamedButton(this, "&Close", "BitBtn1");
  LayOutGridWindow(this, band, grid_, navigator_, btnClose_);
  resize(605, 410);

  // toggled fires for the button switched off as well as the one switched on; the `on` test makes
  // each switch run exactly one listing.
  connect(queue_, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton1Click(); });
  connect(unpaid_, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton2Click(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] { btnPrintClick(); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmBatch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example a restore from minimised;
  // only shows requested by the program relist.
  if (!event->spontaneous()) FormShow();
}

void TfrmBatch::FormShow() {
  RunAction([this] { FollowInvoice(dm_); });
  // setChecked(true) on a button that is already checked emits no toggled, so that case calls the
  // handler directly; otherwise checking the button runs it through toggled.
  if (queue_->isChecked()) RadioButton1Click();
  else queue_->setChecked(true);
}

void TfrmBatch::RadioButton1Click() {
  // The isChecked guard makes a direct call a no-op while the unpaid list is chosen.
  if (queue_->isChecked()) RunAction([this] { ShowBatchList(dm_, false); });
}

void TfrmBatch::RadioButton2Click() {
  if (unpaid_->isChecked()) RunAction([this] { ShowBatchList(dm_, true); });
}

void TfrmBatch::btnPrintClick() {
  sounds_.Play(TSound::Reminder);
  btnPrint_->setEnabled(false);
  grid_->setEnabled(false);
  {
    // The blocker stops toggled, so checking the queue button here does not call RadioButton1Click
    // and reload the list.
    QSignalBlocker block(queue_);
    queue_->setChecked(true);
  }
  // Each invoice prints through its own template; a failure stops the run with its message,
  // and the queue, not all printed, is not offered for clearing.
  bool printed = RunAction([this] {
    RunBatch(dm_, [this](const std::string& templateFile) {
      // With no output_ the template is not printed, but the pause still runs for each entry.
      if (output_) output_->Print(templateFile);
      // printPauseMs_ defaults to 500 ms and is changed by SetPrintPause.
      Pause(printPauseMs_);
    });
  });
  if (printed &&
      Dialogs().Confirm(QString::fromLatin1(kResetBatchQuestion), mbYesNo) == mrYes) {
    RunAction([this] { ResetBatchQueue(dm_); });
  }
  // This runs whether or not the print or the clearing failed, leaving the invoice table in browse
  // mode on its first record before the controls are enabled again.
  RunAction([this] {
    dm_.tblInvoice->CheckBrowseMode();
    dm_.tblInvoice->First();
  });
  grid_->setEnabled(true);
  btnPrint_->setEnabled(true);
}

void TfrmBatch::closeEvent(QCloseEvent* event) {
  // FormClose runs before the base handler, on both this path and reject.
  FormClose();
  QDialog::closeEvent(event);
}

void TfrmBatch::reject() {
  FormClose();
  QDialog::reject();
}

void TfrmBatch::FormClose() {
  RunAction([this] {
    EndBatchList(dm_);
    BrowseCustomers(dm_);
  });
}

}  // namespace ll
