// Invoice amounts from lines: per-line tax rounding, inclusive and exclusive prices, four places
// kept in the line amount, and the balance a payment leaves.
#include "tools/ledgerlark_setup/invoice_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ll::setup {
namespace {

// Parses a decimal text such as "0.15" into Currency, so each case below can give its amounts as
// short strings.
Currency C(const char* text) { return Currency::Parse(text); }

// One row of the table: the tax rate in percent, whether prices include tax, the lines, the amount
// paid, and the four amounts expected back, all as text for C.
struct TotalsCase {
  const char* name;
  double rate;
  bool inclusive;
  std::vector<InvoiceLine> lines;
  const char* paid;
  const char* total;
  const char* tax;
  const char* totalDue;
  const char* balance;
};

class InvoiceTotals : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(InvoiceTotals, FollowTheLines) {
  const TotalsCase& c = GetParam();
  // In the inclusive cases total is the net once tax is taken out. A line of 110 at 10% gives
  // total 100, tax 10 and totalDue 110. A line of 10 gives 10*100/110 = 9.0909, rounded to 9.09,
  // leaving tax 0.91.
  InvoiceAmounts a = ComputeInvoiceAmounts(c.lines, TaxSettings{c.rate, c.inclusive}, C(c.paid));
  // The streamed text shows the amount actually computed when a comparison fails.
  EXPECT_EQ(a.total, C(c.total)) << a.total.ToString();
  EXPECT_EQ(a.tax, C(c.tax)) << a.tax.ToString();
  EXPECT_EQ(a.totalDue, C(c.totalDue)) << a.totalDue.ToString();
  EXPECT_EQ(a.balance, C(c.balance)) << a.balance.ToString();
}

// Some worked cases. HalfCentUp: 0.15 at 10% is 0.015 of tax, rounded to 0.02. FourPlacesKept:
// 3.333*2.5 = 8.3325 stays unrounded. With no lines, the balance is 0 less the 40 paid, so -40.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceTotals,
    ::testing::Values(
        TotalsCase{"ExclusiveTaxableAndNot", 10, false,
                   {{C("100"), 1, true}, {C("50"), 1, false}}, "0", "150", "10", "160", "160"},
        TotalsCase{"InclusiveWholeTax", 10, true, {{C("110"), 1, true}}, "0", "100", "10", "110",
                   "110"},
        TotalsCase{"InclusiveRoundedNet", 10, true, {{C("10"), 1, true}}, "0", "9.09", "0.91",
                   "10", "10"},
        // Rounded per line: three lines of 0.005 tax are 0.00, not 0.02 on the sum.
        TotalsCase{"TaxRoundedPerLine", 10, false,
                   {{C("0.05"), 1, true}, {C("0.05"), 1, true}, {C("0.05"), 1, true}}, "0", "0.15",
                   "0", "0.15", "0.15"},
        TotalsCase{"HalfCentUp", 10, false, {{C("0.15"), 1, true}}, "0", "0.15", "0.02", "0.17",
                   "0.17"},
        TotalsCase{"FourPlacesKept", 0, false, {{C("3.333"), 2.5, true}}, "0", "8.3325", "0",
                   "8.3325", "8.3325"},
        TotalsCase{"ZeroRateInclusive", 0, true, {{C("99.99"), 3, true}}, "0", "299.97", "0",
                   "299.97", "299.97"},
        TotalsCase{"NoLinesLeavesMinusPaid", 10, true, {}, "40", "0", "0", "0", "-40"},
        TotalsCase{"PaidLowersBalanceUnrounded", 10, false, {{C("12.95"), 2.5, true}}, "10",
                   "32.375", "3.24", "35.615", "25.615"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the balance from ComputeInvoiceAmounts, which keeps 25.615, PaymentBalance rounds to the
// cent. 35.615-10 = 25.615 goes up to 25.62, and 35.625-10 = 25.625 goes down to the even cent,
// 25.62.
TEST(PaymentBalance, RoundsToTheCentWithHalvesToEven) {
  EXPECT_EQ(PaymentBalance(C("35.615"), C("10")), C("25.62"));
  EXPECT_EQ(PaymentBalance(C("35.625"), C("10")), C("25.62"));
  EXPECT_EQ(PaymentBalance(C("100"), C("100")), C("0"));
  EXPECT_EQ(PaymentBalance(C("100"), C("40")), C("60"));
}

}  // namespace
}  // namespace ll::setup
