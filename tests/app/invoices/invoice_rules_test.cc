// The invoice arithmetic as the data module stores it after each line, and the invoice guards.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/invoices/invoice_arithmetic.h"
#include "framework/core/exceptions.h"
#include "tests/app/books_fixture.h"

namespace ll {
namespace {

struct Line {
  const char* price;
  double quantity;
  bool taxable;
};

// One parameter row: the tax mode and rate, the lines to add, and the invoice's expected Total,
// Tax and TotalDue as the text that Stored gives for each field; name becomes the test's name
// through the instantiation lambda.
struct ArithmeticCase {
  const char* name;
  bool inclusive;
  double rate;
  std::vector<Line> lines;
  const char* total;
  const char* tax;
  const char* totalDue;
};

class InvoiceArithmeticTest : public BooksTest,
                              public ::testing::WithParamInterface<ArithmeticCase> {};

// After each AddLine the invoice must be back in browse, so every line has been posted together
// with its invoice's amounts; the invoice is then found again by number and its stored fields are
// read.
TEST_P(InvoiceArithmeticTest, TheStoredInvoiceCarriesTheAmountsOfItsLines) {
  const ArithmeticCase& c = GetParam();
  SetTaxRate(c.rate);
  SetTaxInclusive(c.inclusive);
  NewInvoice(1001, AddCustomer("Acme"));
  for (const Line& l : c.lines) AddLine(Currency::Parse(l.price), l.quantity, l.taxable);
  ASSERT_EQ(dm_->tblInvoice->State(), dsBrowse);
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1001), 0));
  EXPECT_EQ(Stored(dm_->tblInvoiceTotal), c.total);
  EXPECT_EQ(Stored(dm_->tblInvoiceTax), c.tax);
  EXPECT_EQ(Stored(dm_->tblInvoiceTotalDue), c.totalDue);
  // Nothing paid: the balance is the amount due rounded to the cent.
  EXPECT_EQ(Stored(dm_->tblInvoiceBalance), Currency::Parse(c.totalDue).RoundTo(2).ToString());
  // None of the cases may show a dialog, so a refusal caused by a missing customer or a bad line
  // would fail here.
  EXPECT_TRUE(script_->Shown().empty());
}

// Worked cases: inclusive 10 at 10% gives a net of 10 / 1.1 = 9.0909, stored as 9.09 with tax
// 0.91; three 0.05 lines each have a tax of 0.005, which rounds to 0 line by line, whereas one
// 0.15 line gives 0.015, which rounds to 0.02; 12.5% of 9 is 1.125, which goes to 1.12 and 10% of
// 11.35 is 1.135, which goes to 1.14, both to the even cent; -11.25 gives -1.125, which goes to
// -1.12.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceArithmeticTest,
    ::testing::Values(
        ArithmeticCase{"ExclusiveTaxableAndNot", false, 10, {{"100", 1, true}, {"50", 1, false}},
                       "150", "10", "160"},
        ArithmeticCase{"InclusiveOneLine", true, 10, {{"110", 1, true}}, "100", "10", "110"},
        ArithmeticCase{"InclusiveRoundsTheNet", true, 10, {{"10", 1, true}}, "9.09", "0.91", "10"},
        ArithmeticCase{"TaxRoundedPerLineNotOnTheSum", false, 10,
                       {{"0.05", 1, true}, {"0.05", 1, true}, {"0.05", 1, true}}, "0.15", "0", "0.15"},
        ArithmeticCase{"OneLineOfFifteenCents", false, 10, {{"0.15", 1, true}}, "0.15", "0.02", "0.17"},
        ArithmeticCase{"FourPlacesKept", false, 0, {{"3.333", 2.5, false}}, "8.3325", "0", "8.3325"},
        ArithmeticCase{"HalfCentTaxToEvenDown", false, 12.5, {{"9", 1, true}}, "9", "1.12", "10.12"},
        ArithmeticCase{"HalfCentTaxToEvenUp", false, 10, {{"11.35", 1, true}}, "11.35", "1.14",
                       "12.49"},
        ArithmeticCase{"RateZeroInclusive", true, 0, {{"123.45", 2, true}}, "246.9", "0", "246.9"},
        ArithmeticCase{"RateZeroExclusive", false, 0, {{"123.45", 2, true}}, "246.9", "0", "246.9"},
        ArithmeticCase{"NegativeLineKeepsTheSign", false, 10, {{"-11.25", 1, true}}, "-11.25",
                       "-1.12", "-12.37"}),
    [](const auto& info) { return std::string(info.param.name); });

