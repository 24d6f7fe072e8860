// The invoice editor, its pickers, the invoice list page, the view window, the payments page and
// the batch window, driven through their controls offscreen. Answers come from the scripted
// dialog service, sounds go to a recording player, and the books check finds nothing after each
// scenario. The Screenshots tests write every window as PNG (100 %, or 200 % when run with
// QT_SCALE_FACTOR=2).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/invoices/invoice_lists.h"
#include "app/invoices/stored_records.h"
#include "app/tax_settings.h"
#include "engine/sql/sql_engine.h"
#include "forms/invoices/batch_form.h"
#include "forms/invoices/catalogue_picker.h"
#include "forms/invoices/db_list_combo.h"
#include "forms/invoices/invoice_list_page.h"
#include "forms/invoices/invoice_output.h"
#include "forms/invoices/invoices_form.h"
#include "forms/invoices/view_form.h"
#include "forms/payments/payments_page.h"
#include "framework/core/exceptions.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_combo_box.h"
#include "framework/widgets/sound_player.h"
#include "tests/forms/qt_test_main.h"

namespace ll {
namespace {

// Remembers the value each input box proposed, then answers as scripted.
class ProposalRecordingDialogs : public TScriptedDialogService {
 public:
  // Records each value the input box would show, then lets the scripted service give the queued
  // answer. Cancelled queries are recorded too, so a test can check the proposals of boxes it
  // answered with nothing.
  std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                    const QString& value) override {
    proposed.push_back(value);
    return TScriptedDialogService::InputQuery(caption, prompt, value);
  }
  // Values are kept in call order across the whole test; a test reads it to see what each number
  // box proposed.
  std::vector<QString> proposed;
};

// Records what would be printed, with the invoice current at that moment; fails on request.
class RecordingOutput : public TInvoiceOutput {
 public:
  // Keeps a reference to the data module so that each recorded job can read the invoice that is
  // current at the moment of output.
  explicit RecordingOutput(TDataModule1& dm) : dm_(dm) {}
  void Preview(const std::string& file) override { Record("preview", file); }
  void Print(const std::string& file) override {
    // Prints are counted only while failAt is positive. With failAt = 2, the first print is
    // recorded and the second throws before Record, so the failed print leaves no job.
    if (failAt > 0 && ++printCount == failAt) throw Exception("The printer is out of paper.");
    Record("print", file);
  }
  // A snapshot per output call: template file, invoice number, line count and total due, taken
  // from the tables at that moment.
  struct Job {
    std::string kind, file;
    int number;
    int lines;
    std::string totalDue;
  };
  std::vector<Job> jobs;
  int failAt = 0;
  int printCount = 0;

