// Shared by the customer and inventory window tests: the demonstration books in the test's
// program folder, loaded into a real data module, with helpers to type as a user does and to run
// the books check after each scenario that writes.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/tax_settings.h"
#include "engine/sql/sql_engine.h"
#include "qt_test_main.h"
#include "tools/ledgerlark_setup/demo_data.h"

namespace ll {

class DemoBooksWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    sql::InstallSqlEngine();
    MakeDatabase("4.0.3", [](const std::string& databaseName) {
      setup::DemoOptions options;
      options.today = EncodeDate(2026, 3, 16);
      setup::FillDemoData(databaseName, SchemaLayout::kCurrent, options);
    });
    dm_ = std::make_unique<TDataModule1>(nullptr, 1);
    ASSERT_TRUE(dm_->LoadData());
    SetTaxRate(10);
    SetTaxInclusive(true);
    script_->ClearLog();
  }
  void TearDown() override {
    dm_.reset();
    SetTaxRate(0);
    SetTaxInclusive(false);
    WindowTest::TearDown();
  }

  // The books check of the command-line tool finds no error.
  void ExpectBooksClean() {
    TBooksCheckResult result = CheckBooks(TDataModule1::kDatabaseName, TTaxSettings{10, true});
    for (const TBooksFinding& f : result.findings) {
      EXPECT_NE(f.kind, TBooksFinding::Kind::Error) << f.text;
    }
  }

  // Shows `window` as the active window, so focus moves as it does for a user.
  static void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  // Gives `first` the focus and types `text` into whatever has the focus then (the first key
  // opens a grid's cell editor, which then has the focus).
  static void Type(QWidget* first, const QString& text) {
    if (!first->hasFocus() && !first->isAncestorOf(QApplication::focusWidget())) {
      first->setFocus(Qt::OtherFocusReason);
      QApplication::processEvents();
    }
    for (int i = 0; i < text.size(); ++i) {
      QWidget* target = i == 0 ? first : QApplication::focusWidget();
      QTest::keyClick(target ? target : first, text.at(i).toLatin1());
    }
  }
  // A key to whatever has the focus; what the key queued (an editor's Enter commits later)
  // runs before this returns.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QApplication::processEvents();
  }
  int Count(const QString& message) const {
    return static_cast<int>(script_->MessageTexts().count(message));
  }
  static QString ScreenshotPath(const QString& name) {
    QDir dir(QStringLiteral(LL_BINARY_DIR "/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
  }
  static int ScalePercent(QWidget* w) { return qRound(w->devicePixelRatioF() * 100); }

  std::unique_ptr<TDataModule1> dm_;
};

}  // namespace ll
