/*
 * Tests the date and time helpers on TDateTime serials, whose whole part counts days and whose
 * fraction is the time of day. They are checked against the day count that TTimeStamp.Date also
 * carries. A table pins encoding, decoding, the day count and the weekday in both directions. The
 * other tests cover refused dates, millisecond time stamps, negative serials, and rounding that
 * carries into the next day.
 */
#include "framework/core/date_time.h"

#include <gtest/gtest.h>

#include "framework/core/exceptions_convert.h"

namespace ll {
namespace {

struct DateCase {
  int y, m, d;
  double serial;     // days since 30 December 1899
  int32_t dayCount;  // 1 January of year 1 is day 1
  int weekDay;       // 1 = Sunday
};

class Dates : public ::testing::TestWithParam<DateCase> {};

// Each row is checked both ways: from serial to day count and back, and from the encoded serial
// back to its date parts.
TEST_P(Dates, EncodeDecodeAndEngineDayCount) {
  const DateCase& c = GetParam();
  TDateTime d = EncodeDate(c.y, c.m, c.d);
  EXPECT_EQ(d, c.serial);
  EXPECT_EQ(DateTimeToDayCount(d), c.dayCount);
  EXPECT_EQ(DayCountToDateTime(c.dayCount), c.serial);
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(m, c.m);
  EXPECT_EQ(dd, c.d);
  EXPECT_EQ(DayOfWeek(d), c.weekDay);
}

// In every row the day count is the serial plus 693594; for example, 1 January 1900 is serial 2
// and day 693596. 1900 has no 29 February here, so 1 March 1900 is serial 61.
INSTANTIATE_TEST_SUITE_P(Table, Dates,
                         ::testing::Values(DateCase{1899, 12, 30, 0, 693594, 7},
                                           DateCase{1, 1, 1, -693593, 1, 2},
                                           DateCase{1900, 1, 1, 2, 693596, 2},
                                           DateCase{1900, 3, 1, 61, 693655, 5},
                                           DateCase{2000, 2, 29, 36585, 730179, 3},
                                           DateCase{2004, 3, 28, 38074, 731668, 1},
                                           DateCase{1899, 12, 29, -1, 693593, 6},
                                           DateCase{9999, 12, 31, 2958465, 3652059, 6}));

TEST(Dates, InvalidDatesAreRefused) {
  TDateTime d;
  // Each tuple lies outside the calendar: 1900 and 2001 are not leap years, months 0 and 13 do not
  // exist, years 0 and 10000 are out of range, and April has only 30 days.
  for (auto [y, m, day] : std::vector<std::tuple<int, int, int>>{
           {1900, 2, 29}, {2001, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {0, 1, 1}, {10000, 1, 1},
           {2000, 4, 31}})
    EXPECT_FALSE(TryEncodeDate(y, m, day, d)) << y << "-" << m << "-" << day;
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
}

TEST(DateTimes, TimePartsAndMillisecondForm) {
  TDateTime t = EncodeDate(2004, 3, 28) + EncodeTime(13, 45, 30, 250);
  int h, n, s, ms;
  DecodeTime(t, h, n, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(n, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 250);
  TTimeStamp stamp = DateTimeToTimeStamp(t);
  EXPECT_EQ(stamp.Date, 731668);
  // 49530250 is 13*3600000 + 45*60000 + 30*1000 + 250 milliseconds after midnight.
  EXPECT_EQ(stamp.Time, 49530250);
  EXPECT_EQ(DateTimeToMSecs(t), 731668.0 * 86400000 + 49530250);
  EXPECT_NEAR(MSecsToDateTime(DateTimeToMSecs(t)), t, 1e-9);
  EXPECT_EQ(DateOf(t), EncodeDate(2004, 3, 28));
}

TEST(DateTimes, NegativeSerialsCountTheTimeForwardFromMidnight) {
  // -1.25 is 29 December 1899 06:00, not 28 December 18:00.
  TTimeStamp s = DateTimeToTimeStamp(-1.25);
  // The whole part -1 gives day 693593, and the 0.25 fraction counts forward from that midnight as
  // 21600000 ms. DateOf then keeps -1.0 rather than moving to -2.
  EXPECT_EQ(s.Date, 693593);
  EXPECT_EQ(s.Time, 6 * 3600000);
  EXPECT_EQ(TimeStampToDateTime(s), -1.25);
  EXPECT_EQ(DateOf(-1.25), -1.0);
}

TEST(DateTimes, RoundingToTheNextMidnightCarriesTheDay) {
  // 1e-10 of a day is far below a millisecond, so the time rounds up to a full day. That day must
  // carry into Date, leaving Time at 0 rather than 86400000.
  TTimeStamp s = DateTimeToTimeStamp(1.0 - 1e-10);
  EXPECT_EQ(s.Date, kDateDelta + 1);
  EXPECT_EQ(s.Time, 0);
}

}  // namespace
}  // namespace ll
