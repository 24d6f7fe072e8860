// The relational operators' results, row for row and in order: joins (keys with nulls,
// duplicates on both sides, outer joins without a match, keys of different kinds, text keys),
// ORDER BY (nulls, equal keys keeping their order, descending), GROUP BY, and output names.
//
// Joins without conditions on joined rows are worked out as tuples of input rows; an always-true
// extra ON condition or a WHERE condition across both tables makes the same join go row by row.
// Both ways must give the same rows in the same order, and both must match a plain model: left
// rows in stable key order (nulls first), each followed by its matches in their table order, an
// unmatched left row of an outer join in its place, unmatched right rows at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "engine/sql/memory_catalog.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/result_text.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/select_planner.h"

namespace ll::sql {
namespace {

using FT = TFieldType;
using Lines = std::vector<std::string>;

std::string Line(const TRow& row) {
  std::string line;
  for (size_t k = 0; k < row.size(); ++k) line += (k ? "|" : "") + CellText(row[k]);
  return line;
}

class Operators : public ::testing::Test {
 protected:
  void Exec(const std::string& sql) {
    TSQLScriptProcessor p(catalog_);
    p.ExecSQL(sql);
  }
  void Insert(const std::string& table, const TRow& row) {
    TTableLocation where;
    where.name = table;
    catalog_.OpenTable(where)->Append(row, std::vector<bool>(row.size(), true));
  }
  TRelation Open(const std::string& sql) {
    TSQLScriptProcessor p(catalog_);
    return p.Open(sql).cursor;
  }
  Lines Rows(const std::string& sql) {
    Lines out;
    for (const auto& row : Open(sql).rows) out.push_back(Line(row));
    return out;
  }
  // The native error a query raises (0: none).
  int ErrorOf(const std::string& sql) {
    try {
      Open(sql);
    } catch (const TarnTblException& e) {
      return e.NativeError();
    }
    return 0;
  }

  TMemoryCatalog catalog_;
};

// ---- joins against the model

// Integer keys with nulls and duplicates on both sides; `tag` is the row's place in its table.
class JoinModel : public Operators {
 protected:
  struct Rec {
    bool null;
    int64_t key;
    int tag;
  };

  void SetUp() override {
    Exec("CREATE TABLE L (K INTEGER, TAG INTEGER, N INTEGER)");
    Exec("CREATE TABLE R (K INTEGER, TAG INTEGER)");
    Exec("CREATE TABLE S (K INTEGER, TAG INTEGER)");
    std::mt19937 rng(7);
    auto fill = [&](const char* table, int count, int keys, std::vector<Rec>& recs, bool n) {
      for (int t = 0; t < count; ++t) {
        bool null = rng() % 7 == 0;
        int64_t key = static_cast<int64_t>(rng() % static_cast<unsigned>(keys));
        recs.push_back({null, key, t});
        TRow row{null ? TTarnValue::Null(FT::ftInteger) : TTarnValue::Integer(key),
                 TTarnValue::Integer(t)};
        if (n) row.push_back(TTarnValue::Integer(t % 5));
        Insert(table, row);
      }
    };
    fill("L", 120, 30, left_, true);
    fill("R", 90, 40, right_, false);  // keys 30..39 match no left row
    fill("S", 60, 30, third_, false);
  }

  static std::string Cell(const Rec* r) { return r ? std::to_string(r->tag) : ""; }
  static std::string KeyCell(const Rec* r) {
    return r && !r->null ? std::to_string(r->key) : "";
  }

