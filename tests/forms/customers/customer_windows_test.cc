// The Customers page and the customer details window over the demonstration books: search as
// you type, adding a customer and its jobs, the deletion guards whichever way a deletion is asked
// for, the closing question, and screenshots of both windows.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/customers/customer_actions.h"
#include "forms/customers/customer_details_form.h"
#include "forms/customers/customers_page.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "tests/forms/customer_windows_fixture.h"

namespace ll {
namespace {

const QString kSaveQuestion = QStringLiteral("Save changed details?");
const QString kDeleteCustomerQuestion =
    QStringLiteral("Are you sure you want to delete selected Customer details?");
const QString kHasJobs = QStringLiteral("Cannot delete Customer record. The Customer has Jobs attached");
const QString kHasInvoices =
    QStringLiteral("Cannot delete Customer record. The Customer has Invoices attached");
const QString kJobHasInvoices = QStringLiteral(
    "Cannot delete customer's selected Job record. The customer Job has invoices attached.");

// Builds the customer details window and the Customers page over the fixture's loaded data module;
// the page is handed the details window, and clicking its BitBtn3 opens that window modally for a
// new customer.
class CustomerWindowsTest : public DemoBooksWindowTest {
 protected:
  void SetUp() override {
    DemoBooksWindowTest::SetUp();
    // The base SetUp can stop on a fatal assertion, for example when LoadData fails; an assertion
    // only returns from the function it is in, so without this check the windows would be built
    // over a module that never loaded.
    if (HasFatalFailure()) return;
    // The details window is created first because the page takes a reference to it; TearDown
    // resets them in reverse order, so the page never outlives the window it refers to.
    details_ = std::make_unique<TfrmCustomerDetails>(dm_.get());
    page_ = std::make_unique<TCustomersPage>(*dm_, *details_);
    page_->resize(700, 480);
    // Leaves the list on its first customer, as the first test expects with a current row of 0;
    // the search test calls it again after adding rows so the new names are in the list.
    page_->PrepareForNavigation();
    // The page must really be the active window, because Type and Key send keys to whichever
    // widget holds the focus.
    Activate(page_.get());
  }
  void TearDown() override {
    page_.reset();
    details_.reset();
    DemoBooksWindowTest::TearDown();
  }

  // Writes straight through the data module, not through any window; only Name is set, and the
  // Index is read back after Post, once the table has assigned it.
  int AddCustomer(const std::string& name) {
    dm_->tblCustomers->Append();
    dm_->tblCustomersName->SetAsString(name);
    dm_->tblCustomers->Post();
    return dm_->tblCustomersIndex->AsInteger();
  }
  // Jobs follow the current customer, so after this call tblJobs holds only that customer's jobs,
  // and the tests read its RecordCount on that basis.
  void Goto(int customer) {
    ASSERT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(customer), {}));
  }
  // Moves to the customer before appending so that the new job is linked to it through the jobs
  // table's master source; returns the job's Index so an invoice can name it.
  int AddJobTo(int customer, double number) {
    Goto(customer);
    dm_->tblJobs->Append();
    dm_->tblJobsJobNumber->SetAsFloat(number);
    dm_->tblJobs->Post();
    return dm_->tblJobsIndex->AsInteger();
  }
  // A job of 0 leaves the invoice's Job field unset, so the invoice names only the customer; every
  // invoice is stored unpaid, with Paid zero, and open.
  void AddInvoice(int number, int customer, int job) {
    dm_->tblInvoice->Append();
    dm_->tblInvoiceNumber->SetAsInteger(number);
    dm_->tblInvoiceCustomer->SetAsInteger(customer);
    if (job) dm_->tblInvoiceJob->SetAsInteger(job);
    dm_->tblInvoicePaid->SetAsCurrency(Currency());
    dm_->tblInvoiceOpen->SetAsBoolean(true);
    dm_->tblInvoice->Post();
  }
  // Lookup gives a null or empty value when no customer row has exactly this name.
  bool CustomerExists(const std::string& name) {
    return !dm_->tblCustomers->Lookup("Name", TVariant(name), "Index").IsNullOrEmpty();
  }
  std::string CurrentName() { return dm_->tblCustomersName->AsString(); }