// The amounts worked out in whole cents, apart from the program's code: prices in cents times
// whole quantities, tax with halves to the even cent.
int64_t DivideHalfEven(int64_t numerator, int64_t denominator) {
  // The quotient is rounded on the magnitude and the sign is put back afterwards, so -15/10 gives
  // -2 just as 15/10 gives 2; every caller here passes a positive denominator.
  bool negative = numerator < 0;
  int64_t n = negative ? -numerator : numerator;
  int64_t q = n / denominator, r = n % denominator;
  // A remainder over half always rounds up; exactly half rounds up only from an odd quotient:
  // 15/10 has q 1, r 5, so it becomes 2, and 25/10 has q 2, r 5, so it stays 2.
  if (2 * r > denominator || (2 * r == denominator && q % 2 != 0)) ++q;
  return negative ? -q : q;
}

// Random lines with prices from -50.00 to 949.99 in whole cents, quantities 1 to 7, about two in
// three taxed; the expected sums are kept in cents and scaled by 100 for Currency::FromRaw.
TEST_F(BooksTest, AHundredLineInvoiceAgreesWithAnIndependentComputationInBothModes) {
  for (bool inclusive : {false, true}) {
    SCOPED_TRACE(inclusive ? "inclusive" : "exclusive");
    SetTaxRate(10);
    SetTaxInclusive(inclusive);
    int number = inclusive ? 2002 : 2001;
    NewInvoice(number, AddCustomer("Big order"));
    std::mt19937 random(inclusive ? 7 : 11);
    int64_t sum = 0, tax = 0;
    for (int i = 0; i < 200; ++i) {
      int64_t cents = static_cast<int64_t>(random() % 100000) - 5000;
      int quantity = static_cast<int>(random() % 7) + 1;
      bool taxable = random() % 3 != 0;
      AddLine(Currency::FromRaw(cents * 100), quantity, taxable);
      int64_t sub = cents * quantity;
      sum += sub;
      // Exclusive tax is a tenth of the line, rounded half-even; inclusive tax is the line less
      // its net of sub*100/110, e.g. a line of 1000 cents has a net of 909 and a tax of 91.
      if (taxable) tax += inclusive ? sub - DivideHalfEven(sub * 100, 110) : DivideHalfEven(sub, 10);
    }
    // An inclusive invoice stores the net, so total plus tax equals the sum of the lines.
    int64_t total = inclusive ? sum - tax : sum;
    ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(number), 0));
    EXPECT_EQ(dm_->tblInvoiceTotal->AsCurrency(), Currency::FromRaw(total * 100));
    EXPECT_EQ(dm_->tblInvoiceTax->AsCurrency(), Currency::FromRaw(tax * 100));
    EXPECT_EQ(dm_->tblInvoiceTotalDue->AsCurrency(), Currency::FromRaw((total + tax) * 100));
  }
}

// Paid is set straight on the invoice; deleting its only line takes the amounts to zero, so the
// balance becomes 0 - 30.
TEST_F(BooksTest, DeletingTheLastLineLeavesZeroAndTheBalanceOwedBack) {
  SetTaxRate(10);
  NewInvoice(1001, AddCustomer("Acme"));
  AddLine(Currency(100), 1, true);
  dm_->tblInvoice->Edit();
  dm_->tblInvoicePaid->SetAsCurrency(Currency(30));
  dm_->tblInvoice->Post();
  dm_->tblItems->Delete();
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1001), 0));
  EXPECT_EQ(Stored(dm_->tblInvoiceTotal), "0");
  EXPECT_EQ(Stored(dm_->tblInvoiceTax), "0");
  EXPECT_EQ(Stored(dm_->tblInvoiceTotalDue), "0");
  EXPECT_EQ(Stored(dm_->tblInvoiceBalance), "-30");
}

// A price alone leaves SubTotal null; posting with quantity 3 gives 15, and a Tax flag that was
// never set is stored as false, not null.
TEST_F(BooksTest, ALineWithoutQuantityHasNoSubTotalAndALineWithoutTaxFlagIsStoredUntaxed) {
  NewInvoice(1001, AddCustomer("Acme"));
  dm_->tblItems->Append();
  dm_->tblItemsPrice->SetAsCurrency(Currency(5));
  EXPECT_TRUE(dm_->tblItemsSubTotal->IsNull());
  dm_->tblItemsQuantity->SetAsFloat(3);
  dm_->tblItems->Post();
  EXPECT_EQ(dm_->tblItemsSubTotal->AsCurrency(), Currency(15));
  EXPECT_FALSE(dm_->tblItemsTax->IsNull());
  EXPECT_FALSE(dm_->tblItemsTax->AsBoolean());
}