 private:
  // Reads the tables at call time. A test can then see that a pending grid edit was saved before
  // printing, and which invoice a batch run had current.
  void Record(const char* kind, const std::string& file) {
    jobs.push_back({kind, file, dm_.tblInvoiceNumber->AsInteger(), dm_.tblItems->RecordCount(),
                    dm_.tblInvoiceTotalDue->AsCurrency().ToString()});
  }
  TDataModule1& dm_;
};

// Builds the whole invoice window set on one data module with scripted dialogs, a recording sound
// player and a recording output. The books check runs after every test that did not fail fatally.
class InvoiceWindowsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Raw pointers are taken before ownership moves to the dialog service. dialogs_ reads
    // proposals and script_ queues answers and reads the log.
    auto dialogs = std::make_unique<ProposalRecordingDialogs>();
    dialogs_ = dialogs.get();
    script_ = dialogs.get();
    SetDialogService(std::move(dialogs));
    // The SQL engine and the database exist before the data module loads. A failed load stops the
    // test before any window is built on it.
    sql::InstallSqlEngine();
    MakeDatabase();
    dm_ = std::make_unique<TDataModule1>(nullptr, 1);
    ASSERT_TRUE(dm_->LoadData());
    // Construction follows the dependencies. The editor needs both pickers and the output, and the
    // list page needs the editor and the view window.
    output_ = std::make_unique<RecordingOutput>(*dm_);
    products_ = std::make_unique<TfrmProducts>(*dm_);
    services_ = std::make_unique<TfrmServices>(*dm_);
    editor_ = std::make_unique<TfrmInvoices>(*dm_, *store_, *products_, *services_, output_.get());
    view_ = std::make_unique<TfrmView>(*dm_, sounds_, output_.get());
    list_ = std::make_unique<TInvoiceListPage>(*dm_, *editor_, *view_);
    payments_ = std::make_unique<TPaymentsPage>(*dm_, sounds_);
    batch_ = std::make_unique<TfrmBatch>(*dm_, sounds_, output_.get());
    batch_->SetPrintPause(0);
    // Clears dialogs logged during setup so that each test's message checks see only its own
    // dialogs.
    script_->ClearLog();
  }
  void TearDown() override {
    // Runs the books check while the data module is still alive and before any window is
    // destroyed.
    if (dm_ && !HasFatalFailure()) ExpectBooksClean();
    // Windows are destroyed in reverse order of construction, so nothing outlives a window it
    // holds. The data module goes last.
    batch_.reset();
    payments_.reset();
    list_.reset();
    view_.reset();
    editor_.reset();
    services_.reset();
    products_.reset();
    dm_.reset();
    // Tax rate and inclusiveness are restored so that a test's SetTaxRate(10) does not carry into
    // the next test.
    SetTaxRate(0);
    SetTaxInclusive(false);
    WindowTest::TearDown();
  }
  void ExpectBooksClean() {
    // Checks the stored books with the tax settings now in force. Only Error findings fail the
    // test; other kinds are ignored.
    TBooksCheckResult r = CheckBooks(TDataModule1::kDatabaseName, {TaxRate(), TaxInclusive()});
    for (const TBooksFinding& f : r.findings) {
      if (f.kind == TBooksFinding::Kind::Error) ADD_FAILURE() << "books check: " << f.text;
    }
  }

  // Returns the Index the table gives the posted customer, which invoices then refer to.
  int AddCustomer(const std::string& name) {
    dm_->tblCustomers->Append();
    dm_->tblCustomersName->SetAsString(name);
    dm_->tblCustomers->Post();
    return dm_->tblCustomersIndex->AsInteger();
  }
  // The price is parsed from text, so amounts with more than two decimals such as "3.333" stay
  // exact.
  void AddProduct(const char* code, const char* description, const char* price, bool tax) {
    dm_->tblProducts->Append();
    dm_->tblProductsNumber->SetAsString(code);
    dm_->tblProductsDescription->SetAsString(description);
    dm_->tblProductsPrice->SetAsCurrency(Currency::Parse(price));
    dm_->tblProductsTax->SetAsBoolean(tax);
    dm_->tblProducts->Post();
  }
  // Services are always stored as taxed.
  void AddService(const char* code, const char* description, const char* price) {
    dm_->tblServices->Append();
    dm_->tblServicesNumber->SetAsString(code);
    dm_->tblServicesDescription->SetAsString(description);
    dm_->tblServicesPrice->SetAsCurrency(Currency::Parse(price));
    dm_->tblServicesTax->SetAsBoolean(true);
    dm_->tblServices->Post();
  }
  // A stored invoice (or quotation) of `customer` with lines of these untaxed amounts.
  void StoredInvoice(int number, int customer, std::vector<const char*> amounts,
                     bool quote = false) {
    // Paid and Balance start at zero and the invoice is open. The lines below are appended while
    // this invoice is current. Each has quantity 1, so its amount equals its price.
    dm_->tblInvoice->Append();
    dm_->tblInvoiceNumber->SetAsInteger(number);
    dm_->tblInvoiceCustomer->SetAsInteger(customer);
    dm_->tblInvoicePaid->SetAsCurrency(Currency());
    dm_->tblInvoiceBalance->SetAsCurrency(Currency());
    dm_->tblInvoiceIsQuote->SetAsBoolean(quote);
    dm_->tblInvoiceOpen->SetAsBoolean(true);
    dm_->tblInvoice->Post();
    for (const char* amount : amounts) {
      dm_->tblItems->Append();
      dm_->tblItemsDescription->SetAsString("Work");
      dm_->tblItemsPrice->SetAsCurrency(Currency::Parse(amount));
      dm_->tblItemsQuantity->SetAsFloat(1);
      dm_->tblItems->Post();
    }
  }
  // Starts a new invoice through the editor, answering the number box with `typed`.
  bool NewInvoice(const QString& typed) {
    // The answer is queued before NewInvoice, because NewInvoice asks for the number itself.
    script_->AnswerInput(typed);
    return editor_->NewInvoice();
  }
  // Takes the current product or service into the editor's invoice, answering the quantity box.
  void AddFromPicker(TCataloguePicker& picker, std::optional<QString> quantity) {
    // The picker is aimed at the editor's invoice first. The click then asks the quantity box, and
    // std::nullopt stands for Cancel.
    picker.ServeInvoice(editor_->InvoiceNumber());
    script_->AnswerInput(quantity);
    picker.btnAdd()->click();
  }
  // Moves tblInvoiceStored to that invoice. If it is absent, the expectation fails but the field
  // of whatever record is current is still returned.
  TField* Stored(int number, const char* field) {
    EXPECT_TRUE(FindStoredInvoice(*dm_, number));
    return dm_->tblInvoiceStored->FieldByName(field);
  }
  // Walks the data set from the first record and leaves it at Eof. The result follows the set's
  // current filter and index order.
  std::vector<int> Column(TDataSet* dataSet, const char* field) {
    std::vector<int> values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      values.push_back(dataSet->FieldByName(field)->AsInteger());
    }
    return values;
  }

  ProposalRecordingDialogs* dialogs_ = nullptr;
  TRecordingSoundPlayer sounds_;
  std::unique_ptr<TDataModule1> dm_;
  std::unique_ptr<RecordingOutput> output_;
  std::unique_ptr<TfrmProducts> products_;
  std::unique_ptr<TfrmServices> services_;
  std::unique_ptr<TfrmInvoices> editor_;
  std::unique_ptr<TfrmView> view_;
  std::unique_ptr<TInvoiceListPage> list_;
  std::unique_ptr<TPaymentsPage> payments_;
  std::unique_ptr<TfrmBatch> batch_;
};

