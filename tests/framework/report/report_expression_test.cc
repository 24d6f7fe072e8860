/*
 * Checks expression parsing and evaluation, memo-line splitting and value display formatting.
 * FakeSource stands in for the report's data, with the fields of one dataset, named variables and
 * one fixed answer for every aggregate. Each value case builds a fresh source, parses the text,
 * evaluates the tree against it and formats the result. Error cases match only a fragment of the
 * EReportError message. The display tests change the global Formats() separators and restore the
 * saved settings at the end.
 */
#include "framework/report/report_expression.h"

#include <gtest/gtest.h>

#include "framework/core/format_settings.h"

#include <map>

#include "framework/report/report_format.h"

namespace ll::report {
namespace {

class FakeSource : public TfrValueSource {
 public:
  TVariant FieldValue(const std::string& ds, const std::string& field) override {
    // Only DB_Invoice is known; any other dataset name throws, which the "DB_Nope.X" error case
    // relies on.
    if (ds != "DB_Invoice") throw EReportError("Unknown dataset \"" + ds + "\"");
    auto it = fields.find(field);
    if (it == fields.end()) throw EReportError("Unknown field \"" + field + "\" of dataset \"" + ds + "\"");
    return it->second;
  }
  // Returns false rather than throwing for an unknown name, so the evaluator raises "Unknown
  // variable" for cases like "Nosuch + 1".
  bool VariableValue(const std::string& name, TVariant& v) override {
    auto it = vars.find(name);
    if (it == vars.end()) return false;
    v = it->second;
    return true;
  }
  // Every aggregate, whatever its function or scope, yields Currency 99, so "SUM(DB_Invoice.Total,
  // 'page')" prints 99 and not a sum of Total.
  TVariant AggregateValue(const TfrExprNode&) override { return TVariant(Currency(99)); }

  // Total's raw 125000 is 12.5 at four implied decimals, so "Total * 2" gives 25 and "Total +
  // 0.25" gives 12.75. Discount is Null, for the cases where an unfilled field compares as 0 or as
  // empty text.
  std::map<std::string, TVariant> fields{{"Number", TVariant(1042)},
                                         {"Total", TVariant(Currency::FromRaw(125000))},
                                         {"Name", TVariant("Acme")},
                                         {"Rate", TVariant(0.1)},
                                         {"Discount", TVariant::Null()}};
  // "0 Days" has a leading digit and a space, so it can only be written quoted: "\"0 Days\" + 1"
  // yields 30 + 1 = 31.
  std::map<std::string, TVariant> vars{{"0 Days", TVariant(Currency(30))}, {"Count", TVariant(3)}};
};

struct ExprCase {
  const char* text;
  const char* result;
};

class ExpressionValue : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionValue, Evaluates) {
  FakeSource src;
  auto node = ParseExpression(GetParam().text);
  EXPECT_EQ(FormatValue(Evaluate(*node, src), "text", false), GetParam().result) << GetParam().text;
}

const ExprCase kValues[] = {
    {"DB_Invoice.\"Number\"", "1042"},
    {"DB_Invoice.Number + 1", "1043"},
    {"DB_Invoice.Total * 2", "25"},
    {"DB_Invoice.Total + 0.25", "12.75"},
    {"DB_Invoice.Total - DB_Invoice.Total", "0"},
    {"'Mr ' + DB_Invoice.Name", "Mr Acme"},
    {"IF(DB_Invoice.Number > 1000, 'big', 'small')", "big"},
    {"FORMATFLOAT('#,##0.00', 1234.5)", "1,234.50"},
    {"\"0 Days\" + 1", "31"},
    {"(1 + 2) * 3 - 4 / 2", "7"},
    {"-Count * 2", "-6"},
    {"UPPER('ab') + LOWER('CD') + TRIM('  e  ')", "ABcde"},
    {"not (1 = 2) and (3 >= 3) or false", "True"},
    {"'b' > 'a'", "True"},
    {"SUM(DB_Invoice.Total, 'page')", "99"},
    {"ROUND(2.345, 2)", "2.35"},
    // A field never filled in compares as 0 or as empty text.
    {"DB_Invoice.Discount <> 0", "False"},
    {"DB_Invoice.Discount = ''", "True"},
    {"DB_Invoice.Discount < 1", "True"},
    {"DB_Invoice.Total - DB_Invoice.Discount", "12.5"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionValue, ::testing::ValuesIn(kValues));

struct ErrorCase {
  const char* text;
  const char* message;
};

class ExpressionError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionError, NamesWhatIsWrong) {
  FakeSource src;
  try {
    auto node = ParseExpression(GetParam().text);
    Evaluate(*node, src);
    // Reached only when neither parsing nor evaluation threw, as for "1 / 0", which must fail at
    // one of the two stages.
    FAIL() << "no error for " << GetParam().text;
  } catch (const EReportError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

const ErrorCase kErrors[] = {
    {"DB_Invoice.\"Nmber\"", "Unknown field \"Nmber\""},
    {"Nosuch + 1", "Unknown variable \"Nosuch\""},
    {"DB_Nope.X", "Unknown dataset \"DB_Nope\""},
    {"1 +", "Expression \"1 +\""},
    {"FOO(1)", "unknown function FOO"},
    {"IF(1, 2)", "wrong number of arguments to IF"},
    {"SUM(1, 'week')", "scope must be"},
    {"'open", "unterminated quote"},
    {"1 / 0", "Division by zero"},
    {"1.2.3", "bad number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionError, ::testing::ValuesIn(kErrors));

// Each input is 100000 levels deep, first of parentheses and then of unary minus; the parser must
// refuse it with EReportError instead of recursing until the stack runs out.
TEST(Expression, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string deep(100000, '(');
  EXPECT_THROW(ParseExpression(deep + "1"), EReportError);
  std::string minus(100000, '-');
  EXPECT_THROW(ParseExpression(minus + "1"), EReportError);
}

TEST(MemoText, BracketsSplitIntoLiteralsAndExpressions) {
  // Bracketed text becomes an expression part without its brackets; a "[" with no closing "]"
  // stays literal and merges with the space before it, giving five parts in all.
  auto parts = SplitMemoLine("Invoice [DB_Invoice.\"Number\"] of [x] [ unclosed");
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].text, "Invoice ");
  EXPECT_TRUE(parts[1].isExpression);
  EXPECT_EQ(parts[1].text, "DB_Invoice.\"Number\"");
  EXPECT_EQ(parts[2].text, " of ");
  EXPECT_EQ(parts[3].text, "x");
  EXPECT_EQ(parts[4].text, " [ unclosed");
  // A "]" inside quotes does not end the expression.
  auto quoted = SplitMemoLine("[IF(1, ']', 'x')]");
  ASSERT_EQ(quoted.size(), 1u);
  EXPECT_EQ(quoted[0].text, "IF(1, ']', 'x')");
}

struct FormatCase {
  TVariant value;
  const char* format;
  bool hideZero;
  const char* text;
};

class DisplayFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayFormat, FormatsTheValue) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatValue(c.value, c.format, c.hideZero), c.text);
}

