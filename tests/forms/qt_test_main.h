// Shared set-up of the window tests: the program folder, scripted dialogs and clean application
// of the data module tests (tests/app/test_database.h), a private option store per test, and
// scripted answers to modal windows.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/store/control_store.h"
#include "tests/app/test_database.h"

namespace ll {

class WindowTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    store_ = std::make_shared<TControlStore>(dir_.filePath("Ledgerlark.conf"));
    modalScripts_ = std::make_unique<QObject>();
  }
  void TearDown() override {
    // An answer the test queued for a window that never opened goes with the test: it would
    // otherwise act on a later test's window, or on this test's locals after they are gone.
    modalScripts_.reset();
    ProgramFolderTest::TearDown();
  }

  // Runs `action` on the modal window active once the event loop runs next, normally the
  // one the next call opens with exec(); nothing happens when no modal window is open then.
  void CloseNextModal(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, modalScripts_.get(), [action = std::move(action)] {
      if (QWidget* modal = QApplication::activeModalWidget()) action(modal);
    });
  }

  std::shared_ptr<TControlStore> store_;

 private:
  std::unique_ptr<QObject> modalScripts_;
};

}  // namespace ll
