// TTarnQuery running SQL through the installed engine over a folder database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/index/data_manager.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/currency.h"
#include "framework/core/format_settings.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

class QueryOverTables : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSqlEngine();
    folder_ = (std::filesystem::temp_directory_path() /
               ("tarnquery_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Connected components for the folder and for the memory database that holds result
    // tables, as the application keeps its database component connected. (A dataset that
    // makes its own temporary component currently frees the database manager twice on close.)
    database_.SetDatabaseName(folder_);
    database_.Open();
    memory_.SetDatabaseName("MEMORY");
    memory_.Open();
    // The rows below write their dates year first, as the statements read them.
    ll::Formats().ShortDateFormat = "yyyy-MM-dd";
    Exec("CREATE TABLE INVOICE (\"INDEX\" AUTOINC, Number INTEGER, Customer INTEGER, "
         "Job INTEGER, InvoiceDate DATE, IsQuote LOGICAL, TotalDue CURRENCY)");
    Exec("CREATE TABLE JOBS (\"INDEX\" AUTOINC, JobName STRING(20))");
    Exec("INSERT INTO JOBS (JobName) VALUES ('Roof')");
    FillInvoices();
  }
  // Invoices 1 to 4; 2 and 4 name no job that exists.
  void FillInvoices() {
    const char* rows[] = {"(1, 1, 1, '2024-01-31', False, 10.25)",
                          "(2, 1, 0, '2024-02-15', False, 20)",
                          "(3, 2, 1, '2024-02-20', True, 5)",
                          "(4, 2, 9, '2024-03-01', False, 7.5)"};
    for (const char* r : rows)
      Exec(std::string("INSERT INTO INVOICE (Number, Customer, Job, InvoiceDate, IsQuote, "
                       "TotalDue) VALUES ") + r);
  }
  void TearDown() override {
    ll::ResetFormats();
    memory_.Close();
    database_.Close();
    std::filesystem::remove_all(folder_);
  }

  void Exec(const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(sql);
    q.ExecSQL();
  }
  std::string folder_;
  TTarnDatabase database_;
  TTarnDatabase memory_;
};

TEST_F(QueryOverTables, DateParametersSelectThePeriodWhateverTheDateFormat) {
  ll::Formats().ShortDateFormat = "dd/MM/yyyy";
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText(
      "SELECT * FROM INVOICE WHERE (IsQuote=False) AND (InvoiceDate BETWEEN :DATEFROM AND "
      ":DATETO) ORDER BY INVOICE.NUMBER");
  TSqlFormatSettings iso;
  double from = 0, to = 0;
  ASSERT_TRUE(TryTextToDate("2024-01-31", iso, from));
  ASSERT_TRUE(TryTextToDate("2024-03-01", iso, to));
  q.ParamByName("DATEFROM").SetAsDate(from);
  q.ParamByName("DATETO").SetAsDate(to);
  q.Open();
  std::vector<int> numbers;
  for (q.First(); !q.Eof(); q.Next()) numbers.push_back(q.FieldByName("Number")->AsInteger());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 4}));
  q.Close();
  ll::ResetFormats();
}