// --- The new invoice number ---

TEST_F(InvoiceWindowsTest, TheProposedNumberIsOneOnEmptyBooksAnd106AfterInvoice105) {
  // Cancel on empty books: the number box proposes "1" and no invoice is started.
  script_->AnswerInput(std::nullopt);
  EXPECT_FALSE(editor_->NewInvoice());
  int customer = AddCustomer("Acme");
  // Numbers are stored out of order and the table is then indexed by customer. The proposal of 106
  // therefore comes from the highest number, not from the last record.
  for (int number : {105, 17, 3}) StoredInvoice(number, customer, {});
  dm_->tblInvoice->SetIndexFieldNames("Customer");  // another window's order
  script_->AnswerInput(std::nullopt);
  EXPECT_FALSE(editor_->NewInvoice());
  EXPECT_EQ(dialogs_->proposed, (std::vector<QString>{"1", "106"}));
  ASSERT_FALSE(script_->Shown().empty());
  EXPECT_EQ(script_->Shown()[0].caption, "Select new invoice number.");
  EXPECT_EQ(script_->Shown()[0].text, "Please select or enter new invoice number.");
  EXPECT_FALSE(editor_->isVisible());
}

TEST_F(InvoiceWindowsTest, ABadOrExistingNumberIsRefusedWithItsMessageAndNothingIsMade) {
  StoredInvoice(12, AddCustomer("Acme"), {});
  struct Case {
    const char* typed;
    const char* message;
    TMsgDlgType type;
  };
  // A non-digit entry and an existing number each give their own message and dialog type. Neither
  // posts an invoice or opens the editor.
  const Case cases[] = {
      {"12a", "Not a valid new invoice number. Enter numeric digits only.", TMsgDlgType::mtCustom},
      {"12", "Selected invoice number 12 already exists. Please try again.", TMsgDlgType::mtWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears the log per case, so each case is checked against its one message.
    script_->ClearLog();
    EXPECT_FALSE(NewInvoice(c.typed));
    EXPECT_EQ(script_->MessageTexts(), QStringList{c.message});
    EXPECT_EQ(script_->Shown().back().type, c.type);
    EXPECT_EQ(dm_->tblInvoice->State(), dsBrowse);
    EXPECT_EQ(dm_->tblInvoice->RecordCount(), 1);
    EXPECT_FALSE(editor_->isVisible());
  }
}

// --- The editor and its pickers ---

TEST_F(InvoiceWindowsTest, PickedLinesTakeTheTypedQuantityAndTheCataloguePrice) {
  // A 10 % rate makes every taxed line add tax, which the totals below rely on.
  SetTaxRate(10);
  int customer = AddCustomer("Acme");
  AddProduct("P1", "Copper pipe, 15 mm, per metre", "3.333", true);
  AddService("S1", "Labour", "80");
  ASSERT_TRUE(NewInvoice("1"));
  EXPECT_TRUE(editor_->isVisible());
  EXPECT_EQ(editor_->Number()->text(), "1");
  dm_->tblInvoiceCustomer->SetAsInteger(customer);

  AddFromPicker(*products_, QStringLiteral("2.5"));
  // "two" is refused with a message. The Cancel after it adds nothing, so only the 2.5 product
  // line and the service line are stored.
  AddFromPicker(*products_, QStringLiteral("two"));
  AddFromPicker(*products_, std::nullopt);  // Cancel adds nothing
  // Makes S1 the current service, since the picker takes the current catalogue entry.
  dm_->tblServices->First();
  AddFromPicker(*services_, QStringLiteral("1"));
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"Quantity Value Entry ERROR!\ntwo is not a Numeric Value."});
  std::vector<std::string> captions;
  for (const TShownDialog& d : script_->Shown()) {
    if (d.kind == TShownDialog::Kind::Input) captions.push_back(d.caption.toStdString());
  }
  // One number box and then one quantity box per picker use; the refused and the cancelled uses
  // still asked.
  EXPECT_EQ(captions, (std::vector<std::string>{"Select new invoice number.", "Product Quantity",
                                                "Product Quantity", "Product Quantity",
                                                "Service Quantity"}));
  EXPECT_EQ(StoredLineCount(*dm_, 1), 2);
  dm_->tblItems->First();
  EXPECT_EQ(dm_->tblItemsQuantity->AsFloat(), 2.5);
  // The line keeps the catalogue's full price, 3.333, not a rounded one.
  EXPECT_EQ(dm_->tblItemsPrice->AsCurrency(), Currency::Parse("3.333"));
  EXPECT_EQ(dm_->tblItemsDescription->AsString(), "Copper pipe, 15 mm, per metre");
  // 8.3325 + 80 with 10 % tax on each line: 0.83 + 8.00.
  EXPECT_EQ(editor_->Total()->text(), dm_->tblInvoiceTotal->DisplayText().c_str());
  EXPECT_EQ(Stored(1, "Total")->AsCurrency(), Currency::Parse("88.3325"));
  EXPECT_EQ(Stored(1, "Tax")->AsCurrency(), Currency::Parse("8.83"));
  // The balance is the total plus tax: 88.3325 + 8.83 = 97.1625, shown as 97.16.
  EXPECT_EQ(Stored(1, "Balance")->AsCurrency(), Currency::Parse("97.16"));

  // Re-calculate with nothing pending changes nothing.
  script_->ClearLog();
  // With nothing pending, re-calculating adds no line and shows no dialog.
  editor_->btnCalcClick();
  EXPECT_EQ(StoredLineCount(*dm_, 1), 2);
  EXPECT_TRUE(script_->Shown().empty());

  QTest::mouseClick(editor_->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  EXPECT_FALSE(editor_->isVisible());
  // Closing the editor saves the invoice but does not close it, because nothing was paid.
  EXPECT_TRUE(Stored(1, "Open")->AsBoolean());
}

