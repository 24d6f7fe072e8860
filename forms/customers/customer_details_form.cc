/*
 * Builds the modal customer-and-jobs window over the data module's customer and job sources and
 * carries out its buttons. Fifteen data-aware edits listed in kEdits fill a two-column grid bound
 * to dsCustomers. A band of buttons sits over the jobs grid, which is bound to dsJobs, and "Save
 * && Close" is the default button. Each handler does its data work through Run, so a thrown error
 * is shown and the handler stops. Every close passes through done, which asks FormClose first.
 */
#include "forms/customers/customer_details_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/customers/customer_actions.h"
#include "app/data_module.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dialogs/dialog_service.h"
#include "reports/report_bridge.h"

namespace ll {
namespace {

// A state code: what is typed goes in upper case.
class TUpperCaseEdit : public TDBEdit {
 public:
  using TDBEdit::TDBEdit;

 protected:
  // Keys whose text has no lower case pass through unchanged. Otherwise the event is rebuilt with
  // upper-case text, so typing "q" delivers "Q", and the rebuilt event's acceptance is copied back
  // to the original.
  void keyPressEvent(QKeyEvent* event) override {
    QString upper = event->text().toUpper();
    if (upper == event->text()) return TDBEdit::keyPressEvent(event);
    QKeyEvent raised(event->type(), event->key(), event->modifiers(), upper,
                     event->isAutoRepeat(), static_cast<ushort>(event->count()));
    TDBEdit::keyPressEvent(&raised);
    event->setAccepted(raised.isAccepted());
  }
};

// Describes one edit: its caption, the field it is bound to, and whether typing is forced to upper
// case.
struct EditSpec {
  const char* label;
  const char* field;
  bool upper;
};

// In tab order: the customer's address, then the billing address.
constexpr EditSpec kEdits[] = {
    {"Company", "Name", false},   {"Address", "Address", false}, {"City", "Suburb", false},
    {"State", "State", true},     {"Post", "Post", false},       {"Contact", "Contact", false},
    {"Phone", "Phone", false},    {"FAX", "Fax", false},         {"Ref #", "ABN", false},
    {"E-Mail", "Email", false},   {"Bill To", "BillTo", false},  {"Address", "BillAddress", false},
    {"City", "BillSuburb", false}, {"State", "BillState", true}, {"Post", "BillPost", false},
};

// Runs a command; a failure is shown as the data layer reports it (a rule's silent abort shows
// nothing more). False when it failed.
template <typename F>
bool Run(F&& op) {
  // catch (...) takes every exception type, so no handler ever lets an error leave it.
  try {
    op();
    return true;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

}  // namespace

TfrmCustomerDetails::TfrmCustomerDetails(TDataModule1* dataModule, QWidget* parent,
                                         TReportBridge* bridge)
    : QDialog(parent), dm_(dataModule), bridge_(bridge) {
  setObjectName(QStringLiteral("frmCustomerDetails"));
  setWindowTitle(QStringLiteral("Customer And Job Information"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(666, 500);
  // With a null data module, the edits and the grid are bound to no source.
  TDataSource* customers = dm_ ? dm_->dsCustomers : nullptr;

  auto* layout = new QVBoxLayout(this);
  // Upper panel: the customer's own details on the left, the billing details on the right.
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  int row = 0;
  for (int i = 0; i < static_cast<int>(std::size(kEdits)); ++i) {
    const EditSpec& spec = kEdits[i];
    TDBEdit* edit = spec.upper ? new TUpperCaseEdit(panel) : new TDBEdit(panel);
    edit->setObjectName(QStringLiteral("DBEdit%1").arg(QLatin1String(spec.field)));
    edit->SetDataField(spec.field);
    edit->SetDataSource(customers);
    auto* label = new QLabel(QString::fromLatin1(spec.label), panel);
    label->setBuddy(edit);
    // The first ten entries (Company to E-Mail) fill columns 0-1. Entries from index 10 on (the
    // billing fields) fill columns 2-3 starting again at row 0. For example, index 13 "BillState"
    // lands on row 3, column 2, level with State.
    bool billing = i >= 10;
    int r = billing ? i - 10 : i;
    int column = billing ? 2 : 0;
    grid->addWidget(label, r, column);
    grid->addWidget(edit, r, column + 1);
    Edits.push_back(edit);
    row = std::max(row, r);
  }
  // Spare width goes to the two edit columns in a 3:2 ratio.
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(3, 2);
  // Tab follows kEdits order, down the left column and then down the right, rather than the grid's
  // positions.
  for (size_t i = 1; i < Edits.size(); ++i) setTabOrder(Edits[i - 1], Edits[i]);
  layout->addWidget(panel);

  // The job band.
  auto* band = new QHBoxLayout;
  btnAddJob = new QPushButton(QStringLiteral("&Add Job"), this);
  btnAddJob->setObjectName(QStringLiteral("btnAddJob"));
  btnDeleteJob = new QPushButton(QStringLiteral("&Delete Job"), this);
  btnDeleteJob->setObjectName(QStringLiteral("btnDeleteJob"));
  btnPrint = new QPushButton(QStringLiteral("&Print"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->setToolTip(QStringLiteral("Print Customer Info\nand Job Listing"));
  for (QPushButton* b : {btnAddJob, btnDeleteJob, btnPrint}) {
    // With auto-default off, Enter in an edit does not press these buttons; it goes to btnSave,
    // the default button.
    b->setAutoDefault(false);
    band->addWidget(b);
  }
  band->addStretch(1);
  layout->addLayout(band);

  ExRxDBGrid1 = new TDBGrid(this);
  ExRxDBGrid1->setObjectName(QStringLiteral("ExRxDBGrid1"));
  ExRxDBGrid1->SetColumns({GridColumn("JobNumber", QStringLiteral("Job #"), 55),
                           GridColumn("Detail", {}, 222), GridColumn("Address", {}, 150),
                           GridColumn("Suburb", QStringLiteral("City"), 100),
                           GridColumn("State", {}, 50), GridColumn("Post", {}, 50)});
  ExRxDBGrid1->SetIndicator(true);
  ExRxDBGrid1->setTabKeyNavigation(true);
  ExRxDBGrid1->SetDataSource(dm_ ? dm_->dsJobs : nullptr);
  layout->addWidget(ExRxDBGrid1, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnSave = new QPushButton(QStringLiteral("Save && &Close"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  bottom->addWidget(btnSave);
  layout->addLayout(bottom);

  // Tab continues from the last billing edit through the job buttons and the grid to Save.
  setTabOrder(Edits.back(), btnAddJob);
  setTabOrder(btnAddJob, btnDeleteJob);
  setTabOrder(btnDeleteJob, btnPrint);
  setTabOrder(btnPrint, ExRxDBGrid1);
  setTabOrder(ExRxDBGrid1, btnSave);

  connect(btnAddJob, &QPushButton::clicked, this, &TfrmCustomerDetails::btnAddJobClick);
  connect(btnDeleteJob, &QPushButton::clicked, this, &TfrmCustomerDetails::btnDeleteJobClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmCustomerDetails::btnPrintClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmCustomerDetails::btnSaveClick);
  // Leaving the jobs grid posts any job row that is still being typed.
  connect(ExRxDBGrid1, &TDBGrid::exited, this, &TfrmCustomerDetails::ExRxDBGrid1EditChange);
}

void TfrmCustomerDetails::btnAddJobClick() {
  if (!dm_) return;
  // Focus moves to the grid only after the job was added, so the new row can be typed straight
  // away.
  if (Run([this] { AddJob(*dm_); })) ExRxDBGrid1->setFocus();
}

void TfrmCustomerDetails::btnDeleteJobClick() {
  if (!dm_) return;
  // Pending customer edits are saved first; if that save fails, the delete is not asked about.
  if (!Run([this] { SavePendingCustomerEdits(*dm_); })) return;
  // An empty job table has nothing to delete, so no question is asked.
  if (dm_->tblJobs->IsEmpty()) return;
  if (Dialogs().Confirm(QStringLiteral("Delete selected Job from customer?"), mbYesNo) != mrYes)
    return;
  Run([this] { DeleteCurrentJob(*dm_); });
}

void TfrmCustomerDetails::btnPrintClick() {
  if (!dm_) return;
  if (!Run([this] { SavePendingCustomerEdits(*dm_); })) return;
  // Without a bridge the customer has still been saved, but nothing is printed.
  if (!bridge_) return;
  Run([this] {
    // The report is built in this order: main data set, template, prepare, then show.
    bridge_->SetMainDataSet("DB_Jobs");
    bridge_->LoadTemplate(TReportBridge::kCustomerTemplate);
    bridge_->PrepareReport();
    bridge_->ShowPrepared();
  });
}

void TfrmCustomerDetails::btnSaveClick() {
  // With no data module there is nothing to save, so the window closes at once.
  if (!dm_) return accept();
  if (Run([this] { SavePendingCustomerEdits(*dm_); })) accept();
}

void TfrmCustomerDetails::ExRxDBGrid1EditChange() {
  if (!dm_) return;
  TDataSetState state = dm_->tblJobs->State();
  // Only a job in edit or insert state is posted; in browse state nothing happens.
  if (state == dsEdit || state == dsInsert) Run([this] { dm_->tblJobs->Post(); });
}

bool TfrmCustomerDetails::FormClose() {
  // With no data module or no pending customer edit, the window closes without asking.
  if (!dm_ || !HasPendingCustomerEdits(*dm_)) return true;
  if (Dialogs().Confirm(QStringLiteral("Save changed details?"), mbYesNo) == mrYes)
    return Run([this] { SavePendingCustomerEdits(*dm_); });
  // No cancels the pending edits; if the cancel fails, the window also stays open.
  return Run([this] { CancelPendingCustomerEdits(*dm_); });
}

void TfrmCustomerDetails::done(int result) {
  // Accept, Esc's reject and the close box all end here, so returning early keeps the dialog open.
  if (!FormClose()) return;
  QDialog::done(result);
}

}  // namespace ll