// SQL LIKE and a dataset filter's like read a pattern the same way: "_" is one character, also
// an accented one of two bytes, and "%" any run of them.
TEST_F(QueryOverTables, LikeInSqlAndInAFilterAgreeCharacterByCharacter) {
  Exec("CREATE TABLE PEOPLE (\"INDEX\" AUTOINC, Name STRING(20))");
  for (const char* name : {"Jos\xC3\xA9", "Jose", "Josef", "Zo\xC3\xAB", "\xC3\x89mile", "emile"})
    Exec(std::string("INSERT INTO PEOPLE (Name) VALUES ('") + name + "')");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;  // in byte order
  };
  const Case cases[] = {
      {"Jos_", {"Jos\xC3\xA9", "Jose"}},
      {"Jos__", {"Josef"}},
      {"Zo_", {"Zo\xC3\xAB"}},
      {"_mile", {"\xC3\x89mile", "emile"}},
      {"%\xC3\xA9", {"Jos\xC3\xA9"}},
      {"%_", {"Jos\xC3\xA9", "Jose", "Josef", "Zo\xC3\xAB", "\xC3\x89mile", "emile"}},
  };
  for (const Case& c : cases) {
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(std::string("SELECT Name FROM PEOPLE WHERE Name LIKE '") + c.pattern + "'");
    q.Open();
    std::vector<std::string> sql;
    for (q.First(); !q.Eof(); q.Next()) sql.push_back(q.FieldByName("Name")->AsString());
    q.Close();
    std::vector<std::string> expected = c.names;
    std::sort(expected.begin(), expected.end());
    std::sort(sql.begin(), sql.end());
    EXPECT_EQ(sql, expected) << "SQL " << c.pattern;

    TTarnTable t;
    t.SetDatabaseName(folder_);
    t.SetTableName("PEOPLE");
    t.Open();
    t.SetFilter(std::string("Name like '") + c.pattern + "'");
    t.SetFiltered(true);
    std::vector<std::string> filtered;
    for (t.First(); !t.Eof(); t.Next()) filtered.push_back(t.FieldByName("Name")->AsString());
    t.Close();
    std::sort(filtered.begin(), filtered.end());
    EXPECT_EQ(filtered, expected) << "filter " << c.pattern;
  }
}

TEST_F(QueryOverTables, SumOfACustomerWithoutInvoicesIsOneNullCurrencyRow) {
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT SUM(TotalDue) AS TotalDue FROM INVOICE WHERE (Customer=:CUSTOMER)");
  q.ParamByName("CUSTOMER").SetAsInteger(1);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("TotalDue")->DataType(), ll::TFieldType::ftCurrency);
  EXPECT_DOUBLE_EQ(q.FieldByName("TotalDue")->AsFloat(), 30.25);
  q.Close();
  q.ParamByName("CUSTOMER").SetAsInteger(3);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_TRUE(q.FieldByName("TotalDue")->IsNull());
}

TEST_F(QueryOverTables, LeftJoinKeepsInvoicesWithoutAJob) {
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText(
      "SELECT INVOICE.Number, JOBS.JobName FROM INVOICE LEFT JOIN JOBS ON JOBS.\"INDEX\" = "
      "INVOICE.JOB ORDER BY Number");
  q.Open();
  std::vector<std::string> got;
  for (q.First(); !q.Eof(); q.Next())
    got.push_back(q.FieldByName("Number")->AsString() + ":" +
                  (q.FieldByName("JobName")->IsNull() ? "null" : q.FieldByName("JobName")->AsString()));
  EXPECT_EQ(got, (std::vector<std::string>{"1:Roof", "2:null", "3:Roof", "4:null"}));
}

TEST_F(QueryOverTables, ExecSQLCountsRowsAndOpenNeedsACursor) {
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("UPDATE INVOICE SET TotalDue = TotalDue * 2 WHERE Customer = 2");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  try {
    q.Open();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "No cursor in query. - Native error: 01068");
  }
}

// The numbers a query shows, in order (opens and closes it).
std::vector<int> Numbers(TTarnQuery& q) {
  q.Open();
  std::vector<int> out;
  for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName("Number")->AsInteger());
  q.Close();
  return out;
}

std::vector<std::string> FieldNames(TTarnQuery& q) {
  std::vector<std::string> out;
  for (int k = 0; k < q.FieldCount(); ++k) out.push_back(q.Fields(k)->FieldName());
  return out;
}