TEST_F(InvoiceWindowsTest, AbandoningANewInvoiceLeavesNoLinesForTheNextOneOfThatNumber) {
  AddCustomer("Acme");
  AddProduct("P1", "Pipe", "10", false);
  ASSERT_TRUE(NewInvoice("1"));
  AddFromPicker(*products_, QStringLiteral("1"));  // no customer: the line is stored, not the invoice
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Please select a customer for the invoice!"});
  EXPECT_EQ(StoredLineCount(*dm_, 1), 1);
  // Closing without a customer drops both the invoice and its stored line. A later invoice 1 must
  // start without that orphan line.
  editor_->close();
  EXPECT_EQ(StoredLineCount(*dm_, 1), 0);
  EXPECT_FALSE(FindStoredInvoice(*dm_, 1));
  ASSERT_TRUE(NewInvoice("1"));
  // The grid shows just the one blank line the editor adds for typing.
  EXPECT_EQ(editor_->DBCtrlGrid1()->model()->rowCount(), 1);  // only the new, empty line
  editor_->close();
}

TEST_F(InvoiceWindowsTest, PrintingSavesThePendingLineFirstAndUsesTheQuotationTemplate) {
  int customer = AddCustomer("Acme");
  StoredInvoice(7, customer, {"10"}, true);
  // Lists all quotations, so the review button opens quotation 7 in the editor.
  RefreshInvoiceList(*dm_, TInvoiceSelection::AllQuotes);
  list_->btnReviewInvoiceClick();
  ASSERT_TRUE(editor_->isVisible());
  // The price is left in edit state without Post, as if typed into the grid.
  dm_->tblItems->Edit();
  dm_->tblItemsPrice->SetAsCurrency(Currency(25));  // typed in the grid, not yet saved
  editor_->btnPrintClick();
  ASSERT_EQ(output_->jobs.size(), 1u);
  EXPECT_EQ(output_->jobs[0].file, "QUOTE.FRF");
  // A total due of 25 shows that the pending price was saved and the totals recalculated before
  // the output was called. QUOTE.FRF is used because invoice 7 is a quotation.
  EXPECT_EQ(output_->jobs[0].totalDue, "25");
  editor_->close();
}

