// The invoice editor's, view window's and batch window's rules, on a real database without a
// window: numbering, lines, abandoning, deleting, the batch queue; the books check finds nothing
// after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/books_check.h"
#include "app/invoices/batch_queue.h"
#include "app/invoices/invoice_delete.h"
#include "app/invoices/invoice_editing.h"
#include "app/invoices/invoice_numbering.h"
#include "app/invoices/stored_records.h"
#include "app/payments/payment_entry.h"
#include "app/invoices/interrupted_saves.h"
#include "app/invoices/invoice_lists.h"
#include "app/invoices/open_marker.h"
#include "framework/core/exceptions.h"
#include "tests/app/books_fixture.h"

namespace ll {
namespace {

class InvoiceWorkflowTest : public BooksTest {
 protected:
  void TearDown() override {
    if (dm_) ExpectBooksClean();
    BooksTest::TearDown();
  }
  void ExpectBooksClean() {
    TBooksCheckResult result = CheckBooks(TDataModule1::kDatabaseName, {TaxRate(), TaxInclusive()});
    for (const TBooksFinding& f : result.findings) {
      if (f.kind == TBooksFinding::Kind::Error) ADD_FAILURE() << f.text;
    }
  }
  // A stored invoice of `customer` with one untaxed line of `amount`.
  void StoredInvoice(int number, int customer, const char* amount, bool quote = false) {
    NewInvoice(number, customer);
    dm_->tblInvoice->Edit();
    dm_->tblInvoiceIsQuote->SetAsBoolean(quote);
    dm_->tblInvoiceOpen->SetAsBoolean(true);
    dm_->tblInvoice->Post();
    if (*amount) AddLine(Currency::Parse(amount), 1, false);
  }
  TCatalogueEntry Entry(const char* code, const char* price) {
    return TCatalogueEntry{code, QStringLiteral("Item ") + code, Currency::Parse(price), false};
  }
  Currency StoredPaid(int number) { return StoredPaymentOf(*dm_, number)->paid; }
  TField* StoredField(int number, const char* name) {
    EXPECT_TRUE(FindStoredInvoice(*dm_, number));
    return dm_->tblInvoiceStored->FieldByName(name);
  }
};

TEST_F(InvoiceWorkflowTest, TheProposedNumberIsTheHighestStoredPlusOneWhateverTheTableShows) {
  EXPECT_EQ(ProposeInvoiceNumber(*dm_), "1");
  int customer = AddCustomer("Acme");
  for (int number : {7, 105, 3}) StoredInvoice(number, customer, "");
  EXPECT_EQ(ProposeInvoiceNumber(*dm_), "106");
  // Another order, a filter that hides the highest and a pending edit change nothing.
  dm_->tblInvoice->SetIndexFieldNames("Customer");
  dm_->tblInvoice->SetFilter("Number < 10");
  dm_->tblInvoice->SetFiltered(true);
  dm_->tblInvoice->First();
  dm_->tblInvoice->Edit();
  EXPECT_EQ(ProposeInvoiceNumber(*dm_), "106");
  dm_->tblInvoice->Cancel();
  dm_->tblInvoice->SetFiltered(false);
}

TEST_F(InvoiceWorkflowTest, TypedNumbersAreCheckedWithTheUsersTexts) {
  StoredInvoice(105, AddCustomer("Acme"), "");
  struct Case {
    const char* typed;
    bool accepted;
    int number;
    const char* message;
  };
  const Case cases[] = {
      {"106", true, 106, ""},
      {" 107 ", true, 107, ""},
      {"12a", false, 0, kNotValidNumberMessage},
      {"", false, 0, kNotValidNumberMessage},
      {"-5", false, 0, kNotValidNumberMessage},
      {"0", false, 0, kNotValidNumberMessage},
      {"99999999999", false, 0, kNotValidNumberMessage},
      {"105", false, 0, "Selected invoice number 105 already exists. Please try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TNewNumberCheck check = CheckNewInvoiceNumber(*dm_, QString::fromLatin1(c.typed));
    EXPECT_EQ(check.accepted, c.accepted);
    if (c.accepted) EXPECT_EQ(check.number, c.number);
    else EXPECT_EQ(check.message, QString::fromLatin1(c.message));
  }
}

TEST_F(InvoiceWorkflowTest, QuantitiesAreReadAsNumbersOrRefusedWithTheTypedText) {
  double quantity = 0;
  QString message;
  EXPECT_TRUE(ParseQuantity("2.5", quantity, message));
  EXPECT_EQ(quantity, 2.5);
  EXPECT_FALSE(ParseQuantity("two", quantity, message));
  EXPECT_EQ(message, "Quantity Value Entry ERROR!\ntwo is not a Numeric Value.");
}

TEST_F(InvoiceWorkflowTest, ANewInvoiceTakesLinesAndIsSavedWithItsTotals) {
  SetTaxRate(10);
  int customer = AddCustomer("Acme");
  StartNewInvoice(*dm_, 1);
  dm_->tblInvoiceCustomer->SetAsInteger(customer);
  BeginEditInvoice(*dm_);
  AddCatalogueLine(*dm_, 1, Entry("P1", "3.333"), 2.5, true);
  AddCatalogueLine(*dm_, 1, TCatalogueEntry{"S1", "Labour", Currency(100), true}, 1, false);
  SaveInvoice(*dm_, 1);
  EXPECT_EQ(StoredLineCount(*dm_, 1), 2);
  EXPECT_EQ(StoredField(1, "Total")->AsCurrency(), Currency::Parse("108.3325"));
  EXPECT_EQ(StoredField(1, "Tax")->AsCurrency(), Currency(10));
  EXPECT_EQ(StoredField(1, "Balance")->AsCurrency(), Currency::Parse("118.33"));
  EXPECT_TRUE(StoredField(1, "Open")->AsBoolean());
  EXPECT_FALSE(PostPendingLine(*dm_));  // re-calculate with nothing pending does nothing
}

TEST_F(InvoiceWorkflowTest, AbandoningANewInvoiceRemovesTheLinesStoredUnderItsNumber) {
  AddCustomer("Acme");
  script_->ClearLog();
  StartNewInvoice(*dm_, 1);
  BeginEditInvoice(*dm_);
  // No customer yet: the line is stored, the invoice refused.
  EXPECT_THROW(AddCatalogueLine(*dm_, 1, Entry("P1", "10"), 1, true), EAbort);
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Please select a customer for the invoice!"});
  EXPECT_EQ(StoredLineCount(*dm_, 1), 1);
  EXPECT_EQ(CloseInvoiceEditing(*dm_, 1), 1);
  EXPECT_EQ(StoredLineCount(*dm_, 1), 0);
  EXPECT_FALSE(FindStoredInvoice(*dm_, 1));
  // The next invoice given that number starts without lines.
  StartNewInvoice(*dm_, 1);
  EXPECT_TRUE(dm_->tblItems->IsEmpty());
  dm_->tblInvoice->Cancel();
}

TEST_F(InvoiceWorkflowTest, ClosingTheEditorOnAStoredInvoiceKeepsItsLines) {
  int customer = AddCustomer("Acme");
  StoredInvoice(5, customer, "10");
  BeginEditInvoice(*dm_);
  EXPECT_EQ(CloseInvoiceEditing(*dm_, 5), 0);
  EXPECT_EQ(StoredLineCount(*dm_, 5), 1);
}

TEST_F(InvoiceWorkflowTest, LinesAttachToTheEditorsInvoiceWhereverOthersMovedTheTable) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, "10");
  StoredInvoice(2, customer, "20");
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1), 0));
  BeginEditInvoice(*dm_);
  // The batch window filters the table so invoice 1 is hidden, and stands on invoice 2.
  dm_->tblInvoice->CheckBrowseMode();
  dm_->tblInvoice->SetFilter("Number = 2");
  dm_->tblInvoice->SetFiltered(true);
  AddCatalogueLine(*dm_, 1, Entry("P1", "5"), 1, true);
  EXPECT_EQ(StoredLineCount(*dm_, 1), 2);
  EXPECT_EQ(StoredLineCount(*dm_, 2), 1);
  EXPECT_EQ(StoredField(1, "TotalDue")->AsCurrency(), Currency(15));
  EXPECT_EQ(StoredField(2, "TotalDue")->AsCurrency(), Currency(20));
}

