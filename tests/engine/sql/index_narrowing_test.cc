// Statements over stored tables find their rows through indexes and read record images
// directly: every answer must equal the one a full scan gives. Each case runs on a table with
// an index on every column and on a copy without indexes, and the results (rows, order, rows
// affected, table contents afterwards) must agree; with and without a table component holding
// the tables open, as the application's data module does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/exceptions.h"
#include "framework/core/format_settings.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

// Rows as text, one string per row (fields joined with "|", null shown as "<null>").
using Rows = std::vector<std::string>;

class IndexNarrowing : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    InstallSqlEngine();
    // Date texts in conditions are read with the short date format.
    savedDateFormat_ = ll::Formats().ShortDateFormat;
    ll::Formats().ShortDateFormat = "yyyy-MM-dd";
    folder_ = (std::filesystem::temp_directory_path() /
               ("narrowing_" + std::to_string(::getpid()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this))))
                  .string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    database_.SetDatabaseName(folder_);
    database_.Open();
    memory_.SetDatabaseName("MEMORY");
    memory_.Open();
    const char* columns =
        " (Id AUTOINC, I INTEGER, S SMALLINT, F FLOAT, C CURRENCY, D DATE, B LOGICAL, "
        "Name STRING(8), Note MEMO, PRIMARY KEY (Id))";
    Exec(std::string("CREATE TABLE T") + columns);
    Exec(std::string("CREATE TABLE U") + columns);
    for (const char* field : {"I", "S", "F", "C", "D", "B", "Name"})
      Exec(std::string("CREATE INDEX T_") + field + " ON T (" + field + ")");
    Exec("CREATE INDEX T_NameNoCase ON T (Name NOCASE)");
    // Values with duplicates, nulls, negative numbers, case variants and the edges of ranges.
    const char* rows[] = {
        "(5, 1, 2.5, 10, '2024-01-31', True, 'apple', 'a')",
        "(3, -2, NULL, 1.2345, '2024-02-15', False, 'Apple', NULL)",
        "(NULL, 7, 0.1, 1.2346, NULL, NULL, 'pear', 'p')",
        "(5, 300, -1, 0, '2024-02-01', True, NULL, NULL)",
        "(8, 1, 2.5, 99.99, '2024-01-01', False, 'APPLE', 'x')",
        "(-4, NULL, 1e10, -5.5, '2023-12-31', True, 'banana', 'b')",
        "(7, 2, 3, 10, '2024-03-01', False, 'b', NULL)",
        "(0, 0, 0, NULL, '2024-02-15', NULL, '', 'e')",
        "(2147483647, 32767, -0.5, 1000000, '2024-02-29', True, 'zz', 'z')",
        "(5, 1, 2.5, 10, '2024-01-31', True, 'apple', 'a')",
    };
    for (const char* r : rows)
      for (const char* t : {"T", "U"})
        Exec(std::string("INSERT INTO ") + t + " (I, S, F, C, D, B, Name, Note) VALUES " + r);
    if (GetParam()) {
      for (const char* t : {"T", "U"}) {
        held_.push_back(std::make_unique<TTarnTable>());
        held_.back()->SetDatabaseName(folder_);
        held_.back()->SetTableName(t);
        held_.back()->Open();
      }
    }
  }
  void TearDown() override {
    for (auto& t : held_) t->Close();
    memory_.Close();
    database_.Close();
    std::filesystem::remove_all(folder_);
    ll::Formats().ShortDateFormat = savedDateFormat_;
  }

  int Exec(const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(sql);
    q.ExecSQL();
    return q.RowsAffected();
  }
  Rows Select(const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(sql);
    q.Open();
    Rows out;
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int k = 0; k < q.FieldCount(); ++k) {
        TField* f = q.Fields(k);
        row += (k ? "|" : "") + (f->IsNull() ? std::string("<null>") : f->AsString());
      }
      out.push_back(row);
    }
    q.Close();
    return out;
  }

  std::string folder_, savedDateFormat_;
  TTarnDatabase database_, memory_;
  std::vector<std::unique_ptr<TTarnTable>> held_;
};