// With Loading set the line is still posted but the invoice is not recomputed, so its Total stays
// null; the flag is reset before the check.
TEST_F(BooksTest, WhileLoadingNoInvoiceIsRecomputed) {
  NewInvoice(1001, AddCustomer("Acme"));
  dm_->Loading = true;
  AddLine(Currency(100), 1, false);
  dm_->Loading = false;
  ASSERT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1001), 0));
  EXPECT_TRUE(dm_->tblInvoiceTotal->IsNull());
}

// Customer 0 counts as none: Post aborts after one custom-type message and leaves the record in
// insert so a customer can still be chosen.
TEST_F(BooksTest, AnInvoiceWithoutCustomerIsRefusedWithOneMessage) {
  NewInvoice(1001, 0);
  EXPECT_THROW(dm_->tblInvoice->Post(), EAbort);
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Please select a customer for the invoice!"});
  EXPECT_EQ(script_->Shown()[0].type, TMsgDlgType::mtCustom);
  EXPECT_EQ(dm_->tblInvoice->State(), dsInsert);
}

// The line's post aborts with the invoice's refusal, yet the line ends in browse with controls
// enabled and the unsaved invoice holds total 100 and tax 10, which are saved with due 110 once a
// customer is set.
TEST_F(BooksTest, TheFirstLineBeforeACustomerIsStoredAndTheInvoiceKeepsItsTotalsUnsaved) {
  SetTaxRate(10);
  int customer = AddCustomer("Acme");
  script_->ClearLog();
  NewInvoice(1001, 0);
  dm_->tblItems->Append();
  dm_->tblItemsPrice->SetAsCurrency(Currency(100));
  dm_->tblItemsQuantity->SetAsFloat(1);
  dm_->tblItemsTax->SetAsBoolean(true);
  EXPECT_THROW(dm_->tblItems->Post(), EAbort);
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Please select a customer for the invoice!"});
  EXPECT_EQ(dm_->tblItems->State(), dsBrowse);
  EXPECT_FALSE(dm_->tblItems->ControlsDisabled());  // the grid follows again
  EXPECT_EQ(dm_->tblInvoice->State(), dsInsert);
  EXPECT_EQ(dm_->tblInvoiceTotal->AsCurrency(), Currency(100));
  EXPECT_EQ(dm_->tblInvoiceTax->AsCurrency(), Currency(10));
  // Choosing the customer then saves it with those totals.
  dm_->tblInvoiceCustomer->SetAsInteger(customer);
  dm_->tblInvoice->Post();
  EXPECT_EQ(dm_->tblInvoiceTotalDue->AsCurrency(), Currency(110));
}

// Deletion is refused with one warning while a line exists; after its single line is deleted the
// invoice goes.
TEST_F(BooksTest, AnInvoiceWithLinesIsNotDeleted) {
  NewInvoice(1001, AddCustomer("Acme"));
  AddLine(Currency(1), 1, false);
  EXPECT_THROW(dm_->tblInvoice->Delete(), EAbort);
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"Cannot delete invoice. Try to delete invoice items first, before "
                        "deleting the invoice"});
  EXPECT_EQ(script_->Shown()[0].type, TMsgDlgType::mtWarning);
  EXPECT_TRUE(dm_->tblInvoice->Locate("Number", TVariant(1001), 0));
  dm_->tblItems->Delete();
  dm_->tblInvoice->Delete();
  EXPECT_FALSE(dm_->tblInvoice->Locate("Number", TVariant(1001), 0));
}

// A second 1001 aborts with exactly one dialog and stays in insert, keeping the typed number for
// correction.
TEST_F(BooksTest, ADuplicateNumberShowsTheNumberErrorAndStaysInEdit) {
  int customer = AddCustomer("Acme");
  NewInvoice(1001, customer);
  dm_->tblInvoice->Append();
  dm_->tblInvoiceNumber->SetAsInteger(1001);
  dm_->tblInvoiceCustomer->SetAsInteger(customer);
  EXPECT_THROW(dm_->tblInvoice->Post(), EAbort);
  ASSERT_EQ(script_->Shown().size(), 1u);
  EXPECT_EQ(script_->Shown()[0].caption, "Invoice Number Error");
  EXPECT_EQ(script_->Shown()[0].text,
            "Invoice number manually entered already exists. Please enter next available invoice "
            "number value.");
  EXPECT_EQ(dm_->tblInvoice->State(), dsInsert);
  EXPECT_EQ(dm_->tblInvoiceNumber->AsInteger(), 1001);
}

}  // namespace

}  // namespace ll
