// Table operations without a table component (TTarnTables, TTarnTableUse): each refuses a table
// held open by a dataset, by another user or as a memory copy, with the table component's texts,
// and leaves the table as it was; a one-operation open shares the holders' data manager and
// outlives the database component it was opened through.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_table.h"
#include "engine/dataset/tarn_table_operations.h"
#include "framework/db/field.h"

namespace ll {
namespace {
namespace fs = std::filesystem;

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

enum class Holder { kNobody, kTable, kUse, kMemoryCopy };

struct OperationCase {
  const char* label;
  std::function<void(const TTarnTableAddress&)> run;
  const char* busyText;  // the refusal while the table is held
};

// "name" and "id:Name" rows of table T, through a table component.
std::vector<std::string> Rows(const std::string& db, const std::string& table) {
  TTarnTable t;
  t.SetDatabaseName(db);
  t.SetTableName(table);
  t.Open();
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next())
    out.push_back(t.FieldByName("ID")->AsString() + ":" + t.FieldByName("Name")->AsString());
  return out;
}

// Table T (ID, Name) with one record in a folder database connected through a component.
class TableOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("ll_tableops_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_.SetDatabaseName(dir_.string());
    db_.Open();
    address_.databaseName = dir_.string();
    address_.tableName = "T";
    TTarnTable t;
    t.SetDatabaseName(dir_.string());
    t.SetTableName("T");
    t.FieldDefs().Add("ID", TFieldType::ftAutoInc, 0, false);
    t.FieldDefs().Add("Name", TFieldType::ftString, 10, false);
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("Name")->SetAsString("kept");
    t.Post();
  }
  void TearDown() override {
    db_.Close();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  TTarnDatabase db_;
  TTarnTableAddress address_;
};

class TableOperations : public TableOperationsTest, public ::testing::WithParamInterface<Holder> {};

TCreateTableParams NewDefinition() {
  TCreateTableParams p;
  p.fields = {TFieldDef{"ID", TFieldType::ftAutoInc, 0, false},
              TFieldDef{"Other", TFieldType::ftInteger, 0, false}};
  p.options.blobBlockSize = 512;
  return p;
}

TEST_P(TableOperations, AHeldTableIsRefusedAndKept) {
  const OperationCase cases[] = {
      {"create", [](const TTarnTableAddress& a) { TTarnTables::Create(a, NewDefinition()); },
       "TTarnDataSet.InternalCreateTable - Table is busy, table T"},
      {"delete", [](const TTarnTableAddress& a) { TTarnTables::Delete(a); },
       "TTarnDataSet.InternalDeleteTable - Table is busy, table T"},
      {"rename", [](const TTarnTableAddress& a) { TTarnTables::Rename(a, "U"); },
       "TTarnDataSet.InternalRenameTable - Table is busy, table T"},
      {"restructure",
       [](const TTarnTableAddress& a) {
         TRestructureParams p;
         p.fields = {TFieldDef{"ID", TFieldType::ftAutoInc, 0, false},
                     TFieldDef{"Name", TFieldType::ftString, 20, false}};
         p.options.blobBlockSize = 512;
         TTarnTables::Restructure(a, p);
       },
       "TTarnDataSet.InternalRestructureTable - Table is busy, table T"},
  };
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.label);
    TTarnTable table;
    std::unique_ptr<TTarnTableUse> use;
    switch (GetParam()) {
      case Holder::kNobody: break;
      case Holder::kTable:
      case Holder::kMemoryCopy:
        table.SetDatabaseName(dir_.string());
        table.SetTableName("T");
        table.SetInMemory(GetParam() == Holder::kMemoryCopy);
        table.Open();
        break;
      case Holder::kUse: use = std::make_unique<TTarnTableUse>(address_, ""); break;
    }
    if (GetParam() == Holder::kNobody) {
      // Unheld, the operation goes through; the table is made again for the next case.
      EXPECT_EQ(MessageOf([&] { c.run(address_); }), "(no error)");
      if (TTarnTables::Exists(address_)) TTarnTables::Delete(address_);
      TTarnTableAddress renamed = address_;
      renamed.tableName = "U";
      if (TTarnTables::Exists(renamed)) TTarnTables::Delete(renamed);
      TearDown();
      SetUp();
      continue;
    }
    EXPECT_EQ(MessageOf([&] { c.run(address_); }), c.busyText);
    table.Close();
    use.reset();
    EXPECT_EQ(Rows(dir_.string(), "T"), (std::vector<std::string>{"1:kept"}));
    TTarnTable t;
    t.SetDatabaseName(dir_.string());
    t.SetTableName("T");
    t.Open();
    EXPECT_EQ(t.FieldDefs().Count(), 2);
    EXPECT_EQ(t.FieldByName("Name")->Size(), 10);
  }
}

// A one-operation open is the holders' data manager, and the table stays open while anyone
// holds it.
TEST_F(TableOperationsTest, AUseSharesTheOpenTable) {
  TTarnTable table;
  table.SetDatabaseName(dir_.string());
  table.SetTableName("T");
  table.Open();
  {
    TTarnTableUse use(address_, "");
    EXPECT_EQ(&use.Dm(), table.Cursor().dm);
    TIndexDef def;
    def.name = "ByName";
    def.fields = "Name";
    use.Dm().AddIndex(def);
    use.Close();
  }
  EXPECT_TRUE(table.Active());
  table.SetIndexName("ByName");
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "kept");
}

// The database component a statement's table was opened through may close first: the table
// stays usable until the statement lets it go, and nothing is left behind.
TEST_F(TableOperationsTest, AUseOutlivesItsDatabaseComponent) {
  auto use = std::make_unique<TTarnTableUse>(address_, "");
  db_.Close();
  EXPECT_EQ(use->Dm().RecordCount(), 1);
  use->Close();
  use.reset();
  db_.Open();
  EXPECT_EQ(Rows(dir_.string(), "T"), (std::vector<std::string>{"1:kept"}));
}

TEST_F(TableOperationsTest, AMissingTableFailsWithTheDatasetsText) {
  TTarnTableAddress missing = address_;
  missing.tableName = "Missing";
  EXPECT_FALSE(TTarnTables::Exists(missing));
  EXPECT_EQ(MessageOf([&] { TTarnTableUse use(missing, ""); }),
            "TTarnDataset.OpenTable - table \"Missing\" does not exist.");
}

std::string HolderName(const ::testing::TestParamInfo<Holder>& info) {
  static const char* kNames[] = {"Nobody", "Table", "Use", "MemoryCopy"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Holders, TableOperations,
                         ::testing::Values(Holder::kNobody, Holder::kTable, Holder::kUse,
                                           Holder::kMemoryCopy),
                         HolderName);

}  // namespace
}  // namespace ll