TEST_F(InvoiceWindowsTest, ThePeriodListIsKeptBetweenRunsAndRemovingAnAbsentTextDoesNothing) {
  AddCustomer("Acme");
  ASSERT_TRUE(NewInvoice("1"));
  TDBListCombo* period = editor_->DBComboBox1();
  // Twelve stored periods, January first. Adding one and removing one keeps the count: 12 + 1 - 1
  // = 12 in the next run.
  EXPECT_EQ(period->count(), 12);
  EXPECT_EQ(period->itemText(0), "January");
  period->setEditText("Q3 2026");
  editor_->MenuItem1Click();
  // A second add of text already listed leaves one copy.
  editor_->MenuItem1Click();  // already there: not twice
  // Removing text that is not listed changes nothing.
  period->setEditText("Not listed");
  editor_->MenuItem2Click();
  period->setEditText("March");
  editor_->MenuItem2Click();
  editor_->close();

  // The next run's editor.
  TfrmInvoices again(*dm_, *store_, *products_, *services_, output_.get());
  // The lambda queues the number answer and starts the invoice in one expression, so ASSERT_TRUE
  // can check the result.
  ASSERT_TRUE([&] { script_->AnswerInput(QStringLiteral("2")); return again.NewInvoice(); }());
  QStringList items = again.DBComboBox1()->Items();
  EXPECT_EQ(items.size(), 12);
  EXPECT_EQ(items.back(), "Q3 2026");
  EXPECT_FALSE(items.contains("March"));
  again.close();
}

// --- Invoice list, view window, delete ---

TEST_F(InvoiceWindowsTest, TheListPagesAcceleratorsLeaveTheMainMenusLettersFree) {
  // The letters are the accelerators of the main menu. No visible button on these pages may take
  // one of them.
  const QString menuLetters = QStringLiteral("FCINAOH");  // File Customers Invoices ... Help
  for (QWidget* page : {static_cast<QWidget*>(list_.get()), static_cast<QWidget*>(payments_.get())}) {
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (button->isHidden()) continue;  // a hidden button's accelerator never fires
      QString text = button->text();
      // Skips "&&" pairs, which show a literal ampersand. In "Save && &Close" the search passes
      // the pair at 5 and 6 and finds the accelerator C after the ampersand at 8.
      int amp = text.indexOf(u'&');
      while (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1) == u'&') amp = text.indexOf(u'&', amp + 2);
      // No accelerator, or a lone '&' at the end of the text: nothing to check.
      if (amp < 0 || amp + 1 >= text.size()) continue;
      EXPECT_FALSE(menuLetters.contains(text.at(amp + 1).toUpper()))
          << text.toStdString() << " takes a letter of the main menu";
    }
  }
  // Alt+F on the list page does not refresh the list.
  list_->show();
  // qryReview staying inactive shows that Alt+F did not trigger a refresh on this page.
  QTest::keyClick(list_.get(), Qt::Key_F, Qt::AltModifier);
  EXPECT_FALSE(dm_->qryReview->Active());
  list_->hide();
}

TEST_F(InvoiceWindowsTest, TheListShowsOpenInvoicesOrAllQuotesOnRefreshOnly) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, {"10"});
  StoredInvoice(2, customer, {"10"}, true);
  StoredInvoice(3, customer, {"10"});
  StoredInvoice(4, customer, {}, true);
  // Invoice 3 is marked paid and closed, so the open-invoice list leaves it out.
  dm_->tblInvoice->Locate("Number", TVariant(3), 0);
  dm_->tblInvoice->Edit();
  dm_->tblInvoiceOpen->SetAsBoolean(false);  // paid off elsewhere: not listed
  dm_->tblInvoicePaid->SetAsCurrency(Currency(10));
  dm_->tblInvoiceBalance->SetAsCurrency(Currency());
  dm_->tblInvoice->Post();

  script_->ClearLog();
  // The review query is not loaded before PrepareForNavigation, so reviewing reports that nothing
  // is selected.
  list_->btnReviewInvoiceClick();  // nothing loaded yet
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"No invoice is selected or there are no open invoices for review."});
  list_->PrepareForNavigation();
  // Open invoices only: 2 and 4 are quotations and 3 is closed, leaving 1.
  EXPECT_EQ(Column(dm_->qryReview, "Number"), (std::vector<int>{1}));
  list_->rbAllQuotes()->setChecked(true);
  // Changing the radio button alone does not reload the query.
  EXPECT_EQ(Column(dm_->qryReview, "Number"), (std::vector<int>{1}));  // not reloaded yet
  list_->btnRefreshInvoiceListClick();
  // The refresh loads quotations 2 and 4. Invoice 4 is listed even though it has no lines.
  EXPECT_EQ(Column(dm_->qryReview, "Number"), (std::vector<int>{2, 4}));
  EXPECT_EQ(list_->grid()->model()->rowCount(), 2);
}

