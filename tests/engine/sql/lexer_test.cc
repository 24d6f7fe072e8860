/*
 * Tests the SQL lexer through a small Lex helper, which splits text into one token list per
 * command. The tests check each token's kind, text, line and column, and how keywords are looked
 * up. They also check how quotes hide semicolons and comments, and how parameters are replaced
 * with literals when a value is given. A parameterised suite checks that each malformed input
 * throws TarnTblException with a native error code and a reason that names the position.
 */
#include "engine/sql/lexer.h"

#include <gtest/gtest.h>

#include "engine/sql/native_errors.h"

namespace ll::sql {
namespace {

using K = TTokenKind;

// Builds a lexer with default format settings and the optional parameters, and returns one token
// list per command.
std::vector<TTokenList> Lex(const std::string& text, const TTarnParams* params = nullptr) {
  TSqlFormatSettings fs;
  TTarnLexer lexer(params, fs);
  return lexer.Tokenize(text);
}

TEST(Lexer, KindsPositionsAndKeywords) {
  auto cmds = Lex("SELECT a.[b c], 'it''s', \"x\" FROM t\r\n  WHERE n >= 1.5e+3 || 42");
  ASSERT_EQ(cmds.size(), 1u);
  const auto& t = cmds[0];
  struct Want {
    K kind;
    const char* text;
    int line, column;
  } want[] = {{K::tkKeyword, "SELECT", 1, 1}, {K::tkWord, "a", 1, 8},
              {K::tkDot, ".", 1, 9},         {K::tkBracketName, "b c", 1, 10},
              {K::tkComma, ",", 1, 15},      {K::tkString, "it's", 1, 17},
              {K::tkComma, ",", 1, 24},      {K::tkString, "x", 1, 26},
              {K::tkKeyword, "FROM", 1, 30}, {K::tkWord, "t", 1, 35},
              {K::tkKeyword, "WHERE", 2, 3}, {K::tkWord, "n", 2, 9},
              {K::tkWord, ">=", 2, 11},      {K::tkFloat, "1.5e+3", 2, 14},
              {K::tkWord, "||", 2, 21},      {K::tkInteger, "42", 2, 24}};
  // Operators such as >= and || come back as tkWord tokens, not as a kind of their own.
  ASSERT_EQ(t.size(), std::size(want));
  for (size_t k = 0; k < t.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t[k].kind, want[k].kind);
    EXPECT_EQ(t[k].text, want[k].text);
    EXPECT_EQ(t[k].line, want[k].line);
    EXPECT_EQ(t[k].column, want[k].column);
  }
  EXPECT_EQ(t[0].keyword, kwSELECT);
  EXPECT_EQ(t[1].keyword, kNoKeyword);
}

TEST(Lexer, KeywordTableMatchesWholeWordsIgnoringCaseButNeverTheFirstEntry) {
  EXPECT_EQ(KeywordNumber("select"), kwSELECT);
  EXPECT_EQ(KeywordText(kwSELECT), "SELECT");
  EXPECT_EQ(KeywordNumber("NoAutoIndexes"), 247);
  EXPECT_EQ(KeywordNumber("ABSOLUTE"), kNoKeyword);
  EXPECT_EQ(KeywordNumber("SELECTED"), kNoKeyword);
  // Every named keyword constant names its own word.
  EXPECT_EQ(KeywordText(kwINDEX), "INDEX");
  EXPECT_EQ(KeywordText(kwNOCASE), "NOCASE");
  EXPECT_EQ(KeywordText(kwCORRESPONDING), "CORRESPONDING");
  EXPECT_EQ(KeywordText(kwLASTAUTOINC), "LASTAUTOINC");
}

TEST(Lexer, SemicolonsAndCommentsInsideQuotesDoNotCount) {
  auto cmds = Lex("SELECT 'a;--b' FROM t; -- note; here\nSELECT \"/*;*/\" FROM u;;");
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0][1].text, "a;--b");
  EXPECT_EQ(cmds[1][1].text, "/*;*/");
  EXPECT_EQ(cmds[1][0].line, 2);
}

TEST(Lexer, QuotedTokensMaySpanLines) {
  auto cmds = Lex("SELECT 'one\ntwo' x");
  EXPECT_EQ(cmds[0][1].text, "one\ntwo");
  // Columns restart after a newline inside a string: "two' x" puts x at column 6.
  EXPECT_EQ(cmds[0][2].line, 2);
  EXPECT_EQ(cmds[0][2].column, 6);
}

TEST(Lexer, ParametersBecomeLiteralsOrStayMarkers) {
  TTarnParams params;
  TTarnParam d;
  d.name = "From";
  double day = 0;
  ASSERT_TRUE(TryTextToDate("2024-02-29", TSqlFormatSettings(), day));
  d.value = TTarnValue::Date(day);
  params.push_back(d);
  TTarnParam f;
  f.name = "RATE";
  f.value = TTarnValue::Float(0.5, TFieldType::ftCurrency);
  params.push_back(f);
  TTarnParam n;
  n.name = "N";
  n.value = TTarnValue::Integer(-3);
  params.push_back(n);
  // Parameter names match case-insensitively. Tokens sit at odd indexes because commas fill the
  // even ones. A name with no value stays a parameter, and its text has no colon.
  auto cmds = Lex("SELECT :from, :rate, :n, :missing", &params);
  const auto& t = cmds[0];
  EXPECT_EQ(t[1].kind, K::tkString);
  EXPECT_EQ(t[1].text, "2024-02-29");
  EXPECT_EQ(t[3].kind, K::tkFloat);
  EXPECT_EQ(t[3].text, "0.5");
  EXPECT_EQ(t[5].kind, K::tkInteger);
  EXPECT_EQ(t[5].text, "-3");
  EXPECT_EQ(t[7].kind, K::tkParameter);
  EXPECT_EQ(t[7].text, "missing");
}

struct ErrorCase {
  const char* sql;
  int code;
  const char* reason;
};

class LexerErrors : public ::testing::TestWithParam<ErrorCase> {};

// Any other exception type propagates and fails the test.
TEST_P(LexerErrors, NameTheLineAndColumn) {
  try {
    Lex(GetParam().sql);
    FAIL() << "no error";
  } catch (const TarnTblException& e) {
    EXPECT_EQ(e.NativeError(), GetParam().code);
    EXPECT_EQ(e.Reason(), GetParam().reason);
  }
}

// The expected positions point at the unclosed parenthesis, the opening quote or bracket, or the
// bad character. For example, in "1x" the 1 is at column 8 and the x at column 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerErrors,
    ::testing::Values(
        ErrorCase{"SELECT (a FROM t", 1, "Missing right parenthesis at line 1, column 8"},
        ErrorCase{"SELECT ((a)\n, (b FROM t", 1, "Missing right parenthesis at line 2, column 3"},
        ErrorCase{"SELECT a) FROM t", 2, "Unexpected symbol ')' found at line 1, column 9"},
        ErrorCase{"SELECT a FROM t WHERE b = 'x", 3, "Unterminated string at line 1, column 27"},
        ErrorCase{"SELECT [a FROM t", 3, "Unterminated string at line 1, column 8"},
        ErrorCase{"SELECT 1x FROM t", 44, "Invalid numeric symbol 'x' at line 1, column 9"},
        // The balance is checked per command: the first command is at fault here.
        ErrorCase{"SELECT (1 FROM t; SELECT 1) FROM t", 1,
                  "Missing right parenthesis at line 1, column 8"}));

}  // namespace
}  // namespace ll::sql
