// Shared set-up of the window tests: one offscreen QApplication for the whole program, a
// scripted dialog service and a private option store per test.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "framework/dialogs/dialog_service.h"
#include "framework/dialogs/exception_catching_application.h"
#include "framework/dialogs/scripted_dialog_service.h"
#include "framework/store/control_store.h"

namespace ll {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "forms_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new TExceptionCatchingApplication(argc, argv);
  }
  void SetUp() override {
    auto scripted = std::make_unique<TScriptedDialogService>();
    script_ = scripted.get();
    SetDialogService(std::move(scripted));
    store_ = std::make_shared<TControlStore>(dir_.filePath("Ledgerlark.conf"));
  }
  void TearDown() override { SetDialogService(nullptr); }

  QTemporaryDir dir_;
  std::shared_ptr<TControlStore> store_;
  TScriptedDialogService* script_ = nullptr;
};

}  // namespace ll