  std::unique_ptr<TfrmCustomerDetails> details_;
  std::unique_ptr<TCustomersPage> page_;
};

TEST_F(CustomerWindowsTest, PageCarriesTheNamedWidgetsAndKeepsAltAForTheMenu) {
  EXPECT_EQ(page_->txtSearch->placeholderText(), "Type Customer Name");
  EXPECT_EQ(page_->btnViewCustomerDetails->text(), "&View Details");
  EXPECT_EQ(page_->BitBtn1->text(), "&Delete");
  // No page button takes a letter of the main menu (F C I N A O H).
  for (QPushButton* b : page_->findChildren<QPushButton*>()) {
    // Every page button must carry an '&' accelerator; the letter after the first '&' is
    // upper-cased and tested, so "&Delete" gives 'D', which is outside FCINAOH.
    int amp = b->text().indexOf(QLatin1Char('&'));
    ASSERT_GE(amp, 0) << b->text().toStdString();
    QChar letter = b->text().at(amp + 1).toUpper();
    EXPECT_FALSE(QStringLiteral("FCINAOH").contains(letter)) << b->text().toStdString();
  }
  // The list is in name order, on its first customer.
  TDBGridModel* model = page_->ExRxDBGrid1->GridModel();
  ASSERT_GT(model->rowCount(), 2);
  // Only the first two rows are compared, as strings, which is enough to tell that the list is
  // sorted rather than in entry order.
  EXPECT_LE(model->data(model->index(0, 0)).toString(), model->data(model->index(1, 0)).toString());
  EXPECT_EQ(model->CurrentRow(), 0);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
}