// Conditions over the indexed columns: every comparison kind, constants on either side, values
// that do and do not convert exactly to the column's type, nulls, and conjunctions.
const char* const kConditions[] = {
    "I = 5",
    "5 = I",
    "I < 5",
    "I <= 5",
    "I > 5",
    "I >= 5",
    "5 > I",
    "I BETWEEN 0 AND 7",
    "I BETWEEN 7 AND 0",
    "I NOT BETWEEN 0 AND 7",
    "I IS NULL",
    "I IS NOT NULL",
    "I = 5.5",
    "I < 5.5",
    "I = 5.0",
    "I > -4.5",
    "I = 2147483648",
    "I < 3000000000",
    "S = 70000",
    "S = 1",
    "S >= 300",
    "F = 2.5",
    "F < 0",
    "F IS NULL",
    "F = 0.1",
    "C = 10",
    "C > 1.2345",
    "C >= 1.2345",
    "C < 1.23455",
    "C BETWEEN 0 AND 10",
    "C IS NULL",
    "D = '2024-02-15'",
    "D BETWEEN '2024-01-01' AND '2024-02-01'",
    "D < '2024-01-31'",
    "D > '2024-02-28'",
    "D IS NULL",
    "B = True",
    "B = False",
    "B IS NULL",
    "Name = 'apple'",
    "Name = 'APPLE'",
    "Name = 'applesauce'",
    "Name = ''",
    "Name > 'b'",
    "Name <= 'apple'",
    "Name IS NULL",
    "Id = 3",
    "Id > 7",
    "Id BETWEEN 2 AND 4",
    "I = 5 AND Name = 'apple'",
    "I > 0 AND I < 8 AND F IS NULL",
    "I = 5 AND C = 0",
    "(I = 5) AND (B = True) AND (D BETWEEN '2024-01-01' AND '2024-12-31')",
    "I = 5 OR Name = 'pear'",
    "I = 5 AND Note = 'a'",
    "I = -4 AND S IS NULL",
    "I = 2147483647",
    "I = -2147483648",
    "S = -2",
    "S = 32767",
    "I = '5'",
    "I = 5 AND I = 8",
    "I = 8 AND I > 5",
    "I = 5 AND F = 2.5",
    "Id = 3 AND I = 3",
    "I = 0 AND Name = ''",
};

TEST_P(IndexNarrowing, SelectAgreesWithAScan) {
  for (const char* c : kConditions) {
    SCOPED_TRACE(c);
    std::string where = std::string(" WHERE ") + c;
    EXPECT_EQ(Select("SELECT * FROM T" + where), Select("SELECT * FROM U" + where));
    // Computed select lists and aggregates run over the same narrowed rows.
    EXPECT_EQ(Select("SELECT COUNT(*) AS N, SUM(C) AS S FROM T" + where),
              Select("SELECT COUNT(*) AS N, SUM(C) AS S FROM U" + where));
  }
}

TEST_P(IndexNarrowing, JoinsNarrowEachSideAlike) {
  EXPECT_EQ(Select("SELECT T.Id, U.Id FROM T INNER JOIN U ON (U.I = T.I) WHERE T.I = 5 AND "
                   "U.Name = 'apple'"),
            Select("SELECT U.Id, T.Id FROM U INNER JOIN T ON (T.I = U.I) WHERE U.I = 5 AND "
                   "T.Name = 'apple'"));
  EXPECT_EQ(Select("SELECT T.Id, U.Name FROM T LEFT JOIN U ON (U.I = T.S) WHERE T.C >= 10"),
            Select("SELECT U.Id, T.Name FROM U LEFT JOIN T ON (T.I = U.S) WHERE U.C >= 10"));
}

TEST_P(IndexNarrowing, GroupsReadTheColumnsTheyUse) {
  // Over a stored table a grouping fetches only the columns it reads; over a join it gets whole
  // rows. Both must give the same groups.
  Exec("CREATE TABLE K (KId INTEGER)");
  for (int k = 1; k <= 10; ++k) Exec("INSERT INTO K (KId) VALUES (" + std::to_string(k) + ")");
  EXPECT_EQ(Select("SELECT B, COUNT(*) AS N, SUM(C) AS S, MAX(Name) AS M, MIN(D) AS E FROM T "
                   "WHERE F IS NOT NULL GROUP BY B HAVING MIN(I) < 100"),
            Select("SELECT B, COUNT(*) AS N, SUM(C) AS S, MAX(Name) AS M, MIN(D) AS E "
                   "FROM T INNER JOIN K ON (K.KId = T.Id) WHERE F IS NOT NULL GROUP BY B "
                   "HAVING MIN(I) < 100"));
  EXPECT_EQ(Select("SELECT COUNT(*) AS N FROM T"), (Rows{"10"}));
  EXPECT_EQ(Select("SELECT COUNT(*) AS N FROM T WHERE Name = 'apple'"), (Rows{"2"}));
}

