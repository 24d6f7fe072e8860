// The start-up reminders under each of the eight date patterns, the reminder sound, and the
// schedule rules that keep the list current.
#include <gtest/gtest.h>

#include "framework/core/date_time.h"
#include "framework/core/format_settings.h"
#include "tests/app/books_fixture.h"

namespace ll {
namespace {

// The fixed "today", 6 March 2024, which SetUp installs as the clock. Every due or not-due
// judgement in these tests is measured against it.
TDateTime Today() { return EncodeDate(2024, 3, 6); }

// Stands in for the reminder view and records what the data module sends it. It keeps the last
// list, how many times a list was shown, and how many sounds played.
class RecordingReminders : public TReminderView {
 public:
  // Each call replaces the kept lines, so lines always holds the latest list, and shown counts
  // every refresh, including one that repeats the same list.
  void ShowReminders(const QStringList& l) override { lines = l; ++shown; }
  void PlayReminderSound() override { ++sounds; }
  QStringList lines;
  int shown = 0, sounds = 0;
};

class RemindersTest : public BooksTest {
 protected:
  void SetUp() override {
    // The clock is replaced before the base SetUp runs, so the books are opened under the fixed
    // date.
    SetClockForTesting(&Today);
    BooksTest::SetUp();
    dm_->SetReminderView(&view_);
  }
  void TearDown() override {
    // The real clock and the default formats are restored here because the pattern tests change
    // the process-wide ShortDateFormat, and a later test would otherwise read and write dates in
    // that pattern.
    SetClockForTesting(nullptr);
    ResetFormats();
    BooksTest::TearDown();
  }
  // Appends and posts one schedule row. Alarm defaults to on and done to off; with a date on or
  // before today, that is what these tests treat as due.
  void AddEntry(TDateTime day, const char* text, bool alarm = true, bool done = false) {
    dm_->tblSchedule->Append();
    dm_->tblScheduleSchedDate->SetAsDateTime(day);
    dm_->tblScheduleDescription->SetAsString(text);
    dm_->tblScheduleAlarm->SetAsBoolean(alarm);
    dm_->tblScheduleDone->SetAsBoolean(done);
    dm_->tblSchedule->Post();
  }
  // Exactly three of these seven rows are due: "Very old", "Call supplier" and "Today". The others
  // are in the future, done, or have no alarm. They are stored out of date order, so the order of
  // the list has to come from sorting.
  void AddTheEntries() {
    AddEntry(EncodeDate(2024, 3, 7), "Tomorrow");
    AddEntry(EncodeDate(2024, 3, 6), "Today");
    AddEntry(EncodeDate(2024, 3, 6), "Done today", true, true);
    AddEntry(EncodeDate(2024, 3, 6), "No alarm", false, false);
    AddEntry(EncodeDate(2024, 3, 5), "Call supplier");
    // Seventy-four years back: a two-digit year in the pattern would put it in 2050.
    AddEntry(EncodeDate(1950, 6, 15), "Very old");
    AddEntry(EncodeDate(2030, 1, 1), "Far ahead");
  }
  RecordingReminders view_;
};

// A ShortDateFormat pattern and how each of the three due dates must read under it.
struct PatternCase {
  const char* pattern;
  const char* old;        // 15 June 1950
  const char* yesterday;  // 5 March 2024
  const char* today;      // 6 March 2024
};

class ReminderPatternTest : public RemindersTest,
                            public ::testing::WithParamInterface<PatternCase> {};

TEST_P(ReminderPatternTest, TheDueEntriesAreListedInDateOrderInThePattern) {
  const PatternCase& c = GetParam();
  Formats().ShortDateFormat = c.pattern;
  AddTheEntries();
  EXPECT_EQ(view_.sounds, 3);  // each entry that became due as it was stored
  // Zeroed so that the count checked after the start-up run covers that run alone.
  view_.sounds = 0;
  // The run returns true here because something is due; with nothing due it returns false, as the
  // next test shows.
  EXPECT_TRUE(dm_->RunStartupReminders());
  EXPECT_EQ(view_.lines, (QStringList{QStringLiteral("1) On: %1 > Very old").arg(c.old),
                                      QStringLiteral("2) On: %1 > Call supplier").arg(c.yesterday),
                                      QStringLiteral("3) On: %1 > Today").arg(c.today)}));
  // The whole start-up list rings once, not once per entry.
  EXPECT_EQ(view_.sounds, 1);
}

// "d" and "M" drop the leading zero (5 against 05), and "yy" keeps only the last two digits, so
// 1950 is written as 50.
INSTANTIATE_TEST_SUITE_P(
    EightPatterns, ReminderPatternTest,
    ::testing::Values(PatternCase{"dd/MM/yyyy", "15/06/1950", "05/03/2024", "06/03/2024"},
                      PatternCase{"dd/MM/yy", "15/06/50", "05/03/24", "06/03/24"},
                      PatternCase{"d/MM/yy", "15/06/50", "5/03/24", "6/03/24"},
                      PatternCase{"d/M/yy", "15/6/50", "5/3/24", "6/3/24"},
                      PatternCase{"MM/dd/yyyy", "06/15/1950", "03/05/2024", "03/06/2024"},
                      PatternCase{"MM/dd/yy", "06/15/50", "03/05/24", "03/06/24"},
                      PatternCase{"MM/d/yy", "06/15/50", "03/5/24", "03/6/24"},
                      PatternCase{"M/d/yy", "6/15/50", "3/5/24", "3/6/24"}));

TEST_F(RemindersTest, WithNothingDueTheListSaysSoAndNoSoundPlays) {
  AddEntry(EncodeDate(2024, 3, 7), "Tomorrow");
  // Clears whatever posting the future row recorded, so the checks see only the start-up run.
  view_ = RecordingReminders();
  EXPECT_FALSE(dm_->RunStartupReminders());
  EXPECT_EQ(view_.lines, QStringList{"Use schedule to add reminders"});
  EXPECT_EQ(view_.sounds, 0);
}

TEST_F(RemindersTest, ANewEntryIsDueTodayAndMarkingTheLastOneDoneEmptiesTheListAtOnce) {
  // A new row defaults to today, alarm on and not done, so posting it with only a description
  // makes it due at once.
  dm_->tblSchedule->Append();
  EXPECT_EQ(dm_->tblScheduleSchedDate->AsDateTime(), Today());
  EXPECT_TRUE(dm_->tblScheduleAlarm->AsBoolean());
  EXPECT_FALSE(dm_->tblScheduleDone->AsBoolean());
  dm_->tblScheduleDescription->SetAsString("Invoice the Smiths");
  dm_->tblSchedule->Post();
  // The list refreshes on Post, with no start-up run. The date reads month first, as the default
  // pattern writes it.
  EXPECT_EQ(view_.lines, QStringList{"1) On: 03/06/2024 > Invoice the Smiths"});
  EXPECT_EQ(view_.sounds, 1);  // a newly due entry rings
  dm_->tblSchedule->Edit();
  dm_->tblScheduleDescription->SetAsString("Invoice the Smiths today");
  dm_->tblSchedule->Post();
  EXPECT_EQ(view_.sounds, 1);  // one already listed does not ring again
  dm_->tblSchedule->Edit();
  dm_->tblScheduleDone->SetAsBoolean(true);
  dm_->tblSchedule->Post();
  EXPECT_EQ(view_.lines, QStringList{"Use schedule to add reminders"});
  EXPECT_EQ(view_.sounds, 1);  // ticking the last one off is silent
  // "Gone" is due and becomes the current row. Deleting it must refresh the list once more and
  // leave it empty, since the other entry is done.
  AddEntry(EncodeDate(2024, 3, 1), "Gone");
  int shown = view_.shown;
  dm_->tblSchedule->Delete();
  EXPECT_EQ(view_.shown, shown + 1);
  EXPECT_EQ(view_.lines, QStringList{"Use schedule to add reminders"});
}

// Two-digit years are read in the century that puts them nearest to today.
TEST(TwoDigitYears, AreReadNearestToday) {
  // With the clock at 13 December 2026, "75" reads as 2075 (49 years ahead rather than 51 back)
  // and "77" reads as 1977 (49 back rather than 51 ahead). That is why neither 76 nor a tie is
  // tested.
  SetClockForTesting([] { return EncodeDate(2026, 12, 13); });
  const std::pair<const char*, int> cases[] = {
      {"01/01/26", 2026}, {"01/01/60", 2060}, {"01/01/75", 2075},
      {"01/01/77", 1977}, {"01/01/90", 1990}, {"01/01/00", 2000}};
  for (std::string_view pattern : kDateFormatPatterns) {
    FormatSettings fs;
    fs.ShortDateFormat = std::string(pattern);
    // Four-digit patterns are skipped because only two-digit year fields take part in this choice
    // of century.
    if (pattern.find("yyyy") != std::string_view::npos) continue;
    for (const auto& [text, year] : cases) {
      TDateTime value;
      ASSERT_TRUE(TryStrToDate(text, value, fs)) << pattern << " " << text;
      int y, m, d;
      DecodeDate(value, y, m, d);
      EXPECT_EQ(y, year) << pattern << " " << text;
    }
  }
  SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace ll