  // The model's joined rows as (left, right) index pairs, -1 for the null side.
  static std::vector<std::pair<int, int>> Model(const std::vector<const Rec*>& left,
                                                const std::vector<Rec>& right, bool keepLeft,
                                                bool keepRight) {
    std::vector<int> lo(left.size());
    for (size_t k = 0; k < lo.size(); ++k) lo[k] = static_cast<int>(k);
    auto less = [&](const Rec* a, const Rec* b) {
      if (!a || a->null) return b && !b->null;
      return b && !b->null && a->key < b->key;
    };
    std::stable_sort(lo.begin(), lo.end(), [&](int a, int b) { return less(left[a], left[b]); });
    std::vector<std::pair<int, int>> out;
    std::vector<bool> used(right.size(), false);
    for (int i : lo) {
      bool matched = false;
      if (left[i] && !left[i]->null)
        for (size_t j = 0; j < right.size(); ++j)
          if (!right[j].null && right[j].key == left[i]->key) {
            out.push_back({i, static_cast<int>(j)});
            used[j] = matched = true;
          }
      if (!matched && keepLeft) out.push_back({i, -1});
    }
    if (keepRight)
      for (size_t j = 0; j < right.size(); ++j)
        if (!used[j]) out.push_back({-1, static_cast<int>(j)});
    return out;
  }

