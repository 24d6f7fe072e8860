// The older databases ledgerlark-setup writes are what the start-up upgrade expects to find: the
// engine's restructuring steps the upgrade takes (indexes added, Items.Description made a memo,
// Schedule.DateTime retyped and renamed, the Invoice amount fields added) bring them to the
// current tables with every record and id kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "tests/tools/ledgerlark_setup/setup_test_support.h"

namespace ll {
namespace {

using namespace setup_test;
namespace fs = std::filesystem;
using enum TFieldType;

class UpgradeDatabase {
 public:
  explicit UpgradeDatabase(const fs::path& file) {
    db_.SetDatabaseName("SetupUpgrade");
    db_.SetDatabaseFileName(file.string());
    db_.SetPassword(kPassword);
    db_.Open();
  }
  ~UpgradeDatabase() { db_.Close(); }

  // A table component of its own for each step, as the upgrade uses.
  void Step(const std::string& table, const std::function<void(TTarnTable&)>& change,
            const char* indexName = nullptr, const char* indexFields = nullptr) {
    TTarnTable t;
    t.SetDatabaseName("SetupUpgrade");
    t.SetTableName(table);
    t.Open();
    if (change) change(t);
    if (indexName) {
      t.AddIndex(indexName, indexFields);
      // The restructuring rebuilds the table from RestructureIndexDefs, which were filled when
      // the table opened; an index added since is only kept when it is listed there too.
      if (!t.RestructureIndexDefs().Find(indexName))
        t.RestructureIndexDefs().Add(indexName, indexFields);
    }
    t.Close();
    t.RestructureTable();
  }

 private:
  TTarnDatabase db_;
};

// Every record's id and a text of it, per table, to compare before and after.
std::map<std::string, std::map<int, std::string>> Snapshot(const fs::path& file) {
  OpenDatabase db(file);
  std::map<std::string, std::map<int, std::string>> all;
  for (const char* name : kTables) {
    Table t(db, name);
    for (t->First(); !t->Eof(); t->Next()) {
      std::string text;
      for (const char* field : {"Name", "Number", "Invoice", "Description", "TotalDue", "Customer"})
        if (TField* f = t->FindField(field)) text += f->AsString() + "|";
      all[name][t->FieldByName("Index")->AsInteger()] = text;
    }
  }
  return all;
}

struct UpgradeCase {
  const char* version;
  bool rebuild351;
};

class UpgradePath : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(UpgradePath, BringsTheOldTablesToTheCurrentOnesKeepingTheirRecords) {
  TempFolder tmp;
  ASSERT_EQ(RunSetup({tmp.path().string(), "--demo", "--schema-version", GetParam().version},
                     tmp.path())
                .status,
            0);
  fs::path file = tmp.path() / "Database.qdb";
  auto before = Snapshot(file);
  {
    UpgradeDatabase up(file);
    if (GetParam().rebuild351) {
      up.Step("Customers", nullptr, "CustomerIndex", "Name");
      up.Step("Jobs", nullptr, "Job2Customer", "Customer;JobNumber");
      up.Step("Invoice", nullptr, "InvoiceIndex", "Number");
      up.Step("Items", [](TTarnTable& t) {
        db::TFieldDef* d = t.RestructureFieldDefs().Find("Description");
        ASSERT_NE(d, nullptr);
        d->DataType = ftMemo;
        d->Size = 0;
      }, "Item2Invoice", "Invoice;Index");
      up.Step("Services", nullptr, "ServiceIndex", "Number");
      up.Step("Products", nullptr, "ProductIndex", "Number");
      // Retyped first and renamed in a second step, so the field matches by position.
      up.Step("Schedule", [](TTarnTable& t) {
        db::TFieldDef* d = t.RestructureFieldDefs().Find("DateTime");
        ASSERT_NE(d, nullptr);
        d->DataType = ftDate;
      });
      up.Step("Schedule", [](TTarnTable& t) {
        t.RestructureFieldDefs().Find("DateTime")->Name = "SchedDate";
      });
      up.Step("Schedule", nullptr, "DateIndex", "SchedDate");
    }
    up.Step("Invoice", [](TTarnTable& t) {
      for (const char* name : {"Discount", "Deposit", "Shipping"})
        t.RestructureFieldDefs().Add(name, ftCurrency, 0, false);
    });
  }
  EXPECT_EQ(Snapshot(file), before);

  OpenDatabase db(file);
  for (const char* tableName : kTables) {
    SCOPED_TRACE(tableName);
    Table table(db, tableName);
    int expectedFields = 0;
    for (const ExpectedField& f : kCurrentFields) {
      if (std::string(f.table) != tableName) continue;
      ++expectedFields;
      const db::TFieldDef* d = table->FieldDefs().Find(f.name);
      ASSERT_NE(d, nullptr) << f.name;
      EXPECT_EQ(d->DataType, f.type) << f.name;
    }
    EXPECT_EQ(table->FieldDefs().Count(), expectedFields);
    for (const ExpectedIndex& x : kCurrentIndexes)
      if (std::string(x.table) == tableName) {
        EXPECT_NE(table->IndexDefs().Find(x.name), nullptr);
      }
  }
  // Schedule entries keep their day through the two-step change.
  Table schedule(db, "Schedule");
  for (schedule->First(); !schedule->Eof(); schedule->Next())
    EXPECT_FALSE(schedule->FieldByName("SchedDate")->IsNull());
  ExpectTarnfsCheckOk(file, tmp.path());
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradePath,
                         ::testing::Values(UpgradeCase{"3.5.1", true}, UpgradeCase{"4.0.1", false}),
                         [](const auto& info) {
                           return info.param.rebuild351 ? std::string("From351")
                                                        : std::string("From401");
                         });

}  // namespace
}  // namespace ll
