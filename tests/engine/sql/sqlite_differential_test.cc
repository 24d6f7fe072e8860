// The same generated data goes into our engine (memory tables) and into SQLite; every query of
// the corpus must give the same rows (as multisets where no ORDER BY fixes the order).
//
// Where the dialects differ on purpose a case carries both texts and says why: TOP against
// LIMIT, SUBSTRING ... FROM ... FOR against substr(), "/" always giving a float here, and
// LIKE being case-sensitive here (SQLite is told so with PRAGMA case_sensitive_like).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "engine/sql/memory_catalog.h"
#include "engine/sql/result_text.h"
#include "engine/sql/script_processor.h"

namespace ll::sql {
namespace {

using FT = TFieldType;

// One corpus query: our text, SQLite's text where it differs, and whether row order is compared.
struct DiffCase {
  const char* name;
  const char* ours;
  const char* sqlite;  // nullptr: the same text
  // When false, both results are sorted before comparing, so rows match as multisets.
  bool ordered;
  const char* why;  // why the texts differ, when they do
};

const DiffCase kCases[] = {
    {"filter", "SELECT InvNo, Amount FROM INVOICE WHERE Amount > 500 AND Qty <> 3 ORDER BY InvNo",
     nullptr, true, ""},
    {"between_dates",
     "SELECT InvNo, InvDate FROM INVOICE WHERE InvDate BETWEEN '2024-03-01' AND '2024-03-31' "
     "ORDER BY InvDate, InvNo",
     nullptr, true, ""},
    {"like", "SELECT Name FROM CUSTOMERS WHERE Name LIKE 'B%n%' ORDER BY Name", nullptr, true, ""},
    {"not_like_and_nulls",
     "SELECT CustNo FROM CUSTOMERS WHERE Name NOT LIKE '_a%' AND City IS NULL", nullptr, false, ""},
    {"in_list", "SELECT InvNo FROM INVOICE WHERE CustNo IN (3, 5, 7, 11) ORDER BY InvNo", nullptr,
     true, ""},
    {"in_subquery",
     "SELECT Name FROM CUSTOMERS WHERE CustNo IN (SELECT CustNo FROM INVOICE WHERE Amount > 900)",
     nullptr, false, ""},
    {"not_in_subquery",
     "SELECT CustNo FROM CUSTOMERS WHERE CustNo NOT IN (SELECT CustNo FROM JOBS)", nullptr, false,
     ""},
    {"three_table_join",
     "SELECT I.InvNo, C.Name, J.Site FROM INVOICE I INNER JOIN CUSTOMERS C ON C.CustNo = I.CustNo "
     "LEFT JOIN JOBS J ON J.JobNo = I.JobNo",
     nullptr, false, ""},
    {"join_with_extra_on_condition",
     "SELECT C.Name, J.Site FROM CUSTOMERS C LEFT OUTER JOIN JOBS J ON J.CustNo = C.CustNo AND "
     "J.Site LIKE '%Road%'",
     nullptr, false, ""},
    {"comma_join",
     "SELECT I.InvNo, C.City FROM INVOICE I, CUSTOMERS C WHERE I.CustNo = C.CustNo AND "
     "C.City = 'Leeds' AND I.Amount < 200",
     nullptr, false, ""},
    {"group_by",
     "SELECT CustNo, COUNT(*) AS N, SUM(Amount) AS S, AVG(Amount) AS A, MIN(Amount) AS MI, "
     "MAX(Amount) AS MA, SUM(Qty) AS Q FROM INVOICE GROUP BY CustNo HAVING COUNT(*) > 5",
     nullptr, false, ""},
    {"group_by_join",
     "SELECT C.City, COUNT(I.InvNo) AS N, SUM(I.Amount) AS S FROM CUSTOMERS C INNER JOIN INVOICE I "
     "ON I.CustNo = C.CustNo GROUP BY C.City",
     nullptr, false, ""},
    {"count_distinct", "SELECT COUNT(DISTINCT CustNo) AS N, COUNT(JobNo) AS J FROM INVOICE",
     nullptr, false, ""},
    {"empty_sum", "SELECT SUM(Amount) AS S, COUNT(*) AS N FROM INVOICE WHERE InvNo < 0", nullptr,
     false, ""},
    {"distinct", "SELECT DISTINCT City FROM CUSTOMERS", nullptr, false, ""},
    {"union", "SELECT City FROM CUSTOMERS UNION SELECT Site FROM JOBS", nullptr, false, ""},
    {"union_all", "SELECT CustNo FROM JOBS UNION ALL SELECT CustNo FROM CUSTOMERS", nullptr, false,
     ""},
    {"except", "SELECT CustNo FROM CUSTOMERS EXCEPT SELECT CustNo FROM INVOICE", nullptr, false,
     ""},
    {"intersect", "SELECT CustNo FROM JOBS INTERSECT SELECT CustNo FROM INVOICE", nullptr, false,
     ""},
    {"order_by_several_keys",
     "SELECT CustNo, JobNo, InvNo FROM INVOICE ORDER BY CustNo DESC, JobNo, InvNo DESC", nullptr,
     true, ""},
    {"arithmetic_and_strings",
     "SELECT InvNo, Amount * Qty + 1 AS X, -Amount AS Y, UPPER(Site) || '/' || LOWER(Site) AS Z, "
     "LENGTH(TRIM(Site)) AS L FROM INVOICE I INNER JOIN JOBS J ON J.JobNo = I.JobNo",
     nullptr, false, ""},
    {"division",
     "SELECT InvNo, Qty / 4 AS D FROM INVOICE WHERE Qty > 0",
     "SELECT InvNo, 1.0 * Qty / 4 AS D FROM INVOICE WHERE Qty > 0", false,
     "\"/\" always gives a float here; SQLite divides integers as integers"},
    {"substring",
     "SELECT Name, SUBSTRING(Name FROM 2 FOR 3) AS P FROM CUSTOMERS",
     "SELECT Name, substr(Name, 2, 3) AS P FROM CUSTOMERS", false,
     "SUBSTRING(s FROM a FOR b) here, substr(s, a, b) in SQLite"},
    {"top", "SELECT TOP 7 InvNo, Amount FROM INVOICE ORDER BY Amount DESC, InvNo",
     "SELECT InvNo, Amount FROM INVOICE ORDER BY Amount DESC, InvNo LIMIT 7", true,
     "TOP n here, LIMIT n in SQLite"},
    {"exists_correlated",
     "SELECT Name FROM CUSTOMERS C WHERE EXISTS (SELECT InvNo FROM INVOICE I WHERE I.CustNo = "
     "C.CustNo AND I.Amount > 950)",
     nullptr, false, ""},
    {"scalar_subquery",
     "SELECT InvNo FROM INVOICE WHERE Amount = (SELECT MAX(Amount) FROM INVOICE)", nullptr, false,
     ""},
    {"boolean_filter", "SELECT InvNo FROM INVOICE WHERE Paid = 1 AND Amount < 100", nullptr, false,
     ""},
    {"or_and_not",
     "SELECT InvNo FROM INVOICE WHERE JobNo IS NULL OR (Amount < 100 AND NOT (Qty = 3))", nullptr,
     false, ""},
};

// All state is static and built once per suite; UpdatesAndDeletesLeaveTheSameTables changes the
// shared tables, so any test run after it sees changed data.
class Differential : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Freed in TearDownTestSuite.
    catalog_ = new TMemoryCatalog;
    // ":memory:" gives SQLite a database that lives only while the connection is open.
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // Column order matches in both dialects because Insert binds values by position; SQLite keeps
    // booleans as integers and dates as text.
    Both("CREATE TABLE CUSTOMERS (CustNo INTEGER, Name STRING(30), City STRING(20))",
         "CREATE TABLE CUSTOMERS (CustNo INTEGER, Name TEXT, City TEXT)");
    Both("CREATE TABLE JOBS (JobNo INTEGER, CustNo INTEGER, Site STRING(30))",
         "CREATE TABLE JOBS (JobNo INTEGER, CustNo INTEGER, Site TEXT)");
    Both("CREATE TABLE INVOICE (InvNo INTEGER, CustNo INTEGER, JobNo INTEGER, Amount FLOAT, "
         "Qty INTEGER, Paid LOGICAL, InvDate DATE)",
         "CREATE TABLE INVOICE (InvNo INTEGER, CustNo INTEGER, JobNo INTEGER, Amount REAL, "
         "Qty INTEGER, Paid INTEGER, InvDate TEXT)");
    // Makes SQLite's LIKE case-sensitive like ours, or the like cases would disagree on case.
    sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);