// One query opened again and again with its text unchanged: each open takes the parameter
// values (and their kinds) it is given then, never those of an earlier open.
TEST_F(QueryOverTables, ReopeningTheSameTextTakesEachOpensParameterValuesAndKinds) {
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT Number FROM INVOICE WHERE TotalDue >= :V ORDER BY Number");
  struct Case {
    const char* what;
    std::function<void(TParam&)> set;
    std::vector<int> numbers;
  } cases[] = {
      {"integer", [](TParam& p) { p.SetAsInteger(10); }, {1, 2}},
      {"float", [](TParam& p) { p.SetAsFloat(7.5); }, {1, 2, 4}},
      {"currency", [](TParam& p) { p.SetAsCurrency(ll::Currency::FromDouble(10.25)); }, {1, 2}},
      {"null", [](TParam& p) { p.Clear(); }, {}},
      {"integer again", [](TParam& p) { p.SetAsInteger(20); }, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(q.ParamByName("V"));
    EXPECT_EQ(Numbers(q), c.numbers);
  }
}

// Date parameters become text in the short date format of the moment the query opens.
TEST_F(QueryOverTables, ReopeningAfterTheDateFormatChangesUsesTheNewFormat) {
  std::string saved = ll::Formats().ShortDateFormat;
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT Number FROM INVOICE WHERE InvoiceDate >= :D ORDER BY Number");
  TSqlFormatSettings iso;
  double d = 0;
  ASSERT_TRUE(TryTextToDate("2024-02-15", iso, d));
  q.ParamByName("D").SetAsDate(d);
  for (const char* format : {"dd/MM/yyyy", "yyyy-MM-dd", "MM/dd/yyyy"}) {
    SCOPED_TRACE(format);
    ll::Formats().ShortDateFormat = format;
    EXPECT_EQ(Numbers(q), (std::vector<int>{2, 3, 4}));
  }
  ll::Formats().ShortDateFormat = saved;
}

// A text that fails to tokenise fails the same way every time it is run, parameters or not.
TEST_F(QueryOverTables, ATextInErrorFailsAlikeEveryTime) {
  const char* texts[] = {
      "SELECT Number FROM INVOICE WHERE (Number = :N",
      "SELECT Number FROM INVOICE WHERE Number = 12ab",
      "SELECT Number FROM INVOICE WHERE Number = 'open",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string first;
    for (int round = 0; round < 3; ++round) {
      TTarnQuery q;
      q.SetDatabaseName(folder_);
      q.SQL().SetText(text);
      // A text that does not tokenise names no parameters; one given by hand changes nothing.
      if (round == 1) {
        q.Params().Add("N").SetAsInteger(1);
      }
      try {
        q.Open();
        ADD_FAILURE() << "opened";
      } catch (const std::exception& e) {
        if (round == 0) first = e.what();
        EXPECT_EQ(e.what(), first);
        EXPECT_NE(first.find("Native error"), std::string::npos) << first;
      }
    }
  }
}

// Changing a query's text, its database, or the table under it between opens.
TEST_F(QueryOverTables, ReopeningFollowsTheTextTheDatabaseAndTheTable) {
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT Number FROM INVOICE WHERE Customer = :N ORDER BY Number");
  q.ParamByName("N").SetAsInteger(2);
  EXPECT_EQ(Numbers(q), (std::vector<int>{3, 4}));
  q.SQL().SetText("SELECT Number FROM INVOICE WHERE Job = :N ORDER BY Number");
  q.ParamByName("N").SetAsInteger(1);
  EXPECT_EQ(Numbers(q), (std::vector<int>{1, 3}));

  // Another database with a table of the same name and other rows.
  std::string other = folder_ + "_other";
  std::filesystem::remove_all(other);
  std::filesystem::create_directories(other);
  {
    TTarnDatabase db;
    db.SetDatabaseName(other);
    db.Open();
    TTarnQuery x;
    x.SetDatabaseName(other);
    x.SQL().SetText("CREATE TABLE INVOICE (Job INTEGER, Number INTEGER, Extra STRING(4))");
    x.ExecSQL();
    x.SQL().SetText("INSERT INTO INVOICE (Job, Number) VALUES (1, 77)");
    x.ExecSQL();
    q.SetDatabaseName(other);
    EXPECT_EQ(Numbers(q), (std::vector<int>{77}));
    q.SQL().SetText("SELECT * FROM INVOICE WHERE Job = :N");
    q.ParamByName("N").SetAsInteger(1);
    q.Open();
    EXPECT_EQ(FieldNames(q), (std::vector<std::string>{"Job", "Number", "Extra"}));
    q.Close();
    db.Close();
  }
  std::filesystem::remove_all(other);

  // The table dropped and made again with other fields, and its unique index dropped.
  q.SetDatabaseName(folder_);
  q.SQL().SetText("SELECT * FROM JOBS WHERE JobName = :N");
  q.ParamByName("N").SetAsString("Roof");
  q.Open();
  EXPECT_EQ(FieldNames(q), (std::vector<std::string>{"JobName", "INDEX"}));
  EXPECT_EQ(q.RecordCount(), 1);
  q.Close();
  Exec("DROP TABLE JOBS");
  Exec("CREATE TABLE JOBS (Code INTEGER, JobName STRING(20), Rate FLOAT)");
  Exec("CREATE UNIQUE INDEX JobNames ON JOBS (JobName)");
  Exec("INSERT INTO JOBS (Code, JobName, Rate) VALUES (1, 'Roof', 2.5)");
  Exec("INSERT INTO JOBS (Code, JobName, Rate) VALUES (2, 'Wall', 1)");
  q.Open();
  EXPECT_EQ(FieldNames(q), (std::vector<std::string>{"Code", "JobName", "Rate"}));
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("Code")->AsInteger(), 1);
  q.Close();
  Exec("DROP INDEX JOBS.JobNames");
  Exec("INSERT INTO JOBS (Code, JobName, Rate) VALUES (3, 'Roof', 4)");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  q.Close();
}

