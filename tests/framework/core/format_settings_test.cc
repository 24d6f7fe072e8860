/*
 * Tests the process-wide format settings and the conversions that read them. It covers dates to
 * and from text under the short date pattern, date-time patterns, float text under the decimal
 * separator, and number patterns with sections. Each test runs from the start-up formats with the
 * clock fixed at 15 June 2026 09:00, so a partial date takes that year and no test sees another's
 * changes to Formats(). The parameterised suites hold their cases in tables after each test body.
 */
#include "framework/core/format_settings.h"

#include <gtest/gtest.h>

#include "framework/core/exceptions_convert.h"

namespace ll {
namespace {

// The fixed "now" used for dates typed without a year: "28/03" parses as 28 March 2026 because of
// it.
TDateTime FixedNow() { return EncodeDate(2026, 6, 15) + EncodeTime(9, 0, 0, 0); }

class FormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Formats are reset both here and in TearDown, so a test starts from the start-up values even
    // when the one before it changed them.
    ResetFormats();
    SetClockForTesting(&FixedNow);
  }
  void TearDown() override {
    ResetFormats();
    SetClockForTesting(nullptr);
  }
};

// The second date has a single-digit day and month, so it is the one that tells "d"/"M" patterns
// from "dd"/"MM" ones.
struct PatternCase {
  const char* pattern;
  const char* text;  // 28 March 2004 and 5 January 2009
  const char* text2;
};

class DatePatterns : public FormatsTest, public ::testing::WithParamInterface<PatternCase> {};

// Each pattern must round-trip both ways: for example, "d/M/yy" writes 5 January 2009 as "5/1/09",
// and reading "5/1/09" gives that date back.
TEST_P(DatePatterns, FormatAndParseBack) {
  const PatternCase& c = GetParam();
  Formats().ShortDateFormat = c.pattern;
  TDateTime d1 = EncodeDate(2004, 3, 28), d2 = EncodeDate(2009, 1, 5);
  EXPECT_EQ(DateToStr(d1), c.text);
  EXPECT_EQ(DateToStr(d2), c.text2);
  EXPECT_EQ(StrToDate(c.text), d1);
  EXPECT_EQ(StrToDate(c.text2), d2);
}

// The eight patterns the user chooses from, in their order.
INSTANTIATE_TEST_SUITE_P(
    Table, DatePatterns,
    ::testing::Values(PatternCase{"dd/MM/yyyy", "28/03/2004", "05/01/2009"},
                      PatternCase{"dd/MM/yy", "28/03/04", "05/01/09"},
                      PatternCase{"d/MM/yy", "28/03/04", "5/01/09"},
                      PatternCase{"d/M/yy", "28/3/04", "5/1/09"},
                      PatternCase{"MM/dd/yyyy", "03/28/2004", "01/05/2009"},
                      PatternCase{"MM/dd/yy", "03/28/04", "01/05/09"},
                      PatternCase{"MM/d/yy", "03/28/04", "01/5/09"},
                      PatternCase{"M/d/yy", "3/28/04", "1/5/09"}));

// The list's order must match the table of DatePatterns above, from "dd/MM/yyyy" first to "M/d/yy"
// last.
TEST_F(FormatsTest, TheListHoldsTheEightPatternsInOrder) {
  ASSERT_EQ(kDateFormatPatterns.size(), 8u);
  EXPECT_EQ(kDateFormatPatterns.front(), "dd/MM/yyyy");
  EXPECT_EQ(kDateFormatPatterns.back(), "M/d/yy");
}

// With nothing set, the short format is month first with a four-digit year, and the long format
// spells out the weekday and the month.
TEST_F(FormatsTest, StartUpFormats) {
  TDateTime d = EncodeDate(2004, 3, 28);
  EXPECT_EQ(DateToStr(d), "03/28/2004");
  EXPECT_EQ(FormatDateTime(Formats().LongDateFormat, d), "Sunday, March 28 2004");
}

struct ParseCase {
  const char* format;
  const char* text;
  int y, m, d;  // y == 0: not a date
};

class DateParsing : public FormatsTest, public ::testing::WithParamInterface<ParseCase> {};