    // Fixed seed, so the data repeats on every run; all picks share this generator, so adding or
    // moving a pick changes all data after it. Picks inside braced row initialisers run left to
    // right.
    std::mt19937 rng(20240229);
    // Gives 0 to n-1 by modulo.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const kFirst[] = {"Brown", "Baker", "Benson", "Carter", "Dalton", "Evans",
                                         "Fisher", "Garner", "Hanson", "Banks", "Mason", "Nolan"};
    static const char* const kCity[] = {"Leeds", "York", "Hull", "Bradford", "Ripon"};
    // The padded street gives TRIM and LENGTH something to remove and count.
    static const char* const kStreet[] = {"Mill Road", "High Street", "Church Lane", "Station Road",
                                          "  Green Way "};
    const int customers = 150, jobs = 300, invoices = 2000;
    for (int c = 1; c <= customers; ++c) {
      std::string name = std::string(kFirst[pick(12)]) + " " + std::to_string(c);
      // About one city in ten is null, which feeds the IS NULL cases.
      TRow row{TTarnValue::Integer(c), TTarnValue::String(name),
               pick(10) == 0 ? TTarnValue::Null() : TTarnValue::String(kCity[pick(5)])};
      Insert("CUSTOMERS", row);
    }
    for (int j = 1; j <= jobs; ++j) {
      // Job owners come only from 1 to 140, so customers 141 to 150 have no job and
      // not_in_subquery has rows to return.
      TRow row{TTarnValue::Integer(j), TTarnValue::Integer(1 + pick(customers - 10)),
               TTarnValue::String(std::to_string(pick(200)) + " " + kStreet[pick(5)])};
      Insert("JOBS", row);
    }
    for (int i = 1; i <= invoices; ++i) {
      // Dates fall in the first 180 days of 2024, so the March and June bounds split them.
      double day = EncodeDate(2024, 1, 1) + pick(180);
      // JobNo runs to 320 against 300 jobs, so some invoices join no job and the LEFT JOIN yields
      // null sites. About one JobNo in six and one Amount in fifteen are null. Amounts are
      // multiples of 0.25 below 1000, exact in binary floating point, so sums agree exactly.
      TRow row{TTarnValue::Integer(i), TTarnValue::Integer(1 + pick(customers)),
               pick(6) == 0 ? TTarnValue::Null() : TTarnValue::Integer(1 + pick(jobs + 20)),
               pick(15) == 0 ? TTarnValue::Null() : TTarnValue::Float(pick(4000) * 0.25),
               TTarnValue::Integer(pick(9)), TTarnValue::Boolean(pick(2) == 0),
               TTarnValue::Date(day)};
      Insert("INVOICE", row);
    }
  }
  static void TearDownTestSuite() {
    sqlite3_close(db_);
    delete catalog_;
  }

  // Runs one statement in each database; an ASSERT here returns only from this helper.
  static void Both(const std::string& ours, const std::string& theirs) {
    TSQLScriptProcessor p(*catalog_);
    p.ExecSQL(ours);
    ASSERT_EQ(sqlite3_exec(db_, theirs.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }

  // Appends the row straight into our table, bypassing SQL, and the same values go into SQLite by
  // a positional INSERT, so rows must follow the CREATE TABLE column order.
  static void Insert(const std::string& table, const TRow& row) {
    TTableLocation where;
    where.name = table;
    auto t = catalog_->OpenTable(where);
    t->Append(row, std::vector<bool>(row.size(), true));
    std::string sql = "INSERT INTO " + table + " VALUES (";
    // One placeholder per value: three values give "(?,?,?)".
    for (size_t k = 0; k < row.size(); ++k) sql += k ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    for (size_t k = 0; k < row.size(); ++k) {
      const TTarnValue& v = row[k];
      int i = static_cast<int>(k) + 1;
      // Types without their own branch, booleans included, are bound as their integer member.
      // SQLITE_TRANSIENT makes SQLite copy the text, which the temporary from IsoDate needs.
      if (v.isNull) sqlite3_bind_null(st, i);
      else if (v.type == FT::ftString) sqlite3_bind_text(st, i, v.s.c_str(), -1, SQLITE_TRANSIENT);
      else if (v.type == FT::ftFloat) sqlite3_bind_double(st, i, v.d);
      else if (v.type == FT::ftDate)
        sqlite3_bind_text(st, i, IsoDate(v.d).c_str(), -1, SQLITE_TRANSIENT);
      else sqlite3_bind_int64(st, i, v.i);
    }
    // One step must finish the insert.
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }

  // Renders each row as tab-separated CellText cells and hands back the column types so TheirRows
  // can render SQLite's values the same way.
  static std::vector<std::string> OurRows(const std::string& sql, std::vector<FT>& types) {
    TSQLScriptProcessor p(*catalog_);
    TCommandResult r = p.Open(sql);
    types.clear();
    for (const auto& c : r.cursor.columns) types.push_back(c.type);
    std::vector<std::string> rows;
    for (const auto& row : r.cursor.rows) {
      std::string line;
      for (size_t k = 0; k < row.size(); ++k) line += (k ? "\t" : "") + CellText(row[k]);
      rows.push_back(line);
    }
    return rows;
  }

  // EXPECT is used because an ASSERT cannot return from a function with a value; a failed prepare
  // leaves st null and gives no rows.
  static std::vector<std::string> TheirRows(const std::string& sql, const std::vector<FT>& types) {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    if (!st) return rows;
    // Stops at SQLITE_DONE or at any error.
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string line;
      for (int k = 0; k < sqlite3_column_count(st); ++k) {
        std::string cell;
        switch (sqlite3_column_type(st, k)) {
          // A null gives an empty cell.
          case SQLITE_NULL: break;
          case SQLITE_INTEGER: {
            long long v = sqlite3_column_int64(st, k);
            // Types are matched by position, so both queries must list their columns in the same
            // order; a 0/1 integer in a column we typed boolean prints as True or False.
            bool boolean = static_cast<size_t>(k) < types.size() && types[k] == FT::ftBoolean;
            cell = boolean ? (v ? "True" : "False") : std::to_string(v);
            break;
          }
          case SQLITE_FLOAT: cell = FloatText(sqlite3_column_double(st, k)); break;
          default: cell = reinterpret_cast<const char*>(sqlite3_column_text(st, k)); break;
        }
        line += (k ? "\t" : "") + cell;
      }
      rows.push_back(line);
    }
    sqlite3_finalize(st);
    return rows;
  }

  static TMemoryCatalog* catalog_;
  static sqlite3* db_;
};

