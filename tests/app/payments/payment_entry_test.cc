// Entering payments against the payments list: amounts to the cent, refusals, corrections and
// the closing of an invoice; the books check finds nothing after each.
#include <gtest/gtest.h>

#include <vector>

#include "app/books_check.h"
#include "app/invoices/invoice_lists.h"
#include "app/invoices/stored_records.h"
#include "app/payments/payment_entry.h"
#include "tests/app/books_fixture.h"

namespace ll {
namespace {

// One row: an invoice with one untaxed line of price times quantity, or no line when price is
// empty, the payments made first, then the payment tried, its outcome, and Paid, the cent-rounded
// Balance and Open as stored.
struct PaymentCase {
  const char* name;
  const char* price;      // one untaxed line
  double quantity;
  std::vector<double> before;  // payments entered first, all accepted
  double amount;
  TPaymentOutcome outcome;
  const char* paid;       // stored afterwards
  const char* balance;
  bool open;
};

class PaymentEntryTest : public BooksTest, public ::testing::WithParamInterface<PaymentCase> {};

// The invoice is posted open and not a quote before its line is added, so ReopenPayments lists it;
// every earlier payment must be recorded before the payment under test.
TEST_P(PaymentEntryTest, ThePaymentIsRecordedOrRefusedToTheCent) {
  const PaymentCase& c = GetParam();
  NewInvoice(1, AddCustomer("Acme"));
  dm_->tblInvoice->Edit();
  dm_->tblInvoiceOpen->SetAsBoolean(true);
  dm_->tblInvoiceIsQuote->SetAsBoolean(false);
  dm_->tblInvoice->Post();
  if (*c.price) AddLine(Currency::Parse(c.price), c.quantity, false);
  ReopenPayments(*dm_);
  for (double amount : c.before) {
    ASSERT_EQ(EnterPayment(*dm_, amount).outcome, TPaymentOutcome::Recorded);
  }
  TPaymentResult result = EnterPayment(*dm_, c.amount);
  EXPECT_EQ(result.outcome, c.outcome);
  std::optional<TStoredPayment> stored = StoredPaymentOf(*dm_, 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->paid.ToString(), c.paid);
  ASSERT_TRUE(FindStoredInvoice(*dm_, 1));
  EXPECT_EQ(dm_->tblInvoiceStored->FieldByName("Balance")->AsCurrency().ToString(), c.balance);
  EXPECT_EQ(stored->open, c.open);
  // The books are checked at rate 0, as every line here is untaxed.
  TBooksCheckResult check = CheckBooks(TDataModule1::kDatabaseName, {0, false});
  EXPECT_EQ(check.Errors(), 0);
}

// Worked cases: after 40 of 100 the balance is 60, so 60.01 is refused and nothing changes; a
// correction of -50 against 40 stops Paid at 0 and restores 100; 0.33335 is stored as 0.3334,
// leaving 99.6666, which is shown as 99.67.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentEntryTest,
    ::testing::Values(
        PaymentCase{"FortyOfAHundred", "100", 1, {}, 40, TPaymentOutcome::Recorded, "40", "60", true},
        PaymentCase{"ThenSixtyCloses", "100", 1, {40}, 60, TPaymentOutcome::Recorded, "100", "0", false},
        PaymentCase{"OneCentTooMuchIsRefused", "100", 1, {40}, 60.01, TPaymentOutcome::Refused, "40", "60", true},
        PaymentCase{"ZeroClosesAZeroBalance", "", 1, {}, 0, TPaymentOutcome::Recorded, "0", "0", false},
        PaymentCase{"ACorrectionLowersPaid", "100", 1, {40}, -10, TPaymentOutcome::Recorded, "30", "70", true},
        PaymentCase{"ACorrectionNeverMakesPaidNegative", "100", 1, {40}, -50, TPaymentOutcome::Recorded, "0", "100", true},
        // 3.333 x 2.5 = 8.3325: the customer sees 8.33, pays it, and owes nothing.
        PaymentCase{"TheAmountSeenSettlesFourPlaces", "3.333", 2.5, {}, 8.33, TPaymentOutcome::Recorded, "8.33", "0", false},
        PaymentCase{"ACentAboveTheAmountSeenIsRefused", "3.333", 2.5, {}, 8.34, TPaymentOutcome::Refused, "0", "8.33", true},
        PaymentCase{"AmountsKeepFourPlaces", "100", 1, {}, 0.33335, TPaymentOutcome::Recorded, "0.3334", "99.67", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With the list not opened, opened but empty, or with a row started by Edit, the outcome is
// NoInvoice each time, and that last row is dropped back to browse; once an invoice is listed, the
// type and info typed into the row are stored, the type cut to "Direct Dep".
TEST_F(BooksTest, NoRowNoPaymentAndTheTypeIsCutToTenCharacters) {
  EXPECT_EQ(EnterPayment(*dm_, 10).outcome, TPaymentOutcome::NoInvoice);  // list not opened
  ReopenPayments(*dm_);
  EXPECT_EQ(EnterPayment(*dm_, 10).outcome, TPaymentOutcome::NoInvoice);  // no open invoice
  dm_->qryPayments->Edit();  // a control changed on the empty list starts a row there
  EXPECT_EQ(EnterPayment(*dm_, 10).outcome, TPaymentOutcome::NoInvoice);
  EXPECT_EQ(dm_->qryPayments->State(), dsBrowse);
  NewInvoice(1, AddCustomer("Acme"));
  dm_->tblInvoice->Edit();
  dm_->tblInvoiceOpen->SetAsBoolean(true);
  dm_->tblInvoiceIsQuote->SetAsBoolean(false);
  dm_->tblInvoice->Post();
  AddLine(Currency(50), 1, false);
  ReopenPayments(*dm_);
  dm_->qryPayments->Edit();
  dm_->qryPaymentsPayType->SetAsString("Direct Deposit");
  dm_->qryPaymentsPayInfo->SetAsString("ref 12");
  EXPECT_EQ(EnterPayment(*dm_, 20).outcome, TPaymentOutcome::Recorded);
  ASSERT_TRUE(FindStoredInvoice(*dm_, 1));
  EXPECT_EQ(dm_->tblInvoiceStored->FieldByName("PayType")->AsString(), "Direct Dep");
  EXPECT_EQ(dm_->tblInvoiceStored->FieldByName("PayInfo")->AsString(), "ref 12");
}

}  // namespace
}  // namespace ll
