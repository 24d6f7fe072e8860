// Date and time settings belong to whoever runs SQL: two sessions of one process, each with its
// own settings, read and write dates each by its own, whichever ran last, over memory tables
// and over stored tables alike; and a query takes the program's formats for every function and
// every stored value.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/sql/memory_catalog.h"
#include "engine/sql/result_text.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/sql_engine.h"
#include "engine/sql/tarn_catalog.h"
#include "framework/core/format_settings.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

// Session A has the dialect's defaults; session B reads and writes day first, shows times
// without seconds and has its own AM and PM texts.
std::shared_ptr<const TSqlFormatSettings> SettingsA() {
  return std::make_shared<const TSqlFormatSettings>();
}
std::shared_ptr<const TSqlFormatSettings> SettingsB() {
  auto fs = std::make_shared<TSqlFormatSettings>();
  fs->shortDateFormat = "dd/MM/yyyy";
  fs->longTimeFormat = "hh:nn";
  fs->timeAMString = "vm";
  fs->timePMString = "nm";
  return fs;
}

struct SessionCase {
  const char* what;
  friend void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.what; }
  const char* sql;  // a script; the last command's first column, rows joined with "|"
  const char* inA;
  const char* inB;
};

// "01/02/03" reads as 3 February 2001 by year-month-day and as 1 February 2003 by
// day-month-year; T holds one row, D 13 December 2026 and W 13 December 2026 14:05.
const SessionCase kCases[] = {
    {"text cast to a date",
     "SELECT TOSTRING(CAST('01/02/03' AS DATE), 'YYYY-MM-DD') FROM T WHERE S = 'first'",
     "2001-02-03", "2003-02-01"},
    {"a date cast to text", "SELECT CAST(D AS STRING) FROM T WHERE S = 'first'", "2026-12-13",
     "13/12/2026"},
    {"a time cast to text", "SELECT CAST(CAST(W AS TIME) AS STRING) FROM T WHERE S = 'first'",
     "14:05:00", "14:05"},
    {"a date-time cast to text", "SELECT CAST(W AS STRING) FROM T WHERE S = 'first'",
     "2026-12-13 14:05:00", "13/12/2026 14:05"},
    {"AM and PM of TOSTRING", "SELECT TOSTRING(W, 'H12 AMPM') FROM T WHERE S = 'first'", "2 PM",
     "2 nm"},
    {"TODATE of a date value",
     "SELECT TOSTRING(TODATE(D, 'YYYY-MM-DD'), 'DD.MM.YYYY') FROM T WHERE S = 'first'",
     "13.12.2026", "error"},
    {"a date compared with text", "SELECT COUNT(*) FROM T WHERE D = '13/12/2026'", "error", "1"},
    {"text inserted into a date field",
     "INSERT INTO T (D, S) VALUES ('01/02/03', 'new');"
     "SELECT TOSTRING(D, 'YYYY-MM-DD') FROM T WHERE S = 'new'",
     "2001-02-03", "2003-02-01"},
    {"text set into a date field",
     "UPDATE T SET D = '01/02/03' WHERE S = 'first';"
     "SELECT TOSTRING(D, 'YYYY-MM-DD') FROM T WHERE S = 'first'",
     "2001-02-03", "2003-02-01"},
    {"a date value stored in a text field",
     "UPDATE T SET S = D WHERE S = 'first';"
     "SELECT S FROM T WHERE D IS NOT NULL",
     "2026-12-13", "13/12/2026"},
    {"the smallest date of text", "SELECT MIN(CAST(S AS DATE)) FROM T WHERE S = '02/03/04'",
     "2002-03-04", "2004-03-02"},
};

enum class TStore { kMemory, kFolder };

