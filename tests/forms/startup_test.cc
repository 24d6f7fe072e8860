/*
 * Starts the whole program through RunLedgerlark with per-test options and checks how each start
 * ends: the exit code, the messages the scripted dialogs recorded, and whether the onRunning hook
 * for the main window ran. Work inside a running program is queued from onRunning with a
 * zero-delay QTimer, so it runs in the program's own event loop once the main window is up, and it
 * closes that window to let RunLedgerlark return.
 */
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>

#include "app/application_state.h"
#include "app/data_module.h"
#include "forms/main/main_form.h"
#include "forms/startup/program.h"
#include "framework/widgets/app_manager.h"
#include "qt_test_main.h"

namespace ll {
namespace {

class StartupTest : public WindowTest {
 protected:
  // Each call makes a new instance name, a fixed prefix plus the first 12 characters of a fresh
  // UUID, so each test claims its own single-instance name.
  TProgramOptions Options() {
    TProgramOptions options;
    options.instanceName = "ll-startup-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    options.loadWaitMs = 5;
    options.store = store_;
    return options;
  }
};

TEST_F(StartupTest, WithoutADatabaseFileTheLoadErrorIsShownAndTheProgramEnds) {
  bool ran = false;
  TProgramOptions options = Options();
  options.onRunning = [&](TfrmMain&) { ran = true; };
  // Exit code 1 with exactly one message means the load error ended the start before the main
  // window could run.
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
  // ASSERT rather than EXPECT: if this claim failed, the run below would hold the instance itself,
  // and the test would no longer check a second start.
  ASSERT_TRUE(holder.ClaimSingleInstance(options.instanceName));
  EXPECT_EQ(RunLedgerlark(options), 0);
  EXPECT_TRUE(script_->Shown().empty());
  // No database file appears, so the second start ended before any data was set up.
  EXPECT_FALSE(QFile::exists(dir_.filePath("Database.qdb")));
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
    // The work is deferred so it runs in the program's event loop after onRunning has returned,
    // with the main window already shown.
    QTimer::singleShot(0, [&] {
      main.O32LookoutBar1ItemClick(1);  // the Browse set-up runs on the real tables
      customersShown = main.PageControl1->currentIndex() == 1;
      // No is queued first, so this close is refused, and the window, the session and the
      // connection must all still be up.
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
  // The database file is still there after the close.
  EXPECT_TRUE(QFile::exists(dir_.filePath("Database.qdb")));
}

TEST_F(StartupTest, TheEndOfTheSessionEndsWithoutTheQuestion) {
  MakeDatabase();
  store_->WriteBool("Tips", false);
  TProgramOptions options = Options();
  options.onRunning = [&](TfrmMain& main) {
    // Ending the session closes the program without the close question, so no message is recorded
    // and the run still returns 0.
    QTimer::singleShot(0, [&] { main.AppManager1EndWindows(); });
  };
  EXPECT_EQ(RunLedgerlark(options), 0);
  EXPECT_TRUE(script_->Shown().empty());
}

}  // namespace
}  // namespace ll
