// Plain single-table queries opened as their base table: the same rows as materialising them,
// editing through RequestLive, and narrowing the WHERE through indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include <unistd.h>

#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/index_probe.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/format_settings.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

class LiveQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSqlEngine();
    // Date texts in the SQL below are read with the short date format, as every date text is.
    ll::Formats().ShortDateFormat = "yyyy/MM/dd";
    folder_ = (std::filesystem::temp_directory_path() /
               ("livequery_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    database_.SetDatabaseName(folder_);
    database_.Open();
    memory_.SetDatabaseName("MEMORY");
    memory_.Open();
  }
  void TearDown() override {
    memory_.Close();
    database_.Close();
    std::filesystem::remove_all(folder_);
    ll::ResetFormats();
  }

  void Exec(const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(sql);
    q.ExecSQL();
  }

  void MakeInvoices() {
    Exec("CREATE TABLE INVOICE (\"INDEX\" AUTOINC, Number INTEGER, Customer INTEGER, "
         "TotalDue CURRENCY, \"Open\" LOGICAL)");
    Exec("CREATE INDEX ByNumber ON INVOICE (Number)");
    const char* rows[] = {"(1, 1, 10.25, True)", "(2, 1, 20, False)", "(3, 2, 5, True)",
                          "(4, 1, 7.5, True)"};
    for (const char* r : rows)
      Exec(std::string("INSERT INTO INVOICE (Number, Customer, TotalDue, \"Open\") VALUES ") + r);
  }

  // Rows of a dataset as text: each field's text or "-" for null, fields joined by "|".
  static std::vector<std::string> Rows(TDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      std::string line;
      for (int k = 0; k < ds.FieldCount(); ++k) {
        TField* f = ds.Fields(k);
        line += (k ? "|" : "") + (f->IsNull() ? std::string("-") : f->AsString());
      }
      out.push_back(line);
    }
    return out;
  }

  std::vector<int> Numbers(TDataSet& ds) {
    std::vector<int> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("Number")->AsInteger());
    return out;
  }


 public:
  const std::string& Folder() const { return folder_; }

 protected:
  std::string folder_;
  TTarnDatabase database_;
  TTarnDatabase memory_;
};

// ---- the same rows as the materialised result

// A table with every kind of value a query filters and sorts on: mixed-case and empty texts,
// nulls, negative numbers, currency, dates and date-times, Booleans and a memo.
void FillItems(LiveQueries* t, const std::function<void(const std::string&)>& exec) {
  exec("CREATE TABLE ITEMS (\"INDEX\" AUTOINC, Name STRING(12), City STRING(12), Qty INTEGER, "
       "Small SMALLINT, Price FLOAT, Amount CURRENCY, Due DATE, Stamp DATETIME, Flag LOGICAL, "
       "Note MEMO)");
  for (const char* idx : {"CREATE INDEX ByQty ON ITEMS (Qty)", "CREATE INDEX ByName ON ITEMS (Name)",
                          "CREATE INDEX ByAmount ON ITEMS (Amount)", "CREATE INDEX ByDue ON ITEMS (Due)",
                          "CREATE INDEX BySmall ON ITEMS (Small DESC)",
                          "CREATE INDEX BySmallUp ON ITEMS (Small, Qty)",
                          "CREATE INDEX ByPrice ON ITEMS (Price)", "CREATE INDEX ByFlag ON ITEMS (Flag)",
                          "CREATE INDEX ByStamp ON ITEMS (Stamp)",
                          "CREATE INDEX ByNameNoCase ON ITEMS (Name NOCASE)"})
    exec(idx);
  // Held open while filling, so the inserts share one open table.
  TTarnTable hold;
  hold.SetDatabaseName(t->Folder());
  hold.SetTableName("ITEMS");
  hold.Open();
  std::mt19937 rng(7);
  const char* names[] = {"'smith'", "'Smith'", "'SMITH'", "'brown'", "'Brown'", "'_x'",
                         "'a b'",   "'Zed'",   "NULL",    "'b'",     "'B'"};
  const char* cities[] = {"'Leeds'", "'leeds'", "'York'", "NULL", "'Hull'"};
  for (int k = 0; k < 240; ++k) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::ostringstream v;
    v << "INSERT INTO ITEMS (Name, City, Qty, Small, Price, Amount, Due, Stamp, Flag, Note) VALUES ("
      << names[pick(11)] << ", " << cities[pick(5)] << ", "
      << (pick(9) == 0 ? std::string("NULL") : std::to_string(pick(26) - 5)) << ", "
      << std::to_string(pick(7) - 3) << ", " << (pick(10) == 0 ? 0.5 * pick(5) : 0.5 * pick(12))
      << ", " << (pick(8) == 0 ? std::string("NULL") : std::to_string(pick(3000) / 100.0).substr(0, 5))
      << ", '2024-0" << 1 + pick(3) << "-1" << pick(10) << "', '2024-0" << 1 + pick(3) << "-1"
      << pick(10) << "', " << (pick(5) == 0 ? "NULL" : (pick(2) ? "True" : "False")) << ", "
      << (pick(3) == 0 ? "NULL" : (pick(2) ? "'note a'" : "'other'")) << ")";
    exec(v.str());
  }
}