TEST_F(InvoiceWorkflowTest, APaymentEnteredWhileTheEditorIsOpenIsKeptWhenALineIsSaved) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, "100");
  BeginEditInvoice(*dm_);
  ReopenPayments(*dm_);
  ASSERT_TRUE(dm_->qryPayments->Locate("Number", TVariant(1), 0));
  ASSERT_EQ(EnterPayment(*dm_, 40).outcome, TPaymentOutcome::Recorded);
  // The editor then adds a line and saves.
  AddCatalogueLine(*dm_, 1, Entry("P1", "50"), 1, true);
  SaveInvoice(*dm_, 1);
  EXPECT_EQ(StoredPaid(1), Currency(40));
  EXPECT_EQ(StoredField(1, "Balance")->AsCurrency(), Currency(110));
  // And when only the header is saved.
  BeginEditInvoice(*dm_);
  ReopenPayments(*dm_);
  ASSERT_TRUE(dm_->qryPayments->Locate("Number", TVariant(1), 0));
  ASSERT_EQ(EnterPayment(*dm_, 110).outcome, TPaymentOutcome::Recorded);
  SaveInvoice(*dm_, 1);
  EXPECT_EQ(StoredPaid(1), Currency(150));
  EXPECT_EQ(StoredField(1, "Balance")->AsCurrency(), Currency());
  EXPECT_FALSE(StoredField(1, "Open")->AsBoolean());
}

