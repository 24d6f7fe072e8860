// The shared set-ups of the customer, job and item tables, moved between in the orders the
// windows use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/navigation/table_setups.h"
#include "tests/app/books_fixture.h"

namespace ll {
namespace {

// Three customers, with jobs 11 and 12 for Adams, 21 for Zed and none for Smith; invoice 100 of
// Zed with one line and 101 of Smith with two; the browse setup comes first so each job is
// appended to the customer just located.
class TableSetupsTest : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    // Entered out of name order, so name order is visible.
    zed_ = AddCustomer("Zed Plumbing");
    adams_ = AddCustomer("Adams & Sons");
    smith_ = AddCustomer("Smith Electrical");
    UseBrowseSetup(*dm_);
    Locate(adams_);
    AddJob(11);
    AddJob(12);
    Locate(zed_);
    AddJob(21);
    NewInvoice(100, zed_);
    AddLine(Currency(10), 1, false);
    NewInvoice(101, smith_);
    AddLine(Currency(5), 2, false);
    AddLine(Currency(7), 1, false);
  }
  // An ASSERT in this helper returns only from the helper; the calling test goes on after the
  // recorded failure.
  void Locate(int customer) {
    ASSERT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(customer), {}));
  }
  void AddJob(double number) {
    dm_->tblJobs->Append();
    dm_->tblJobsJobNumber->SetAsFloat(number);
    dm_->tblJobs->Post();
  }
  // Walks the table from First to Eof, collecting the field's text, so it leaves that table's
  // cursor at the end.
  static std::vector<std::string> Column(TDataSet& table, TField* field) {
    std::vector<std::string> out;
    table.First();
    for (; !table.Eof(); table.Next()) out.push_back(field->AsString());
    return out;
  }
  std::vector<std::string> JobNumbers() { return Column(*dm_->tblJobs, dm_->tblJobsJobNumber); }
  int zed_ = 0, adams_ = 0, smith_ = 0;
};

// The setup puts the cursor on Adams, first by name; Smith's job list is empty.
TEST_F(TableSetupsTest, BrowseListsEveryCustomerInNameOrderWithTheJobsOfTheCurrentOne) {
  UseBrowseSetup(*dm_);
  EXPECT_EQ(dm_->tblCustomersIndex->AsInteger(), adams_);  // on the first record
  EXPECT_EQ(JobNumbers(), (std::vector<std::string>{"11", "12"}));
  EXPECT_EQ(Column(*dm_->tblCustomers, dm_->tblCustomersName),
            (std::vector<std::string>{"Adams & Sons", "Smith Electrical", "Zed Plumbing"}));
  Locate(smith_);
  EXPECT_TRUE(JobNumbers().empty());
}

// Each located invoice narrows the customer table to its customer, with that customer's jobs and
// the invoice's own lines: one line for 100, two for 101.
TEST_F(TableSetupsTest, FollowInvoiceNarrowsTheCustomersToTheInvoicesCustomer) {
  UseFollowInvoiceSetup(*dm_);
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(100), {}));
  EXPECT_EQ(Column(*dm_->tblCustomers, dm_->tblCustomersName),
            std::vector<std::string>{"Zed Plumbing"});
  EXPECT_EQ(JobNumbers(), std::vector<std::string>{"21"});
  EXPECT_EQ(dm_->tblItems->RecordCount(), 1);

  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(101), {}));
  EXPECT_EQ(Column(*dm_->tblCustomers, dm_->tblCustomersName),
            std::vector<std::string>{"Smith Electrical"});
  EXPECT_TRUE(JobNumbers().empty());
  EXPECT_EQ(dm_->tblItems->RecordCount(), 2);
}

// All three customers return, the cursor is back on Adams, and moving the invoice no longer moves
// it.
TEST_F(TableSetupsTest, BrowseAfterFollowInvoiceShowsTheWholeListAgain) {
  UseFollowInvoiceSetup(*dm_);
  UseBrowseSetup(*dm_);
  EXPECT_EQ(dm_->tblCustomers->RecordCount(), 3);
  EXPECT_EQ(dm_->tblCustomersIndex->AsInteger(), adams_);
  EXPECT_EQ(JobNumbers(), (std::vector<std::string>{"11", "12"}));
  // The invoice moving no longer moves the customer table.
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(100), {}));
  EXPECT_EQ(dm_->tblCustomersIndex->AsInteger(), adams_);
}

// With the master link cleared all three stored lines show; the setup links the lines to invoice
// 101 again, and a new line takes its number.
TEST_F(TableSetupsTest, ItemsOfInvoiceRestoresTheLinesOfTheCurrentInvoice) {
  dm_->tblItems->SetMasterSource(nullptr);
  dm_->tblItems->SetMasterFields("");
  EXPECT_EQ(dm_->tblItems->RecordCount(), 3);
  UseItemsOfInvoiceSetup(*dm_);
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(101), {}));
  EXPECT_EQ(dm_->tblItems->RecordCount(), 2);
  // A line appended now belongs to the current invoice.
  AddLine(Currency(1), 1, false);
  EXPECT_EQ(dm_->tblItemsInvoice->AsInteger(), 101);
  EXPECT_EQ(dm_->tblItems->RecordCount(), 3);
}

}  // namespace
}  // namespace ll
