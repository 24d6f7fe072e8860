// The SQL dialect's dates: the program's calendar and formatter underneath, the dialect's
// settings and reading on top.
#include "engine/sql/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/date_time.h"
#include "framework/core/format_settings.h"

namespace ll::sql {
namespace {

// One case: a pattern, the date and time parts, and the expected text.
struct FormatCase {
  const char* pattern;
  int y, mo, d, h, mi, s;
  const char* expected;
};

class SqlDateFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SqlDateFormat, WritesThePatternWithTheDialectsSettings) {
  const FormatCase& c = GetParam();
  // The date and time serials add into one value.
  double v = ll::EncodeDate(c.y, c.mo, c.d) + ll::EncodeTime(c.h, c.mi, c.s, 0);
  EXPECT_EQ(FormatDateTimeText(c.pattern, v, TSqlFormatSettings()), c.expected) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SqlDateFormat,
    ::testing::Values(
        FormatCase{"yyyy-MM-dd", 2024, 2, 29, 0, 0, 0, "2024-02-29"},
        FormatCase{"dd/mm/yy", 2024, 2, 9, 0, 0, 0, "09/02/24"},
        FormatCase{"d mmm yyyy", 1999, 12, 31, 0, 0, 0, "31 Dec 1999"},
        FormatCase{"dddd d mmmm", 2026, 12, 13, 0, 0, 0, "Sunday 13 December"},
        FormatCase{"ddd", 2026, 12, 14, 0, 0, 0, "Mon"},
        FormatCase{"hh:mm:ss", 2024, 1, 1, 7, 5, 9, "07:05:09"},
        FormatCase{"h:nn ampm", 2024, 1, 1, 0, 30, 0, "12:30 AM"},
        FormatCase{"h:nn ampm", 2024, 1, 1, 13, 0, 0, "1:00 PM"},
        FormatCase{"'on' d/m", 2024, 3, 4, 0, 0, 0, "on 4/3"},
        FormatCase{"", 2024, 3, 4, 0, 0, 0, ""}));

TEST(SqlDates, AgreeWithTheProgramsCalendarAcrossCenturies) {
  // Every 97th day from 1 January 1 to 31 December 9999.
  for (double v = ll::EncodeDate(1, 1, 1); v <= ll::EncodeDate(9999, 12, 31); v += 97) {
    // Samples every 97th day and compares both calendars and both formatters.
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(v, y1, m1, d1);
    ll::DecodeDate(v, y2, m2, d2);
    // Unqualified names resolve to the ll::sql versions under test.
    ASSERT_EQ(std::tie(y1, m1, d1), std::tie(y2, m2, d2)) << v;
    ASSERT_EQ(FormatDateTimeText("yyyy-mm-dd ddd", v, TSqlFormatSettings()),
              FormatDateTime("yyyy-mm-dd ddd", v, FormatSettings()));
    int dow = DayOfWeekMonday1(v);
    // The dialect counts Monday as 1 through Sunday as 7. The expression dow % 7 + 1 maps Sunday 7
    // to 1 and Monday 1 to 2, which is the numbering ll::DayOfWeek must match.
    ASSERT_EQ(dow % 7 + 1, ll::DayOfWeek(v)) << v;
  }
  // 2024 is a leap year, so it has 366 days. In 2023, 1 March is 31 + 28 + 1 = 60.
  EXPECT_EQ(DayOfYear(ll::EncodeDate(2024, 12, 31)), 366);
  EXPECT_EQ(DayOfYear(ll::EncodeDate(2023, 3, 1)), 60);
}

TEST(SqlDates, ValuesOutsideTheCalendarReadAsDayZero) {
  // NaN, infinity and values far outside the range must all fall back to day zero.
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e7, 4e6}) {
    int y, m, d;
    DecodeDate(v, y, m, d);
    // Packs the date into one number: 1899, 12, 30 gives 18991230.
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991230) << v;
    EXPECT_EQ(FormatDateTimeText("mmmm dddd", v, TSqlFormatSettings()), "December Saturday") << v;
  }
}

TEST(SqlDates, ReadByTheShortDateFormatsOrder) {
  TSqlFormatSettings dmy;
  dmy.shortDateFormat = "dd/mm/yyyy";
  double v = 0;
  // The day comes first, following shortDateFormat, so "3/4/2025" is 3 April.
  ASSERT_TRUE(TryTextToDate("3/4/2025", dmy, v));
  EXPECT_EQ(FormatDateTimeText("yyyy-mm-dd", v, dmy), "2025-04-03");
  // Two-digit years pivot here: 49 reads as 2049 and 50 as 1950.
  ASSERT_TRUE(TryTextToDate("3/4/49", dmy, v));
  EXPECT_EQ(FormatDateTimeText("yyyy", v, dmy), "2049");
  ASSERT_TRUE(TryTextToDate("3/4/50", dmy, v));
  EXPECT_EQ(FormatDateTimeText("yyyy", v, dmy), "1950");
  // 31 February does not exist and is rejected.
  EXPECT_FALSE(TryTextToDate("31/2/2025", dmy, v));
  ASSERT_TRUE(TryTextToDateTime("2025-04-03 2:05 PM", TSqlFormatSettings(), v));
  // 2:05 PM reads as 14:05, and the default settings write it with seconds.
  EXPECT_EQ(DateTimeToText(v, TSqlFormatSettings()), "2025-04-03 14:05:00");
}

}  // namespace
}  // namespace ll::sql
