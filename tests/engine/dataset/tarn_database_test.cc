// Database components over a real container file in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_table.h"
#include "engine/dataset/tarn_tbl_exception.h"

namespace ll {
namespace {
namespace fs = std::filesystem;

// Fixture giving each test its own empty scratch folder and a container path inside it; the folder
// name joins the process id and the test name, so two processes or two tests do not work on the
// same file.
class DatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ll_dataset_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything already under this name, so every test starts without an existing container.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "Database.qdb").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Tests that reopen the file call this on each new component, so every component names the same
  // file and password; tables reach the database through the name given here.
  void Configure(TTarnDatabase& db, const std::string& name = "DataBase") {
    db.SetDatabaseName(name);
    db.SetDatabaseFileName(file_);
    db.SetPassword("secret");
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(DatabaseFileTest, ConnectingToAMissingFileCreatesAProtectedContainer) {
  {
    TTarnDatabase db;
    Configure(db);
    // False because SetUp left the folder empty.
    EXPECT_FALSE(db.Exists());
    // Open on a missing file creates the container, as the next check shows.
    db.Open();
    EXPECT_TRUE(fs::exists(file_));
    TTarnTable t;
    t.SetDatabaseName("DataBase");
    t.SetTableName("Setting");
    t.FieldDefs().Add("SettingName", TFieldType::ftString, 25);
    t.FieldDefs().Add("SettingValueStr", TFieldType::ftString, 128);
    t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("SettingName")->SetAsString("Version");
    t.FieldByName("SettingValueStr")->SetAsString("4.0.3");
    t.Post();
    t.Close();
    db.Close();
  }
  // The inner block has destroyed the first database and table, so this component reads the
  // container back from disk.
  TTarnDatabase again;
  Configure(again);
  EXPECT_TRUE(again.Exists());
  EXPECT_TRUE(again.Encrypted());  // read from the closed file
  again.Open();
  TTarnTable t;
  t.SetDatabaseName("database");  // names match ignoring case
  t.SetTableName("SETTING");
  t.Open();
  // With options 0 the match is exact and case-sensitive.
  ASSERT_TRUE(t.Locate("SettingName", TVariant("Version"), 0));
  EXPECT_EQ(t.FieldByName("SettingValueStr")->AsString(), "4.0.3");
  t.Close();
  again.Close();

  TTarnDatabase wrong;
  Configure(wrong);
  wrong.SetPassword("nope");
  try {
    wrong.Open();
    // Reached only if Open did not throw.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTarnDatabase.Open - Invalid password or corrupted database file.");
  }
  // A refused open leaves the component disconnected.
  EXPECT_FALSE(wrong.Connected());
}

TEST_F(DatabaseFileTest, ClosingTheDatabaseClosesItsDatasets) {
  TTarnDatabase db;
  Configure(db);
  db.Open();
  TTarnTable t;
  t.SetDatabaseName("DataBase");
  t.SetTableName("T");
  t.FieldDefs().Add("A", TFieldType::ftInteger);
  t.CreateTable();
  t.Open();
  // The open table counts as a dataset of this database.
  EXPECT_EQ(db.DataSetCount(), 1);
  db.Close();
  EXPECT_FALSE(t.Active());
  EXPECT_FALSE(db.Connected());
}

TEST_F(DatabaseFileTest, TwoComponentsShareOneManagerAndMustAgreeOnInMemory) {
  // Three components on the same file under different names; c differs from the others only in its
  // in-memory flag.
  TTarnDatabase a, b, c;
  Configure(a, "First");
  Configure(b, "Second");
  Configure(c, "Third");
  c.SetInMemory(true);
  a.Open();
  b.Open();
  // Two components on one file get the same manager object.
  EXPECT_EQ(a.Manager(), b.Manager());
  try {
    // The manager is already open for this file in the other mode, so c is refused.
    c.Open();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "TTarnDatabaseManager.ConnectDatabase - database is already open with other "
                 "in-memory mode value.");
  }
}

TEST_F(DatabaseFileTest, PropertiesOfAConnectedDatabaseAreFixed) {
  TTarnDatabase db;
  // The component name becomes the message prefix, and the native error is shown as five digits
  // (1080 as 01080).
  db.SetName("TarnDatabase");
  Configure(db);
  db.Open();
  try {
    db.SetDatabaseName("Other");
    FAIL();
  } catch (const TarnTblException& e) {
    EXPECT_EQ(e.NativeError(), 1080);
    EXPECT_STREQ(e.what(),
                 "TarnDatabase: Cannot perform this operation on an open database - Native error: "
                 "01080");
  }
  // Default-constructed, so it has no database name and Open reports 1081.
  TTarnDatabase nameless;
  try {
    nameless.Open();
    FAIL();
  } catch (const TarnTblException& e) {
    EXPECT_STREQ(e.what(), "Database name missing - Native error: 01081");
  }
}

TEST_F(DatabaseFileTest, CreateAndCompactMessages) {
  TTarnDatabase db;
  db.SetDatabaseName("X");
  // EXPECT_THROW checks only the type, so the call is repeated below to check the text.
  EXPECT_THROW(db.CreateDatabase(), Exception);
  try {
    db.CreateDatabase();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "DatabaseFileName property is blank.");
  }
  std::string log;
  try {
    db.CompactDatabase(log);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTarnDatabase.CompactDatabase - DatabaseFileName property is blank.");
  }
  // The "missing" folder does not exist, so Open cannot create the file.
  db.SetDatabaseFileName((dir_ / "missing" / "x.qdb").string());
  try {
    db.Open();
    FAIL();
  } catch (const Exception& e) {
    // A prefix check, because the message goes on to quote the path.
    EXPECT_EQ(std::string(e.what()).rfind("TTarnDatabaseManager.CreateDatabase - Cannot create database file \"", 0), 0u);
  }
  Configure(db);
  db.CreateDatabase();
  db.Open();
  try {
    db.CompactDatabase(log);
    FAIL();
  } catch (const Exception& e) {
    // The text has two spaces after the dash, and the compare is exact.
    EXPECT_STREQ(e.what(), "TTarnDatabase.CompactDatabase -  Database is connected.");
  }
  db.Close();
  // Compacting is allowed only while disconnected; on failure the log is printed.
  EXPECT_TRUE(db.CompactDatabase(log)) << log;
  // The compacted file must still open.
  db.Open();  // still a good container
}