TEST_F(InvoiceWindowsTest, DeletingAnInvoiceTakesItsThreeLinesWithOneSound) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, {"10", "20", "30"});
  StoredInvoice(2, customer, {"5"});
  view_->show();
  // Showing the view window selects the highest invoice number, 2.
  EXPECT_EQ(dm_->tblInvoiceNumber->AsInteger(), 2);  // the highest number is selected
  view_->txtSearch()->setText("1");
  ASSERT_EQ(dm_->tblInvoiceNumber->AsInteger(), 1);

  // Cancel at the question leaves the invoice, its three lines and the sound log untouched.
  script_->AnswerMessage(mrCancel);
  view_->btnVoidClick();
  EXPECT_TRUE(FindStoredInvoice(*dm_, 1));
  EXPECT_EQ(StoredLineCount(*dm_, 1), 3);
  EXPECT_TRUE(sounds_.played.empty());

  script_->ClearLog();
  script_->AnswerMessage(mrYes);
  view_->btnVoidClick();
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"ARE YOU SURE YOU WANT TO DELETE THE SELECTED INVOICE?\nONCE DELETED, ALL "
                        "SELECTED INVOICE DATA IS CLEARED."});
  // One question and one sound for the whole delete, while invoice 2's line stays.
  EXPECT_EQ(sounds_.played, std::vector<TSound>{TSound::CancelAction});
  EXPECT_FALSE(FindStoredInvoice(*dm_, 1));
  EXPECT_EQ(StoredLineCount(*dm_, 1), 0);
  EXPECT_EQ(StoredLineCount(*dm_, 2), 1);
  view_->close();
}

TEST_F(InvoiceWindowsTest, APartPaidInvoiceAsksAgainBeforeItIsDeleted) {
  StoredInvoice(1, AddCustomer("Acme"), {"100"});
  // Pays 40 of 100 through the payments page, so invoice 1 is part paid when deleted.
  ReopenPayments(*dm_);
  payments_->RxCalcEdit1()->setText("40");
  payments_->btnEnterPayClick();
  view_->show();
  script_->ClearLog();
  // The two answers are used in order: Yes to the first question, No to the second, which is asked
  // because of the payment. No keeps the invoice.
  script_->AnswerMessage(mrYes);
  script_->AnswerMessage(mrNo);
  view_->btnVoidClick();
  EXPECT_EQ(script_->MessageTexts().size(), 2);
  EXPECT_TRUE(FindStoredInvoice(*dm_, 1));
  view_->close();
}

TEST_F(InvoiceWindowsTest, SearchKeysPlayTheTypingSoundAndTheOpenAndQuoteColumnsAreReadOnly) {
  StoredInvoice(1, AddCustomer("Acme"), {});
  view_->show();
  QTest::keyClicks(view_->txtSearch(), "12");
  // Each of the two key strokes plays one typing sound.
  EXPECT_EQ(sounds_.played, (std::vector<TSound>{TSound::MsgType, TSound::MsgType}));
  QAbstractItemModel* model = view_->grid()->model();
  // Every column of the first row is checked, so any editable column fails with its header named.
  for (int column = 0; column < model->columnCount(); ++column) {
    EXPECT_FALSE(model->flags(model->index(0, column)) & Qt::ItemIsEditable)
        << model->headerData(column, Qt::Horizontal).toString().toStdString();
  }
  view_->close();
}

// --- Payments ---

TEST_F(InvoiceWindowsTest, PaymentsThroughThePageToTheCent) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, {"100"});
  payments_->PrepareForNavigation();
  struct Step {
    const char* amount;
    std::vector<TSound> sounds;
    const char* paid;
    const char* balance;
    bool open;
    const char* message;
  };
  // 40 leaves a balance of 60. 60.01 is more than that, so it is refused and nothing changes. -10
  // takes paid back to 30 and the balance to 70. 70 then pays it off: 100 paid, 0 balance, closed.
  const Step steps[] = {
      {"40", {TSound::MsgBell}, "40", "60", true, nullptr},
      {"60.01", {TSound::ErrorBeep}, "40", "60", true,
       "Amount paid cannot be more then total invoice amount."},
      {"-10", {TSound::MsgBell}, "30", "70", true, nullptr},
      {"70", {TSound::MsgBell}, "100", "0", false, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.amount);
    sounds_.played.clear();
    script_->ClearLog();
    payments_->RxCalcEdit1()->setText(s.amount);
    payments_->btnEnterPay()->click();
    EXPECT_EQ(sounds_.played, s.sounds);
    EXPECT_EQ(script_->MessageTexts(), s.message ? QStringList{s.message} : QStringList{});
    EXPECT_EQ(Stored(1, "Paid")->AsCurrency().ToString(), s.paid);
    EXPECT_EQ(Stored(1, "Balance")->AsCurrency().ToString(), s.balance);
    EXPECT_EQ(Stored(1, "Open")->AsBoolean(), s.open);
    // After each step, refused or not, the amount box resets to "0" and the button stays enabled.
    EXPECT_EQ(payments_->RxCalcEdit1()->text(), "0");
    EXPECT_TRUE(payments_->btnEnterPay()->isEnabled());
  }
  // The closed invoice is gone at the next visit.
  payments_->PrepareForNavigation();
  EXPECT_TRUE(dm_->qryPayments->IsEmpty());
  script_->ClearLog();
  payments_->btnEnterPay()->click();
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"There are no unpaid invoices to make payments against."});
}

