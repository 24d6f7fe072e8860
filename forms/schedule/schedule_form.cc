/*
 * Builds the schedule dialog over the data module's schedule source: add and delete buttons, a
 * read-only row-select grid, bound editors for the current entry, a move-only navigator and Save &
 * Close. Each button runs an app-side command through Run, which catches any exception, shows it
 * and returns false. Every way of closing, whether the button, the title bar or Esc through
 * reject, ends in closeEvent. There FormClose saves or cancels a pending entry, and the window
 * stays open if that command fails. With a null data module, the widgets get no source and every
 * command returns false.
 */
#include "forms/schedule/schedule_form.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/schedule/schedule_actions.h"
#include "framework/dbaware/db_check_box.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_memo.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TfrmSchedule::TfrmSchedule(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      dm_(dataModule) {
  setObjectName(QStringLiteral("frmSchedule"));
  setWindowTitle(QStringLiteral("Job Schedule"));
  setModal(false);
  // A null module leaves every widget below bound to a null source.
  TDataSource* source = dm_ ? dm_->dsSchedule : nullptr;

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  btnAddSched = new QPushButton(QStringLiteral("&Add New"), this);
  btnAddSched->setObjectName(QStringLiteral("btnAddSched"));
  btnAddSched->setToolTip(QStringLiteral("Add a reminder dated today"));
  btnDeleteSched = new QPushButton(QStringLiteral("&Delete"), this);
  btnDeleteSched->setObjectName(QStringLiteral("btnDeleteSched"));
  btnDeleteSched->setToolTip(QStringLiteral("Delete the selected reminder"));
  top->addWidget(btnAddSched);
  top->addWidget(btnDeleteSched);
  top->addStretch(1);
  layout->addLayout(top);

  DBCtrlGrid1 = new TDBGrid(this);
  DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
  TDBGridColumn date = GridColumn("SchedDate", QStringLiteral("Date"), 90);
  TDBGridColumn description = GridColumn("Description", QStringLiteral("Description"), 330);
  TDBGridColumn alarm = GridColumn("Alarm", QStringLiteral("Alarm"), 60);
  TDBGridColumn done = GridColumn("Done", QStringLiteral("Done"), 60);
  // All four columns are read-only: entries are changed only through the editors below the grid,
  // which share its source and current row.
  for (TDBGridColumn* c : {&date, &description, &alarm, &done}) c->readOnly = true;
  DBCtrlGrid1->SetColumns({date, description, alarm, done});
  DBCtrlGrid1->SetDataSource(source);
  DBCtrlGrid1->SetRowSelect(true);
  DBCtrlGrid1->SetRecordKeys(false);  // no inserting or deleting through the grid's own keys
  DBCtrlGrid1->horizontalHeader()->setStretchLastSection(true);
  // The selected entry in the info colour.
  DBCtrlGrid1->setStyleSheet(QStringLiteral(
      "QTableView { selection-background-color: #ffffe1; selection-color: black; }"));
  // Four entries at a time.
  int rowHeight = DBCtrlGrid1->verticalHeader()->defaultSectionSize();
  // Header plus four rows plus 4 pixels. For example, a 25-pixel header and 30-pixel rows give 25
  // + 4×30 + 4 = 149.
  DBCtrlGrid1->setMinimumHeight(DBCtrlGrid1->horizontalHeader()->sizeHint().height() +
                                kVisibleEntries * rowHeight + 4);
  layout->addWidget(DBCtrlGrid1, 1);

  auto* entry = new QFormLayout;
  edtSchedDate = new TDBDateEdit(this);
  edtSchedDate->setObjectName(QStringLiteral("edtSchedDate"));
  edtSchedDate->SetDataSource(source);
  edtSchedDate->SetDataField("SchedDate");
  memDescription = new TDBMemo(this);
  memDescription->setObjectName(QStringLiteral("memDescription"));
  memDescription->SetDataSource(source);
  memDescription->SetDataField("Description");
  // Caps the memo at about four text lines plus 12 pixels of frame.
  memDescription->setMaximumHeight(memDescription->fontMetrics().lineSpacing() * 4 + 12);
  chkAlarm = new TDBCheckBox(this);
  chkAlarm->setObjectName(QStringLiteral("chkAlarm"));
  chkAlarm->setText(QStringLiteral("A&larm"));
  chkAlarm->SetDataSource(source);
  chkAlarm->SetDataField("Alarm");
  chkDone = new TDBCheckBox(this);
  chkDone->setObjectName(QStringLiteral("chkDone"));
  chkDone->setText(QStringLiteral("D&one"));
  chkDone->SetDataSource(source);
  chkDone->SetDataField("Done");
  auto* dateLabel = new QLabel(QStringLiteral("Da&te"), this);
  dateLabel->setBuddy(edtSchedDate);
  auto* descriptionLabel = new QLabel(QStringLiteral("Des&cription"), this);
  descriptionLabel->setBuddy(memDescription);
  auto* flags = new QHBoxLayout;
  flags->addWidget(chkAlarm);
  flags->addWidget(chkDone);
  flags->addStretch(1);
  entry->addRow(dateLabel, edtSchedDate);
  entry->addRow(descriptionLabel, memDescription);
  entry->addRow(QString(), flags);
  layout->addLayout(entry);

  DBNavigator1 = new TDBNavigator(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->SetVisibleButtons(kMoveButtons);
  DBNavigator1->SetDataSource(source);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(DBNavigator1);
  bottom->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("&Save && Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);

  connect(btnAddSched, &QPushButton::clicked, this, &TfrmSchedule::btnAddSchedClick);
  connect(btnDeleteSched, &QPushButton::clicked, this, &TfrmSchedule::btnDeleteSchedClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmSchedule::btnCloseClick);

  // Tab runs top to bottom: buttons, grid, the entry's fields, navigator, then Save & Close.
  setTabOrder(btnAddSched, btnDeleteSched);
  setTabOrder(btnDeleteSched, DBCtrlGrid1);
  setTabOrder(DBCtrlGrid1, edtSchedDate);
  setTabOrder(edtSchedDate, memDescription);
  setTabOrder(memDescription, chkAlarm);
  setTabOrder(chkAlarm, chkDone);
  setTabOrder(chkDone, DBNavigator1);
  setTabOrder(DBNavigator1, btnClose);
  resize(648, 428);
}

// A null module returns false without showing anything. Exceptions of any type are caught and
// passed to ShowException, so a failed command never leaves this method.
bool TfrmSchedule::Run(void (*command)(TDataModule1&)) {
  if (!dm_) return false;
  try {
    command(*dm_);
    return true;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

void TfrmSchedule::btnAddSchedClick() {
  // Focus goes to the description only when the new entry was added.
  if (Run(AddScheduleEntry)) memDescription->setFocus();
}

void TfrmSchedule::btnDeleteSchedClick() {
  // The pending entry is saved first; if saving fails, nothing is deleted. An empty table asks no
  // question, and only Yes runs the delete.
  if (!Run(SaveScheduleEntry)) return;
  if (dm_->tblSchedule->IsEmpty()) return;
  if (Dialogs().Confirm(QString::fromLatin1(kDeleteScheduleQuestion), mbYesNo) != mrYes) return;
  Run(DeleteScheduleEntry);
}

void TfrmSchedule::btnCloseClick() {
  // With a null module the save is skipped and the window closes at once.
  if (dm_ && !Run(SaveScheduleEntry)) return;  // a refused entry keeps the window open
  close();
}

bool TfrmSchedule::FormClose() {
  // With no module or nothing pending, closing is allowed without a question. Yes saves and No
  // cancels the pending change; either command failing keeps the window open.
  if (!dm_ || !SchedulePending(*dm_)) return true;
  if (Dialogs().Confirm(QString::fromLatin1(kSaveSchedulesQuestion), mbYesNo) == mrYes) {
    return Run(SaveScheduleEntry);
  }
  return Run(CancelScheduleEntry);
}

void TfrmSchedule::closeEvent(QCloseEvent* event) {
  // The question dialog runs a nested loop, so a second close request can arrive meanwhile; it is
  // ignored while closing_ is set.
  if (closing_) {
    event->ignore();
    return;
  }
  closing_ = true;
  if (FormClose()) {
    // The reject() called from here sees closing_ set and really hides the window.
    QDialog::closeEvent(event);  // hides the window through reject()
  } else {
    event->ignore();
  }
  // Cleared on both branches, so a refused close can be tried again.
  closing_ = false;
}

void TfrmSchedule::reject() {
  // Esc takes the same path as any closing; the close itself ends here.
  if (closing_) {
    // Reached from inside closeEvent: the base reject hides the window.
    QDialog::reject();
  } else {
    // Esc or any other reject outside a close is turned into close(), so FormClose runs first.
    close();
  }
}

void TfrmSchedule::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the owner on each show; a window without a parent keeps its position.
  if (QWidget* owner = parentWidget()) {
    move(owner->geometry().center() - rect().center());
  }
}

}  // namespace ll