TEST(Sessions, DefaultSessionAndNamedSessions) {
  EXPECT_EQ(TTarnSession::Find(""), TTarnSession::DefaultSession());
  EXPECT_EQ(TTarnSession::Find("default"), TTarnSession::DefaultSession());
  // The default session is active without any call.
  EXPECT_TRUE(TTarnSession::DefaultSession()->Active());
  try {
    // With true, an unknown name raises instead of returning nothing.
    TTarnSession::Get("NoSuchSession", true);
    FAIL();
  } catch (const TarnTblException& e) {
    EXPECT_STREQ(e.what(), "Invalid session name 'NoSuchSession' - Native error: 01072");
  }
  TTarnSession s;
  EXPECT_THROW(s.SetActive(true), TarnTblException);  // no name
  s.SetSessionName("Second");
  s.SetActive(true);
  // Find ignores case, so "SECOND" finds the session named "Second".
  EXPECT_EQ(TTarnSession::Find("SECOND"), &s);
  // An active session's name is fixed.
  EXPECT_THROW(s.SetSessionName("Third"), TarnTblException);
  TTarnSession dup;
  dup.SetSessionName("second");
  // "second" equals the active "Second" when case is ignored, so this activation is refused as a
  // duplicate.
  EXPECT_THROW(dup.SetActive(true), TarnTblException);
}

}  // namespace
}  // namespace ll
