/*
 * Tests how ResolveFileName and FileExistsIgnoringCase resolve paths without regard to case,
 * against a real temporary folder that holds Reports/Database.qdb. It also covers the relative
 * forms of the current folder and the SameText and NormalizeSeparators helpers.
 */
#include "framework/core/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ll {
namespace {
namespace fs = std::filesystem;

class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the run's random seed and the test's name, so no two tests share a
    // folder. Anything left over from an earlier run is removed first.
    root_ = fs::temp_directory_path() /
            ("ll_names_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Reports");
    // One byte is enough, since only the file's existence and the spelling of its name matter.
    std::ofstream(root_ / "Reports" / "Database.qdb") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FileNamesTest, ResolvesEveryComponentIgnoringCase) {
  // Backslashes become separators, and each upper-case component resolves to the spelling on disk.
  std::string asked = root_.string() + "\\REPORTS\\DATABASE.QDB";
  EXPECT_EQ(ResolveFileName(asked), (root_ / "Reports" / "Database.qdb").string());
  EXPECT_TRUE(FileExistsIgnoringCase(asked));
}

TEST_F(FileNamesTest, KeepsTheUnresolvedTailForCreation) {
  std::string asked = root_.string() + "/reports/New/File.TXT";
  // Only "reports" exists to match. The missing tail New/File.TXT is kept as written, so a caller
  // can create it.
  EXPECT_EQ(ResolveFileName(asked), (root_ / "Reports" / "New" / "File.TXT").string());
  EXPECT_FALSE(FileExistsIgnoringCase(asked));
}

// Paths that come down to the current folder stay relative: "./" once resolved to the root.
TEST(ResolveFileName, KeepsTheCurrentFolderRelative) {
  struct Case {
    const char* asked;
    const char* resolved;
  } const cases[] = {
      {".", "."}, {"./", "./"}, {".\\", "./"}, {"./.", "."}, {"././", "./"}, {"/", "/"},
      {"", ""},
  };
  // A backslash after the dot comes out as "./", "./." collapses to ".", and an empty path stays
  // empty.
  for (const Case& c : cases) EXPECT_EQ(ResolveFileName(c.asked), c.resolved) << c.asked;
}

TEST(SameText, ComparesAsciiCaseInsensitively) {
  EXPECT_TRUE(SameText("DATABASE.QDB", "Database.qdb"));
  EXPECT_FALSE(SameText("Database.qdb", "Database.qd"));
  EXPECT_EQ(NormalizeSeparators("a\\b/c"), "a/b/c");
}

}  // namespace
}  // namespace ll
