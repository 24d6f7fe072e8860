// How tarnsql writes values and rows: the cases its users' scripts and spreadsheets depend on.
#include "tools/tarnsql/result_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ll::tarnsql {
namespace {

using ll::sql::TTarnValue;

TTarnValue Money(double v) { return TTarnValue::Float(v, TFieldType::ftCurrency); }

TEST(ValueText, CurrencyShowsTwoToFourPlaces) {
  struct Case {
    double value;
    const char* text;
  } const cases[] = {
      {9464.5, "9464.50"}, {0, "0.00"},       {-0.5, "-0.50"},      {12, "12.00"},
      {1.2345, "1.2345"},  {0.125, "0.125"},  {-1234567.8, "-1234567.80"},
      {0.0001, "0.0001"},  {-0.0001, "-0.0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueText(Money(c.value)), c.text) << c.value;
  EXPECT_EQ(ValueText(TTarnValue::Float(9464.5)), "9464.5");  // a float keeps its own form
  EXPECT_EQ(ValueText(TTarnValue::Null(TFieldType::ftCurrency)), "");
}

ll::sql::TRelation OneColumn(const std::vector<TTarnValue>& values) {
  ll::sql::TRelation r;
  ll::sql::TColumn c;
  c.name = "V";
  r.columns.push_back(c);
  for (const TTarnValue& v : values) r.rows.push_back({v});
  return r;
}

TEST(WriteResult, RowsStayOneLineEach) {
  struct Case {
    const char* name;
    std::vector<TTarnValue> values;
    bool csv;
    const char* expected;
  } const cases[] = {
      {"tab escapes", {TTarnValue::String("a\tb\nc\r\\d")}, false, "V\na\\tb\\nc\\r\\\\d\n"},
      {"csv quotes line breaks", {TTarnValue::String("a\nb,\"c\"")}, true,
       "V\r\n\"a\nb,\"\"c\"\"\"\r\n"},
      {"csv lone empty value quoted", {TTarnValue::String(""), TTarnValue::Null()}, true,
       "V\r\n\"\"\r\n\"\"\r\n"},
      {"tab lone empty value", {TTarnValue::String("")}, false, "V\n\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    WriteResult(out, OneColumn(c.values), c.csv);
    EXPECT_EQ(out.str(), c.expected) << c.name;
  }
}

TEST(WriteResult, EmptyValuesAmongOthersAreNotQuoted) {
  ll::sql::TRelation r = OneColumn({});
  ll::sql::TColumn second;
  second.name = "W";
  r.columns.push_back(second);
  r.rows.push_back({TTarnValue::String(""), TTarnValue::String("")});
  std::ostringstream out;
  WriteResult(out, r, true);
  EXPECT_EQ(out.str(), "V,W\r\n,\r\n");
}

}  // namespace
}  // namespace ll::tarnsql
