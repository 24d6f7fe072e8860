#include "framework/report/view_drawing.h"

#include <gtest/gtest.h>

#include "framework/report/report_expression.h"

namespace ll::report {
namespace {

struct BarCase {
  const char* text;
  std::vector<int> symbols;
};

class Code128 : public ::testing::TestWithParam<BarCase> {};

TEST_P(Code128, EncodesWithTheCheckValue) {
  EXPECT_EQ(Code128Symbols(GetParam().text), GetParam().symbols);
}

const BarCase kBars[] = {
    // Start C, 10, 42, check (105 + 10 + 2*42) mod 103 = 96, stop.
    {"1042", {105, 10, 42, 96, 106}},
    // Start B, 'A' = 33, 'B' = 34, check (104 + 33 + 68) mod 103 = 102.
    {"AB", {104, 33, 34, 102, 106}},
    // Letters in B, then a run of four digits in C.
    {"A1234", {104, 33, 99, 12, 34, (104 + 33 + 2 * 99 + 3 * 12 + 4 * 34) % 103, 106}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Code128, ::testing::ValuesIn(kBars));

TEST(Code128Modules, EverySymbolIsElevenModulesAndTheStopThirteen) {
  std::vector<int> all;
  for (int s = 0; s <= 106; ++s) all.push_back(s);
  std::vector<bool> m = Code128Modules(all);
  EXPECT_EQ(m.size(), 20u + 106u * 11u + 13u);
  // Each symbol starts with a bar and ends with a space; the stop ends with a bar.
  for (int s = 0; s < 106; ++s) {
    EXPECT_TRUE(m[10 + s * 11]) << s;
    EXPECT_FALSE(m[10 + s * 11 + 10]) << s;
  }
  EXPECT_TRUE(m[m.size() - 11]);
}

TEST(Code128, RefusesCharactersOutsideItsSet) {
  EXPECT_THROW(Code128Symbols("tab\there"), EReportError);
}

TEST(Drawing, CheckBoxesAndShapesBecomeBitmapsOfTheirSize) {
  TfrView v;
  v.Kind = TfrObjectKind::CheckBox;
  v.Width = 12;
  v.Height = 12;
  v.Checked = true;
  pdf::TPdfBitmap b;
  ASSERT_TRUE(DrawViewBitmap(v, b));
  EXPECT_EQ(b.Width(), 48);
  int dark = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) dark += b.ScanLine(y)[x * 3] == 0;
  EXPECT_GT(dark, 20);
  v.Kind = TfrObjectKind::Memo;
  EXPECT_FALSE(DrawViewBitmap(v, b));
}

}  // namespace
}  // namespace ll::report
