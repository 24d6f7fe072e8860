// The data load and the version check against real database files made with the schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application_state.h"
#include "app/data_load_view.h"
#include "app/data_module.h"
#include "app/database_version.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/date_time.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

// Counts splash shows, steps and closes; the other view calls do nothing.
class CountingView : public TDataLoadView {
 public:
  void ShowSplash() override { ++shown; }
  void StepSplash() override { ++steps; }
  void SetSplashPosition(int) override {}
  void CloseSplash() override { ++closed; }
  void ShowProcess() override {}
  void CloseProcess() override {}
  void SetProcessProgress(int) override {}
  int shown = 0, steps = 0, closed = 0;
};

class DataLoadTest : public ProgramFolderTest {
 protected:
  // Database.qdb with the layout and Version row of `version`; older ones hold one reminder,
  // in the date-time field the 3.5.1 layout keeps it in.
  void MakeDatabase(const std::string& version) {
    // A string comparison: "3.5.1" sorts before "4.0.0" and gets the reminder, while each "4.0.x"
    // version gets none.
    ProgramFolderTest::MakeDatabase(version, [&](const std::string& databaseName) {
      if (version >= "4.0.0") return;
      TTarnTable schedule;
      schedule.SetDatabaseName(databaseName);
      schedule.SetTableName("Schedule");
      schedule.Open();
      schedule.Append();
      // Noon of the day, so the stored value has a time part; the later check expects the bare
      // date, so the upgrade must drop it.
      schedule.FieldByName("DateTime")->SetAsDateTime(EncodeDate(2004, 3, 28) + 0.5);
      schedule.FieldByName("Description")->SetAsString("Order paper");
      schedule.Post();
      schedule.Close();
    });
  }

  // The settings table is closed after a load, so this opens it around the read and closes it
  // again.
  std::string StoredVersion(TDataModule1& dm) {
    dm.tblSettings->Open();
    dm.tblSettings->Locate("SettingName", TVariant("Version"), 0);
    std::string version = dm.tblSettingsSettingValueStr->AsString();
    dm.tblSettings->Close();
    return version;
  }
};

TEST_F(DataLoadTest, ACurrentDatabaseOpensTheSevenTablesWithoutAQuestion) {
  MakeDatabase("4.0.3");
  CountingView view;
  TDataModule1 dm(&view, 1);
  EXPECT_TRUE(dm.LoadData());
  EXPECT_TRUE(script_->Shown().empty());
  EXPECT_FALSE(TerminateRequested());
  EXPECT_FALSE(dm.Loading);
  // One splash step per table opened, seven in all, and the splash closed once.
  EXPECT_EQ(view.steps, 7);
  EXPECT_EQ(view.closed, 1);
  for (TTarnTable* table : {dm.tblInvoice, dm.tblItems, dm.tblCustomers, dm.tblJobs,
                            dm.tblServices, dm.tblProducts, dm.tblSchedule}) {
    EXPECT_TRUE(table->Active()) << table->Name();
  }
  EXPECT_FALSE(dm.tblSettings->Active());  // opened only around the version check
  // Shutdown: closed and compacted.
  std::string log;
  // On failure the log holds the reason, printed with the failed check.
  EXPECT_TRUE(dm.CloseAndCompact(log)) << log;
  EXPECT_FALSE(dm.TarnDatabase->Connected());
}

TEST_F(DataLoadTest, A402DatabaseIsAskedAboutOnceAndRecordedAsCurrent) {
  MakeDatabase("4.0.2");
  {
    TDataModule1 dm(nullptr, 1);
    script_->AnswerMessage(mrOk);
    EXPECT_TRUE(dm.LoadData());
    EXPECT_EQ(script_->MessageTexts(),
              QStringList{"Prior version 4.0.2 DataBase detected. Please confirm DataBase upgrade."});
    EXPECT_EQ(script_->Shown()[0].buttons, mbOKCancel);
    EXPECT_EQ(StoredVersion(dm), "4.0.3");
  }
  script_->ClearLog();
  TDataModule1 again(nullptr, 1);
  EXPECT_TRUE(again.LoadData());
  // The upgrade stored 4.0.3, so the second load asks nothing.
  EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(DataLoadTest, A400DatabaseGainsTheAmountFields) {
  MakeDatabase("4.0.0");
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(mrOk);
  EXPECT_TRUE(dm.LoadData());
  EXPECT_EQ(StoredVersion(dm), "4.0.3");
  for (const char* name : {"Discount", "Deposit", "Shipping"}) {
    // 4.0.0 books lack these invoice columns, so finding them shows the upgrade added them.
    EXPECT_NE(dm.tblInvoice->FieldDefs().Find(name), nullptr) << name;
  }
}

TEST_F(DataLoadTest, A351DatabaseGetsItsIndexesAndKeepsTheReminderDays) {
  MakeDatabase("3.5.1");
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(mrOk);
  ASSERT_TRUE(dm.LoadData()) << script_->MessageTexts().join("|").toStdString();
  EXPECT_EQ(StoredVersion(dm), "4.0.3");
  EXPECT_EQ(dm.tblItemsDescription->DataType(), TFieldType::ftMemo);
  ASSERT_EQ(dm.tblSchedule->RecordCount(), 1);
  dm.tblSchedule->First();
  // Retyped and renamed in two steps, so the day survives.
  EXPECT_EQ(dm.tblScheduleSchedDate->AsDateTime(), EncodeDate(2004, 3, 28));
  EXPECT_EQ(dm.tblScheduleDescription->AsString(), "Order paper");
  std::vector<std::string> names = dm.tblCustomers->GetIndexNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "CustomerIndex"), names.end());
}

TEST_F(DataLoadTest, ARefusedUpgradeEndsTheProgramWithItsMessage) {
  MakeDatabase("4.0.1");
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(mrCancel);
  // Its result is not checked; the two messages and the termination request are what show the
  // refusal.
  dm.LoadData();
  EXPECT_EQ(script_->MessageTexts(),
            (QStringList{"Prior version 4.0.1 DataBase detected. Please confirm DataBase upgrade.",
                         "Old database version detected, upgrade cancelled. Please re-install software."}));
  EXPECT_TRUE(TerminateRequested());
}

}  // namespace
}  // namespace ll