// Amounts of whole cents are written from the fixed-point value; whatever they are, the text is
// the one the general number formatter gives, under either pair of separators.
TEST(DisplayFormatOfCents, AgreesWithTheNumberFormatter) {
  // Besides whole cents, the list holds raws that are not whole cents, such as 10050 (1.005),
  // 12345 and 5, and a magnitude close to a tenth of the int64 maximum.
  const int64_t raws[] = {0, 100, -100, 9900, 10000, 123400, -123400, 9999999900, 10000000000, -12345678900,
                          922337203685477500, 10050, -10050, 12345, 5};
  // Formats() is shared global state; the loops below use EXPECT, so a failure does not skip the
  // restore at the end.
  FormatSettings saved = Formats();
  for (std::pair<char, char> separators : {std::pair{'.', ','}, std::pair{',', '.'}}) {
    Formats().DecimalSeparator = separators.first;
    Formats().ThousandSeparator = separators.second;
    for (const char* format : {"#,##0.00", "0.00"})
      for (int64_t raw : raws) {
        // The expected text comes from the raw value scaled by 10000: raw 123400 is 12.34 and
        // gives "12.34" under "0.00".
        std::string expected = FormatFloat(format, static_cast<double>(raw) / 10000.0);
        EXPECT_EQ(FormatValue(TVariant(Currency::FromRaw(raw)), format, false), expected) << raw << " " << format;
      }
  }
  Formats() = saved;
}

// Whole numbers under the quantity patterns are written from their integer value; the text is
// the one the general number formatter gives.
TEST(DisplayFormatOfWholeNumbers, AgreesWithTheNumberFormatter) {
  // Mixes whole values, negative zero and 1e15 with non-whole ones (2.5, raw 12345), in float,
  // integer and Currency variants, all compared through their float value.
  const TVariant values[] = {TVariant(0.0),        TVariant(-0.0),         TVariant(3.0),       TVariant(-3.0),
                             TVariant(1000.0),     TVariant(-1234567.0),   TVariant(2.5),       TVariant(1e15),
                             TVariant(12),         TVariant(int64_t{-9876543}), TVariant(Currency(42)),
                             TVariant(Currency::FromRaw(12345)), TVariant(999999999999999.0)};
  FormatSettings saved = Formats();
  for (std::pair<char, char> separators : {std::pair{'.', ','}, std::pair{',', '.'}}) {
    Formats().DecimalSeparator = separators.first;
    Formats().ThousandSeparator = separators.second;
    for (const char* format : {"0.##", "#,##0.##"})
      for (const TVariant& v : values)
        EXPECT_EQ(FormatValue(v, format, false), FormatFloat(format, v.AsFloat())) << v.AsFloat() << " " << format;
  }
  Formats() = saved;
}

// An empty format rounds raw 12345678 (1234.5678) to "1234.57"; "currency" puts the minus before
// the dollar sign; hideZero blanks a zero; the same datetime is shown with and without the "date:"
// prefix; Null gives empty text.
const FormatCase kFormats[] = {
    {TVariant(Currency::FromRaw(12345678)), "", false, "1234.57"},
    {TVariant(Currency::FromRaw(12345678)), "currency", false, "$1,234.57"},
    {TVariant(Currency::FromRaw(-5000)), "currency", false, "-$0.50"},
    {TVariant(1234.5), "#,##0.00", false, "1,234.50"},
    {TVariant(0.0), "#,##0.00", true, ""},
    {TVariant::FromDateTime(46000), "date:yyyy-mm-dd", false, "2025-12-09"},
    {TVariant::FromDateTime(46000), "dd/mm/yyyy", false, "09/12/2025"},
    {TVariant::Null(), "currency", false, ""},
    {TVariant(true), "", false, "True"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisplayFormat, ::testing::ValuesIn(kFormats));

}  // namespace
}  // namespace ll::report
