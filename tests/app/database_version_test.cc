// Every path of the version check and upgrade, on real files written by ledgerlark-setup at each
// version with demonstration data, through the data load as the program runs it, each followed
// by the books check.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application_state.h"
#include "app/books_check.h"
#include "app/data_module.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/exceptions.h"
#include "tests/app/setup_program.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

// %1 is filled with the stored version through QString::arg, and stays empty when no Version row
// is found.
constexpr const char* kQuestion = "Prior version %1 DataBase detected. Please confirm DataBase upgrade.";
constexpr const char* kNotPossible =
    "Old database version detected, upgrade not possible. Please re-install software.";
constexpr const char* kCancelled =
    "Old database version detected, upgrade cancelled. Please re-install software.";

class VersionTest : public ProgramFolderTest {
 protected:
  // Installs the SQL engine before each test, after the base setup.
  void SetUp() override {
    ProgramFolderTest::SetUp();
    sql::InstallSqlEngine();
  }
  // Runs the setup program into the test folder to write demonstration books at the given schema
  // version, with a fixed today and a separate config folder.
  void WriteBooks(const std::string& version) {
    RunSetupProgram(dir_.path(),
                    {"--demo", "--schema-version", QString::fromStdString(version), "--today",
                     "2026-03-16"},
                    config_.path());
  }
  // Changes the written file directly, before the program sees it.
  void Edit(const std::string& tableName, const std::function<void(TTarnTable&)>& change) {
    // A second connection under its own name to the same file, opened with the program's password.
    TTarnDatabase db;
    db.SetDatabaseName("VersionTestEdit");
    db.SetDatabaseFileName(dir_.filePath("Database.qdb").toStdString());
    db.SetPassword(TDataModule1::kDatabasePassword);
    db.Open();
    {
      // The inner scope closes and destroys the table before the database is closed.
      TTarnTable t;
      t.SetDatabaseName("VersionTestEdit");
      t.SetTableName(tableName);
      t.Open();
      change(t);
      t.Close();
    }
    db.Close();
  }
  std::string StoredVersion(TDataModule1& dm) { return dm.StoredDatabaseVersion(); }
  void ExpectCleanBooks() {
    // Every finding fails the test with its text; at least one invoice is required, so empty books
    // cannot pass as clean.
    TBooksCheckResult result = CheckBooks(TDataModule1::kDatabaseName, TTaxSettings{10, true});
    for (const TBooksFinding& f : result.findings) ADD_FAILURE() << f.text;
    EXPECT_GT(result.invoices, 0);
  }
  QTemporaryDir config_;
};

// One upgrade path: the books version written, the scripted answer, whether the question appears,
// whether the load succeeds and the version stored afterwards.
struct PathCase {
  const char* name;
  const char* version;
  int answer;            // to the question, when asked
  bool asked;
  const char* afterwards;  // the message after the question, if any
  bool loads;
  const char* storedAfter;
};

class UpgradePathTest : public VersionTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(UpgradePathTest, EndsAsThePathSaysAndTheBooksCheckClean) {
  const PathCase& c = GetParam();
  WriteBooks(c.version);
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(c.answer);
  EXPECT_EQ(dm.LoadData(), c.loads);
  QStringList expected;
  if (c.asked) expected << QString::fromLatin1(kQuestion).arg(c.version);
  // An empty afterwards adds no second message.
  if (*c.afterwards) expected << c.afterwards;
  EXPECT_EQ(script_->MessageTexts(), expected);
  // A failed load must also request the end of the program.
  EXPECT_EQ(TerminateRequested(), !c.loads);
  EXPECT_EQ(StoredVersion(dm), c.storedAfter);
  // Refused and impossible paths stop here, with the books left at their old version.
  if (!c.loads) return;
  for (const char* name : {"Discount", "Deposit", "Shipping"}) {
    EXPECT_NE(dm.tblInvoice->FindField(name), nullptr) << name;
  }
  ExpectCleanBooks();
}