struct SameRowsCase {
  const char* list;  // after SELECT
  const char* rest;  // after FROM
};

const SameRowsCase kSameRows[] = {
    {"*", "ITEMS"},
    {"Name, Qty", "ITEMS WHERE Qty = 3"},
    {"*", "ITEMS WHERE Qty > 2.5 ORDER BY Qty DESC"},
    {"ITEMS.\"INDEX\", Small", "ITEMS WHERE Small < 100000"},
    {"Name, Small", "ITEMS WHERE Small = -2"},
    {"Name, Small", "ITEMS WHERE Small >= 2 ORDER BY Small DESC"},
    {"Name, Amount", "ITEMS WHERE Amount = 10.25"},
    {"Name, Amount", "ITEMS WHERE Amount BETWEEN 5 AND 20.5 ORDER BY Amount, Name"},
    {"*", "ITEMS WHERE Due BETWEEN '2024-02-01' AND '2024-02-29' ORDER BY Due DESC, Name"},
    {"Name, Due", "ITEMS WHERE '2024-03-11' <= Due"},
    {"Name, Stamp", "ITEMS WHERE Stamp >= '2024-02-15' ORDER BY Stamp"},
    {"Name", "ITEMS WHERE Name = 'smith'"},
    {"Name, City", "ITEMS WHERE Name > 'b' ORDER BY Name"},
    {"Name, City", "ITEMS WHERE Name = '' OR Name IS NULL"},
    {"DISTINCT City", "ITEMS"},
    {"DISTINCT Name, City", "ITEMS WHERE Qty >= 0 ORDER BY City DESC"},
    {"TOP 5, 3 Name, Qty", "ITEMS ORDER BY Qty, Name"},
    {"TOP 7 *", "ITEMS WHERE Flag = True"},
    {"TOP 4, 2 City", "ITEMS"},
    {"DISTINCT TOP 3 City", "ITEMS ORDER BY City"},
    {"Name AS City, City", "ITEMS WHERE City IS NULL"},
    {"Qty AS Q, Name", "ITEMS WHERE 3 < Qty ORDER BY Q"},
    {"*", "ITEMS WHERE Qty IS NULL OR Qty = 1"},
    {"*", "ITEMS WHERE Qty IS NULL"},
    {"*", "ITEMS WHERE Qty = NULL"},
    {"Name, Price", "ITEMS WHERE Price <= 3 AND Name LIKE '%m%' ORDER BY Price DESC, Name DESC"},
    {"Name", "ITEMS WHERE ITEMS.\"INDEX\" BETWEEN 10 AND 20"},
    {"Note, Name", "ITEMS WHERE Note LIKE 'n%' ORDER BY Name"},
    {"*", "ITEMS WHERE Small > 2 AND Qty < 10 ORDER BY City"},
    {"City", "ITEMS ORDER BY City"},
    {"Name, Flag", "ITEMS WHERE Flag IS NULL"},
    {"Name", "ITEMS WHERE Qty BETWEEN 10 AND 2"},
    {"Name, Qty", "ITEMS WHERE Qty NOT BETWEEN 0 AND 15 ORDER BY Name DESC"},
    {"Name, Qty", "ITEMS WHERE Qty IN (3, 5) AND Name <> 'Zed'"},
};