TMemoryCatalog* Differential::catalog_ = nullptr;
sqlite3* Differential::db_ = nullptr;

TEST_F(Differential, CorpusGivesTheSameRowsAsSQLite) {
  for (const DiffCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + (c.why[0] ? std::string(" (") + c.why + ")" : ""));
    std::vector<FT> types;
    std::vector<std::string> ours;
    try {
      // An exception from our engine fails only this case, and the loop moves on.
      ours = OurRows(c.ours, types);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    std::vector<std::string> theirs = TheirRows(c.sqlite ? c.sqlite : c.ours, types);
    // An empty result would agree trivially; "except" is exempt because its result may be empty
    // with this data.
    EXPECT_FALSE(theirs.empty() && std::string(c.name) != "except") << "the case selects nothing";
    if (!c.ordered) {
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
    }
    EXPECT_EQ(ours, theirs);
  }
}

// Applies the same changes to both databases, then compares the whole tables.
TEST_F(Differential, UpdatesAndDeletesLeaveTheSameTables) {
  const char* const kChanges[] = {
      "UPDATE INVOICE SET Amount = Amount + 1, Qty = Qty * 2 WHERE CustNo IN (1, 2, 3)",
      "DELETE FROM INVOICE WHERE Amount IS NULL OR InvDate > '2024-06-01'",
      "DELETE FROM JOBS WHERE Site LIKE '1%'",
  };
  for (const char* sql : kChanges) {
    TSQLScriptProcessor p(*catalog_);
    p.ExecSQL(sql);
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    // Each change must touch rows in SQLite so the table comparison tests something. The InvDate
    // DELETE compares our date field with text, while SQLite compares its stored text.
    EXPECT_EQ(sqlite3_changes(db_) > 0, true) << sql;
  }
  // SELECT * gives columns in declaration order, and sorting compares the tables as multisets.
  for (const char* table : {"INVOICE", "JOBS"}) {
    std::string sql = std::string("SELECT * FROM ") + table;
    std::vector<FT> types;
    auto ours = OurRows(sql, types);
    auto theirs = TheirRows(sql, types);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs) << table;
  }
}

}  // namespace
}  // namespace ll::sql
