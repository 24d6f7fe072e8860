// Shared by the data-aware control tests: an application object, scripted dialogs and a
// memory database with a Customers table of every field kind the controls show.
#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/db/data_source.h"
#include "framework/dialogs/scripted_dialog_service.h"

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ll {

// Customers(Name string 40 required, Number integer, Balance currency, Born date, Active boolean,
// Notes memo, Country integer, Index autoinc), automatic indexes and the unique index
// "NumberIndex" on Number.
class DbAwareTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Opens `table` on the Customers table of this test's database.
  void OpenCustomers(TTarnTable& table);
  // Appends `count` customers "Customer 000001" ... with Number i, Balance i * 1.5 and Born
  // 1 January 2000 + i days; Active for even i.
  void Fill(int count);
  // Countries(Code integer, Name string 30): 1 "Norway", 2 "Chile", 3 "Kenya".
  void MakeCountries(TTarnTable& table);

  TTarnDatabase db_;
  TTarnTable customers_;
  TDataSource source_;
  TScriptedDialogService* script_ = nullptr;
};

// Where screenshots go: <build>/screenshots (made when missing).
QString ScreenshotPath(const QString& name);

}  // namespace ll