// Newer books load without a question and keep their version; 3.0 is asked about and then refused
// as too old; a cancel keeps the old version stored.
INSTANTIATE_TEST_SUITE_P(
    Paths, UpgradePathTest,
    ::testing::Values(
        PathCase{"Current", "4.0.3", mrOk, false, "", true, "4.0.3"},
        PathCase{"Newer", "5.0", mrOk, false, "", true, "5.0"},
        PathCase{"V402", "4.0.2", mrOk, true, "", true, "4.0.3"},
        PathCase{"V401", "4.0.1", mrOk, true, "", true, "4.0.3"},
        PathCase{"V400", "4.0.0", mrOk, true, "", true, "4.0.3"},
        PathCase{"V351", "3.5.1", mrOk, true, "", true, "4.0.3"},
        PathCase{"Older", "3.0", mrOk, true, kNotPossible, false, "3.0"},
        PathCase{"Refused", "4.0.1", mrCancel, true, kCancelled, false, "4.0.1"},
        PathCase{"Refused351", "3.5.1", mrCancel, true, kCancelled, false, "3.5.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionTest, After351TheNumberAndCodeIndexesRejectDuplicatesAndTheRemindersKeepTheirDays) {
  WriteBooks("3.5.1");
  int reminders = 0;
  // Counts the reminders as written, before the upgrade touches them.
  Edit("Schedule", [&](TTarnTable& t) { reminders = t.RecordCount(); });
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(mrOk);
  ASSERT_TRUE(dm.LoadData());
  EXPECT_EQ(dm.tblSchedule->RecordCount(), reminders);
  // Every reminder still has a date after the upgrade.
  for (dm.tblSchedule->First(); !dm.tblSchedule->Eof(); dm.tblSchedule->Next()) {
    EXPECT_FALSE(dm.tblScheduleSchedDate->IsNull());
  }
  // Clears the upgrade question so Shown holds only the duplicate warning.
  script_->ClearLog();
  dm.tblInvoice->First();
  int taken = dm.tblInvoiceNumber->AsInteger();
  dm.tblInvoice->Append();
  dm.tblInvoiceNumber->SetAsInteger(taken);
  dm.tblInvoiceCustomer->SetAsInteger(1);
  // The first invoice's number is reused, and the upgraded invoice table refuses it.
  EXPECT_THROW(dm.tblInvoice->Post(), EAbort);
  ASSERT_EQ(script_->Shown().size(), 1u);
  EXPECT_EQ(script_->Shown()[0].caption, "Invoice Number Error");
  // Cancel drops the rejected insert before the next table is tried.
  dm.tblInvoice->Cancel();
  dm.tblProducts->First();
  std::string code = dm.tblProductsNumber->AsString();
  dm.tblProducts->Append();
  dm.tblProductsNumber->SetAsString(code);
  EXPECT_THROW(dm.tblProducts->Post(), EAbort);
  dm.tblProducts->Cancel();
}

TEST_F(VersionTest, DuplicatesStoredBefore351AreReportedByNumberAndCode) {
  WriteBooks("3.5.1");
  int number = 0;
  // Copies the last invoice's number and customer into a new row, which the 3.5.1 books still
  // accept.
  Edit("Invoice", [&](TTarnTable& t) {
    t.Last();
    number = t.FieldByName("Number")->AsInteger();
    int customer = t.FieldByName("Customer")->AsInteger();
    t.Append();
    t.FieldByName("Number")->SetAsInteger(number);
    t.FieldByName("Customer")->SetAsInteger(customer);
    t.Post();
  });
  std::string code;
  Edit("Services", [&](TTarnTable& t) {
    t.First();
    code = t.FieldByName("Number")->AsString();
    t.Append();
    t.FieldByName("Number")->SetAsString(code);
    t.Post();
  });
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(mrOk);
  ASSERT_TRUE(dm.LoadData());
  QStringList texts = script_->MessageTexts();
  ASSERT_EQ(texts.size(), 2);
  // texts[0] is the upgrade question; the second lists the duplicates the upgrade found but kept.
  EXPECT_EQ(texts[1], QStringLiteral("The upgraded database holds values that should be unique:\n"
                                     "Invoice numbers used more than once: %1\n"
                                     "Service codes used more than once: %2\n"
                                     "Give each of them a number or code of its own.")
                          .arg(number)
                          .arg(QString::fromStdString(code)));
  EXPECT_EQ(StoredVersion(dm), "4.0.3");
  // The books check reports each duplicate with its count of two.
  TBooksCheckResult result = CheckBooks(TDataModule1::kDatabaseName, TTaxSettings{10, true});
  std::vector<std::string> errors;
  for (const TBooksFinding& f : result.findings) errors.push_back(f.text);
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Invoice number " + std::to_string(number) + " is used by 2 invoices."),
            errors.end());
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Service code \"" + code + "\" is used by 2 entries."),
            errors.end());
}

TEST_F(VersionTest, ASettingTableWithoutTheVersionRowIsAnUnknownOldVersion) {
  WriteBooks("4.0.3");
  // The Version row is removed, so the load finds no stored version.
  Edit("Setting", [](TTarnTable& t) {
    ASSERT_TRUE(t.Locate("SettingName", TVariant(std::string("Version")), 0));
    t.Delete();
    // Another row the old reading would have taken for the version.
    t.Append();
    t.FieldByName("SettingName")->SetAsString("Owner");
    t.FieldByName("SettingValueStr")->SetAsString("4.1.0");
    t.Post();
  });
  TDataModule1 dm(nullptr, 1);
  script_->AnswerMessage(mrOk);
  // No version counts as beyond upgrade: the question is asked with an empty version, then the
  // load is refused.
  EXPECT_FALSE(dm.LoadData());
  EXPECT_EQ(script_->MessageTexts(),
            (QStringList{QString::fromLatin1(kQuestion).arg(""), kNotPossible}));
  EXPECT_TRUE(TerminateRequested());
}

}  // namespace
}  // namespace ll