class SameRows : public LiveQueries, public ::testing::WithParamInterface<SameRowsCase> {};

TEST_P(SameRows, AsTheMaterialisedResult) {
  FillItems(this, [&](const std::string& sql) { Exec(sql); });
  const SameRowsCase& c = GetParam();
  SCOPED_TRACE(std::string("SELECT ") + c.list + " FROM " + c.rest);
  TTarnQuery live;
  live.SetDatabaseName(folder_);
  live.SetRequestLive(true);
  live.SQL().SetText(std::string("SELECT ") + c.list + " FROM " + c.rest);
  live.Open();
  EXPECT_TRUE(live.CanModify()) << "opened materialised";
  // INTO makes the same select materialise (and shows its rows as before).
  TTarnQuery copy;
  copy.SetDatabaseName(folder_);
  copy.SetRequestLive(true);
  copy.SQL().SetText(std::string("SELECT ") + c.list + " INTO MEMORY LIVECOPY FROM " + c.rest);
  copy.Open();
  EXPECT_FALSE(copy.CanModify());
  ASSERT_EQ(live.FieldCount(), copy.FieldCount());
  for (int k = 0; k < live.FieldCount(); ++k) {
    TField* a = live.Fields(k);
    TField* b = copy.Fields(k);
    EXPECT_EQ(a->FieldName(), b->FieldName());
    ll::TFieldType ta = a->DataType() == ll::TFieldType::ftAutoInc ? ll::TFieldType::ftInteger
                                                                   : a->DataType();
    EXPECT_EQ(ta, b->DataType()) << a->FieldName();
  }
  std::vector<std::string> want = Rows(copy);
  EXPECT_EQ(Rows(live), want);
  EXPECT_EQ(live.RecordCount(), static_cast<int>(want.size()));
}

INSTANTIATE_TEST_SUITE_P(Queries, SameRows, ::testing::ValuesIn(kSameRows));

// ---- editing

