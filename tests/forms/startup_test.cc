#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>

#include "app/application_state.h"
#include "app/data_module.h"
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

}  // namespace
}  // namespace ll
