// TTarnQuery running SQL through the installed engine over a folder database.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/sql_engine.h"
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
    Exec("CREATE TABLE INVOICE (\"INDEX\" AUTOINC, Number INTEGER, Customer INTEGER, "
         "Job INTEGER, InvoiceDate DATE, IsQuote LOGICAL, TotalDue CURRENCY)");
    Exec("CREATE TABLE JOBS (\"INDEX\" AUTOINC, JobName STRING(20))");
    Exec("INSERT INTO JOBS (JobName) VALUES ('Roof')");
    const char* rows[] = {"(1, 1, 1, '2024-01-31', False, 10.25)",
                          "(2, 1, 0, '2024-02-15', False, 20)",
                          "(3, 2, 1, '2024-02-20', True, 5)",
                          "(4, 2, 9, '2024-03-01', False, 7.5)"};
    for (const char* r : rows)
      Exec(std::string("INSERT INTO INVOICE (Number, Customer, Job, InvoiceDate, IsQuote, "
                       "TotalDue) VALUES ") + r);
  }
  void TearDown() override {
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

}  // namespace
}  // namespace ll::sql