// TryStrToDate reports failure by returning false instead of throwing. "1/2/2003" is 1 February
// under dd/MM and 2 January under MM/dd. Surrounding spaces are accepted, while an impossible day,
// another separator, empty text, trailing characters or an oversized number are each rejected.
TEST_P(DateParsing, ReadsInTheOrderOfTheShortFormat) {
  const ParseCase& c = GetParam();
  Formats().ShortDateFormat = c.format;
  TDateTime d;
  bool ok = TryStrToDate(c.text, d);
  if (c.y == 0) {
    EXPECT_FALSE(ok) << c.text;
    return;
  }
  ASSERT_TRUE(ok) << c.text;
  EXPECT_EQ(d, EncodeDate(c.y, c.m, c.d)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateParsing,
    ::testing::Values(ParseCase{"dd/MM/yyyy", "1/2/2003", 2003, 2, 1},
                      ParseCase{"MM/dd/yyyy", "1/2/2003", 2003, 1, 2},
                      ParseCase{"dd/MM/yyyy", " 28/03/2004 ", 2004, 3, 28},
                      ParseCase{"dd/MM/yyyy", "28/03", 2026, 3, 28},  // current year
                      ParseCase{"dd/MM/yy", "1/1/76", 1976, 1, 1},    // window: 1976..2075
                      ParseCase{"dd/MM/yy", "1/1/77", 1977, 1, 1},
                      ParseCase{"dd/MM/yy", "1/1/75", 2075, 1, 1},
                      ParseCase{"dd/MM/yyyy", "31/02/2004", 0, 0, 0},
                      ParseCase{"dd/MM/yyyy", "28-03-2004", 0, 0, 0},
                      ParseCase{"dd/MM/yyyy", "", 0, 0, 0},
                      ParseCase{"dd/MM/yyyy", "28/03/2004x", 0, 0, 0},
                      ParseCase{"dd/MM/yyyy", "999999999999/1/1", 0, 0, 0}));

// StrToDate throws EConvertError and quotes the rejected text in the message.
TEST_F(FormatsTest, BadDatesRaiseConversionErrors) {
  Formats().ShortDateFormat = "dd/MM/yyyy";
  try {
    StrToDate("31/02/2004");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'31/02/2004' is not a valid date");
  }
}

// "mm" means minutes right after an hour and month elsewhere, so "yyyy-mm-dd hh:mm" gives "03" and
// then "05". "am/pm" keeps its lower case, "AMPM" gives upper case, and quoted text is copied as
// it is.
TEST_F(FormatsTest, TimesAndDateTimes) {
  Formats().ShortDateFormat = "dd/MM/yyyy";
  TDateTime d = EncodeDate(2004, 3, 28) + EncodeTime(14, 5, 9, 0);
  EXPECT_EQ(FormatDateTime("hh:nn:ss", d), "14:05:09");
  EXPECT_EQ(FormatDateTime("h:mm am/pm", d), "2:05 pm");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:mm", d), "2004-03-28 14:05");
  EXPECT_EQ(FormatDateTime("dddd d mmmm yyyy 'at' h AMPM", d), "Sunday 28 March 2004 at 2 PM");
  // DateTimeToStr leaves out the time when it is midnight, as the next line shows.
  EXPECT_EQ(DateTimeToStr(d), "28/03/2004 2:05:09 PM");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2004, 3, 28)), "28/03/2004");
  TDateTime parsed;
  ASSERT_TRUE(TryStrToDateTime("28/03/2004 2:05:09 PM", parsed));
  // Times are fractions of a day in a double, so parsed values are compared with a tolerance.
  EXPECT_NEAR(parsed, d, 1e-9);
  ASSERT_TRUE(TryStrToDateTime("14:05", parsed));
  EXPECT_NEAR(parsed, EncodeTime(14, 5, 0, 0), 1e-9);
  // Hour 25 is rejected, and so is hour 13 with a PM marker.
  EXPECT_FALSE(TryStrToDateTime("25:00", parsed));
  EXPECT_FALSE(TryStrToDateTime("13:00 PM", parsed));
}

struct FloatCase {
  double value;
  const char* text;
};

class FloatText : public FormatsTest, public ::testing::WithParamInterface<FloatCase> {};

// FloatToStr writes the shortest text that reads back exactly. It uses a capital E with no plus
// sign or leading zeros in the exponent, as in 1E20 and 1.5E-7.
TEST_P(FloatText, ShortestGeneralForm) {
  EXPECT_EQ(FloatToStr(GetParam().value), GetParam().text);
  EXPECT_EQ(StrToFloat(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, FloatText,
                         ::testing::Values(FloatCase{10, "10"}, FloatCase{12.5, "12.5"},
                                           FloatCase{-0.25, "-0.25"}, FloatCase{0, "0"},
                                           FloatCase{0.0001, "0.0001"}, FloatCase{1e20, "1E20"},
                                           FloatCase{1.5e-7, "1.5E-7"},
                                           FloatCase{123456789012345.0, "123456789012345"}));

// The separator applies in both directions, so a point is no longer accepted once it is a comma.
TEST_F(FormatsTest, FloatTextFollowsTheDecimalSeparator) {
  Formats().DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(12.5), "12,5");
  EXPECT_EQ(StrToFloat("12,5"), 12.5);
  double d;
  EXPECT_FALSE(TryStrToFloat("12.5", d));
}

struct NumberPatternCase {
  const char* pattern;
  double value;
  const char* text;
};

class NumberPatterns : public FormatsTest, public ::testing::WithParamInterface<NumberPatternCase> {};

// In FormatFloat patterns, "0" forces a digit, "#" shows one only if it is needed, and "," groups
// thousands. ";" splits the positive, negative and zero sections, and a negative section prints
// without a minus sign of its own. 2.5 under "0" gives "3", so halves round up here. -0.001 rounds
// to zero and prints "0.00" with no sign.
TEST_P(NumberPatterns, Format) {
  EXPECT_EQ(FormatFloat(GetParam().pattern, GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberPatterns,
    ::testing::Values(NumberPatternCase{"0.00", 8.3325, "8.33"},
                      NumberPatternCase{"0.00", 2.5, "2.50"},
                      NumberPatternCase{"0.##", 1.5, "1.5"}, NumberPatternCase{"0.##", 2, "2"},
                      NumberPatternCase{"#,##0.00", 1234567.891, "1,234,567.89"},
                      NumberPatternCase{"#,##0.00", -1234.5, "-1,234.50"},
                      NumberPatternCase{"0", 2.5, "3"}, NumberPatternCase{"0.00", -0.001, "0.00"},
                      NumberPatternCase{"$0.00;($0.00)", -3.5, "($3.50)"},
                      NumberPatternCase{"0.00;-0.00;'zero'", 0, "zero"}));

}  // namespace
}  // namespace ll