// Equality through unique indexes (one key per record) and through a unique index of two
// fields, whose first field alone repeats: every statement kind finds exactly the matching rows.
TEST_F(QueryOverTables, EqualityThroughUniqueIndexesFindsExactlyTheMatchingRows) {
  Exec("CREATE TABLE K (Code INTEGER, Part INTEGER, Name STRING(10), Amount CURRENCY)");
  Exec("CREATE UNIQUE INDEX ByCode ON K (Code, Part)");
  Exec("CREATE UNIQUE INDEX ByName ON K (Name NOCASE)");
  Exec("CREATE UNIQUE INDEX ByAmount ON K (Amount)");
  const char* rows[] = {"(1, 1, 'apple', 1.5)", "(1, 2, 'Pear', 2)", "(2, 1, 'fig', 2.0001)",
                        "(3, 1, NULL, NULL)"};
  for (const char* r : rows) Exec(std::string("INSERT INTO K (Code, Part, Name, Amount) VALUES ") + r);
  struct Case {
    const char* where;
    int count;
  } cases[] = {
      {"Code = 1", 2},        {"Code = 2", 1},       {"Code = 4", 0},        {"Code = 0", 0},
      {"Name = 'apple'", 1},  {"Name = 'APPLE'", 0}, {"Name = 'pear'", 0},   {"Name = 'Pear'", 1},
      {"Name = 'zz'", 0},     {"Amount = 2", 1},     {"Amount = 2.0001", 1}, {"Amount = 1.5", 1},
      {"Amount = 3", 0},      {"Name IS NULL", 1},   {"Code = 3 AND Name IS NULL", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(std::string("SELECT * FROM K WHERE ") + c.where);
    q.Open();
    EXPECT_EQ(q.RecordCount(), c.count);
    q.Close();
    q.SQL().SetText(std::string("SELECT COUNT(*) AS N FROM K WHERE ") + c.where);
    q.Open();
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), c.count);
    q.Close();
    q.SQL().SetText(std::string("UPDATE K SET Part = Part WHERE ") + c.where);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), c.count);
  }
  TTarnQuery d;
  d.SetDatabaseName(folder_);
  d.SQL().SetText("DELETE FROM K WHERE Code = :C");
  const std::pair<int, int> deletes[] = {{4, 0}, {1, 2}, {1, 0}, {2, 1}};
  for (const auto& [code, count] : deletes) {
    d.ParamByName("C").SetAsInteger(code);
    d.ExecSQL();
    EXPECT_EQ(d.RowsAffected(), count) << code;
  }
}