TEST_F(InvoiceWindowsTest, ZeroClosesAZeroBalanceAndDirectDepositIsCutToTenCharacters) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, {});
  StoredInvoice(2, customer, {"50"});
  payments_->PrepareForNavigation();
  // Invoice 1 has no lines and so a zero balance; entering 0 closes it.
  payments_->btnEnterPay()->click();  // invoice 1, amount 0
  EXPECT_FALSE(Stored(1, "Open")->AsBoolean());
  dm_->qryPayments->Locate("Number", TVariant(2), 0);
  TDBComboBox* type = payments_->PaymentType();
  int directDeposit = type->findText("Direct Deposit");
  ASSERT_GE(directDeposit, 0);
  type->setCurrentIndex(directDeposit);
  // setCurrentIndex does not emit activated, so the signal is sent by hand to run the page's
  // handler as a user choice would.
  emit type->activated(directDeposit);
  payments_->RxCalcEdit1()->setText("20");
  payments_->btnEnterPay()->click();
  // "Direct Deposit" has 14 characters; the stored value keeps the first ten.
  EXPECT_EQ(Stored(2, "PayType")->AsString(), "Direct Dep");
  EXPECT_EQ(Stored(2, "Paid")->AsCurrency(), Currency(20));
  // The stored ten-character text matches no item, so the box shows no choice.
  EXPECT_EQ(type->currentIndex(), -1);  // no choice shows for the cut text
}

TEST_F(InvoiceWindowsTest, APaymentMadeWhileTheEditorIsOpenSurvivesTheEditorsNextLine) {
  int customer = AddCustomer("Acme");
  AddProduct("P1", "Pipe", "10", false);
  StoredInvoice(1, customer, {"100"});
  RefreshInvoiceList(*dm_, TInvoiceSelection::OpenInvoices);
  list_->btnReviewInvoiceClick();
  ASSERT_TRUE(editor_->isVisible());
  // The payment is made while the editor still holds invoice 1 open.
  payments_->PrepareForNavigation();
  payments_->RxCalcEdit1()->setText("40");
  payments_->btnEnterPayClick();
  AddFromPicker(*products_, QStringLiteral("1"));
  editor_->btnCloseClick();
  EXPECT_EQ(Stored(1, "Paid")->AsCurrency(), Currency(40));
  // The added 10 line makes the total 110, and 110 - 40 = 70, so the earlier payment survived the
  // editor's save.
  EXPECT_EQ(Stored(1, "Balance")->AsCurrency(), Currency(70));
}

TEST_F(InvoiceWindowsTest, APaidOffInvoiceShownAndSavedStaysClosed) {
  StoredInvoice(1, AddCustomer("Acme"), {"100"});
  payments_->PrepareForNavigation();
  payments_->RxCalcEdit1()->setText("100");
  payments_->btnEnterPayClick();
  ASSERT_FALSE(Stored(1, "Open")->AsBoolean());
  // Reopening a paid-off invoice in the editor and saving it must not reopen it or bring it back
  // to the payments list.
  ASSERT_TRUE(editor_->ReviewInvoice(1));
  editor_->btnCloseClick();
  EXPECT_FALSE(Stored(1, "Open")->AsBoolean());
  payments_->PrepareForNavigation();
  EXPECT_TRUE(dm_->qryPayments->IsEmpty());
}

// --- Batch printing ---