class TwoSessions : public ::testing::TestWithParam<std::tuple<TStore, SessionCase>> {
 protected:
  void SetUp() override {
    if (std::get<0>(GetParam()) == TStore::kMemory) {
      a_ = std::make_unique<TMemoryCatalog>();
      b_ = std::make_unique<TMemoryCatalog>();
    } else {
      folder_ = (std::filesystem::temp_directory_path() /
                 ("sessionformats_" + std::to_string(::getpid())))
                    .string();
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directories(folder_ + "/a");
      std::filesystem::create_directories(folder_ + "/b");
      TTarnPlace place;
      place.databaseName = folder_ + "/a";
      a_ = std::make_unique<TTarnCatalog>(place);
      place.databaseName = folder_ + "/b";
      b_ = std::make_unique<TTarnCatalog>(place);
    }
    a_->SetFormats(SettingsA());
    b_->SetFormats(SettingsB());
    // Each session writes its rows in its own format.
    Run(*a_, "CREATE TABLE T (Id AUTOINC, D DATE, W DATETIME, S STRING(20));"
             "INSERT INTO T (D, W, S) VALUES ('2026-12-13', '2026-12-13 14:05', 'first');"
             "INSERT INTO T (S) VALUES ('02/03/04')");
    Run(*b_, "CREATE TABLE T (Id AUTOINC, D DATE, W DATETIME, S STRING(20));"
             "INSERT INTO T (D, W, S) VALUES ('13/12/2026', '13/12/2026 14:05', 'first');"
             "INSERT INTO T (S) VALUES ('02/03/04')");
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  static std::string Run(ICatalog& catalog, const std::string& sql) {
    TSQLScriptProcessor p(catalog);
    std::string out;
    p.Run(sql, true, [&](const TCommandResult& r) {
      out.clear();
      if (!r.hasCursor) return;
      for (const auto& row : r.cursor.rows) out += (out.empty() ? "" : "|") + CellText(row[0]);
    });
    return out;
  }
  // The text a script gives, or "error" when it fails.
  static std::string Result(ICatalog& catalog, const std::string& sql) {
    try {
      return Run(catalog, sql);
    } catch (const std::exception&) {
      return "error";
    }
  }
  std::unique_ptr<ICatalog> a_, b_;
  std::string folder_;
};

TEST_P(TwoSessions, EachReadsAndWritesDatesByItsOwnSettings) {
  const SessionCase& c = std::get<1>(GetParam());
  // Interleaved, with both sessions' processors alive at once: nothing one sets reaches the
  // other.
  TSQLScriptProcessor holdA(*a_), holdB(*b_);
  std::string b = Result(*b_, c.sql);
  std::string a = Result(*a_, c.sql);
  EXPECT_EQ(a, c.inA) << c.what;
  EXPECT_EQ(b, c.inB) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Stores, TwoSessions,
                         ::testing::Combine(::testing::Values(TStore::kMemory, TStore::kFolder),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == TStore::kMemory
                                                  ? "Memory"
                                                  : "Folder") +
                                  std::to_string(info.index);
                         });

// A query runs with the program's formats: text stored into a date field, a date cast to text
// and TOSTRING's AM and PM all follow them.
TEST(QueryFormats, StoredValuesAndFunctionsFollowTheProgramsFormats) {
  InstallSqlEngine();
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("queryformats_" + std::to_string(::getpid())))
          .string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    TTarnDatabase database, memory;
    database.SetDatabaseName(folder);
    database.Open();
    memory.SetDatabaseName("MEMORY");
    memory.Open();
    ll::Formats().ShortDateFormat = "dd.MM.yyyy";
    ll::Formats().TimePMString = "pm";
    auto exec = [&](const std::string& sql) {
      TTarnQuery q;
      q.SetDatabaseName(folder);
      q.SQL().SetText(sql);
      q.ExecSQL();
    };
    exec("CREATE TABLE T (Id AUTOINC, D DATE, S STRING(20))");
    exec("INSERT INTO T (D, S) VALUES ('01.02.03', 'x')");
    {
      // A date parameter becomes text by the same formats as it is stored by.
      TTarnQuery insert;
      insert.SetDatabaseName(folder);
      insert.SQL().SetText("INSERT INTO T (D, S) VALUES (:D, 'p')");
      double day = 0;
      ASSERT_TRUE(TryTextToDate("2007-06-05", TSqlFormatSettings(), day));
      insert.ParamByName("D").SetAsDate(day);
      insert.ExecSQL();
    }
    TTarnQuery q;
    q.SetDatabaseName(folder);
    q.SQL().SetText(
        "SELECT TOSTRING(D, 'YYYY-MM-DD') AS A, CAST(D AS STRING) AS B, "
        "TOSTRING(CAST('13.12.2026 14:05' AS DATETIME), 'H12 AMPM') AS C, "
        "TOSTRING((SELECT MAX(D) FROM T WHERE S = 'p'), 'YYYY-MM-DD') AS P FROM T WHERE S = 'x'");
    q.Open();
    EXPECT_EQ(q.FieldByName("A")->AsString(), "2003-02-01");
    EXPECT_EQ(q.FieldByName("B")->AsString(), "01.02.2003");
    EXPECT_EQ(q.FieldByName("C")->AsString(), "2 pm");
    EXPECT_EQ(q.FieldByName("P")->AsString(), "2007-06-05");
    q.Close();
    ll::ResetFormats();
    memory.Close();
    database.Close();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ll::sql