TEST_P(IndexNarrowing, UpdateAndDeleteAgreeWithAScan) {
  for (const char* c : kConditions) {
    SCOPED_TRACE(c);
    std::string where = std::string(" WHERE ") + c;
    EXPECT_EQ(Exec("UPDATE T SET F = F + 1, Name = 'u' || Name" + where),
              Exec("UPDATE U SET F = F + 1, Name = 'u' || Name" + where));
    EXPECT_EQ(Select("SELECT * FROM T ORDER BY Id"), Select("SELECT * FROM U ORDER BY Id"));
  }
  // Deleting moves the last record into the freed slot: several rows at once, then one by one.
  for (const char* c : {"C = 10", "I > 100", "Id = 2", "B IS NULL", "Id >= 9", "I < 1000"}) {
    SCOPED_TRACE(c);
    std::string where = std::string(" WHERE ") + c;
    EXPECT_EQ(Exec("DELETE FROM T" + where), Exec("DELETE FROM U" + where));
    EXPECT_EQ(Select("SELECT * FROM T ORDER BY Id"), Select("SELECT * FROM U ORDER BY Id"));
    EXPECT_EQ(Select("SELECT * FROM T"), Select("SELECT * FROM U"));
  }
}

TEST_P(IndexNarrowing, ChangedKeysAreFoundByTheirNewValues) {
  EXPECT_EQ(Exec("UPDATE T SET I = 42 WHERE I = 5"), 3);
  EXPECT_TRUE(Select("SELECT Id FROM T WHERE I = 5").empty());
  EXPECT_EQ(Select("SELECT Id FROM T WHERE I = 42"), (Rows{"1", "4", "10"}));
  EXPECT_EQ(Exec("DELETE FROM T WHERE I = 42"), 3);
  EXPECT_EQ(Exec("INSERT INTO T (I, Name) VALUES (42, 'new')"), 1);
  EXPECT_EQ(Select("SELECT I, Name FROM T WHERE I = 42"), (Rows{"42|new"}));
}

TEST_P(IndexNarrowing, TableComponentsSeeStatementChanges) {
  TTarnTable t;
  t.SetDatabaseName(folder_);
  t.SetTableName("T");
  t.SetIndexName("T_I");
  t.Open();
  EXPECT_EQ(Exec("UPDATE T SET Name = 'changed' WHERE I = 8"), 1);
  EXPECT_EQ(Exec("DELETE FROM T WHERE I = 7"), 1);
  EXPECT_EQ(Exec("INSERT INTO T (I, Name) VALUES (6, 'six')"), 1);
  t.Refresh();
  std::vector<std::string> seen;
  for (t.First(); !t.Eof(); t.Next())
    if (!t.FieldByName("I")->IsNull())
      seen.push_back(t.FieldByName("I")->AsString() + ":" + t.FieldByName("Name")->AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"-4:banana", "0:", "3:Apple", "5:apple", "5:",
                                            "5:apple", "6:six", "8:changed", "2147483647:zz"}));
  t.Close();
}

