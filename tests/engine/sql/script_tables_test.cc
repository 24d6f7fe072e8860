// Long scripts keep their tables open from one statement to the next: thousands of INSERT,
// UPDATE and DELETE statements with memos, index and table changes in between, on the memory
// database and on a folder database. The rows, memos and keyed lookups afterwards agree with a
// plain model, and the tables are let go when the script ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_session.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/format_settings.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

class ScriptTables : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetFormats();
    InstallSqlEngine();
    memory_.SetDatabaseName("MEMORY");
    memory_.Open();
    if (GetParam()) {
      name_ = "MEMORY";
    } else {
      folder_ = (std::filesystem::temp_directory_path() /
                 ("script_tables_" + std::to_string(::getpid())))
                    .string();
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directories(folder_);
      folder_db_.SetDatabaseName(folder_);
      folder_db_.Open();
      name_ = folder_;
    }
  }
  void TearDown() override {
    try {
      Exec("DROP TABLE Lines");
    } catch (const std::exception&) {
    }
    if (!folder_.empty()) {
      folder_db_.Close();
      std::filesystem::remove_all(folder_);
    }
    memory_.Close();
  }
  int Exec(const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(name_);
    q.SQL().SetText(sql);
    q.ExecSQL();
    return q.RowsAffected();
  }
  bool TableOpen(const std::string& table) {
    TTarnDatabase* db = TTarnSession::DefaultSession()->FindDatabase(name_);
    return db && db->Manager() && TTarnDataManagers::Find(*db->Manager(), table) != nullptr;
  }

  std::string name_, folder_;
  TTarnDatabase memory_, folder_db_;
};

std::string Memo(int k) {
  // Lengths from empty to several blob blocks.
  return std::string(static_cast<size_t>((k * 37) % 1500), static_cast<char>('a' + k % 26)) +
         "#" + std::to_string(k);
}

TEST_P(ScriptTables, LongScriptsAgreeWithAModelAndLetTheirTablesGo) {
  struct Row {
    int k;
    std::string memo;
  };
  std::map<int, Row> model;  // by id
  std::string script =
      "CREATE TABLE Lines (Id AUTOINC, K INTEGER, Txt MEMO, PRIMARY KEY (Id));\n"
      "CREATE TABLE Scratch (Id AUTOINC, V INTEGER, PRIMARY KEY (Id));\n";
  const int inserts = 2500;
  for (int k = 1; k <= inserts; ++k) {
    script += "INSERT INTO Lines (K, Txt) VALUES (" + std::to_string(k) + ", '" + Memo(k) + "');\n";
    model[k] = {k, Memo(k)};
    if (k % 500 == 0 && k < 1800)
      script += "INSERT INTO Scratch (V) VALUES (" + std::to_string(k) + ");\n";
    // Definitions change between writes: an index is added to the table being written, and a
    // table written earlier in the script is dropped.
    if (k == 1200) script += "CREATE INDEX ByK ON Lines (K);\n";
    if (k == 1800) script += "DROP TABLE Scratch;\n";
  }
  std::mt19937 rng(11);
  for (int step = 0; step < 600; ++step) {
    int k = 1 + static_cast<int>(rng() % inserts);
    if (step % 3 == 0) {
      script += "DELETE FROM Lines WHERE K = " + std::to_string(k) + ";\n";
      std::erase_if(model, [&](const auto& e) { return e.second.k == k; });
    } else {
      script += "UPDATE Lines SET K = K + 100000, Txt = 'u" + std::to_string(step) +
                "' WHERE K = " + std::to_string(k) + ";\n";
      for (auto& [id, row] : model)
        if (row.k == k) row = {k + 100000, "u" + std::to_string(step)};
    }
  }
  Exec(script);
  EXPECT_FALSE(TableOpen("Lines"));

  TTarnQuery q;
  q.SetDatabaseName(name_);
  q.SQL().SetText("SELECT Id, K, Txt FROM Lines ORDER BY Id");
  q.Open();
  auto it = model.begin();
  int rows = 0;
  for (q.First(); !q.Eof(); q.Next(), ++it, ++rows) {
    ASSERT_NE(it, model.end());
    ASSERT_EQ(q.FieldByName("Id")->AsInteger(), it->first);
    ASSERT_EQ(q.FieldByName("K")->AsInteger(), it->second.k);
    ASSERT_EQ(q.FieldByName("Txt")->AsString(), it->second.memo) << "id " << it->first;
  }
  EXPECT_EQ(rows, static_cast<int>(model.size()));
  q.Close();

  // Keyed lookups through the index agree with the model, for kept, moved and deleted keys.
  for (int k : {1, 2, 700, 1200, 1201, 2500, 100001, 100700}) {
    int expected = 0;
    for (const auto& [id, row] : model) expected += row.k == k;
    TTarnQuery c;
    c.SetDatabaseName(name_);
    c.SQL().SetText("SELECT COUNT(*) AS N FROM Lines WHERE K = " + std::to_string(k));
    c.Open();
    EXPECT_EQ(c.FieldByName("N")->AsInteger(), expected) << k;
    c.Close();
  }
  EXPECT_THROW(Exec("SELECT * FROM Scratch"), std::exception);
}

INSTANTIATE_TEST_SUITE_P(Places, ScriptTables, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Memory" : "Folder"; });

}  // namespace
}  // namespace ll::sql
