// Restructuring keeps records and ids while fields are added, renamed and retyped.
#include "engine/index/restructure.h"

#include <gtest/gtest.h>

#include "engine/table/table_errors.h"
#include "test_tables.h"

namespace ll {
namespace {

using namespace testing_tables;

// Builds Invoice with 30 records and deletes three, leaving 27. It raises LastId to 40 and notes
// which ids survive.
class Restructure : public ::testing::Test {
 protected:
  void SetUp() override {
    TCreateTableParams p;
    p.fields = {{"Number", TFieldType::ftInteger}, {"Note", TFieldType::ftString, 10},
                {"Amount", TFieldType::ftFloat},  {"Items", TFieldType::ftMemo},
                {"Index", TFieldType::ftAutoInc}};
    p.indexes = {{"InvoiceIndex", "Number", "", "", kIxUnique}};
    p.autoIndexes = true;
    TTarnDataManager::CreateTable(fs_, "Invoice", p);
    TTarnDataManager dm(fs_, "Invoice");
    ASSERT_TRUE(dm.OpenTable({}).Ok());
    for (int i = 1; i <= 30; ++i) {
      // Number is i, Note is "n" followed by i, and Amount is i * 1.5. Every third Note is then
      // made null.
      auto rec = Row(dm, {int64_t(i), "n" + std::to_string(i), i * 1.5});
      if (i % 3 == 0) dm.Layout().SetNull(rec.data(), 1, true);
      std::string memo = "memo " + std::to_string(i);
      // The memo goes to blob field 3 (Items).
      dm.InsertRecord(rec, {{3, memo}});
    }
    for (int r : {4, 0, 17}) dm.DeleteRecord(r);
    // Setting the counter above the highest id, 30, shows whether restructuring keeps it. The next
    // new record should get 41.
    dm.SetLastId(40);
    for (int r = 0; r < dm.RecordCount(); ++r) before_[dm.Layout().Id(dm.Record(r))] = r;
  }
  TMemoryPlainFileSystem fs_;
  std::map<int32_t, int> before_;
};

TEST_F(Restructure, AddingThreeCurrencyFieldsKeepsRecordsAndIds) {
  TRestructureParams p;
  p.fields = {{"Number", TFieldType::ftInteger}, {"Note", TFieldType::ftString, 10},
              {"Amount", TFieldType::ftFloat},  {"Items", TFieldType::ftMemo},
              {"Index", TFieldType::ftAutoInc}, {"Discount", TFieldType::ftCurrency},
              {"Deposit", TFieldType::ftCurrency}, {"Shipping", TFieldType::ftCurrency}};
  p.indexes = {{"InvoiceIndex", "Number", "", "", kIxUnique}};
  p.autoIndexes = true;
  double last = -1;
  // Progress must never fall and must finish at 100.
  p.progress = [&](double percent) {
    EXPECT_GE(percent, last);
    last = percent;
  };
  RestructureTable(fs_, "Invoice", p);
  EXPECT_EQ(last, 100);
  // A successful restructure leaves no backup table behind.
  EXPECT_FALSE(TTarnDataManager::TableExists(fs_, "Invoice_backup"));
  TTarnDataManager dm(fs_, "Invoice");
  ASSERT_TRUE(dm.OpenTable({}).Ok());
  ASSERT_EQ(dm.RecordCount(), 27);
  EXPECT_EQ(dm.LastId(), 40);
  EXPECT_GE(dm.FindIndex("InvoiceIndex"), 0);
  EXPECT_GE(dm.FindIndex("@Discount"), 0);
  for (int r = 0; r < dm.RecordCount(); ++r) {
    const uint8_t* rec = dm.Record(r);
    int32_t id = dm.Layout().Id(rec);
    ASSERT_TRUE(before_.count(id));
    EXPECT_EQ(std::get<int64_t>(dm.Layout().GetValue(rec, 0)), id);  // Number == id here
    EXPECT_EQ(IsNullValue(dm.Layout().GetValue(rec, 1)), id % 3 == 0);
    for (int f = 5; f < 8; ++f) EXPECT_TRUE(dm.Layout().IsNull(rec, f - 1));
    auto memo = dm.ReadBlob(r, 3);
    EXPECT_EQ(std::string(memo.begin(), memo.end()), "memo " + std::to_string(id));
  }
  auto rec = dm.NewRecord();
  // LastId 40 plus 1.
  EXPECT_EQ(dm.Layout().Id(rec.data()), 41);
}

TEST_F(Restructure, RenamedAndRetypedFields) {
  TRestructureParams p;
  // Note renamed at its position (same type): values kept. Amount changes type to integer and
  // keeps its name: converted. Number renamed and retyped at once: its values are lost.
  p.fields = {{"InvNo", TFieldType::ftString, 8}, {"Remark", TFieldType::ftString, 10},
              {"Amount", TFieldType::ftInteger}, {"Items", TFieldType::ftMemo},
              {"Index", TFieldType::ftAutoInc}};
  RestructureTable(fs_, "Invoice", p);
  TTarnDataManager dm(fs_, "Invoice");
  ASSERT_TRUE(dm.OpenTable({}).Ok());
  for (int r = 0; r < dm.RecordCount(); ++r) {
    const uint8_t* rec = dm.Record(r);
    int32_t id = dm.Layout().Id(rec);
    // Number was renamed and retyped at once, so field 0 is null.
    EXPECT_TRUE(dm.Layout().IsNull(rec, 0));
    // Only ids that are not multiples of 3 had a Note.
    if (id % 3) EXPECT_EQ(std::get<std::string>(dm.Layout().GetValue(rec, 1)), "n" + std::to_string(id));
    // The expected value truncates. For example, id 5 had 7.5 and must read 7.
    EXPECT_EQ(std::get<int64_t>(dm.Layout().GetValue(rec, 2)), int64_t(id * 1.5));
  }
}

TEST_F(Restructure, FailureRestoresTheTable) {
  TRestructureParams p;
  // A dot in a field name is rejected before any copying.
  p.fields = {{"Bad.Name", TFieldType::ftInteger}};
  try {
    RestructureTable(fs_, "Invoice", p);
    FAIL();
  } catch (const ETarnError& e) {
    // rfind with position 0 returning 0 means the message starts with this text.
    EXPECT_EQ(std::string(e.what()).rfind("Error in TTarnDataset.RestructureTable - Invalid field name", 0), 0u);
  }
  // A value that cannot be converted aborts the copy.
  p.fields = {{"Number", TFieldType::ftInteger}, {"Note", TFieldType::ftInteger}};
  try {
    RestructureTable(fs_, "Invoice", p);
    FAIL();
  } catch (const ETarnError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Error in TTarnDataset.RestructureTable - error while saving data. Restructure aborted. ", 0),
              0u);
  }
  // A new unique index over values that now repeat (every number becomes True) aborts the copy
  // as inserting the records one by one would.
  p.fields = {{"Number", TFieldType::ftBoolean}, {"Note", TFieldType::ftString, 10}};
  p.indexes = {{"ByNumber", "Number", "", "", kIxUnique}};
  try {
    RestructureTable(fs_, "Invoice", p);
    FAIL();
  } catch (const ETarnError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Error in TTarnDataset.RestructureTable - error while saving data. Restructure "
                  "aborted. TTarnDataSet.InternalAddRecord - key violation.", 0),
              0u) << e.what();
  }
  TTarnDataManager dm(fs_, "Invoice");
  ASSERT_TRUE(dm.OpenTable({}).Ok());
  // After three failed restructures, all 27 records are still in place, and no backup remains.
  EXPECT_EQ(dm.RecordCount(), 27);
  EXPECT_EQ(dm.Layout().FieldCount(), 4);
  EXPECT_FALSE(TTarnDataManager::TableExists(fs_, "Invoice_backup"));
}

