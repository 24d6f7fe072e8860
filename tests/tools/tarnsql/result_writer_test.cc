// How tarnsql writes values: the cases its users' scripts and spreadsheets depend on.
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

TEST(WriteResult, WritesCurrencyWithItsPlaces) {
  ll::sql::TRelation r;
  ll::sql::TColumn c;
  c.name = "Total";
  r.columns.push_back(c);
  r.rows.push_back({Money(9464.5)});
  std::ostringstream out;
  WriteResult(out, r, true);
  EXPECT_EQ(out.str(), "Total\r\n9464.50\r\n");
}

}  // namespace
}  // namespace ll::tarnsql