TEST_F(InvoiceWorkflowTest, ShowingAndSavingAPaidOffInvoiceLeavesItClosed) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, "100");
  ReopenPayments(*dm_);
  ASSERT_EQ(EnterPayment(*dm_, 100).outcome, TPaymentOutcome::Recorded);
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1), 0));
  BeginEditInvoice(*dm_);
  SaveInvoice(*dm_, 1);
  EXPECT_FALSE(StoredField(1, "Open")->AsBoolean());
  // A line added later makes it owe again: it is open again.
  BeginEditInvoice(*dm_);
  AddCatalogueLine(*dm_, 1, Entry("P1", "5"), 1, true);
  EXPECT_TRUE(StoredField(1, "Open")->AsBoolean());
  EXPECT_EQ(StoredField(1, "Balance")->AsCurrency(), Currency(5));
}

TEST_F(InvoiceWorkflowTest, DeletingAnInvoiceDeletesEveryLineThenTheInvoice) {
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, "10");
  AddLine(Currency(20), 1, true);
  AddLine(Currency(30), 2, false);
  StoredInvoice(2, customer, "99");
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1), 0));
  dm_->tblItems->Last();  // wherever the lines cursor stands
  EXPECT_FALSE(HasPayments(*dm_));
  EXPECT_EQ(DeleteInvoiceWithLines(*dm_), 3);
  EXPECT_FALSE(FindStoredInvoice(*dm_, 1));
  EXPECT_EQ(StoredLineCount(*dm_, 1), 0);
  EXPECT_EQ(StoredLineCount(*dm_, 2), 1);
  // An invoice without lines goes alone.
  StoredInvoice(3, customer, "");
  EXPECT_EQ(DeleteInvoiceWithLines(*dm_), 0);
  EXPECT_FALSE(FindStoredInvoice(*dm_, 3));
  EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(InvoiceWorkflowTest, APartPaidInvoiceIsKnownToHavePayments) {
  StoredInvoice(1, AddCustomer("Acme"), "100");
  ReopenPayments(*dm_);
  EnterPayment(*dm_, 1);
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1), 0));
  EXPECT_TRUE(HasPayments(*dm_));
}

TEST_F(InvoiceWorkflowTest, TheBatchRunPrintsEachInvoiceThroughItsOwnTemplate) {
  int customer = AddCustomer("Acme");
  struct Queued {
    int number;
    bool quote;
    bool queued;
  };
  const Queued invoices[] = {{1, true, true}, {2, false, true}, {3, false, false}, {4, true, true}};
  for (const Queued& q : invoices) {
    StoredInvoice(q.number, customer, "10", q.quote);
    if (q.queued) MarkForBatch(*dm_, q.number);
  }
  FollowInvoice(*dm_);
  ShowBatchList(*dm_, true);
  std::vector<int> unpaid;
  for (dm_->tblInvoice->First(); !dm_->tblInvoice->Eof(); dm_->tblInvoice->Next()) {
    unpaid.push_back(dm_->tblInvoiceNumber->AsInteger());
  }
  EXPECT_EQ(unpaid, (std::vector<int>{2, 3}));  // quotations are not owed

  std::vector<std::pair<int, std::string>> printed;
  EXPECT_EQ(RunBatch(*dm_, [&](const std::string& file) {
              EXPECT_EQ(dm_->tblItems->RecordCount(), 1);
              EXPECT_EQ(dm_->tblCustomersName->AsString(), "Acme");
              printed.emplace_back(dm_->tblInvoiceNumber->AsInteger(), file);
            }),
            3);
  EXPECT_EQ(printed, (std::vector<std::pair<int, std::string>>{
                         {1, "QUOTE.FRF"}, {2, "INVOICE.FRF"}, {4, "QUOTE.FRF"}}));

  // A failing print stops the run there; the queue stays as it was.
  int calls = 0;
  EXPECT_THROW(RunBatch(*dm_, [&](const std::string&) {
                 if (++calls == 2) throw Exception("Printer is out of paper");
               }),
               Exception);
  EXPECT_EQ(calls, 2);

  EXPECT_EQ(ResetBatchQueue(*dm_), 3);
  EXPECT_TRUE(dm_->tblInvoice->IsEmpty());
  EndBatchList(*dm_);
  BrowseCustomers(*dm_);
  AddCustomer("Zed");
  EXPECT_EQ(dm_->tblCustomers->RecordCount(), 2);
}