// A file system on which the backup can no longer be renamed: the restructure fails, and so does
// giving the backup its name back.
class BackupStuckFileSystem : public TMemoryPlainFileSystem {
 public:
  bool RenameFile(const std::string& oldName, const std::string& newName) override {
    // While stuck, it refuses only names that begin with Invoice_backup.
    if (stuck && oldName.rfind("Invoice_backup", 0) == 0) return false;
    return TMemoryPlainFileSystem::RenameFile(oldName, newName);
  }
  bool stuck = false;
};

TEST_F(Restructure, ARestoreThatFailsSaysWhereTheRecordsAre) {
  BackupStuckFileSystem fs;
  // The flag is set after copying, so the copy itself succeeds.
  TTableStorage::CopyTableFiles(fs_, "Invoice", fs, "Invoice");
  fs.stuck = true;
  TRestructureParams p;
  p.fields = {{"Number", TFieldType::ftInteger}, {"Note", TFieldType::ftInteger}};  // fails
  try {
    RestructureTable(fs, "Invoice", p);
    FAIL();
  } catch (const ETarnError& e) {
    std::string m = e.what();
    EXPECT_EQ(m.rfind("Error in TTarnDataset.RestructureTable - error while saving data. Restructure aborted. ", 0), 0u);
    // The message must name the backup that holds the records.
    EXPECT_NE(m.find("its records are kept in table \"Invoice_backup\"."), std::string::npos) << m;
  }
  // Nothing was lost: every record is in the backup table the message names.
  TTarnDataManager dm(fs, "Invoice_backup");
  ASSERT_TRUE(dm.OpenTable({}).Ok());
  EXPECT_EQ(dm.RecordCount(), 27);
}

TEST_F(Restructure, BackupNamesCountUp) {
  // Returns the first free name: first without a suffix, then 0, then 1.
  EXPECT_EQ(RestructureBackupName(fs_, "Invoice"), "Invoice_backup");
  TTarnDataManager::CreateTable(fs_, "Invoice_backup", TCreateTableParams{{{"A", TFieldType::ftInteger}}});
  EXPECT_EQ(RestructureBackupName(fs_, "Invoice"), "Invoice_backup0");
  TTarnDataManager::CreateTable(fs_, "Invoice_backup0", TCreateTableParams{{{"A", TFieldType::ftInteger}}});
  EXPECT_EQ(RestructureBackupName(fs_, "Invoice"), "Invoice_backup1");
}

}  // namespace
}  // namespace ll