  std::vector<Rec> left_, right_, third_;
};

struct JoinKindCase {
  const char* kind;
  bool keepLeft, keepRight;
};

class JoinKinds : public JoinModel, public ::testing::WithParamInterface<JoinKindCase> {};

TEST_P(JoinKinds, TwoTablesMatchTheModelBothWays) {
  const auto& c = GetParam();
  std::vector<const Rec*> left;
  for (const auto& r : left_) left.push_back(&r);
  Lines expected;
  for (auto [i, j] : Model(left, right_, c.keepLeft, c.keepRight)) {
    const Rec* a = i < 0 ? nullptr : &left_[size_t(i)];
    const Rec* b = j < 0 ? nullptr : &right_[size_t(j)];
    expected.push_back(KeyCell(a) + "|" + Cell(a) + "|" + KeyCell(b) + "|" + Cell(b));
  }
  const std::string select = "SELECT L.K, L.TAG, R.K, R.TAG FROM L ";
  const std::string on = std::string(c.kind) + " JOIN R ON L.K = R.K";
  EXPECT_EQ(Rows(select + on), expected);
  // The same join row by row: an extra ON condition that always holds.
  EXPECT_EQ(Rows(select + on + " AND (L.N >= 0 OR L.N IS NULL)"), expected);
  // Mirrored key equality.
  EXPECT_EQ(Rows(select + std::string(c.kind) + " JOIN R ON R.K = L.K"), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JoinKinds,
                         ::testing::Values(JoinKindCase{"INNER", false, false},
                                           JoinKindCase{"LEFT", true, false},
                                           JoinKindCase{"RIGHT", false, true},
                                           JoinKindCase{"FULL", true, true}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(JoinModel, ChainOfJoinsMatchesTheModelWhicheverJoinGoesRowByRow) {
  // L INNER JOIN R, then LEFT JOIN S on the left table's key.
  std::vector<const Rec*> left;
  for (const auto& r : left_) left.push_back(&r);
  auto first = Model(left, right_, false, false);
  std::vector<const Rec*> middle;  // the key of each first-join row: L.K
  for (auto [i, j] : first) middle.push_back(&left_[size_t(i)]);
  Lines expected;
  for (auto [m, s] : Model(middle, third_, true, false)) {
    auto [i, j] = first[size_t(m)];
    const Rec* c = s < 0 ? nullptr : &third_[size_t(s)];
    expected.push_back(Cell(&left_[size_t(i)]) + "|" + Cell(&right_[size_t(j)]) + "|" + Cell(c));
  }
  const char* kVariants[] = {
      "SELECT L.TAG, R.TAG, S.TAG FROM L INNER JOIN R ON L.K = R.K LEFT JOIN S ON S.K = L.K",
      "SELECT L.TAG, R.TAG, S.TAG FROM L INNER JOIN R ON L.K = R.K AND R.TAG >= 0 "
      "LEFT JOIN S ON S.K = L.K",
      "SELECT L.TAG, R.TAG, S.TAG FROM L INNER JOIN R ON L.K = R.K "
      "LEFT JOIN S ON S.K = L.K AND (S.TAG >= 0 OR S.TAG IS NULL)",
      "SELECT L.TAG, R.TAG, S.TAG FROM L INNER JOIN R ON L.K = R.K LEFT JOIN S ON S.K = L.K "
      "WHERE L.TAG + R.TAG >= 0",
  };
  for (const char* sql : kVariants) EXPECT_EQ(Rows(sql), expected) << sql;
  // SELECT * keeps every column of every table, the null-extended ones null.
  TRelation all = Open(
      "SELECT * FROM L INNER JOIN R ON L.K = R.K LEFT JOIN S ON S.K = L.K");
  ASSERT_EQ(all.columns.size(), 7u);
  ASSERT_EQ(all.rows.size(), expected.size());
  for (size_t k = 0; k < all.rows.size(); ++k) {
    const TRow& row = all.rows[k];
    EXPECT_EQ(CellText(row[1]) + "|" + CellText(row[4]) + "|" + CellText(row[6]), expected[k]);
    EXPECT_EQ(row[5].isNull, row[6].isNull);
    if (row[6].isNull) {
      EXPECT_EQ(row[5].type, FT::ftInteger);
    }
  }
}

TEST_F(JoinModel, WhereAcrossBothTablesAndOnTheLeftTable) {
  // A WHERE condition on one table is applied to that table before joining; one across both
  // tables to each joined row: the same rows either way.
  Lines joined = Rows("SELECT L.TAG, R.TAG FROM L JOIN R ON L.K = R.K");
  Lines filtered;
  for (const auto& r : Open("SELECT L.TAG, R.TAG, L.N FROM L JOIN R ON L.K = R.K").rows)
    if (r[2].i == 2) filtered.push_back(CellText(r[0]) + "|" + CellText(r[1]));
  EXPECT_EQ(Rows("SELECT L.TAG, R.TAG FROM L JOIN R ON L.K = R.K WHERE L.N = 2"), filtered);
  EXPECT_EQ(Rows("SELECT L.TAG, R.TAG FROM L JOIN R ON L.K = R.K WHERE L.N + R.TAG * 0 = 2"),
            filtered);
  EXPECT_EQ(Rows("SELECT L.TAG, R.TAG FROM L JOIN R ON L.K = R.K WHERE L.TAG + R.TAG >= 0"),
            joined);
}

// ---- keys of other kinds

struct KeyKindCase {
  const char* name;
  const char* leftType;
  const char* rightType;
  std::vector<TTarnValue> leftKeys, rightKeys;
  Lines expected;  // "left tag|right tag" of SELECT ... ORDER BY nothing
};

class KeyKinds : public Operators, public ::testing::WithParamInterface<KeyKindCase> {};

TEST_P(KeyKinds, JoinBothWays) {
  const auto& c = GetParam();
  Exec(std::string("CREATE TABLE A (K ") + c.leftType + ", TAG INTEGER)");
  Exec(std::string("CREATE TABLE B (K ") + c.rightType + ", TAG INTEGER)");
  for (size_t k = 0; k < c.leftKeys.size(); ++k)
    Insert("A", {c.leftKeys[k], TTarnValue::Integer(static_cast<int64_t>(k))});
  for (size_t k = 0; k < c.rightKeys.size(); ++k)
    Insert("B", {c.rightKeys[k], TTarnValue::Integer(static_cast<int64_t>(k))});
  EXPECT_EQ(Rows("SELECT A.TAG, B.TAG FROM A LEFT JOIN B ON A.K = B.K"), c.expected);
  EXPECT_EQ(Rows("SELECT A.TAG, B.TAG FROM A LEFT JOIN B ON A.K = B.K AND A.TAG >= 0"),
            c.expected);
}

TTarnValue I(int64_t v) { return TTarnValue::Integer(v); }
TTarnValue F(double v) { return TTarnValue::Float(v); }
TTarnValue S(const char* v) { return TTarnValue::String(v); }
TTarnValue N(FT t) { return TTarnValue::Null(t); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeyKinds,
    ::testing::Values(
        // Integer against float compares in the common type: 2 = 2.0, 3 <> 3.5.
        KeyKindCase{"IntegerFloat", "INTEGER", "FLOAT", {I(3), I(2), N(FT::ftInteger), I(2)},
                    {F(2.0), F(3.5), F(2.0), N(FT::ftFloat)},
                    {"2|", "1|0", "1|2", "3|0", "3|2", "0|"}},
        // Small against large integers.
        KeyKindCase{"SmallintInteger", "SMALLINT", "INTEGER", {I(-1), I(7), I(7)},
                    {I(7), I(-1), I(8), I(7)},
                    {"0|1", "1|0", "1|3", "2|0", "2|3"}},
        // Text keys: case matters for equality, lower case sorts first among equal letters.
        KeyKindCase{"Text", "STRING(10)", "STRING(10)",
                    {S("b"), S("B"), S("a"), N(FT::ftString), S("b")},
                    {S("B"), S("b"), S("b"), S("c")},
                    {"3|", "2|", "0|1", "0|2", "4|1", "4|2", "1|0"}},
        // Float keys with negative zero (equal to zero).
        KeyKindCase{"Float", "FLOAT", "FLOAT", {F(0.0), F(-1.5), F(-0.0)},
                    {F(-0.0), F(0.0), F(-1.5)}, {"1|2", "0|0", "0|1", "2|0", "2|1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Operators, JoinOnKeysThatCannotBeComparedRaisesTheSameErrorBothWays) {
  Exec("CREATE TABLE A (K LOGICAL, TAG INTEGER)");
  Exec("CREATE TABLE B (K DATE, TAG INTEGER)");
  Insert("A", {TTarnValue::Boolean(true), I(0)});
  Insert("A", {TTarnValue::Boolean(false), I(1)});
  Insert("B", {TTarnValue::Date(45000), I(0)});
  Insert("B", {TTarnValue::Date(45001), I(1)});
  int tuple = ErrorOf("SELECT * FROM A JOIN B ON A.K = B.K");
  int rowByRow = ErrorOf("SELECT * FROM A JOIN B ON A.K = B.K AND A.TAG >= 0");
  EXPECT_EQ(tuple, rowByRow);
  EXPECT_EQ(tuple, 25);  // found when the condition is bound, before any row is read
}

// ---- ORDER BY

class OrderBy : public Operators {
 protected:
  void SetUp() override {
    Exec("CREATE TABLE T (A INTEGER, B FLOAT, C STRING(8), TAG INTEGER, D LARGEINT)");
    std::mt19937 rng(11);
    static const char* const kText[] = {"x", "X", "ab", "Ab", "aB", "b", ""};
    for (int t = 0; t < 200; ++t) {
      TRow row{rng() % 9 == 0 ? N(FT::ftInteger) : I(static_cast<int64_t>(rng() % 12)),
               rng() % 9 == 0 ? N(FT::ftFloat) : F(static_cast<double>(rng() % 8) / 4 - 0.5),
               rng() % 9 == 0 ? N(FT::ftString) : S(kText[rng() % 7]), I(t),
               // Spread far wider than the row count, with repeats and extremes.
               rng() % 9 == 0   ? N(FT::ftLargeint)
               : rng() % 5 == 0 ? TTarnValue::Integer(rng() % 2 ? INT64_MAX : INT64_MIN,
                                                      FT::ftLargeint)
                                : TTarnValue::Integer(static_cast<int64_t>(rng() % 7) * 1000000007 -
                                                          3000000000,
                                                      FT::ftLargeint)};
      rows_.push_back(row);
      Insert("T", row);
    }
  }
  // The model: a stable sort with nulls first (last when descending).
  Lines Model(const std::vector<std::pair<int, bool>>& keys) {
    std::vector<TRow> rows = rows_;
    TSqlFormatSettings fs;
    std::stable_sort(rows.begin(), rows.end(), [&](const TRow& x, const TRow& y) {
      for (auto [col, down] : keys) {
        int c = CompareForSort(x[size_t(col)], y[size_t(col)], fs);
        if (c != 0) return down ? c > 0 : c < 0;
      }
      return false;
    });
    Lines out;
    for (const auto& r : rows) out.push_back(Line(r));
    return out;
  }
  std::vector<TRow> rows_;
};

TEST_F(OrderBy, NullsFirstEqualKeysKeepTableOrder) {
  struct Case {
    const char* orderBy;
    std::vector<std::pair<int, bool>> keys;
  };
  const Case kCases[] = {
      {"A", {{0, false}}},
      {"A DESC", {{0, true}}},
      {"B", {{1, false}}},
      {"B DESC", {{1, true}}},
      {"C", {{2, false}}},
      {"C DESC", {{2, true}}},
      {"A DESC, B", {{0, true}, {1, false}}},
      {"C, A DESC, B", {{2, false}, {0, true}, {1, false}}},
      {"D", {{4, false}}},
      {"D DESC", {{4, true}}},
      {"TAG DESC", {{3, true}}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Rows(std::string("SELECT * FROM T ORDER BY ") + c.orderBy), Model(c.keys))
        << c.orderBy;
}

TEST_F(OrderBy, DistinctKeepsTheFirstOfEqualRows) {
  Lines rows = Rows("SELECT DISTINCT A FROM T");
  std::set<std::string> seen;
  Lines expected;
  for (const auto& r : rows_)
    if (seen.insert(CellText(r[0])).second) expected.push_back(CellText(r[0]));
  EXPECT_EQ(rows, expected);
}

// ---- GROUP BY

TEST_F(OrderBy, GroupsComeInKeyOrderWithCountAndSum) {
  // Groups in key order (null first); SUM adds in table order within a group.
  TSqlFormatSettings fs;
  const std::pair<const char*, size_t> kKeys[] = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 4}};
  for (auto [name, g] : kKeys) {
    std::vector<TRow> sorted = rows_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TRow& x, const TRow& y) {
      return CompareForSort(x[g], y[g], fs) < 0;
    });
    Lines expected;
    for (size_t k = 0; k < sorted.size();) {
      size_t end = k;
      int count = 0;
      double sum = 0;
      bool any = false;
      while (end < sorted.size() && CompareForSort(sorted[k][g], sorted[end][g], fs) == 0) {
        ++count;
        if (!sorted[end][1].isNull) {
          sum += sorted[end][1].d;
          any = true;
        }
        ++end;
      }
      expected.push_back(CellText(sorted[k][g]) + "|" + std::to_string(count) + "|" +
                         (any ? CellText(F(sum)) : std::string()));
      k = end;
    }
    const std::string n = name;
    EXPECT_EQ(Rows("SELECT " + n + ", COUNT(*) AS N, SUM(B) AS S FROM T GROUP BY " + n), expected)
        << n;
    // The same groups from whole rows (a sub-query in the select list may read the row).
    Lines whole = Rows("SELECT " + n + ", COUNT(*) AS N, SUM(B) AS S, (SELECT COUNT(*) FROM T) AS X "
                       "FROM T GROUP BY " + n);
    ASSERT_EQ(whole.size(), expected.size()) << n;
    for (size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(whole[k], expected[k] + "|200") << n;
  }
}

TEST_F(OrderBy, GroupingEdgeCases) {
  EXPECT_EQ(Rows("SELECT COUNT(*) AS N, SUM(A) AS S FROM T WHERE TAG < 0"), Lines{"0|"});
  EXPECT_EQ(Rows("SELECT A, COUNT(*) AS N FROM T WHERE TAG < 0 GROUP BY A"), Lines{});
  EXPECT_EQ(Rows("SELECT COUNT(*) AS N FROM T"), Lines{"200"});
  // Text groups: case makes different groups, lower case first.
  Lines text = Rows("SELECT C, COUNT(*) AS N FROM T WHERE C IN ('ab', 'Ab', 'aB') GROUP BY C");
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0].substr(0, 3), "ab|");
  EXPECT_EQ(text[1].substr(0, 3), "aB|");
  EXPECT_EQ(text[2].substr(0, 3), "Ab|");
  // Two group columns and HAVING over a group column and an aggregate.
  Lines two = Rows("SELECT A, C, COUNT(*) AS N FROM T GROUP BY A, C HAVING COUNT(*) > 1 AND A > 3");
  for (const auto& line : two) EXPECT_NE(line.substr(0, 2), "|") << line;
  EXPECT_EQ(Rows("SELECT UPPER(C) AS U FROM T WHERE C = 'x' GROUP BY C"), Lines{"X"});
}

// ---- output names

// The names as they were given before they were worked out through a set of names taken.
std::vector<std::string> QuadraticNames(std::vector<std::string> names) {
  for (size_t k = 0; k < names.size(); ++k) {
    auto clashes = [&](const std::string& name) {
      for (size_t j = 0; j < k; ++j)
        if (CompareTextIgnoringCase(names[j], name) == 0) return true;
      return false;
    };
    if (!clashes(names[k])) continue;
    std::string name = names[k] + "_1";
    int counter = 2;
    while (clashes(name)) name += std::to_string(counter++);
    names[k] = name;
  }
  return names;
}

TColumn Named(const std::string& name) {
  TColumn c;
  c.name = name;
  return c;
}

TEST(MakeColumnNamesUnique, Cases) {
  struct Case {
    std::vector<std::string> in, out;
  };
  const Case kCases[] = {
      {{"A", "B"}, {"A", "B"}},
      {{"A", "a", "A_1", "a"}, {"A", "a_1", "A_1_1", "a_12"}},
      {{"X", "X", "X", "X"}, {"X", "X_1", "X_12", "X_123"}},
      {{"Name", "NAME_1", "name"}, {"Name", "NAME_1", "name_12"}},
  };
  for (const auto& c : kCases) {
    std::vector<TColumn> columns;
    for (const auto& n : c.in) columns.push_back(Named(n));
    MakeColumnNamesUnique(columns);
    std::vector<std::string> names;
    for (const auto& col : columns) names.push_back(col.name);
    EXPECT_EQ(names, c.out);
    EXPECT_EQ(QuadraticNames(c.in), c.out);
  }
  // Random lists from a few clashing names give what the pairwise check gives.
  std::mt19937 rng(3);
  static const char* const kNames[] = {"a", "A", "a_1", "A_1", "a_12", "b", "B_1", "a_1_1"};
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> in;
    for (int k = 0, n = 1 + static_cast<int>(rng() % 12); k < n; ++k) in.push_back(kNames[rng() % 8]);
    std::vector<TColumn> columns;
    for (const auto& n : in) columns.push_back(Named(n));
    MakeColumnNamesUnique(columns);
    std::vector<std::string> names;
    for (const auto& col : columns) names.push_back(col.name);
    EXPECT_EQ(names, QuadraticNames(in));
  }
}

TEST_F(Operators, SelectStarOverAJoinNamesClashingColumnsApart) {
  Exec("CREATE TABLE A (K INTEGER, V INTEGER)");
  Exec("CREATE TABLE B (K INTEGER, v INTEGER)");
  Insert("A", {I(1), I(10)});
  Insert("B", {I(1), I(20)});
  TRelation r = Open("SELECT * FROM A JOIN B ON A.K = B.K");
  std::vector<std::string> names;
  for (const auto& c : r.columns) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"K", "V", "K_1", "v_1"}));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(Line(r.rows[0]), "1|10|1|20");
}

}  // namespace
}  // namespace ll::sql
