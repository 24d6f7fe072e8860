// Shared by the data module tests and the window tests: a temporary folder made the program's
// folder, scripted dialogs, "Database.qdb" written from the business schema, and an application
// left as a fresh start found it after every test.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/dialogs/scripted_dialog_service.h"

namespace ll {

// Writes "Database.qdb" into `folder` with the tables of database version `version` (each with
// the engine's automatic indexes as the schema asks) and its Setting row "Version". `fill`, when
// given, runs while the new database is still connected and gets the name of its database
// component, to add records of its own.
void MakeTestDatabase(const QString& folder, const std::string& version,
                      const std::function<void(const std::string& databaseName)>& fill = {});

// Undoes what a termination request of a finished test leaves in the application: the request
// flag, the exit it queued on the application object, and, when that exit already ran outside
// any event loop, the state in which every later event loop (a modal dialog's included) returns
// at once without running.
void DropPendingTermination();

// A test with its own program folder (`AppDir()` points at `dir_`) and a scripted dialog service
// (`script_`). The one application object of the test program is made on first use.
class ProgramFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // "Database.qdb" in the program folder; see MakeTestDatabase.
  void MakeDatabase(const std::string& version = "4.0.3",
                    const std::function<void(const std::string& databaseName)>& fill = {}) {
    MakeTestDatabase(dir_.path(), version, fill);
  }

  QTemporaryDir dir_;
  TScriptedDialogService* script_ = nullptr;
};

}  // namespace ll