TEST_F(InvoiceWorkflowTest, OpeningTheBooksFinishesSavesAKillInterrupted) {
  SetTaxRate(10);
  int customer = AddCustomer("Acme");
  StoredInvoice(1, customer, "100");  // its last line below was stored, its amounts were not
  StoredInvoice(2, customer, "50");   // tax typed by hand: consistent, left alone
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(2), 0));
  dm_->tblInvoice->Edit();
  dm_->tblInvoiceTax->SetAsCurrency(Currency(7));
  dm_->tblInvoice->Post();
  auto storeLine = [&](int number, const char* price) {
    TTarnTable& items = StoredItems(*dm_);
    items.Append();
    items.FieldByName("Invoice")->SetAsInteger(number);
    items.FieldByName("Price")->SetAsCurrency(Currency::Parse(price));
    items.FieldByName("Quantity")->SetAsFloat(1);
    items.FieldByName("Tax")->SetAsBoolean(true);
    items.Post();
  };
  storeLine(1, "20");
  storeLine(9, "5");  // a new invoice 9 never saved
  ASSERT_GT(CheckBooks(TDataModule1::kDatabaseName, {10, false}).Errors(), 0);

  TRepairCounts counts = FinishInterruptedSaves(*dm_, {10, false});
  EXPECT_EQ(counts.orphanLines, 1);
  EXPECT_EQ(counts.invoices, 1);
  EXPECT_EQ(StoredLineCount(*dm_, 9), 0);
  EXPECT_EQ(StoredField(1, "Total")->AsCurrency(), Currency(120));
  EXPECT_EQ(StoredField(1, "Tax")->AsCurrency(), Currency(2));
  EXPECT_EQ(StoredField(1, "Balance")->AsCurrency(), Currency(122));
  EXPECT_EQ(StoredField(2, "Tax")->AsCurrency(), Currency(7));
}

// Whether a start finishes interrupted saves depends on how the last session ended: a clean
// close removes the books' open marker and the next start scans nothing; a session that did not
// close them (killed: its marker stays) gets its half-done saves finished.
struct SessionEnd {
  const char* name;
  bool killed;
};

class InterruptedSessionTest : public InvoiceWorkflowTest,
                               public ::testing::WithParamInterface<SessionEnd> {};

TEST_P(InterruptedSessionTest, OnlyASessionThatDidNotCloseTheBooksIsRepairedAtTheNextStart) {
  SetTaxRate(10);
  const std::string database = dir_.filePath(TDataModule1::kDatabaseFile).toStdString();
  EXPECT_TRUE(OpenMarkerPresent(database)) << "the loaded books carry their marker";
  StoredInvoice(1, AddCustomer("Acme"), "100");
  // A line stored without its invoice's amounts, and a line of an invoice never saved: what a
  // kill between the two writes of a save leaves.
  for (int number : {1, 9}) {
    TTarnTable& items = StoredItems(*dm_);
    items.Append();
    items.FieldByName("Invoice")->SetAsInteger(number);
    items.FieldByName("Price")->SetAsCurrency(Currency(20));
    items.FieldByName("Quantity")->SetAsFloat(1);
    items.FieldByName("Tax")->SetAsBoolean(false);
    items.Post();
  }
  dm_.reset();
  EXPECT_FALSE(OpenMarkerPresent(database)) << "a clean close removes the marker";
  if (GetParam().killed) ASSERT_TRUE(SetOpenMarker(database));  // as a kill leaves it
  // The command-line tools open the books without repairing them and leave the marker as found.
  {
    TDataModule1 tool(nullptr, 0);
    tool.OpenBooks(dir_.path().toStdString());
  }
  EXPECT_EQ(OpenMarkerPresent(database), GetParam().killed);

  dm_ = std::make_unique<TDataModule1>(nullptr, 1);
  ASSERT_TRUE(dm_->LoadData());
  EXPECT_TRUE(OpenMarkerPresent(database));
  const bool repaired = GetParam().killed;
  EXPECT_EQ(StoredField(1, "Total")->AsCurrency(), Currency(repaired ? 120 : 100));
  EXPECT_EQ(StoredField(1, "Balance")->AsCurrency(), Currency(repaired ? 120 : 100));
  EXPECT_EQ(StoredLineCount(*dm_, 9), repaired ? 0 : 1);
  if (!repaired) FinishInterruptedSaves(*dm_, {10, false});  // the books check below runs after
}

INSTANTIATE_TEST_SUITE_P(SessionEnds, InterruptedSessionTest,
                         ::testing::Values(SessionEnd{"closed", false}, SessionEnd{"killed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
