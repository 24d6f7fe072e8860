/*
 * Checks the text of mail Date headers, their zone suffix, and the time stamp used in Message-Ids;
 * LocalTimeOf turns one fixed instant into local time under several TZ rules.
 */
#include "delivery/smtp/mail_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ll {
namespace {

// Wednesday 9 December 2026, 02:05:08 UTC.
constexpr std::time_t kInstant = 1796781908;

struct TZoneCase {
  const char* tz;  // POSIX TZ rules, so no zone database is needed
  const char* date;
};

// POSIX TZ gives the offset west of UTC, so "IST-5:30" is 5:30 ahead: 02:05:08 UTC becomes
// 07:35:08 +0530, while "NST3:30" falls to 22:35:08 the day before.
const TZoneCase kZoneCases[] = {
    {"UTC0", "Wed, 9 Dec 2026 02:05:08 GMT"},
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", "Wed, 9 Dec 2026 13:05:08 +1100"},  // summer time
    {"AEST-10", "Wed, 9 Dec 2026 12:05:08 +1000"},
    {"IST-5:30", "Wed, 9 Dec 2026 07:35:08 +0530"},
    {"NST3:30", "Tue, 8 Dec 2026 22:35:08 -0330"},
    {"EST5EDT,M3.2.0,M11.1.0", "Tue, 8 Dec 2026 21:05:08 -0500"},
    {"XST-14", "Wed, 9 Dec 2026 16:05:08 +1400"},
};

void PrintTo(const TZoneCase& c, std::ostream* os) { *os << c.tz; }

class ZoneTest : public ::testing::TestWithParam<TZoneCase> {
 protected:
  // TZ is kept on the heap so an unset variable can be told apart from an empty one; tzset in
  // TearDown makes later tests see the restored zone.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz == nullptr ? nullptr : new std::string(tz);
  }
  void TearDown() override {
    if (savedTz_ != nullptr) {
      setenv("TZ", savedTz_->c_str(), 1);
      delete savedTz_;
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string* savedTz_ = nullptr;
};

TEST_P(ZoneTest, DatesInTheLocalZone) {
  setenv("TZ", GetParam().tz, 1);
  // tzset must follow setenv so the conversion uses the new rule.
  tzset();
  EXPECT_EQ(FormatMailDate(LocalTimeOf(kInstant)), GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest, ::testing::ValuesIn(kZoneCases));

TEST(MailDate, DayOfMonthHasNoLeadingZeroAndTimeAlwaysColons) {
  // Fields are set by hand, so the weekday is given, not computed; -34200 seconds prints as -0930,
  // and the Message-Id stamp is HHMM.DDMMYYYY.
  TLocalTime t;
  t.tm.tm_year = 2027 - 1900;
  t.tm.tm_mon = 0;
  t.tm.tm_mday = 3;
  t.tm.tm_wday = 0;
  t.tm.tm_hour = 7;
  t.tm.tm_min = 4;
  t.tm.tm_sec = 9;
  t.utcOffsetSeconds = -(9 * 3600 + 30 * 60);
  EXPECT_EQ(FormatMailDate(t), "Sun, 3 Jan 2027 07:04:09 -0930");
  EXPECT_EQ(FormatMessageIdTime(t.tm), "0704.03012027");
}

TEST(MailDate, ZoneOffsets) {
  EXPECT_EQ(FormatMailZone(0), "GMT");
  EXPECT_EQ(FormatMailZone(20), "GMT");  // under half a minute
  EXPECT_EQ(FormatMailZone(3600), "+0100");
  // A negative offset under an hour keeps its sign: -2700 seconds gives -0045.
  EXPECT_EQ(FormatMailZone(-45 * 60), "-0045");
  EXPECT_EQ(FormatMailZone(5 * 3600 + 45 * 60), "+0545");
}

}  // namespace
}  // namespace ll
