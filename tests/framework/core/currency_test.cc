/*
 * Tests Currency, a fixed-point amount whose Raw value counts ten-thousandths (Raw 10000 is 1).
 * Tables cover conversion from double, exact arithmetic, shortest text and parsing, and the
 * two-place tax rounding in RoundTaxAmount. Every rounding case expects a half to go to the even
 * neighbour. Bad input throws Exception or EConvertError, while TryParse reports it by returning
 * false.
 */
#include "framework/core/currency.h"

#include <gtest/gtest.h>

#include "framework/core/exceptions_convert.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

struct FromDoubleCase {
  double value;
  int64_t raw;
};

class CurrencyFromDouble : public ::testing::TestWithParam<FromDoubleCase> {};

// The expected raw is the value times 10000, rounded to the nearest whole number with ties going
// to even. For example, 1.23456 gives 12345.6, which becomes 12346.
TEST_P(CurrencyFromDouble, RoundsToNearestTenThousandthHalvesToEven) {
  EXPECT_EQ(Currency::FromDouble(GetParam().value).Raw(), GetParam().raw) << GetParam().value;
}

// 0.1 + 0.2 is 0.30000000000000004 as a double and still gives 3000. The last row, 922337203685477
// times 10000, lies within a few thousand of the largest int64 and must still fit.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrencyFromDouble,
    ::testing::Values(FromDoubleCase{0, 0}, FromDoubleCase{1, 10000},
                      FromDoubleCase{8.3325, 83325}, FromDoubleCase{-8.3325, -83325},
                      FromDoubleCase{0.00005, 0},        // decimal half (a shade above in binary) -> even
                      FromDoubleCase{0.00015, 2},        // decimal half (a shade below in binary) -> even
                      FromDoubleCase{0.00025, 2},        // half -> even
                      FromDoubleCase{1.23456, 12346},    // above half
                      FromDoubleCase{-1.23454, -12345},  // below half
                      FromDoubleCase{2.675, 26750},      // binary value a shade below 2.675
                      FromDoubleCase{0.1 + 0.2, 3000},
                      FromDoubleCase{1e-300, 0}, FromDoubleCase{-0.0, 0},
                      FromDoubleCase{922337203685477.0, 9223372036854770000LL}));

// 1e300 times 10000 is far outside int64, and NaN has no integer value, so both must throw.
TEST(Currency, FromDoubleRejectsNanAndOverflow) {
  EXPECT_THROW(Currency::FromDouble(1e300), Exception);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), Exception);
}

TEST(Currency, ArithmeticIsExactAndProductsRoundHalvesToEven) {
  Currency a = Currency::FromRaw(15);   // 0.0015
  Currency b = Currency::FromRaw(5000); // 0.5
  EXPECT_EQ((a * b).Raw(), 8);          // 0.00075 -> 0.0008 (half to even: 7.5 -> 8)
  EXPECT_EQ((Currency::FromRaw(25) * b).Raw(), 12);  // 12.5 -> 12
  // Division keeps four places: 3.33333 becomes Raw 33333.
  EXPECT_EQ((Currency(10) / Currency(3)).Raw(), 33333);
  // Sums stay in whole raw units, so adding and then taking away 1 leaves exactly Raw 1.
  EXPECT_EQ((Currency(1) + Currency::FromRaw(1) - Currency(1)).Raw(), 1);
  // Currency() is zero, so this divides by zero and must throw.
  EXPECT_THROW(Currency(1) / Currency(), Exception);
  EXPECT_LT(Currency(-1), Currency());
}

struct TextCase {
  int64_t raw;
  const char* text;
};

class CurrencyText : public ::testing::TestWithParam<TextCase> {};

// ToString drops trailing zeros (Raw 100000 gives "10", Raw -10 gives "-0.001"), and parsing that
// text must give back the same raw value.
TEST_P(CurrencyText, ShortestTextRoundTrips) {
  Currency c = Currency::FromRaw(GetParam().raw);
  EXPECT_EQ(c.ToString(), GetParam().text);
  EXPECT_EQ(Currency::Parse(GetParam().text).Raw(), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(Table, CurrencyText,
                         ::testing::Values(TextCase{0, "0"}, TextCase{100000, "10"},
                                           TextCase{83325, "8.3325"}, TextCase{-5000, "-0.5"},
                                           TextCase{1, "0.0001"}, TextCase{-10, "-0.001"}));

TEST(Currency, ParseRoundsExtraDecimalsAndRejectsJunk) {
  // Digits past the fourth are rounded, not cut. 1.23455 is 12345.5 raw and goes to the even
  // 12346, and 1.23445 goes to 12344. The final 1 in 1.234451 puts it above half, so it gives
  // 12345.
  EXPECT_EQ(Currency::Parse(" 1.23455 ").Raw(), 12346);  // half -> even
  EXPECT_EQ(Currency::Parse("1.23445").Raw(), 12344);
  EXPECT_EQ(Currency::Parse("1.234451").Raw(), 12345);
  Currency c;
  for (const char* bad : {"", "-", "1.2.3", "abc", "1e5", "12a"}) EXPECT_FALSE(Currency::TryParse(bad, c)) << bad;
  EXPECT_THROW(Currency::Parse("x"), EConvertError);
}

TEST(Currency, TextUsesTheDecimalSeparator) {
  // ResetFormats runs before and after the test, so the comma separator set here cannot leak into
  // other tests that share the global formats.
  ResetFormats();
  Formats().DecimalSeparator = ',';
  EXPECT_EQ(Currency::FromRaw(12500).ToString(), "1,25");
  EXPECT_EQ(Currency::Parse("1,25").Raw(), 12500);
  ResetFormats();
}

struct TaxCase {
  double amount;
  int64_t cents;  // expected result in hundredths
};

class TaxRounding : public ::testing::TestWithParam<TaxCase> {};

TEST_P(TaxRounding, TwoPlacesHalvesToEvenOnTheDecimalValue) {
  // The result is in ten-thousandths, so two places means a multiple of 100. For example, 1.125 is
  // 112.5 hundredths and goes to the even 112, while 1.135 is 113.5 and goes to 114.
  Currency r = RoundTaxAmount(GetParam().amount);
  EXPECT_EQ(r.Raw(), GetParam().cents * 100) << GetParam().amount;
}

// 2.675 lies a shade below itself as a double, yet it gives 268, as a half judged on the decimal
// value would. 10 - 10*100/110 is about 0.909 and gives 91.
INSTANTIATE_TEST_SUITE_P(
    Table, TaxRounding,
    ::testing::Values(TaxCase{1.125, 112}, TaxCase{1.135, 114}, TaxCase{-1.125, -112},
                      TaxCase{-1.135, -114}, TaxCase{0.005, 0}, TaxCase{0.015, 2},
                      TaxCase{0.025, 2}, TaxCase{0.05 * 10 / 100, 0}, TaxCase{0.15 * 10 / 100, 2},
                      TaxCase{10.0 * 10 / 100, 100}, TaxCase{1.005, 100},  // 1.00499999... in binary
                      TaxCase{2.675, 268},  // 2.67499999... in binary, but 2.6750 as Currency
                      TaxCase{10.0 - 10.0 * 100 / 110, 91}, TaxCase{1.1251, 113},
                      TaxCase{0, 0}));

}  // namespace
}  // namespace ll