// UPDATE writes the fields it assigns and nothing else: a date-time with milliseconds and a memo
// it does not name keep exactly what they hold, on the rows it changes and on the others; later
// assignments see earlier ones, also when the WHERE holds a sub-query.
TEST_F(QueryOverTables, UpdateWritesOnlyTheFieldsItAssigns) {
  Exec("CREATE TABLE W (Id AUTOINC, A INTEGER, B INTEGER, Stamp DATETIME, Note MEMO, "
       "PRIMARY KEY (Id))");
  const double stamps[] = {45000.123456789, 45001.987654321};
  {
    TTarnTable t;
    t.SetDatabaseName(folder_);
    t.SetTableName("W");
    t.Open();
    for (int k = 0; k < 2; ++k) {
      t.Append();
      t.FieldByName("A")->SetAsInteger(1 + 2 * k);
      t.FieldByName("B")->SetAsInteger(2 + 2 * k);
      t.FieldByName("Stamp")->SetAsDateTime(stamps[k]);
      t.FieldByName("Note")->SetAsString(k ? "second note" : "first note");
      t.Post();
    }
    t.Close();
  }
  auto stored = [&] {
    TTarnTable t;
    t.SetDatabaseName(folder_);
    t.SetTableName("W");
    t.Open();
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.FieldByName("A")->AsString() + "," + t.FieldByName("B")->AsString() + "," +
                     std::to_string(t.FieldByName("Stamp")->AsDateTime()) + "," +
                     t.FieldByName("Note")->AsString());
    t.Close();
    return rows;
  };
  std::vector<std::string> before = stored();
  ASSERT_EQ(before.size(), 2u);
  auto stamp = [&](int k) {
    TTarnTable t;
    t.SetDatabaseName(folder_);
    t.SetTableName("W");
    t.Open();
    t.First();
    for (int i = 0; i < k; ++i) t.Next();
    double v = t.FieldByName("Stamp")->AsDateTime();
    t.Close();
    return v;
  };
  double stamp0 = stamp(0), stamp1 = stamp(1);

  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText("UPDATE W SET A = B * 10, B = A WHERE B > 2");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  q.SQL().SetText("UPDATE W SET A = 0 WHERE B IN (SELECT B FROM W WHERE B < 3)");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  std::vector<std::string> after = stored();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "0,2," + before[0].substr(before[0].find(',', 2) + 1));
  EXPECT_EQ(after[1], "40,40," + before[1].substr(before[1].find(',', 2) + 1));
  EXPECT_EQ(stamp(0), stamp0);
  EXPECT_EQ(stamp(1), stamp1);
}

// A materialised result (a join) holds every row with its memo texts, nulls and values, and each
// open of the same query builds its own result table.
TEST_F(QueryOverTables, AMaterialisedJoinKeepsMemosNullsAndEveryRow) {
  Exec("CREATE TABLE NOTES (Job INTEGER, Body MEMO, Rate CURRENCY)");
  Exec("INSERT INTO NOTES (Job, Body, Rate) VALUES (1, 'a long note about the roof job', 2.5)");
  Exec("INSERT INTO NOTES (Job, Body, Rate) VALUES (9, NULL, NULL)");
  TTarnQuery q;
  q.SetDatabaseName(folder_);
  q.SQL().SetText(
      "SELECT INVOICE.Number, NOTES.Body, NOTES.Rate FROM INVOICE LEFT JOIN NOTES ON NOTES.Job "
      "= INVOICE.Job WHERE INVOICE.Number >= :N ORDER BY INVOICE.Number");
  for (int round = 0; round < 2; ++round) {
    q.ParamByName("N").SetAsInteger(round + 1);
    q.Open();
    std::vector<std::string> got;
    for (q.First(); !q.Eof(); q.Next())
      got.push_back(q.FieldByName("Number")->AsString() + ":" +
                    (q.FieldByName("Body")->IsNull() ? "null" : q.FieldByName("Body")->AsString()) +
                    ":" + (q.FieldByName("Rate")->IsNull() ? "null" : q.FieldByName("Rate")->AsString()));
    q.Close();
    std::vector<std::string> want = {"1:a long note about the roof job:2.5", "2:null:null",
                                     "3:a long note about the roof job:2.5", "4:null:null"};
    want.erase(want.begin(), want.begin() + round);
    EXPECT_EQ(got, want);
  }
}

