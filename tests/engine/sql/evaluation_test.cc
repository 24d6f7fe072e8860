// Expressions, conversions, DML and DDL run through the script processor over memory tables.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/sql/memory_catalog.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/result_text.h"
#include "engine/sql/script_processor.h"

namespace ll::sql {
namespace {

class Sql : public ::testing::Test {
 protected:
  void SetUp() override {
    Exec("CREATE TABLE T (Id AUTOINC, S STRING(20), I INTEGER, F FLOAT, C CURRENCY, "
         "D DATE, B LOGICAL, W WORD, PRIMARY KEY (S))");
    Exec("INSERT INTO T (S, I, F, C, D, B, W) VALUES ('apple', 1, 1.5, 2.25, '2024-01-31', True, 7)");
    Exec("INSERT INTO T (S, I, F, C, D, B, W) VALUES ('Banana', 2, NULL, 0.1, '2024-02-29', False, 8)");
    Exec("INSERT INTO T (S, I) VALUES ('cherry', NULL)");
  }
  // Every statement runs on a new processor over the same catalog_, so only the tables and rows
  // carry over from one call to the next.
  TCommandResult Exec(const std::string& sql) {
    TSQLScriptProcessor p(catalog_);
    return p.ExecSQL(sql);
  }
  // The first column of every row, joined with "|".
  std::string Col(const std::string& sql) {
    // A null cell shows as empty text, as the cases "7 / 0" and "11|12|" show. The separator is
    // added only once out is non-empty, so a leading empty cell adds no separator: cells "", "2"
    // give "2".
    TSQLScriptProcessor p(catalog_);
    TCommandResult r = p.Open(sql);
    std::string out;
    for (const auto& row : r.cursor.rows) out += (out.empty() ? "" : "|") + CellText(row[0]);
    return out;
  }
  // Returns the native code of a TarnTblException, -1 for any other std::exception (such as the
  // NOT NULL and unique-index refusals), and 0 when the statement succeeds.
  int ErrorCode(const std::string& sql) {
    try {
      TSQLScriptProcessor p(catalog_);
      p.Run(sql, true, nullptr);
    } catch (const TarnTblException& e) {
      return e.NativeError();
    } catch (const std::exception&) {
      return -1;
    }
    return 0;
  }
  TMemoryCatalog catalog_;
};

// An empty result stands for null or empty text, since Col prints both alike.
struct ValueCase {
  const char* expr;
  const char* result;
};

class Values : public Sql, public ::testing::WithParamInterface<ValueCase> {};

// Id = 1 is the 'apple' row: I 1, F 1.5, C 2.25, D 2024-01-31, B True, W 7. For example, "I / 2"
// gives 0.5, so division is not integer division, and "C * 3" gives 6.75.
TEST_P(Values, EvaluateOnTheFirstRow) {
  std::string sql = std::string("SELECT ") + GetParam().expr + " AS X FROM T WHERE Id = 1";
  EXPECT_EQ(Col(sql), GetParam().result) << sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Values,
    ::testing::Values(
        ValueCase{"I + 1", "2"}, ValueCase{"I / 2", "0.5"}, ValueCase{"7 / 0", ""},
        ValueCase{"-I * 3 - 1", "-4"}, ValueCase{"C * 3", "6.75"}, ValueCase{"F + I", "2.5"},
        ValueCase{"S || '-' || UPPER(S)", "apple-APPLE"},
        ValueCase{"SUBSTRING(S FROM 2 FOR 3)", "ppl"}, ValueCase{"SUBSTRING(S, 4)", "le"},
        ValueCase{"POS('pl' IN S)", "3"}, ValueCase{"POSITION('z', S)", "0"},
        ValueCase{"LENGTH(TRIM('  ab  '))", "2"}, ValueCase{"LTRIM('  ab ') || '|'", "ab |"},
        ValueCase{"CAST('12' AS INTEGER) + 1", "13"}, ValueCase{"CAST(I AS STRING)", "1"},
        ValueCase{"CAST('TRUE' AS LOGICAL)", "True"}, ValueCase{"CAST('yes' AS LOGICAL)", "False"},
        ValueCase{"CAST(D AS DATETIME)", "2024-01-31 00:00:00"},
        ValueCase{"D + 1", "2024-02-01 00:00:00"},
        ValueCase{"TOSTRING(D, 'DD.MM.YYYY Q RM DDD DW DY')", "31.01.2024 1 I 31 3 Wed"},
        ValueCase{"TOSTRING(TODATE('2024-07-04 13:05', 'YYYY-MM-DD HH24:NN'), 'H12 AMPM MON')",
                  "1 PM Jul"},
        ValueCase{"TODATE('Q3 2024 05', '\"Q\"Q YYYY DD')", "2024-07-05 00:00:00"},
        ValueCase{"TODATE('2024-13', 'YYYY-MM')", "1899-12-30 00:00:00"},
        ValueCase{"TOSTRING(NULL, 'YYYY')", ""},
        ValueCase{"(NULL = 1) IS UNKNOWN", "True"}, ValueCase{"NOT (NULL = 1)", ""},
        ValueCase{"(NULL = 1) OR TRUE", "True"}, ValueCase{"(NULL = 1) AND FALSE", "False"},
        ValueCase{"S LIKE 'a%e'", "True"}, ValueCase{"S LIKE 'A%'", "False"},
        ValueCase{"S LIKE '_ppl_'", "True"}, ValueCase{"S NOT LIKE '%pp%'", "False"},
        ValueCase{"I BETWEEN 0 AND 1", "True"}, ValueCase{"I NOT IN (2, 3)", "True"},
        ValueCase{"I IN (2, NULL)", ""}, ValueCase{"D = '2024-01-31'", "True"},
        ValueCase{"W + I", "8"}, ValueCase{"B = True", "True"}));

TEST_F(Sql, CommonTypeErrorsAndConversionsRaiseNativeCodes) {
  EXPECT_EQ(ErrorCode("SELECT S FROM T WHERE C = D"), 25);
  EXPECT_EQ(ErrorCode("SELECT S + 1 AS X FROM T"), 2089);
  EXPECT_EQ(ErrorCode("SELECT S FROM T WHERE I LIKE 'x'"), 2114);
  EXPECT_EQ(ErrorCode("SELECT CAST(S AS INTEGER) AS X FROM T"), 2093);
  EXPECT_EQ(ErrorCode("SELECT CAST(S AS MEMO) AS X FROM T"), 2115);
  EXPECT_EQ(ErrorCode("SELECT SUM(S) AS X FROM T"), 2109);
  EXPECT_EQ(ErrorCode("SELECT TODATE(S, S) AS X FROM T"), 2144);
  EXPECT_EQ(ErrorCode("SELECT TODATE('2024 XM', 'YYYY AMPM') AS X FROM T"), 2146);
  EXPECT_EQ(ErrorCode("SELECT S FROM T WHERE S"), 47);
  EXPECT_EQ(ErrorCode("SELECT (SELECT S FROM T WHERE I = 99) AS X FROM T"), 56);
}

TEST_F(Sql, AggregatesSkipNullsAndKeepTheirTypes) {
  TSQLScriptProcessor p(catalog_);
  TCommandResult r = p.Open(
      "SELECT COUNT(*) AS A, COUNT(I) AS B, SUM(I) AS C, AVG(F) AS D, MIN(S) AS E, MAX(D) AS F,"
      " SUM(C) AS G, COUNT(DISTINCT B) AS H FROM T");
  ASSERT_EQ(r.cursor.rows.size(), 1u);
  std::vector<std::string> got;
  for (const auto& v : r.cursor.rows[0]) got.push_back(CellText(v));
  EXPECT_EQ(got, (std::vector<std::string>{"3", "2", "3", "1.5", "apple", "2024-02-29", "2.35", "2"}));
  EXPECT_EQ(r.cursor.columns[2].type, TFieldType::ftLargeint);
  EXPECT_EQ(r.cursor.columns[6].type, TFieldType::ftCurrency);
  EXPECT_EQ(r.cursor.columns[3].type, TFieldType::ftFloat);
}

// In byte order 'Banana' would come first, because upper-case codes sort below lower-case ones.
TEST_F(Sql, StringOrderFollowsTheLocaleNotByteCodes) {
  EXPECT_EQ(Col("SELECT S FROM T ORDER BY S"), "apple|Banana|cherry");
  EXPECT_EQ(Col("SELECT S FROM T ORDER BY S DESC"), "cherry|Banana|apple");
}

TEST_F(Sql, UpdateAppliesAssignmentsInOrderAndCountsRows) {
  TCommandResult r = Exec("UPDATE T SET I = I + 10, F = I WHERE I IS NOT NULL");
  EXPECT_EQ(r.rowsAffected, 2);
  EXPECT_EQ(Col("SELECT F, Id FROM T ORDER BY Id"), "11|12|");
}

// The first row already clashes with 'cherry', so no row is changed and every S keeps its value.
TEST_F(Sql, UpdateStopsAtAKeyViolationKeepingEarlierRows) {
  try {
    Exec("UPDATE T SET S = 'cherry' WHERE Id >= 1");
    FAIL();
  } catch (const ll::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "TTarnDataSet.InternalPost - key violation.\r\nTable name = \"T\".\r\nUnique index "
              "name = \"PRIMARY\".");
  }
  EXPECT_EQ(Col("SELECT S, Id FROM T ORDER BY Id"), "apple|Banana|cherry");
}

// Ids 1 and 3 go; the next insert gets 4, so a deleted Id is not reused, and LASTAUTOINC reports
// 4.
TEST_F(Sql, DeleteRemovesMatchingRowsAndIdsSurvive) {
  EXPECT_EQ(Exec("DELETE FROM T WHERE I IS NULL OR I = 1").rowsAffected, 2);
  EXPECT_EQ(Col("SELECT Id FROM T"), "2");
  Exec("INSERT INTO T (S) VALUES ('date')");
  EXPECT_EQ(Col("SELECT Id FROM T ORDER BY Id"), "2|4");
  EXPECT_EQ(Col("SELECT LASTAUTOINC(T) AS L FROM T WHERE Id = 2"), "4");
  EXPECT_EQ(Exec("DELETE FROM T").rowsAffected, 2);
}

// An explicit Id that is taken is refused, while an explicit 100 moves the counter so the next
// automatic Id is 101.
TEST_F(Sql, InsertChecksAutoIncUniquenessAndFieldNames) {
  EXPECT_EQ(ErrorCode("INSERT INTO T (Id, S) VALUES (2, 'x')"), 2157);
  EXPECT_EQ(ErrorCode("INSERT INTO T (Nope) VALUES (1)"), 2108);
  EXPECT_EQ(ErrorCode("INSERT INTO T (S, I) VALUES ('x')"), 23);
  EXPECT_EQ(ErrorCode("INSERT INTO T (S) SELECT S FROM T"), 2078);
  EXPECT_EQ(ErrorCode("INSERT T (S) VALUES ('x')"), 2071);
  Exec("INSERT INTO T (Id, S) VALUES (100, 'x')");
  Exec("INSERT INTO T (S) VALUES ('y')");
  EXPECT_EQ(Col("SELECT Id FROM T WHERE S = 'y'"), "101");
}

// LASTAUTOINC 41 makes K's first value 42, and B keeps only 5 characters. After the ALTER, A holds
// the text "1" and the columns are A, C, K.
TEST_F(Sql, CreateAlterAndDropTable) {
  EXPECT_EQ(ErrorCode("CREATE TABLE T (A INTEGER)"), 2117);
  Exec("CREATE TABLE U (A INTEGER NOT NULL, B STRING(5), LASTAUTOINC 41, K AUTOINC)");
  EXPECT_EQ(ErrorCode("INSERT INTO U (B) VALUES ('x')"), -1);  // A must have a value
  Exec("INSERT INTO U (A, B) VALUES (1, 'toolong')");
  EXPECT_EQ(Col("SELECT B FROM U"), "toolo");
  EXPECT_EQ(Col("SELECT K FROM U"), "42");
  Exec("ALTER TABLE U ADD C CURRENCY, DROP B, MODIFY A STRING(10)");
  TSQLScriptProcessor p(catalog_);
  TCommandResult r = p.Open("SELECT * FROM U");
  ASSERT_EQ(r.cursor.columns.size(), 3u);
  EXPECT_EQ(r.cursor.columns[0].name, "A");
  EXPECT_EQ(r.cursor.columns[0].type, TFieldType::ftString);
  EXPECT_EQ(r.cursor.columns[1].name, "C");
  EXPECT_EQ(r.cursor.columns[2].name, "K");
  EXPECT_EQ(CellText(r.cursor.rows[0][0]), "1");
  EXPECT_EQ(CellText(r.cursor.rows[0][2]), "42");
  EXPECT_EQ(ErrorCode("ALTER TABLE U DROP Nope"), 2047);
  EXPECT_EQ(ErrorCode("ALTER TABLE U RENAME A"), 2040);
  // The unique index holds '1' already, so inserting '1' again fails until the index is dropped.
  Exec("CREATE UNIQUE INDEX UA ON U (A DESC NOCASE)");
  EXPECT_EQ(ErrorCode("INSERT INTO U (A) VALUES ('1')"), -1);
  Exec("DROP INDEX U.UA");
  Exec("INSERT INTO U (A) VALUES ('1')");
  Exec("DROP TABLE U");
  EXPECT_EQ(ErrorCode("DROP TABLE U"), 2033);
}

struct ParseErrorCase {
  const char* sql;
  int code;
};

class ParseErrors : public Sql, public ::testing::WithParamInterface<ParseErrorCase> {};

// Each case runs through ErrorCode, so a statement that does not fail reads as 0 and fails the
// check.
TEST_P(ParseErrors, RaiseTheirNativeCode) { EXPECT_EQ(ErrorCode(GetParam().sql), GetParam().code); }

// Empty input and input holding only a separator and a comment give the same code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErrors,
    ::testing::Values(
        ParseErrorCase{"", 1001}, ParseErrorCase{" ; -- nothing", 1001},
        ParseErrorCase{"CREATE VIEW V", 2002}, ParseErrorCase{"CREATE", 2001},
        ParseErrorCase{"DROP VIEW V", 2035}, ParseErrorCase{"DROP", 2036},
        ParseErrorCase{"SELECT TOP 1, x S FROM T", 1092},
        ParseErrorCase{"SELECT S FROM T UNION CORRESPONDING BY S SELECT S FROM T", 1060},
        ParseErrorCase{"SELECT S FROM T UNION UPDATE", 1061},
        ParseErrorCase{"SELECT S FROM T WHERE S = :missing", 1090},
        ParseErrorCase{"SELECT S FROM T WHERE (S = 'x'", 1},
        ParseErrorCase{"SELECT CAST(S AS BLOB) AS X FROM T", 2115},
        ParseErrorCase{"CREATE TABLE X (A MONEY)", 2007},
        ParseErrorCase{"CREATE TABLE X (A STRING 10)", 2008},
        ParseErrorCase{"CREATE TABLE X (A INTEGER NOT 5)", 2011},
        ParseErrorCase{"CREATE TABLE X (A INTEGER, BLOBCOMPRESSIONLEVEL HUGE)", 2020},
        ParseErrorCase{"CREATE TABLE X (A INTEGER, PASSWORD secret)", 2016},
        ParseErrorCase{"UPDATE T S = 1", 2085}, ParseErrorCase{"UPDATE T SET S 1", 2086},
        ParseErrorCase{"ALTER TABLE T MODIFY S 5", 2045},
        ParseErrorCase{"ALTER TABLE T NEW S", 2046},
        ParseErrorCase{"CREATE INDEX I T (S)", 2054},
        ParseErrorCase{"SELECT S FROM T WHERE S = 'x' AND", 1008},
        ParseErrorCase{"SELECT S FROM T ORDER BY 1", 1047},
        ParseErrorCase{"SELECT S FROM T, T", 1093},
        ParseErrorCase{"SELECT S FROM T A JOIN T B ON A.S = B.S WHERE S = 'x'", 1054}));

// 5000 levels of parentheses, NOT or unary minus each end in code 1006 instead of overflowing the
// stack.
TEST_F(Sql, DeepNestingEndsWithAnErrorNotACrash) {
  std::string deep = "SELECT S FROM T WHERE " + std::string(5000, '(') + "I = 1" +
                     std::string(5000, ')');
  EXPECT_EQ(ErrorCode(deep), 1006);
  std::string nots = "SELECT S FROM T WHERE ";
  for (int k = 0; k < 5000; ++k) nots += "NOT ";
  EXPECT_EQ(ErrorCode(nots + "I = 1"), 1006);
  std::string minus = "SELECT S FROM T WHERE I = ";
  for (int k = 0; k < 5000; ++k) minus += "- ";
  EXPECT_EQ(ErrorCode(minus + "I"), 1006);
  // Long flat expressions are fine: they do not nest.
  std::string sum = "SELECT S FROM T WHERE I = 0";
  for (int k = 0; k < 20000; ++k) sum += " + 0";
  EXPECT_EQ(Col(sum), "");
  EXPECT_EQ(ErrorCode(sum), 0);
}

}  // namespace
}  // namespace ll::sql
