// How results are written as text: the cases scripts and spreadsheets reading them depend on.
#include "engine/sql/result_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace ll::sql {
namespace {

// Builds a relation whose single column is named V, with one row per value in the given order, so
// the written text is the header line V followed by one line per value.
TRelation OneColumn(const std::vector<TTarnValue>& values) {
  TRelation r;
  TColumn c;
  c.name = "V";
  r.columns.push_back(c);
  for (const TTarnValue& v : values) r.rows.push_back({v});
  return r;
}

// The expected texts show the rules: tab output escapes tab, newline, carriage return and
// backslash; CSV ends lines with CRLF, quotes a value holding a line break, comma or quote, and
// doubles each quote.
TEST(WriteRelation, RowsStayOneLineEach) {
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
    WriteRelation(out, OneColumn(c.values), c.csv);
    EXPECT_EQ(out.str(), c.expected) << c.name;
  }
}

TEST(WriteRelation, EmptyValuesAmongOthersAreNotQuoted) {
  // An empty list gives column V with no rows, so W can be added and a single two-value row
  // pushed.
  TRelation r = OneColumn({});
  TColumn second;
  second.name = "W";
  r.columns.push_back(second);
  r.rows.push_back({TTarnValue::String(""), TTarnValue::String("")});
  std::ostringstream out;
  WriteRelation(out, r, true);
  // Unlike the lone empty or null value above, which is written as "", empty values beside others
  // stay bare.
  EXPECT_EQ(out.str(), "V,W\r\n,\r\n");
}

}  // namespace
}  // namespace ll::sql
