#include "tests/app/test_database.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

#include "app/application_state.h"
#include "app/data_module.h"
#include "app/schema.h"
#include "engine/dataset/tarn_database.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/app_dir.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/dialogs/exception_catching_application.h"
#include "tools/ledgerlark_setup/business_tables.h"

namespace ll {

void MakeTestDatabase(const QString& folder, const std::string& version,
                      const std::function<void(const std::string& databaseName)>& fill) {
  const std::string name = "SetupDB";
  TTarnDatabase database;
  database.SetDatabaseName(name);
  database.SetPassword(TDataModule1::kDatabasePassword);
  database.CreateDatabase((folder + "/" + setup::kDatabaseFile).toStdString());
  database.SetConnected(true);
  // The tables as the set-up tool makes them for a new installation.
  setup::CreateBusinessTables(name, LayoutForVersion(version), version);
  if (fill) fill(name);
  database.SetConnected(false);
}

void DropPendingTermination() {
  ResetTerminateRequest();
  if (!QCoreApplication::instance()) return;
  // A termination request queues the application's exit for whichever event loop runs next.
  // A test that ends without running one leaves it queued, and it would end the next test's
  // first modal dialog before the dialog's scripted answer. Nothing else a finished test queued
  // on the application object is wanted either.
  QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
  // An exit that ran while no loop was running (a wait or ProcessMessages after the request)
  // makes every later loop return at once, until the application's own loop runs. A probe
  // loop tells; one turn of the application's loop ends that state.
  QEventLoop probe;
  QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
  if (probe.exec() != 0) {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
  }
}

void ProgramFolderTest::SetUpTestSuite() {
  // The program's own application object, so events reach handlers as they do in the program.
  static int argc = 1;
  static char name[] = "ledgerlark_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new TExceptionCatchingApplication(argc, argv);
  // The program runs its queries through the SQL engine; so do the tests.
  sql::InstallSqlEngine();
}

void ProgramFolderTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  auto scripted = std::make_unique<TScriptedDialogService>();
  script_ = scripted.get();
  SetDialogService(std::move(scripted));
  SetAppDirForTesting(dir_.path().toStdString());
  ResetTerminateRequest();
}

void ProgramFolderTest::TearDown() {
  // While the scripted service still answers whatever the leftovers might show.
  DropPendingTermination();
  SetAppDirForTesting("");
  SetDialogService(nullptr);
  script_ = nullptr;
}

}  // namespace ll
