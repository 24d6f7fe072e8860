// The small pieces of the format: packed dates, wildcards, volume names and error texts.
#include <gtest/gtest.h>

#include "archive/archive_format.h"
#include "archive/backup_file.h"
#include "archive/dos_date.h"
#include "archive/file_specs.h"

namespace ll::archive {
namespace {

// Tests the small format helpers: packing local time into a 32-bit date with seconds halved,
// matching wildcards without regard to case, naming numbered volume files, the fixed error text
// for each code, and the fixed version with its compression-level mapping. Local builds a time_t
// from local calendar fields with tm_isdst set to -1, so mktime decides daylight saving itself and
// the expected packed values hold in whatever zone the test runs.
time_t Local(int y, int mo, int d, int h, int mi, int s) {
  struct tm lt = {};
  lt.tm_year = y - 1900;
  lt.tm_mon = mo - 1;
  lt.tm_mday = d;
  lt.tm_hour = h;
  lt.tm_min = mi;
  lt.tm_sec = s;
  lt.tm_isdst = -1;
  return mktime(&lt);
}

// Worked example: 2024-03-05 14:22:37 packs 2024-1980=44 from bit 25, month 3 at bit 21, day 5 at
// bit 16, hour 14 at bit 11, minute 22 at bit 5 and 37/2=18 in the low bits; 1975 clamps to
// 1980-01-01.
TEST(DosDate, PacksLocalTimeInTwoSecondSteps) {
  struct Case {
    time_t t;
    uint32_t packed;
  } cases[] = {
      {Local(1980, 1, 1, 0, 0, 0), (1u << 21) | (1u << 16)},
      {Local(2024, 3, 5, 14, 22, 37), (44u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (22u << 5) | 18u},
      {Local(2099, 12, 31, 23, 59, 59), (119u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
      {Local(1975, 6, 1, 0, 0, 0), (1u << 21) | (1u << 16)},  // before 1980: the earliest date
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(PackDosDate(c.t)), c.packed);
  }
  time_t back;
  // The round trip loses the odd second: 37 packs as 18 and unpacks as 36.
  ASSERT_TRUE(DosDateToTime(PackDosDate(Local(2024, 3, 5, 14, 22, 37)), &back));
  EXPECT_EQ(back, Local(2024, 3, 5, 14, 22, 36));
  EXPECT_FALSE(DosDateToTime(0, &back));  // month 0, day 0
  EXPECT_TRUE(DosDateEarlier(PackDosDate(Local(2019, 12, 31, 23, 59, 58)),
                             PackDosDate(Local(2020, 1, 1, 0, 0, 0))));
  // 00:00:01 packs to the same two-second step as 00:00:00 (1/2=0), so the two are equal and
  // neither is earlier.
  EXPECT_FALSE(DosDateEarlier(PackDosDate(Local(2020, 1, 1, 0, 0, 1)),
                              PackDosDate(Local(2020, 1, 1, 0, 0, 0))));
}

// "?" stands for exactly one character, "*.*" also matches a name with no dot, and an empty
// pattern matches nothing.
TEST(Wildcards, MatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.qdb", "Database.QDB", true}, {"*.*", "README", true}, {"*", ".hidden", true},
      {"data?.txt", "DATA1.txt", true}, {"data?.txt", "data12.txt", false},
      {"*.txt", "a.txt.bak", false},   {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false},
      {"DATABASE.QDB", "database.qdb", true}, {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// Only the extension of the last path component is replaced, so dots in folder names stay; a name
// with no extension gets one appended; the number is padded to three digits.
TEST(VolumeNames, ReplaceTheExtensionWithThreeDigits) {
  EXPECT_EQ(VolumeFileName("/b/LedgerlarkDATA.QXB", 2), "/b/LedgerlarkDATA.002");
  EXPECT_EQ(VolumeFileName("/b.d/archive", 12), "/b.d/archive.012");
  EXPECT_EQ(VolumeFileName("c:\\x.y\\a.b.qxb", 3), "c:\\x.y\\a.b.003");
}

TEST(ErrorTexts, AreTheFixedOnes) {
  const char* texts[] = {"Cannot read file", "Overwriting file failed", "Cannot read archive",
                         "Cannot write to archive", "Invalid archive type", "Compression error",
                         "Cannot create temporary file to save the file IDs"};
  // Codes 1 to 7 index the texts in order; code 0 has no text.
  for (int code = 1; code <= 7; ++code) EXPECT_EQ(ArchiveErrorText(code), texts[code - 1]);
  EXPECT_EQ(ArchiveErrorText(0), "");
}

TEST(Properties, VersionIsFixedAndLevelsMapToZlib) {
  TBackupFile bf;
  bf.SetVersion("9.99");
  // SetVersion has no effect: the version reads back as "5.00".
  EXPECT_EQ(bf.Version(), "5.00");
  EXPECT_EQ(ZlibLevel(TCompressionLevel::clFastest), 1);
  EXPECT_EQ(ZlibLevel(TCompressionLevel::clNone), 0);
  // clDefault maps to -1, zlib's own default-level value.
  EXPECT_EQ(ZlibLevel(TCompressionLevel::clDefault), -1);
  EXPECT_EQ(ZlibLevel(TCompressionLevel::clMax), 9);
}

}  // namespace
}  // namespace ll::archive