TEST_F(InvoiceWindowsTest, TheBatchRunPrintsEachInvoiceThroughItsOwnTemplateThenResets) {
  int acme = AddCustomer("Acme");
  int zed = AddCustomer("Zed");
  StoredInvoice(1, acme, {"10", "20"}, true);
  StoredInvoice(2, zed, {"30"});
  StoredInvoice(3, acme, {"40"});
  StoredInvoice(4, zed, {"50"}, true);
  // Marks 1, 2 and 4 for the batch through the editor; invoice 3 stays unmarked.
  for (int number : {1, 2, 4}) {
    ASSERT_TRUE(editor_->ReviewInvoice(number));
    editor_->btnBatchClick();
    editor_->close();
  }
  batch_->show();
  // The batch window lists the marked invoices, including quotations 1 and 4.
  EXPECT_EQ(Column(dm_->tblInvoice, "Number"), (std::vector<int>{1, 2, 4}));
  batch_->RadioButton2()->setChecked(true);
  // The second choice lists 2 and 3 for this data, the two invoices that are not quotations,
  // marked or not.
  EXPECT_EQ(Column(dm_->tblInvoice, "Number"), (std::vector<int>{2, 3}));

  // A print failure stops the run with its message; the queue is not offered for clearing.
  output_->failAt = 2;
  script_->ClearLog();
  batch_->btnPrintClick();
  EXPECT_EQ(script_->MessageTexts(), QStringList{"The printer is out of paper."});
  EXPECT_TRUE(batch_->RadioButton1()->isChecked());
  EXPECT_TRUE(batch_->btnPrint()->isEnabled());
  EXPECT_EQ(sounds_.played, std::vector<TSound>{TSound::Reminder});

  output_->failAt = 0;
  output_->jobs.clear();
  script_->ClearLog();
  // No at the reset question keeps all three marks, so the marked list is unchanged.
  script_->AnswerMessage(mrNo);
  batch_->btnPrintClick();
  ASSERT_EQ(output_->jobs.size(), 3u);
  // Each invoice uses its own template: quotations 1 and 4 QUOTE.FRF, invoice 2 INVOICE.FRF.
  const std::pair<int, const char*> expected[] = {{1, "QUOTE.FRF"}, {2, "INVOICE.FRF"},
                                                  {4, "QUOTE.FRF"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(output_->jobs[i].number, expected[i].first);
    EXPECT_EQ(output_->jobs[i].file, expected[i].second);
  }
  // Invoice 1's two lines were current when it printed, so the run moves the lines along with each
  // invoice.
  EXPECT_EQ(output_->jobs[0].lines, 2);
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Reset Batch Print for all marked invoices?"});
  EXPECT_EQ(Column(dm_->tblInvoice, "Number"), (std::vector<int>{1, 2, 4}));  // No keeps them

  // Yes clears every mark, leaving the marked list empty.
  script_->AnswerMessage(mrYes);
  batch_->btnPrintClick();
  EXPECT_TRUE(dm_->tblInvoice->IsEmpty());
  batch_->close();
  // Closing the batch window removes its filter and shows every customer again.
  EXPECT_FALSE(dm_->tblInvoice->Filtered());
  EXPECT_EQ(dm_->tblCustomers->RecordCount(), 2);  // every customer again
}

// --- Screenshots ---

class Screenshots : public InvoiceWindowsTest {
 protected:
  // Processes pending events so layouts and paints finish before the grab. The file name carries
  // the scale: a device pixel ratio of 2.0 gives "invoice_editor_200.png".
  void Save(QWidget* window, const char* name) {
    QApplication::processEvents();
    QDir dir(QStringLiteral(LL_BINARY_DIR "/screenshots"));
    dir.mkpath(QStringLiteral("."));
    int percent = qRound(window->devicePixelRatioF() * 100);
    QString file = dir.filePath(QStringLiteral("%1_%2.png").arg(QString::fromLatin1(name)).arg(percent));
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
  }
};

// Fills the books with a taxed product line, a service line and long texts. It then shows each
// window with data and saves it, closing pickers and windows between shots.
TEST_F(Screenshots, EveryInvoiceWindow) {
  SetTaxRate(10);
  int customer = AddCustomer("Harbourside Plumbing Pty Ltd");
  AddProduct("P1", "Copper pipe, 15 mm, per metre", "3.333", true);
  AddProduct("P2", "Pressure valve", "48.50", true);
  AddService("S1", "Labour: installation and testing of the hot water system, per hour", "80");
  StoredInvoice(100, customer, {"10"});
  StoredInvoice(101, customer, {"20"}, true);
  ASSERT_TRUE(NewInvoice("102"));
  dm_->tblInvoiceCustomer->SetAsInteger(customer);
  AddFromPicker(*products_, QStringLiteral("2.5"));
  dm_->tblServices->First();
  AddFromPicker(*services_, QStringLiteral("3"));
  editor_->show();
  Save(editor_.get(), "invoice_editor");
  products_->show();
  Save(products_.get(), "product_picker");
  products_->close();
  services_->show();
  Save(services_.get(), "service_picker");
  services_->close();
  editor_->btnCloseClick();

  list_->resize(700, 420);
  list_->PrepareForNavigation();
  list_->show();
  Save(list_.get(), "invoice_list");
  view_->show();
  Save(view_.get(), "invoice_view");
  view_->searchWindow()->show();
  Save(view_->searchWindow(), "invoice_search");
  view_->searchWindow()->close();
  view_->close();
  payments_->resize(700, 420);
  payments_->PrepareForNavigation();
  payments_->show();
  Save(payments_.get(), "payments");
  // Marks invoice 100 so that the batch window has an entry to show.
  editor_->ReviewInvoice(100);
  editor_->btnBatchClick();
  editor_->close();
  batch_->show();
  Save(batch_.get(), "batch_print");
  batch_->close();
}

}  // namespace
}  // namespace ll