// Candidates found through an index are put back into table order by comparing their records;
// a table whose records are not cached (a handful held at a time) must give the same order as a
// scan does, however many candidates there are.
TEST_P(IndexNarrowing, CandidatesOfAnUncachedTableComeInTableOrder) {
  Exec("CREATE TABLE P (Code INTEGER, Grp INTEGER, PRIMARY KEY (Code))");
  Exec("CREATE INDEX P_Grp ON P (Grp)");
  for (int k = 0; k < 200; ++k)
    Exec("INSERT INTO P (Code, Grp) VALUES (" + std::to_string((k * 37) % 200) + ", " +
         std::to_string(k % 5) + ")");
  TTarnTable uncached;
  uncached.SetDatabaseName(folder_);
  uncached.SetTableName("P");
  uncached.SetCacheEnabled(false);
  if (GetParam()) uncached.Open();
  // A computed column keeps the result from showing the table itself; the second condition
  // cannot be narrowed, so it is a scan in table order.
  Rows narrowed = Select("SELECT Code, Grp + 0 AS G FROM P WHERE Grp = 1");
  Rows scanned = Select("SELECT Code, Grp + 0 AS G FROM P WHERE Grp + 0 = 1");
  EXPECT_EQ(narrowed.size(), 40u);
  EXPECT_EQ(narrowed, scanned);
  if (GetParam()) uncached.Close();
}

// One query opened again and again with new parameter values (its statement kept between the
// opens) shows what the same condition evaluated on every row of the table without indexes
// shows (a computed key is neither narrowed nor tested on the stored record): for the id
// column, integer fields of both widths, a null field, and values beyond the field's range. An
// edit through a live query that takes the record out of the condition takes it out of the view.
TEST_P(IndexNarrowing, ReopenedLookupsAgreeWithAScan) {
  auto query = [&](const std::string& sql) {
    auto q = std::make_unique<TTarnQuery>();
    q->SetDatabaseName(folder_);
    q->SQL().SetText(sql);
    return q;
  };
  auto rows = [](TTarnQuery& q) {
    Rows out;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int k = 0; k < q.FieldCount(); ++k)
        row += (k ? "|" : "") + (q.Fields(k)->IsNull() ? "<null>" : q.Fields(k)->AsString());
      out.push_back(row);
    }
    q.Close();
    return out;
  };
  const char* const fields[] = {"Id", "I", "S"};
  const int64_t values[] = {5, 2147483647, 8, -4, 0, 99, 2147483648LL, -2147483649LL, 300, 3, 5};
  for (const char* field : fields) {
    SCOPED_TRACE(field);
    std::string f = field;
    auto t = query("SELECT * FROM T WHERE " + f + " = :V");
    auto u = query("SELECT * FROM U WHERE " + f + " + 0 = :V");
    auto t2 = query("SELECT * FROM T WHERE (B = :B) AND (" + f + " = :V)");
    auto u2 = query("SELECT * FROM U WHERE (B = :B) AND (" + f + " + 0 = :V)");
    for (int64_t v : values) {
      SCOPED_TRACE(v);
      for (TTarnQuery* q : {t.get(), u.get(), t2.get(), u2.get()}) {
        TParam& p = q->ParamByName("V");
        p.SetValue(TVariant(v));
        p.DataType = v == int32_t(v) ? TFieldType::ftInteger : TFieldType::ftLargeint;
      }
      for (TTarnQuery* q : {t2.get(), u2.get()}) q->ParamByName("B").SetAsBoolean(true);
      EXPECT_EQ(rows(*t), rows(*u));
      EXPECT_EQ(rows(*t2), rows(*u2));
    }
  }
  auto t = query("SELECT * FROM T WHERE I = :V"), u = query("SELECT * FROM U WHERE I = :V");
  for (TTarnQuery* q : {t.get(), u.get()}) {
    q->SetRequestLive(true);
    q->ParamByName("V").SetAsInteger(5);
    q->Open();
    q->Edit();
    q->FieldByName("I")->SetAsInteger(6);
    q->Post();
    EXPECT_EQ(q->RecordCount(), 2);
    q->Close();
  }
  EXPECT_EQ(Select("SELECT * FROM T ORDER BY Id"), Select("SELECT * FROM U ORDER BY Id"));
  EXPECT_EQ(rows(*t), rows(*u));
}

INSTANTIATE_TEST_SUITE_P(HeldOpenOrNot, IndexNarrowing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TablesHeldOpen" : "TablesClosed";
                         });

// The checks a dataset's post makes also apply to rows written by statements.
class StatementWrites : public IndexNarrowing {};

