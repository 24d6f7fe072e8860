#include "framework/db/field_defs.h"

#include <gtest/gtest.h>

namespace ll {
namespace {

struct NameCase {
  const char* a;
  const char* b;
  bool same;
};

class Names : public ::testing::TestWithParam<NameCase> {};

// Names fold ASCII letters only: the characters next to the letters in the code table differ
// from their neighbours by the same bit and must not be taken for one another.
TEST_P(Names, CompareIgnoringAsciiCase) {
  const NameCase& c = GetParam();
  EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(SameText(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    ::testing::Values(NameCase{"TotalDue", "totaldue", true}, NameCase{"TotalDue", "TOTALDUE", true},
                      NameCase{"", "", true}, NameCase{"Total", "TotalDue", false},
                      NameCase{"Total", "Totak", false}, NameCase{"@Name", "`name", false},
                      NameCase{"[A]", "{a}", false}, NameCase{"A^", "a~", false},
                      NameCase{"Z", "z", true}, NameCase{"_1", "\x7f\x11", false},
                      NameCase{"\xc4", "\xe4", false}, NameCase{"Caf\xc9", "caf\xc9", true},
                      NameCase{"a b", "A B", true}, NameCase{"a b", "A\x00B", false},
                      NameCase{"12345678", "12345678", true},
                      NameCase{"/srv/Ledger/Data/Inv", "/srv/ledger/data/INV", true},
                      NameCase{"/srv/ledger/data/a1", "/srv/ledger/data/a2", false},
                      NameCase{"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq", true},
                      NameCase{"abcdefgh@bcdefgh", "abcdefgh`bcdefgh", false},
                      NameCase{"abcdefgZ", "abcdefgz", true}));

// A list's version names its contents: it moves with every change, a copy carries it, and a
// list changed back by hand does not get an old version again.
TEST(FieldDefsVersion, NamesTheContents) {
  TFieldDefs defs;
  defs.Add("Name", TFieldType::ftString, 20);
  uint64_t v1 = defs.Version();
  EXPECT_NE(v1, 0u);
  const TFieldDefs& view = defs;
  EXPECT_EQ(view[0].Name, "Name");
  EXPECT_EQ(view.IndexOf("NAME"), 0);
  EXPECT_EQ(defs.Version(), v1);  // reading changes nothing

  TFieldDefs copy = defs;
  EXPECT_EQ(copy.Version(), v1);
  copy.Add("City", TFieldType::ftString, 20);
  EXPECT_NE(copy.Version(), v1);
  EXPECT_EQ(defs.Version(), v1);

  defs[0].Name = "Other";  // writable access counts as a change
  uint64_t v2 = defs.Version();
  EXPECT_NE(v2, v1);
  defs.Find("Other")->Name = "Name";
  EXPECT_NE(defs.Version(), v2);
  EXPECT_NE(defs.Version(), v1);
  uint64_t v3 = defs.Version();
  for (auto& d : defs) d.Size = 5;
  EXPECT_NE(defs.Version(), v3);
  uint64_t v4 = defs.Version();
  defs.Delete(0);
  EXPECT_NE(defs.Version(), v4);
  uint64_t v5 = defs.Version();
  defs.Clear();
  EXPECT_NE(defs.Version(), v5);
}

TEST(FieldDefsVersion, UniqueNamesFollowChanges) {
  TFieldDefs defs;
  EXPECT_TRUE(defs.NamesUnique());
  defs.Add("Name", TFieldType::ftString, 20);
  defs.Add("City", TFieldType::ftString, 20);
  EXPECT_TRUE(defs.NamesUnique());
  defs.Add("NAME", TFieldType::ftInteger);
  EXPECT_FALSE(defs.NamesUnique());
  EXPECT_EQ(defs.IndexOf("name"), 0);  // the first of equal names
  defs[2].Name = "Count";
  EXPECT_TRUE(defs.NamesUnique());
}

}  // namespace
}  // namespace ll
