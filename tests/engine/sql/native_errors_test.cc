/*
 * Checks the native error table and the text a TarnTblException builds from a code, its arguments
 * and an optional component: the component and a colon when given, then the message with its
 * arguments filled in, then the code padded to five digits. Each parameterised case builds one
 * exception and compares both what() and NativeError().
 */
#include "engine/sql/native_errors.h"

#include <gtest/gtest.h>

#include <set>

namespace ll::sql {
namespace {

TEST(NativeErrors, TableHoldsEveryCodeOnceAndEachMessage) {
  const auto& codes = NativeErrorCodes();
  EXPECT_EQ(codes.size(), 321u);
  // Building a set drops duplicates, so equal sizes mean no code appears twice.
  EXPECT_EQ(std::set<int>(codes.begin(), codes.end()).size(), codes.size());
  // There are fewer messages than codes because several codes share one message.
  EXPECT_EQ(NativeErrorMessageCount(), 123);
}

// In each case the arguments fill the message's placeholders in order, and an empty component
// leaves no prefix.
struct FormatCase {
  int code;
  std::vector<NativeArg> args;
  std::string component;
  std::string text;
};

class NativeErrorText_ : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NativeErrorText_, FormatsMessagePrefixAndFiveDigitCode) {
  const FormatCase& c = GetParam();
  TarnTblException e(c.code, c.args, c.component);
  EXPECT_EQ(std::string(e.what()), c.text);
  EXPECT_EQ(e.NativeError(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NativeErrorText_,
    ::testing::Values(
        FormatCase{1084, {}, "", "Database handle owned by a different session - Native error: 01084"},
        FormatCase{1, {int64_t(3), int64_t(14)}, "",
                   "Missing right parenthesis at line 3, column 14 - Native error: 00001"},
        FormatCase{1072, {std::string("X")}, "Session1",
                   "Session1: Invalid session name 'X' - Native error: 01072"},
        // Codes sharing a message: 18 and 19 read like 8.
        FormatCase{19, {std::string("T")}, "",
                   "Record buffer is nil. Table name = 'T'. - Native error: 00019"},
        // A code outside the table gives message 0.
        FormatCase{999, {}, "", "Unknown error - Native error: 00999"},
        FormatCase{2157, {int64_t(7)}, "",
                   "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (7) "
                   "failed  - Native error: 02157"},
        FormatCase{2016, {std::string("x"), int64_t(1), int64_t(2)}, "",
                   "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at "
                   "line 1, column 2 - Native error: 02016"}));

}  // namespace
}  // namespace ll::sql