TEST_P(StatementWrites, RequiredFieldsUniqueKeysAndPartialUpdates) {
  Exec("CREATE TABLE R (Id AUTOINC, Code INTEGER NOT NULL, Label STRING(4), PRIMARY KEY (Id))");
  Exec("CREATE UNIQUE INDEX R_Code ON R (Code)");
  EXPECT_EQ(Exec("INSERT INTO R (Code, Label) VALUES (1, 'abcdef')"), 1);
  EXPECT_EQ(Exec("INSERT INTO R (Code, Label) VALUES (2, 'b')"), 1);
  EXPECT_EQ(Exec("INSERT INTO R (Code, Label) VALUES (3, 'c')"), 1);
  // Strings are cut to the declared size, as a field object cuts them.
  EXPECT_EQ(Select("SELECT Label FROM R WHERE Code = 1"), (Rows{"abcd"}));
  try {
    Exec("INSERT INTO R (Label) VALUES ('x')");
    ADD_FAILURE() << "no error for a missing required field";
  } catch (const ll::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Field 'Code' must have a value"), std::string::npos)
        << e.what();
  }
  try {
    Exec("INSERT INTO R (Code) VALUES (2)");
    ADD_FAILURE() << "no error for a duplicate key";
  } catch (const ll::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("key violation"), std::string::npos) << e.what();
  }
  // The update stops at the row whose new key clashes; the rows before it stay changed.
  // (Codes 1, 2, 3 in id order: 1 becomes 4, then 2 would become 3, which row 3 holds.)
  EXPECT_THROW(Exec("UPDATE R SET Code = 5 - Code"), ll::Exception);
  EXPECT_EQ(Select("SELECT Id, Code FROM R ORDER BY Id"), (Rows{"1|4", "2|2", "3|3"}));
  // Through the index the rows come in table order too: 4 becomes 1, then 3 would become 2.
  EXPECT_THROW(Exec("UPDATE R SET Code = 5 - Code WHERE Code >= 3"), ll::Exception);
  EXPECT_EQ(Select("SELECT Id, Code FROM R ORDER BY Id"), (Rows{"1|1", "2|2", "3|3"}));
  // A value out of a small integer's range is refused as a field object refuses it.
  Exec("CREATE TABLE SM (Id AUTOINC, V SMALLINT)");
  EXPECT_THROW(Exec("INSERT INTO SM (V) VALUES (40000)"), ll::Exception);
  EXPECT_TRUE(Select("SELECT * FROM SM").empty());
}

// Values of another kind are stored as the field object stores them: a number in a currency
// field to four places, text in a logical field as a truth value, text in a memo as it is.
TEST_P(StatementWrites, ValuesOfAnotherKindTakeTheFieldsKind) {
  Exec("CREATE TABLE K (Id AUTOINC, C CURRENCY, L LOGICAL, M MEMO, PRIMARY KEY (Id))");
  struct Case {
    const char* c;
    const char* l;
    const char* m;
    const char* stored;
  };
  const Case cases[] = {
      {"1.23456789", "'True'", "'memo text'", "1.2346|True|memo text"},
      {"-0.00005", "' true '", "''", "-0.0001|True|<null>"},
      {"0.00015", "'yes'", "'x'", "0.0001|False|x"},
      {"-2.00025", "'FALSE'", "'two\nlines'", "-2.0003|False|two\r\nlines"},
      {"12345678.99995", "'tRUE'", "NULL", "12345678.9999|True|<null>"},
      {"7", "''", "'z'", "7|False|z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.c) + ", " + c.l + ", " + c.m);
    Exec("DELETE FROM K");
    Exec(std::string("INSERT INTO K (C, L, M) VALUES (") + c.c + ", " + c.l + ", " + c.m + ")");
    EXPECT_EQ(Select("SELECT C, L, M FROM K"), (Rows{c.stored}));
    // An update stores them alike.
    Exec("UPDATE K SET C = NULL, L = NULL, M = NULL");
    Exec(std::string("UPDATE K SET C = ") + c.c + ", L = " + c.l + ", M = " + c.m);
    EXPECT_EQ(Select("SELECT C, L, M FROM K"), (Rows{c.stored}));
  }
}

INSTANTIATE_TEST_SUITE_P(HeldOpenOrNot, StatementWrites, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TablesHeldOpen" : "TablesClosed";
                         });

}  // namespace
}  // namespace ll::sql