TEST_F(CustomerWindowsTest, SearchAsYouTypeFindsTheFirstNameAndKeepsItOnNoMatchOrClearing) {
  AddCustomer("smart Homes");
  AddCustomer("Smith Plumbing");
  AddCustomer("Smyth Glass");
  page_->PrepareForNavigation();
  // Kept to prove later that the search moved the cursor away from the customer the list started
  // on.
  std::string first = CurrentName();

  // Each keystroke searches again on the text typed so far, so after "sm" the cursor is already on
  // the first match.
  QTest::keyClicks(page_->txtSearch, "sm");
  // Name order is the index's: capitals first, so "Smith..." comes before "smart...".
  EXPECT_EQ(CurrentName(), "Smith Plumbing");
  // The grid's visible selection has to follow the dataset's cursor, not just the dataset.
  EXPECT_EQ(page_->ExRxDBGrid1->currentIndex().row(), page_->ExRxDBGrid1->GridModel()->CurrentRow());
  QTest::keyClicks(page_->txtSearch, "y");
  EXPECT_EQ(CurrentName(), "Smyth Glass");
  // With no match the cursor stays on the last customer found, "Smyth Glass", rather than jumping
  // back to the first row.
  QTest::keyClicks(page_->txtSearch, "q");  // "smyq": no name begins so
  EXPECT_EQ(CurrentName(), "Smyth Glass");
  page_->txtSearch->clear();
  EXPECT_EQ(CurrentName(), "Smyth Glass");
  EXPECT_NE(first, "Smyth Glass");
  // Searching never raises a message, even when nothing matches.
  EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(CustomerWindowsTest, AddNewThenTheCloseBoxAndNoLeavesNoCustomerBehind) {
  int before = dm_->tblCustomers->RecordCount();
  // The details window blocks while it is modal, so every check on it has to run inside this
  // callback, which is invoked once the window is up.
  CloseNextModal([this](QWidget* modal) {
    EXPECT_EQ(modal, details_.get());
    EXPECT_EQ(dm_->tblCustomers->State(), dsInsert);
    Type(details_->Edits[0], QStringLiteral("Temporary Traders"));
    // The queued answer goes to the next message box, the save question, so the pending insert is
    // cancelled rather than posted.
    script_->AnswerMessage(mrNo);
    modal->close();
  });
  // A real mouse click on BitBtn3; the modal window opens and the callback runs before this call
  // returns.
  QTest::mouseClick(page_->BitBtn3, Qt::LeftButton);
  EXPECT_FALSE(details_->isVisible());
  EXPECT_EQ(Count(kSaveQuestion), 1);
  EXPECT_EQ(dm_->tblCustomers->State(), dsBrowse);
  // An unchanged count together with browse state shows that the cancelled insert left no
  // half-made row behind.
  EXPECT_EQ(dm_->tblCustomers->RecordCount(), before);
  EXPECT_FALSE(CustomerExists("Temporary Traders"));
  ExpectBooksClean();
}

TEST_F(CustomerWindowsTest, AddNewThenTheCloseBoxAndYesStoresTheCustomer) {
  CloseNextModal([this](QWidget* modal) {
    Type(details_->Edits[0], QStringLiteral("Kept Co"));
    details_->Edits[3]->setFocus();
    // The state edit gets the focus first so that Type sends its keys there; the lower-case "vic"
    // is stored as "VIC".
    Type(details_->Edits[3], QStringLiteral("vic"));  // the state goes in upper case
    script_->AnswerMessage(mrYes);
    modal->close();
  });
  page_->BitBtn3Click();
  EXPECT_EQ(Count(kSaveQuestion), 1);
  ASSERT_TRUE(CustomerExists("Kept Co"));
  EXPECT_EQ(dm_->tblCustomers->Lookup("Name", TVariant("Kept Co"), "State").AsString(), "VIC");
  ExpectBooksClean();
}

TEST_F(CustomerWindowsTest, AJobTypedForANewCustomerBelongsToItAndIsSavedWhenTheGridIsLeft) {
  int newIndex = 0;
  // newIndex is captured by reference so the callback can hand the new customer's Index back out
  // to the checks that follow.
  CloseNextModal([&](QWidget*) {
    Type(details_->Edits[0], QStringLiteral("Fresh Start Pty"));
    // Adding a job to an unsaved customer posts the customer first, since the job needs an Index
    // to point at.
    QTest::mouseClick(details_->btnAddJob, Qt::LeftButton);
    // The customer was stored first and has its Index; the new row is the job grid's.
    EXPECT_EQ(dm_->tblCustomers->State(), dsBrowse);
    newIndex = dm_->tblCustomersIndex->AsInteger();
    EXPECT_EQ(dm_->tblJobs->State(), dsInsert);
    EXPECT_EQ(details_->ExRxDBGrid1->GridModel()->rowCount(), 1);
    details_->ExRxDBGrid1->setFocus();
    // Row 0, column 0 is made current so that the first typed key opens that cell's editor, the
    // job number.
    details_->ExRxDBGrid1->setCurrentIndex(details_->ExRxDBGrid1->model()->index(0, 0));
    Type(details_->ExRxDBGrid1, QStringLiteral("501"));
    // Clicking a customer edit above the grid saves the job row at once.
    details_->Edits[1]->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(dm_->tblJobs->State(), dsBrowse);
    details_->btnSaveClick();
  });
  page_->BitBtn3Click();
  // On failure the joined message texts are printed, to show which message appeared.
  EXPECT_TRUE(script_->Shown().empty()) << script_->MessageTexts().join("|").toStdString();
  ASSERT_GT(newIndex, 0);
  Goto(newIndex);
  EXPECT_EQ(CurrentName(), "Fresh Start Pty");
  ASSERT_EQ(dm_->tblJobs->RecordCount(), 1);
  EXPECT_EQ(dm_->tblJobsCustomer->AsInteger(), newIndex);
  EXPECT_EQ(dm_->tblJobsJobNumber->AsFloat(), 501.0);
  ExpectBooksClean();
}

// Deleting a job: through "&Delete Job" (which asks its own question) or the grid's own delete
// key (which asks "Delete record?"), a job that an invoice names stays.
struct JobDeleteCase {
  const char* name;
  bool gridKey;
  // When true, an invoice is added that names the job, so every route must refuse to delete it.
  bool named;  // an invoice names the job
};

class JobDeleteTest : public CustomerWindowsTest,
                      public ::testing::WithParamInterface<JobDeleteCase> {};

TEST_P(JobDeleteTest, AJobNamedByAnInvoiceIsNeverDeleted) {
  const JobDeleteCase& c = GetParam();
  int customer = AddCustomer("Job Owner");
  int job = AddJobTo(customer, 77);
  if (c.named) AddInvoice(990001, customer, job);
  Goto(customer);
  ASSERT_EQ(dm_->tblJobs->RecordCount(), 1);
  Activate(details_.get());
  // Clearing the log makes the deletion question the first logged message.
  script_->ClearLog();
  if (c.gridKey) {
    // The grid's "Delete record?" is answered with OK and the button's question with Yes, because
    // each route asks its own kind of question.
    script_->AnswerMessage(mrOk);
    details_->ExRxDBGrid1->setFocus();
    QTest::keyClick(details_->ExRxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
  } else {
    script_->AnswerMessage(mrYes);
    QTest::mouseClick(details_->btnDeleteJob, Qt::LeftButton);
  }
  EXPECT_EQ(script_->MessageTexts().first(),
            c.gridKey ? QStringLiteral("Delete record?") : QStringLiteral("Delete selected Job from customer?"));
  EXPECT_EQ(Count(kJobHasInvoices), c.named ? 1 : 0);
  // The question alone counts as one message; a refusal adds a second.
  EXPECT_EQ(script_->Shown().size(), c.named ? 2u : 1u);
  EXPECT_EQ(dm_->tblJobs->RecordCount(), c.named ? 1 : 0);
  // A refused deletion must still leave the jobs table browsing, not stuck in an edit.
  EXPECT_EQ(dm_->tblJobs->State(), dsBrowse);
  details_->close();
  ExpectBooksClean();
}

// Four cases cover both routes, the button and Ctrl+Delete on the grid, each with and without an
// invoice naming the job; the test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Routes, JobDeleteTest,
                         ::testing::Values(JobDeleteCase{"ButtonNamed", false, true},
                                           JobDeleteCase{"ButtonFree", false, false},
                                           JobDeleteCase{"GridKeyNamed", true, true},
                                           JobDeleteCase{"GridKeyFree", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window is never shown here; the click handler is called directly, and the answer No must
// keep the job.
TEST_F(CustomerWindowsTest, DeleteJobAnsweredNoKeepsTheJob) {
  int customer = AddCustomer("Job Owner");
  AddJobTo(customer, 78);
  Goto(customer);
  script_->AnswerMessage(mrNo);
  details_->btnDeleteJobClick();
  EXPECT_EQ(dm_->tblJobs->RecordCount(), 1);
}

// Deleting a customer from the list: refused while jobs or invoices name it.
struct CustomerDeleteCase {
  const char* name;
  bool withJob;
  bool withInvoice;
  // Marks the invoice as a quote; a quote blocks deletion the same way an ordinary invoice does.
  bool quote;
  // The text expected as the only message after the deletion question.
  const char* refusal;  // null: deleted
};

class CustomerDeleteTest : public CustomerWindowsTest,
                           public ::testing::WithParamInterface<CustomerDeleteCase> {};

TEST_P(CustomerDeleteTest, ACustomerThatJobsOrInvoicesNameStays) {
  const CustomerDeleteCase& c = GetParam();
  int customer = AddCustomer("Doomed Pty");
  int job = c.withJob ? AddJobTo(customer, 5) : 0;
  if (c.withInvoice) {
    // Job 0 means this invoice names the customer but no job, so only the invoice guard applies.
    AddInvoice(990002, customer, 0);
    if (c.quote) {
      // Edits the current invoice row, which is the one just posted.
      dm_->tblInvoice->Edit();
      dm_->tblInvoiceIsQuote->SetAsBoolean(true);
      dm_->tblInvoice->Post();
    }
  }
  (void)job;
  Goto(customer);
  int before = dm_->tblCustomers->RecordCount();
  script_->ClearLog();
  // Yes confirms the deletion question, so a refusal, if any, comes from the guard and not from
  // the answer.
  script_->AnswerMessage(mrYes);
  QTest::mouseClick(page_->BitBtn1, Qt::LeftButton);
  ASSERT_FALSE(script_->MessageTexts().isEmpty());
  EXPECT_EQ(script_->MessageTexts().first(), kDeleteCustomerQuestion);
  if (c.refusal) {
    // Everything after the question must be exactly this one refusal, with no further messages.
    EXPECT_EQ(script_->MessageTexts().mid(1), QStringList{QString::fromLatin1(c.refusal)});
    EXPECT_EQ(dm_->tblCustomers->RecordCount(), before);
    EXPECT_TRUE(CustomerExists("Doomed Pty"));
  } else {
    EXPECT_EQ(script_->MessageTexts().size(), 1);
    EXPECT_EQ(dm_->tblCustomers->RecordCount(), before - 1);
    EXPECT_FALSE(CustomerExists("Doomed Pty"));
  }
  ExpectBooksClean();
}

INSTANTIATE_TEST_SUITE_P(
    Guards, CustomerDeleteTest,
    ::testing::Values(
        CustomerDeleteCase{"WithJobs", true, false, false,
                           "Cannot delete Customer record. The Customer has Jobs attached"},
        CustomerDeleteCase{"NamedByInvoice", false, true, false,
                           "Cannot delete Customer record. The Customer has Invoices attached"},
        CustomerDeleteCase{"NamedByQuote", false, true, true,
                           "Cannot delete Customer record. The Customer has Invoices attached"},
        CustomerDeleteCase{"Unreferenced", false, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomerWindowsTest, DeleteAnsweredNoKeepsTheCustomer) {
  AddCustomer("Safe Pty");
  int before = dm_->tblCustomers->RecordCount();
  script_->AnswerMessage(mrNo);
  page_->BitBtn1Click();
  EXPECT_EQ(dm_->tblCustomers->RecordCount(), before);
}

TEST_F(CustomerWindowsTest, SaveAndCloseWithARefusedSaveKeepsTheWindowOpenAndEditing) {
  // A job without its required customer cannot be stored: the window stays, still editing.
  Activate(details_.get());
  // Detaching jobs from customers means the appended job gets no Customer, so its Post is refused.
  dm_->tblJobs->SetMasterSource(nullptr);
  dm_->tblJobs->Append();
  dm_->tblJobsJobNumber->SetAsFloat(9);
  // The failed save keeps the window open with the job still in insert, and it raises a message.
  details_->btnSaveClick();
  EXPECT_TRUE(details_->isVisible());
  EXPECT_EQ(dm_->tblJobs->State(), dsInsert);
  EXPECT_FALSE(script_->MessageTexts().isEmpty());
  // No to the closing question discards the pending job, so after closing the table is back in
  // browse.
  script_->AnswerMessage(mrNo);
  details_->close();
  EXPECT_FALSE(details_->isVisible());
  EXPECT_EQ(dm_->tblJobs->State(), dsBrowse);
}

// Screenshots at the scaling of this run (100 %, or 200 % with QT_SCALE_FACTOR=2); no caption of
// a label or button is clipped.
class Screenshots : public CustomerWindowsTest {};

// Labels are measured against their full size hint and buttons against their minimum size hint;
// hidden widgets are skipped.
void ExpectNothingClipped(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisible())
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->isVisible())
      EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
  }
}

TEST_F(Screenshots, CustomersPageAndDetailsWindow) {
  QApplication::processEvents();
  ExpectNothingClipped(page_.get());
  // The device pixel ratio times 100, rounded: 1.0 gives 100 and 2.0 gives 200, and the result
  // goes into both file names.
  int percent = ScalePercent(page_.get());
  ASSERT_TRUE(page_->grab().save(ScreenshotPath(QStringLiteral("customers_page_%1.png").arg(percent))));
  dm_->tblCustomers->Next();
  // Shown without going modal, so the test goes on at once to grab it and then closes it itself.
  details_->show();
  QApplication::processEvents();
  ExpectNothingClipped(details_.get());
  ASSERT_TRUE(details_->grab().save(
      ScreenshotPath(QStringLiteral("customer_details_%1.png").arg(percent))));
  details_->close();
}

}  // namespace
}  // namespace ll
