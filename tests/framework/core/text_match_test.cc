#include "framework/core/text_match.h"

#include <gtest/gtest.h>

#include <string>

namespace ll {
namespace {

enum Dialect { kLike, kLikeNoCase, kMask };

struct MatchCase {
  Dialect dialect;
  const char* text;
  const char* pattern;
  bool matches;
};

const TPatternRules& RulesOf(Dialect d) {
  switch (d) {
    case kLike: return kSqlLikeRules;
    case kLikeNoCase: return kFilterLikeNoCaseRules;
    default: return kFileMaskRules;
  }
}

// "é" is two bytes (C3 A9), "€" three (E2 82 AC), "𝄞" four (F0 9D 84 9E).
const MatchCase kMatchCases[] = {
    // Plain ASCII, both wildcards.
    {kLike, "Invoices", "Invoices", true},
    {kLike, "Invoices", "Inv%", true},
    {kLike, "Invoices", "%ices", true},
    {kLike, "Invoices", "%voi%", true},
    {kLike, "Invoices", "Inv_ices", true},
    {kLike, "Invoices", "Inv___ces", false},
    {kLike, "Invoices", "Inv__ces", true},
    {kLike, "Invoices", "Invoice", false},
    {kLike, "Invoice", "Invoices", false},
    {kLike, "", "", true},
    {kLike, "", "%", true},
    {kLike, "", "_", false},
    {kLike, "abc", "", false},
    {kLike, "abc", "%%%", true},
    {kLike, "aXbXc", "a%b%c", true},
    {kLike, "abab", "%ab", true},
    {kLike, "mississippi", "%iss%ppi", true},
    {kLike, "mississippi", "%iss%ppix", false},
    // The other dialect's wildcards are ordinary characters.
    {kLike, "a*b", "a*b", true},
    {kLike, "axb", "a*b", false},
    {kLike, "a?b", "a?b", true},
    {kLike, "axb", "a?b", false},
    {kMask, "a%b", "a%b", true},
    {kMask, "axb", "a%b", false},
    {kMask, "axb", "a_b", false},
    // Case: SQL LIKE exact, the no-case filter and masks fold ASCII letters only.
    {kLike, "Invoices", "invoices", false},
    {kLikeNoCase, "Invoices", "iNVOICES", true},
    {kLikeNoCase, "Invoices", "inv%", true},
    {kMask, "CUSTOMERS.DAT", "cust*.dat", true},
    {kLikeNoCase, "\xC3\x89mile", "\xC3\xA9mile", false},  // É and é are different characters
    {kLikeNoCase, "\xC3\x89mile", "\xC3\x89MILE", true},
    // One wildcard character takes one whole character, however many bytes it has.
    {kLike, "Jos\xC3\xA9", "Jos_", true},
    {kLike, "Jos\xC3\xA9", "Jos__", false},
    {kLike, "\xC3\xA9t\xC3\xA9", "_t_", true},
    {kLike, "\xC3\xA9t\xC3\xA9", "%_", true},
    {kLike, "\xC3\xA9t\xC3\xA9", "%t\xC3\xA9", true},
    {kLike, "5\xE2\x82\xAC", "5_", true},
    {kLike, "5\xE2\x82\xAC", "5___", false},
    {kLike, "\xF0\x9D\x84\x9E", "_", true},
    {kLike, "a\xF0\x9D\x84\x9E" "b", "a_b", true},
    {kMask, "R\xC3\xA9sum\xC3\xA9.txt", "R?sum?.txt", true},
    {kMask, "R\xC3\xA9sum\xC3\xA9.txt", "R??sum?.txt", false},
    // After backtracking a run wildcard resumes on a character boundary: "_" must not take the
    // second byte of "é" as a character.
    {kLike, "\xC3\xA9\xC3\xA9x", "%_x", true},
    {kLike, "\xC3\xA9x", "%__x", false},
    // A literal multi-byte character must match the whole character, not a prefix of it.
    {kLike, "\xC3\xA9", "\xC3", false},
    {kLike, "\xC3\xA9", "\xC3%", false},
    // Bytes that do not form UTF-8 are single characters and match themselves.
    {kLike, "\xC3x", "_x", true},
    {kLike, "\xFF\xFE", "__", true},
    {kLike, "\xE2\x82", "__", true},
    {kLike, "\xE2\x82", "\xE2\x82", true},
};

class PatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatch, FollowsTheDialectsRules) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(MatchPattern(c.text, c.pattern, RulesOf(c.dialect)), c.matches)
      << "'" << c.text << "' against '" << c.pattern << "' in dialect " << c.dialect;
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternMatch, ::testing::ValuesIn(kMatchCases));

TEST(PatternMatch, ManyRunWildcardsStayFast) {
  // A pattern that backtracks exponentially in a naive matcher.
  std::string text(5000, 'a');
  std::string pattern;
  for (int i = 0; i < 50; ++i) pattern += "%a";
  pattern += "%b";
  EXPECT_FALSE(MatchPattern(text, pattern, kSqlLikeRules));
  EXPECT_TRUE(MatchPattern(text + "b", pattern, kSqlLikeRules));
}

struct CaseCompare {
  const char* a;
  const char* b;
  int order;  // sign of CompareTextIgnoringCase
};

const CaseCompare kCompareCases[] = {
    {"Customers", "customers", 0},
    {"CUSTOMERS", "customers", 0},
    {"Inv", "Invoices", -1},
    {"Items", "invoices", 1},
    {"abc", "ABD", -1},
    {"a_b", "A_B", 0},
    {"[", "a", -1},  // "[" sits between "Z" and "a": folding keeps it below the letters
    {"\xC3\x89", "\xC3\xA9", -1},  // É and é differ; bytes compare unsigned
    {"z", "\xC3\xA9", -1},
    {"", "", 0},
    {"", "a", -1},
    {"Field_123456789", "FIELD_123456789", 0},  // longer than the eight-byte step
    {"Field_123456789x", "FIELD_123456789y", -1},
};

class TextIgnoringCase : public ::testing::TestWithParam<CaseCompare> {};

TEST_P(TextIgnoringCase, OneRuleForEqualityOrderAndKeys) {
  const CaseCompare& c = GetParam();
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  EXPECT_EQ(sign(CompareTextIgnoringCase(c.a, c.b)), c.order);
  EXPECT_EQ(sign(CompareTextIgnoringCase(c.b, c.a)), -c.order);
  EXPECT_EQ(SameText(c.a, c.b), c.order == 0);
  EXPECT_EQ(FoldedText(c.a) == FoldedText(c.b), c.order == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextIgnoringCase, ::testing::ValuesIn(kCompareCases));

}  // namespace
}  // namespace ll