// A join's result table is given its records from the joined tables' records as they are read;
// whatever then happens to those tables, the query shows what it selected when it opened.
struct AfterOpening {
  const char* what;
  std::function<void(const std::function<void(const std::string&)>& exec, TTarnTable& invoices,
                     TTarnTable& jobs)>
      action;
};

TEST_F(QueryOverTables, AJoinShowsWhatItSelectedWhateverHappensToItsTablesAfter) {
  const AfterOpening cases[] = {
      {"nothing", [](auto&, TTarnTable&, TTarnTable&) {}},
      {"update", [](auto& exec, TTarnTable&, TTarnTable&) {
         exec("UPDATE INVOICE SET TotalDue = 99, Number = Number + 10");
       }},
      {"delete", [](auto& exec, TTarnTable&, TTarnTable&) {
         exec("DELETE FROM INVOICE WHERE Number < 3");
       }},
      {"insert", [](auto& exec, TTarnTable&, TTarnTable&) {
         exec("INSERT INTO INVOICE (Number, Job, TotalDue) VALUES (0, 1, 1)");
       }},
      {"edit of the other table", [](auto&, TTarnTable&, TTarnTable& jobs) {
         jobs.First();
         jobs.Edit();
         jobs.FieldByName("JobName")->SetAsString("Wall");
         jobs.Post();
       }},
      {"tables closed", [](auto&, TTarnTable& invoices, TTarnTable& jobs) {
         invoices.Close();
         jobs.Close();
       }},
  };
  const std::vector<std::string> want = {"1:10.25:Roof", "2:20:null", "3:5:Roof", "4:7.5:null"};
  for (const AfterOpening& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables stay open beside the query, as the application keeps them.
    TTarnTable invoices, jobs;
    for (auto [table, name] : {std::pair{&invoices, "INVOICE"}, std::pair{&jobs, "JOBS"}}) {
      table->SetDatabaseName(folder_);
      table->SetTableName(name);
      table->Open();
    }
    TTarnQuery q;
    q.SetDatabaseName(folder_);
    q.SQL().SetText(
        "SELECT INVOICE.Number, INVOICE.TotalDue, JOBS.JobName FROM INVOICE LEFT JOIN JOBS ON "
        "JOBS.\"INDEX\" = INVOICE.JOB ORDER BY Number");
    q.Open();
    // Given by reference, and only the first record read before the change.
    EXPECT_TRUE(q.Cursor().dm->Storage().Supplied());
    auto row = [&q] {
      TField* job = q.FieldByName("JobName");
      return q.FieldByName("Number")->AsString() + ":" + q.FieldByName("TotalDue")->AsString() +
             ":" + (job->IsNull() ? "null" : job->AsString());
    };
    q.First();
    EXPECT_EQ(row(), want[0]);
    c.action([this](const std::string& sql) { Exec(sql); }, invoices, jobs);
    std::vector<std::string> got;
    for (q.First(); !q.Eof(); q.Next()) got.push_back(row());
    EXPECT_EQ(got, want);
    q.Close();
    // And the next opening shows the tables as they are now.
    if (std::string(c.what) == "update") {
      q.Open();
      EXPECT_EQ(q.FieldByName("Number")->AsInteger(), 11);
      EXPECT_EQ(q.FieldByName("TotalDue")->AsFloat(), 99);
      q.Close();
    }
    Exec("DELETE FROM INVOICE");
    FillInvoices();
    Exec("UPDATE JOBS SET JobName = 'Roof'");
  }
}
}  // namespace
}  // namespace ll::sql
