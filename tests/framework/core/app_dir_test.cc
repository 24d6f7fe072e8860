/*
 * Checks that AppDir gives a non-empty folder ending in '/', and that SetAppDirForTesting
 * overrides it and adds that separator until an empty string clears the override.
 */
#include "framework/core/app_dir.h"

#include <gtest/gtest.h>

namespace ll {
namespace {

TEST(AppDir, IsTheExecutablesFolderWithATrailingSeparator) {
  std::string dir = AppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_NE(dir.find("tests"), std::string::npos) << dir;  // tests run from <build>/tests
}

TEST(AppDir, CanBeSetForTests) {
  SetAppDirForTesting("/tmp/ledgerlark");
  EXPECT_EQ(AppDir(), "/tmp/ledgerlark/");
  SetAppDirForTesting("");
  EXPECT_NE(AppDir(), "/tmp/ledgerlark/");
}

}  // namespace
}  // namespace ll
