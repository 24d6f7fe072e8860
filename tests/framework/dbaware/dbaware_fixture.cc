/*
 * Prepares each data-aware control test: one application object for the process, a scripted dialog
 * service, and a fresh in-memory database holding an empty Customers table. SetUp creates the
 * table and binds source_ to customers_, which stays closed. Tests open it through OpenCustomers
 * and seed it with Fill. TearDown undoes the set-up in reverse.
 */
#include "dbaware_fixture.h"

#include <QApplication>
#include <QDir>

#include <atomic>

#include "framework/core/date_time.h"
#include "framework/core/format_settings.h"

namespace ll {

namespace {

// Names the databases DbAware1, DbAware2 and so on across the process, so no test sees tables left
// by an earlier one.
std::string FreshDatabaseName() {
  static std::atomic<int> n{0};
  return "DbAware" + std::to_string(++n);
}

}  // namespace

void DbAwareTest::SetUpTestSuite() {
  if (!QApplication::instance()) {
    // These are static because QApplication keeps referring to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "dbaware_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
}

void DbAwareTest::SetUp() {
  ResetFormats();
  // A fixed day-first format, so the date texts the tests type, such as '31/02/2001', are read day
  // first.
  Formats().ShortDateFormat = "dd/MM/yyyy";
  Formats().DateSeparator = '/';
  auto script = std::make_unique<TScriptedDialogService>();
  // Keeps a plain pointer before ownership moves to SetDialogService. TearDown clears it once the
  // service is removed.
  script_ = script.get();
  SetDialogService(std::move(script));
  db_.SetDatabaseName(FreshDatabaseName());
  db_.SetInMemory(true);
  db_.Open();
  // This object only creates the table and never opens it. customers_ is opened later by each
  // test.
  TTarnTable t;
  t.SetDatabaseName(db_.DatabaseName());
  t.SetTableName("Customers");
  t.FieldDefs().Add("Name", TFieldType::ftString, 40, true);
  t.FieldDefs().Add("Number", TFieldType::ftInteger);
  t.FieldDefs().Add("Balance", TFieldType::ftCurrency);
  t.FieldDefs().Add("Born", TFieldType::ftDate);
  t.FieldDefs().Add("Active", TFieldType::ftBoolean);
  t.FieldDefs().Add("Notes", TFieldType::ftMemo);
  t.FieldDefs().Add("Country", TFieldType::ftInteger);
  t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
  t.IndexDefs().Add("NumberIndex", "Number", ixUnique);
  t.SetAutoIndexes(true);
  t.CreateTable();
  source_.SetDataSet(&customers_);
}

void DbAwareTest::TearDown() {
  // Unbinds the source before customers_ is closed, and closes customers_ before its database.
  source_.SetDataSet(nullptr);
  customers_.Close();
  db_.Close();
  SetDialogService(nullptr);
  script_ = nullptr;
}

void DbAwareTest::OpenCustomers(TTarnTable& table) {
  table.SetDatabaseName(db_.DatabaseName());
  table.SetTableName("Customers");
  table.Open();
}

// Record i gets Number i, Balance i * 1.5 and Country i % 3 + 1. For i = 7 that is "Customer
// 000007", Balance 10.5, Born 8 January 2000, inactive and Country 2. Country cycles 2, 3, 1 over
// the codes MakeCountries stores.
void DbAwareTest::Fill(int count) {
  TTarnTable t;
  OpenCustomers(t);
  TField* name = t.FieldByName("Name");
  TField* number = t.FieldByName("Number");
  TField* balance = t.FieldByName("Balance");
  TField* born = t.FieldByName("Born");
  TField* active = t.FieldByName("Active");
  TField* country = t.FieldByName("Country");
  TDateTime start = EncodeDate(2000, 1, 1);
  t.DisableControls();
  for (int i = 1; i <= count; ++i) {
    t.Append();
    char buf[32];
    std::snprintf(buf, sizeof buf, "Customer %06d", i);
    name->SetAsString(buf);
    number->SetAsInteger(i);
    balance->SetAsFloat(i * 1.5);
    born->SetAsDateTime(start + i);
    active->SetAsBoolean(i % 2 == 0);
    country->SetAsInteger(i % 3 + 1);
    t.Post();
  }
  t.EnableControls();
  t.Close();
}

void DbAwareTest::MakeCountries(TTarnTable& table) {
  table.SetDatabaseName(db_.DatabaseName());
  table.SetTableName("Countries");
  table.FieldDefs().Add("Code", TFieldType::ftInteger);
  table.FieldDefs().Add("Name", TFieldType::ftString, 30);
  table.SetAutoIndexes(true);
  table.CreateTable();
  table.Open();
  const char* names[] = {"Norway", "Chile", "Kenya"};
  for (int i = 0; i < 3; ++i) {
    table.Append();
    table.FieldByName("Code")->SetAsInteger(i + 1);
    table.FieldByName("Name")->SetAsString(names[i]);
    table.Post();
  }
  // Leaves the caller's table open on Code 1.
  table.First();
}

QString ScreenshotPath(const QString& name) {
  QDir dir(QStringLiteral(LL_BINARY_DIR "/screenshots"));
  // Creates the directory when it is missing, before the file path is built.
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(name);
}

}  // namespace ll