TEST_F(LiveQueries, LiveEditsShowInTablesAndTablePostsShowInTheQuery) {
  MakeInvoices();
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SetRequestLive(true);
  q.SQL().SetText("SELECT * FROM INVOICE WHERE Customer = 1 ORDER BY INVOICE.NUMBER");
  q.Open();
  ASSERT_TRUE(q.CanModify());
  EXPECT_EQ(Numbers(q), (std::vector<int>{1, 2, 4}));
  TTarnTable t;
  t.SetDatabaseName(folder_);
  t.SetTableName("INVOICE");
  t.Open();

  // Edit through the query, seen by the table.
  ASSERT_TRUE(q.Locate("Number", {TVariant(2)}, 0));
  q.Edit();
  q.FieldByName("TotalDue")->SetValue(TVariant(99.5));
  q.Post();
  ASSERT_TRUE(t.Locate("Number", {TVariant(2)}, 0));
  EXPECT_DOUBLE_EQ(t.FieldByName("TotalDue")->AsFloat(), 99.5);

  // A table post that makes a record qualify shows in the query after scrolling.
  ASSERT_TRUE(t.Locate("Number", {TVariant(3)}, 0));
  t.Edit();
  t.FieldByName("Customer")->SetValue(TVariant(1));
  t.Post();
  EXPECT_EQ(Numbers(q), (std::vector<int>{1, 2, 3, 4}));

  // Insert and delete through the query.
  q.Append();
  q.FieldByName("Number")->SetValue(TVariant(0));
  q.FieldByName("Customer")->SetValue(TVariant(1));
  q.Post();
  EXPECT_EQ(Numbers(q), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(t.RecordCount(), 5);
  ASSERT_TRUE(q.Locate("Number", {TVariant(1)}, 0));
  q.Delete();
  EXPECT_EQ(Numbers(q), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_FALSE(t.Locate("Number", {TVariant(1)}, 0));
  EXPECT_EQ(t.RecordCount(), 4);

  // A record edited out of the condition leaves the query.
  ASSERT_TRUE(q.Locate("Number", {TVariant(4)}, 0));
  q.Edit();
  q.FieldByName("Customer")->SetValue(TVariant(2));
  q.Post();
  EXPECT_EQ(Numbers(q), (std::vector<int>{0, 2, 3}));
}

TEST_F(LiveQueries, QueriesWithoutRequestLiveAndMaterialisedResultsRefuseEdits) {
  MakeInvoices();
  struct Case {
    const char* sql;
    bool requestLive;
  };
  const Case cases[] = {
      {"SELECT * FROM INVOICE WHERE Customer = 1", false},
      {"SELECT Number, TotalDue * 2 AS Twice FROM INVOICE", true},
      {"SELECT Customer, SUM(TotalDue) AS S FROM INVOICE GROUP BY Customer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SetRequestLive(c.requestLive);
    q.SQL().SetText(c.sql);
    q.Open();
    EXPECT_FALSE(q.CanModify());
    try {
      q.Edit();
      FAIL() << "edit allowed";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot modify a read-only dataset");
    }
    EXPECT_THROW(q.Append(), std::exception);
    EXPECT_THROW(q.Delete(), std::exception);
  }
  TTarnTable t;
  t.SetDatabaseName(folder_);
  t.SetTableName("INVOICE");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(LiveQueries, AReadOnlyQueryOpenedFirstLeavesTheTableWritable) {
  MakeInvoices();
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT * FROM INVOICE");
  q.Open();
  ASSERT_FALSE(q.CanModify());
  TTarnTable t;
  t.SetDatabaseName(folder_);
  t.SetTableName("INVOICE");
  t.Open();
  ASSERT_TRUE(t.CanModify());
  t.First();
  t.Edit();
  t.FieldByName("Number")->SetValue(TVariant(11));
  t.Post();
  q.First();
  EXPECT_EQ(q.FieldByName("Number")->AsInteger(), 11);
}

TEST_F(LiveQueries, ClosingTheQueryReleasesTheTable) {
  MakeInvoices();
  {
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText("SELECT Number, TotalDue FROM INVOICE WHERE Number > 1 ORDER BY TotalDue");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    q.Close();
  }
  // A busy table could not be dropped.
  EXPECT_NO_THROW(Exec("DROP TABLE INVOICE"));
}

TEST_F(LiveQueries, ParametersAndFieldOrderFollowTheSelectList) {
  MakeInvoices();
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT TotalDue AS Due, Number FROM INVOICE WHERE Customer = :C ORDER BY Due");
  q.ParamByName("C").SetAsInteger(1);
  q.Open();
  ASSERT_EQ(q.FieldCount(), 2);
  EXPECT_EQ(q.Fields(0)->FieldName(), "Due");
  EXPECT_EQ(q.Fields(1)->FieldName(), "Number");
  EXPECT_EQ(Numbers(q), (std::vector<int>{4, 1, 2}));
}

// ---- opening the same text again with other parameter values

// One query object opened again and again (its statement kept between opens) shows, each time,
// exactly what a fresh query shows for the same parameter values, also when a value's type
// changes, a value becomes null, or a parameter becomes part of another literal.
struct ReopenCase {
  const char* sql;
  std::vector<std::vector<std::pair<std::string, ll::TVariant>>> opens;  // values per open
  bool keeps;  // whether the statement is kept between opens of the same types
};

class Reopen : public LiveQueries, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(Reopen, ShowsWhatAFreshQueryShows) {
  MakeInvoices();
  // The application keeps its tables open, so the table stays in one opening between the opens.
  TTarnTable hold;
  hold.SetDatabaseName(folder_);
  hold.SetTableName("INVOICE");
  hold.Open();
  const ReopenCase& c = GetParam();
  SCOPED_TRACE(c.sql);
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText(c.sql);
  auto set = [](TTarnQuery& query, const std::vector<std::pair<std::string, ll::TVariant>>& vs) {
    for (const auto& [name, v] : vs) {
      // Typed as the value is: integers as Integer (Largeint past 32 bits), floats as Float,
      // texts as String, no value as a null Integer.
      TParam& p = query.ParamByName(name);
      if (v.IsNull()) {
        p.Clear();
        p.DataType = ll::TFieldType::ftInteger;
        continue;
      }
      p.SetValue(v);
      std::string text = v.AsString();
      bool digits = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
      bool number = !text.empty() && text.find_first_not_of("-0123456789.") == std::string::npos;
      if (name == "S")
        p.DataType = ll::TFieldType::ftString;
      else if (digits)
        p.DataType = text.size() > 9 ? ll::TFieldType::ftLargeint : ll::TFieldType::ftInteger;
      else if (number)
        p.DataType = ll::TFieldType::ftFloat;
      else
        p.DataType = ll::TFieldType::ftString;
    }
  };
  const void* kept = nullptr;
  for (size_t k = 0; k < c.opens.size(); ++k) {
    SCOPED_TRACE("open " + std::to_string(k));
    // The rows, or the error the open raised.
    auto shown = [](TTarnQuery& query) {
      try {
        query.Open();
      } catch (const std::exception& e) {
        return std::vector<std::string>{std::string("error: ") + e.what()};
      }
      return Rows(query);
    };
    set(q, c.opens[k]);
    TTarnQuery fresh;
    fresh.SetDatabaseName(folder_);
    fresh.SQL().SetText(c.sql);
    set(fresh, c.opens[k]);
    EXPECT_EQ(shown(q), shown(fresh));
    if (c.keeps) {
      if (k == 0) kept = q.Prepared().get();
      EXPECT_NE(q.Prepared().get(), nullptr);
      EXPECT_EQ(q.Prepared().get(), kept) << "parsed again";
    }
    q.Close();
  }
}

using V = ll::TVariant;
INSTANTIATE_TEST_SUITE_P(
    Queries, Reopen,
    ::testing::Values(
        ReopenCase{"SELECT * FROM INVOICE WHERE Number = :ID",
                   {{{"ID", V(1)}}, {{"ID", V(3)}}, {{"ID", V(99)}}, {{"ID", V(4)}}},
                   true},
        ReopenCase{"SELECT Number FROM INVOICE WHERE (Customer = :C) AND (TotalDue > :T)",
                   {{{"C", V(1)}, {"T", V(8.0)}},
                    {{"C", V(2)}, {"T", V(1.0)}},
                    {{"C", V(1)}, {"T", V(100.0)}}},
                   true},
        ReopenCase{"SELECT Number FROM INVOICE WHERE Number BETWEEN :A AND :B",
                   {{{"A", V(2)}, {"B", V(3)}}, {{"A", V(1)}, {"B", V(4)}}, {{"A", V(3)}, {"B", V(1)}}},
                   true},
        // Types that change between opens: integer, text (no common type with a number: an
        // error either way), float, a number past 32 bits, null.
        ReopenCase{"SELECT Number FROM INVOICE WHERE Number >= :ID",
                   {{{"ID", V(2)}},
                    {{"ID", V(std::string("x"))}},
                    {{"ID", V(1.5)}},
                    {{"ID", V(int64_t(5000000000))}},
                    {{"ID", V()}},
                    {{"ID", V(4)}}},
                   false},
        // The parameter becomes part of a negative number.
        ReopenCase{"SELECT Number FROM INVOICE WHERE Number > -:ID",
                   {{{"ID", V(2)}}, {{"ID", V(3)}}, {{"ID", V(0)}}},
                   false},
        // ... also when the first value reads the same negated.
        ReopenCase{"SELECT Number FROM INVOICE WHERE Number > -:ID",
                   {{{"ID", V(0)}}, {{"ID", V(2)}}, {{"ID", V(-3)}}},
                   false},
        ReopenCase{"SELECT TOP 1 Number FROM INVOICE WHERE Customer = :C",
                   {{{"C", V(1)}}, {{"C", V(2)}}},
                   true},
        // The clock is read again on each open of a statement that asks for the date.
        ReopenCase{"SELECT Number FROM INVOICE WHERE (Customer = :C) AND "
                   "(CURRENT_DATE > TODATE('2000-01-01', 'YYYY-MM-DD'))",
                   {{{"C", V(1)}}, {{"C", V(2)}}},
                   true},
        ReopenCase{"SELECT Number, TotalDue FROM INVOICE WHERE Customer = :C ORDER BY TotalDue",
                   {{{"C", V(1)}}, {{"C", V(2)}}, {{"C", V(1)}}},
                   false}));

// A kept statement is not used once the table has changed: a field added between two opens
// shows, and closing the query lets the table go.
TEST_F(LiveQueries, AKeptStatementFollowsTheTablesNewFields) {
  MakeInvoices();
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT * FROM INVOICE WHERE Number = :ID");
  {
    TTarnTable hold;
    hold.SetDatabaseName(folder_);
    hold.SetTableName("INVOICE");
    hold.Open();
    q.ParamByName("ID").SetAsInteger(1);
    q.Open();
    q.Close();
    q.ParamByName("ID").SetAsInteger(2);
    q.Open();
    EXPECT_EQ(Numbers(q), std::vector<int>{2});
    q.Close();
  }
  Exec("ALTER TABLE INVOICE ADD Note STRING(20)");
  Exec("UPDATE INVOICE SET Note = 'n' || CAST(Number AS VARCHAR(5))");
  // Held open again by the application: the table is open, but in another opening.
  TTarnTable again;
  again.SetDatabaseName(folder_);
  again.SetTableName("INVOICE");
  again.Open();
  q.ParamByName("ID").SetAsInteger(3);
  q.Open();
  ASSERT_NE(q.FindField("Note"), nullptr);
  EXPECT_EQ(q.FieldByName("Note")->AsString(), "n3");
  q.Close();
  again.Close();
  EXPECT_NO_THROW(Exec("DROP TABLE INVOICE"));
}

// A kept statement serves only the database it was made for: the same text opened on another
// database shows that database's rows, and back again the first's.
TEST_F(LiveQueries, AKeptStatementIsNotUsedOnAnotherDatabase) {
  MakeInvoices();
  auto exec = [](const std::string& database, const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(database);
    q.SQL().SetText(sql);
    q.ExecSQL();
  };
  exec("MEMORY", "CREATE TABLE INVOICE (Number INTEGER, Customer INTEGER)");
  exec("MEMORY", "INSERT INTO INVOICE (Number, Customer) VALUES (30, 1)");
  TTarnTable hold;
  hold.SetDatabaseName(folder_);
  hold.SetTableName("INVOICE");
  hold.Open();
  TTarnQuery q;
  q.SQL().SetText("SELECT Number FROM INVOICE WHERE Customer = :C");
  q.ParamByName("C").SetAsInteger(1);
  for (const auto& [database, numbers] :
       {std::pair<std::string, std::vector<int>>{folder_, {1, 2, 4}},
        {folder_, {1, 2, 4}},
        {"MEMORY", {30}},
        {folder_, {1, 2, 4}}}) {
    SCOPED_TRACE(database);
    q.SetDatabaseName(database);
    q.Open();
    EXPECT_EQ(Numbers(q), numbers);
    q.Close();
  }
  exec("MEMORY", "DROP TABLE INVOICE");
}

// ---- narrowing through indexes

struct ProbeCase {
  const char* where;
  bool indexed;  // whether an index answers the conjunct
};

const ProbeCase kProbes[] = {
    {"Qty = 3", true},
    {"3 = Qty", true},
    {"Qty > 2.5", true},
    {"Qty <= -1", true},
    {"Qty BETWEEN 2 AND 4", true},
    {"Qty IS NULL", true},
    {"Qty = '3'", false},  // compared as text
    {"Small = 70000", true},
    {"Amount = 10.25", true},
    {"Price < 2", true},
    {"Due = '2024-02-12'", true},
    {"Due = 'not a date'", false},
    {"Stamp > '2024-02-01'", true},
    {"Flag = True", true},
    {"Name = 'smith'", true},
    {"Name > 'b'", false},  // text order is the locale's, not the index's
    {"Name IS NULL", false},
    {"City = 'York'", false},  // no index
    {"Qty NOT BETWEEN 2 AND 4", false},
    {"Qty + 0 = 3", false},
};

class Probes : public LiveQueries, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probes, CandidatesHoldEveryMatchingRecord) {
  FillItems(this, [&](const std::string& sql) { Exec(sql); });
  const ProbeCase& c = GetParam();
  SCOPED_TRACE(c.where);
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText(std::string("SELECT * FROM ITEMS WHERE ") + c.where);
  try {
    q.Open();
  } catch (const std::exception&) {
    ASSERT_FALSE(c.indexed);  // a constant that does not convert fails as before
    return;
  }
  TTarnCursor& cur = q.Cursor();
  ASSERT_TRUE(cur.sqlFilter);
  std::optional<TTarnSqlCandidates> cand;
  if (cur.sqlCandidates) cand = cur.sqlCandidates(q);
  EXPECT_EQ(cand.has_value(), c.indexed);
  if (!cand) return;
  // Every record the filter keeps is a candidate, and the candidates are far fewer than the
  // table wherever the condition is selective.
  std::vector<bool> isCandidate(cur.dm->RecordCount(), false);
  for (int32_t r : cand->Records) isCandidate[r] = true;
  int kept = 0;
  for (int r = 0; r < cur.dm->RecordCount(); ++r) {
    if (!cur.sqlFilter(q, r)) continue;
    ++kept;
    EXPECT_TRUE(isCandidate[r]) << "record " << r;
  }
  EXPECT_EQ(q.RecordCount(), kept);
  EXPECT_LE(static_cast<int>(cand->Records.size()), kept + cur.dm->RecordCount() / 4);
}

INSTANTIATE_TEST_SUITE_P(Conditions, Probes, ::testing::ValuesIn(kProbes));

// ---- the plan a statement gets: live or materialised, the index it runs in, the index that
// narrows its candidates

struct PlanCase {
  const char* sql;
  bool live;
  const char* order;  // the index the cursor runs in ("" the table's first)
  const char* probe;  // the index that gives the candidates ("" none)
  friend void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.sql; }
};

const PlanCase kPlans[] = {
    {"SELECT * FROM ITEMS", true, "", ""},
    {"SELECT Name, Qty FROM ITEMS WHERE Qty = 3", true, "", "ByQty"},
    {"SELECT * FROM ITEMS WHERE Qty > 2 AND Name = 'b'", true, "", "ByName"},
    {"SELECT * FROM ITEMS WHERE Name = 'b' AND Qty > 2", true, "", "ByName"},
    {"SELECT * FROM ITEMS WHERE Qty BETWEEN 1 AND 3 ORDER BY Name", true, "ByName", "ByQty"},
    {"SELECT * FROM ITEMS ORDER BY Qty DESC", true, "$_IDX_", ""},
    {"SELECT * FROM ITEMS ORDER BY Small DESC", true, "BySmall", ""},
    {"SELECT * FROM ITEMS ORDER BY Small, Qty", true, "BySmallUp", ""},
    {"SELECT * FROM ITEMS ORDER BY City", true, "$_IDX_", ""},
    {"SELECT * FROM ITEMS WHERE Small = 1 AND Qty = 2", true, "", "ByQty"},
    {"SELECT * FROM ITEMS WHERE City = 'York' ORDER BY Due", true, "ByDue", ""},
    {"SELECT * FROM ITEMS WHERE Qty IS NULL", true, "", "ByQty"},
    {"SELECT * FROM ITEMS WHERE Qty = 1 OR Qty = 2", true, "", ""},
    {"SELECT Qty AS Q, Name FROM ITEMS WHERE 3 < Qty ORDER BY Q", true, "ByQty", "ByQty"},
    {"SELECT DISTINCT City FROM ITEMS", true, "", ""},
    {"SELECT TOP 3 Name FROM ITEMS ORDER BY Name", true, "ByName", ""},
    {"SELECT * FROM ITEMS ORDER BY Note", false, "", ""},
    {"SELECT Name, Name FROM ITEMS", false, "", ""},
    {"SELECT Name || 'x' FROM ITEMS", false, "", ""},
    {"SELECT COUNT(*) FROM ITEMS", false, "", ""},
    {"SELECT City FROM ITEMS GROUP BY City", false, "", ""},
    {"SELECT * FROM ITEMS WHERE Qty IN (SELECT Qty FROM ITEMS WHERE Qty = 1)", false, "", ""},
    {"SELECT * FROM ITEMS A, ITEMS B WHERE A.Qty = B.Qty", false, "", ""},
    {"SELECT Name FROM ITEMS UNION SELECT City FROM ITEMS", false, "", ""},
    {"SELECT * FROM ITEMS WHERE Qty", false, "", ""},
    {"SELECT ITEMS.* FROM ITEMS", true, "", ""},
};

class Plans : public LiveQueries, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(Plans, AreTheOnesChosen) {
  FillItems(this, [&](const std::string& sql) { Exec(sql); });
  const PlanCase& c = GetParam();
  SCOPED_TRACE(c.sql);
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SetRequestLive(true);
  q.SQL().SetText(c.sql);
  try {
    q.Open();
  } catch (const std::exception&) {
    EXPECT_FALSE(c.live);
    return;
  }
  EXPECT_EQ(q.CanModify(), c.live);
  if (!c.live) return;
  TTarnCursor& cur = q.Cursor();
  std::string order = cur.indexNo > 0 ? cur.dm->IndexHeader(cur.indexNo).name : "";
  if (order.rfind("$_IDX_", 0) == 0) order = "$_IDX_";
  EXPECT_EQ(order, c.order);
  std::string probe;
  if (cur.sqlCandidates)
    if (std::optional<TTarnSqlCandidates> cand = cur.sqlCandidates(q))
      probe = cur.dm->IndexHeader(cand->IndexNo).name;
  EXPECT_EQ(probe, c.probe);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Plans, ::testing::ValuesIn(kPlans));

// ---- a sort on an unindexed column

// An open live result sorted through a temporary index, while statements write the table and
// the result is read every `readEvery` writes (0: only at the end): each reading shows the rows
// in the order of the table's current contents, whether the writes kept the index or dropped it.
class SortedLiveResult : public LiveQueries, public ::testing::WithParamInterface<int> {};

TEST_P(SortedLiveResult, FollowsWritesByOtherStatements) {
  MakeInvoices();
  std::map<int, int> due = {{1, 1025}, {2, 2000}, {3, 500}, {4, 750}};  // Number -> cents
  auto insert = [&](int number, int cents) {
    Exec("INSERT INTO INVOICE (Number, Customer, TotalDue) VALUES (" + std::to_string(number) +
         ", 1, " + std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
         std::to_string(cents % 10) + ")");
    due[number] = cents;
  };
  for (int n = 5; n <= 30; ++n) insert(n, (n * 37) % 900);
  auto expected = [&] {
    std::vector<std::pair<int, int>> rows;
    for (auto [number, cents] : due) rows.push_back({-cents, number});
    std::sort(rows.begin(), rows.end());
    std::vector<int> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
  };
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT Number, TotalDue FROM INVOICE ORDER BY TotalDue DESC, Number");
  q.Open();
  ll::TTarnDataManager& dm = *q.Cursor().dm;
  const int sortIndex = q.Cursor().indexNo;
  ASSERT_TRUE(dm.IndexHeader(sortIndex).IsTemporary());
  ASSERT_EQ(Numbers(q), expected());
  const int readEvery = GetParam();
  int next = 31;
  for (int w = 1; w <= 60; ++w) {
    if (w % 3 == 0) {
      insert(next++, (w * 53) % 900);
    } else if (w % 3 == 1) {
      int number = due.rbegin()->first - w % 5;
      if (due.count(number) == 0) number = due.begin()->first;
      int cents = (w * 71) % 900;
      Exec("UPDATE INVOICE SET TotalDue = " + std::to_string(cents / 100) + "." +
           std::to_string(cents % 100 / 10) + std::to_string(cents % 10) +
           " WHERE Number = " + std::to_string(number));
      due[number] = cents;
    } else {
      int number = std::next(due.begin(), static_cast<long>(w % due.size()))->first;
      Exec("DELETE FROM INVOICE WHERE Number = " + std::to_string(number));
      due.erase(number);
    }
    if (readEvery > 0 && w % readEvery == 0) ASSERT_EQ(Numbers(q), expected()) << "write " << w;
  }
  // Unread through the last writes, the index was left to be built again.
  if (readEvery == 0) EXPECT_FALSE(dm.IndexMaintained(sortIndex));
  EXPECT_EQ(Numbers(q), expected());
  EXPECT_EQ(q.RecordCount(), static_cast<int>(due.size()));
}

INSTANTIATE_TEST_SUITE_P(ReadEvery, SortedLiveResult, ::testing::Values(1, 7, 25, 0));

}  // namespace
}  // namespace ll::sql
