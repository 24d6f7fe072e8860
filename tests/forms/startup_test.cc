#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>

#include "app/application_state.h"
#include "app/data_module.h"
#include "app/schema.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "forms/main_form.h"
#include "forms/program.h"
#include "framework/widgets/app_manager.h"
#include "framework/core/app_dir.h"
#include "qt_test_main.h"

namespace ll {
namespace {

class StartupTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetAppDirForTesting(appDir_.path().toStdString());
  }
  void TearDown() override {
    SetAppDirForTesting("");
    WindowTest::TearDown();
  }
  TProgramOptions Options() {
    TProgramOptions options;
    options.instanceName = "ll-startup-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    options.loadWaitMs = 5;
    options.store = store_;
    return options;
  }
  // Writes a current, empty Database.qdb into the program's folder.
  void MakeDatabase() {
    TTarnDatabase database;
    database.SetDatabaseName("SetupDB");
    database.SetPassword(TDataModule1::kDatabasePassword);
    database.CreateDatabase(appDir_.filePath("Database.qdb").toStdString());
    database.SetConnected(true);
    for (const TSchemaTable& spec : Schema("4.0.3")) {
      TTarnTable table;
      table.SetDatabaseName("SetupDB");
      table.SetTableName(spec.name);
      for (const TSchemaField& f : spec.fields) table.FieldDefs().Add(f.name, f.type, f.size, f.required);
      for (const TSchemaIndex& i : spec.indexes) {
        table.IndexDefs().Add(i.name, i.fields, i.unique ? ixUnique : 0);
      }
      table.CreateTable();
    }
    TTarnTable setting;
    setting.SetDatabaseName("SetupDB");
    setting.SetTableName("Setting");
    setting.Open();
    setting.Append();
    setting.FieldByName("SettingName")->SetAsString("Version");
    setting.FieldByName("SettingValueStr")->SetAsString("4.0.3");
    setting.Post();
    setting.Close();
    database.SetConnected(false);
  }
  QTemporaryDir appDir_;
};

TEST_F(StartupTest, WithoutADatabaseFileTheLoadErrorIsShownAndTheProgramEnds) {
  bool ran = false;
  TProgramOptions options = Options();
  options.onRunning = [&](TfrmMain&) { ran = true; };
  EXPECT_EQ(RunLedgerlark(options), 1);
  EXPECT_EQ(script_->MessageTexts(), QStringList{"APPLICATION DATA LOAD ERROR DETECTED!"});
  EXPECT_FALSE(ran);  // the main window never ran
  EXPECT_FALSE(script_->HadUnansweredQuestion());
  // No splash and no hourglass are left behind.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(StartupTest, ASecondStartInTheSameProcessEndsAtOnceWithZero) {
  TProgramOptions options = Options();
  // While the first run holds the instance, a second run ends with 0 and shows nothing.
  TAppManager holder;
  ASSERT_TRUE(holder.ClaimSingleInstance(options.instanceName));
  EXPECT_EQ(RunLedgerlark(options), 0);
  EXPECT_TRUE(script_->Shown().empty());
  EXPECT_FALSE(QFile::exists(appDir_.filePath("Database.qdb")));
}

TEST_F(StartupTest, WithADatabaseTheProgramRunsAndEndsOnlyAfterYes) {
  MakeDatabase();
  store_->WriteBool("Tips", false);
  TProgramOptions options = Options();
  bool stillRunningAfterNo = false;
  bool customersShown = false;
  options.onRunning = [&](TfrmMain& main) {
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.DataModule()->tblInvoice->Active());
    QTimer::singleShot(0, [&] {
      main.O32LookoutBar1ItemClick(1);  // the Browse set-up runs on the real tables
      customersShown = main.PageControl1->currentIndex() == 1;
      script_->AnswerMessage(mrNo);
      main.close();
      stillRunningAfterNo = main.isVisible() && !TerminateRequested() &&
                            main.DataModule()->TarnDatabase->Connected();
      script_->AnswerMessage(mrYes);
      main.close();
    });
  };
  EXPECT_EQ(RunLedgerlark(options), 0);
  EXPECT_TRUE(customersShown);
  EXPECT_TRUE(stillRunningAfterNo);
  // The question twice, and nothing else: the compaction succeeded.
  EXPECT_EQ(script_->MessageTexts(), (QStringList{"Close down and exit Ledgerlark application?",
                                                  "Close down and exit Ledgerlark application?"}));
  EXPECT_TRUE(QFile::exists(appDir_.filePath("Database.qdb")));
}

TEST_F(StartupTest, TheEndOfTheSessionEndsWithoutTheQuestion) {
  MakeDatabase();
  store_->WriteBool("Tips", false);
  TProgramOptions options = Options();
  options.onRunning = [&](TfrmMain& main) {
    QTimer::singleShot(0, [&] { main.AppManager1EndWindows(); });
  };
  EXPECT_EQ(RunLedgerlark(options), 0);
  EXPECT_TRUE(script_->Shown().empty());
}

}  // namespace
}  // namespace ll
