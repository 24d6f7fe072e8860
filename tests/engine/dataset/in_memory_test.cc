// Tables opened in memory over file databases (folder and container), saving them back, the
// refusal to open one table both ways, exclusive opens, the password check of all-blob tables
// and containers held in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_sql_engine.h"
#include "engine/dataset/tarn_table.h"
#include "engine/index/index_file.h"
#include "engine/table/table_format.h"
#include "engine/table/table_storage.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {
namespace fs = std::filesystem;

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

enum class Store { kFolder, kContainer };

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::kFolder ? "Folder" : "Container";
}

// A file database in a scratch folder: the folder itself, or a password-protected container in
// it, reached through the database component "Store".
class InMemoryTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("ll_inmem_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    OpenDatabase();
  }
  void TearDown() override {
    db_.reset();
    fs::remove_all(dir_);
  }

  void OpenDatabase() {
    db_ = std::make_unique<TTarnDatabase>();
    if (GetParam() == Store::kFolder) {
      db_->SetDatabaseName(dir_.string() + "/");
    } else {
      db_->SetDatabaseName("Store");
      db_->SetDatabaseFileName((dir_ / "Database.qdb").string());
      db_->SetPassword("secret");
    }
    db_->Open();
  }

  // Closes every dataset and the database, as a program ending would.
  void CloseDatabase() {
    db_->Close();
    db_.reset();
  }

  void Bind(TTarnTable& t, bool inMemory = false) {
    t.SetDatabaseName(db_->DatabaseName());
    t.SetTableName("Items");
    t.SetInMemory(inMemory);
  }

  // Items(Name string 32, Qty integer, Notes memo, Id autoinc), index "ByName" on Name.
  void CreateItems(const std::vector<std::pair<std::string, int>>& rows) {
    TTarnTable t;
    Bind(t);
    t.FieldDefs().Add("Name", TFieldType::ftString, 32);
    t.FieldDefs().Add("Qty", TFieldType::ftInteger);
    t.FieldDefs().Add("Notes", TFieldType::ftMemo);
    t.FieldDefs().Add("Id", TFieldType::ftAutoInc);
    t.IndexDefs().Add("ByName", "Name");
    t.CreateTable();
    t.Open();
    for (const auto& [name, qty] : rows) Add(t, name, qty);
  }

  static void Add(TTarnTable& t, const std::string& name, int qty) {
    t.Append();
    t.FieldByName("Name")->SetAsString(name);
    t.FieldByName("Qty")->SetAsInteger(qty);
    t.FieldByName("Notes")->SetAsString("notes of " + name);
    t.Post();
  }

  // "Name:Qty" of every record in the current index order.
  static std::vector<std::string> Rows(TTarnTable& t) {
    std::vector<std::string> rows;
    t.First();
    while (!t.Eof()) {
      rows.push_back(t.FieldByName("Name")->AsString() + ":" + t.FieldByName("Qty")->AsString());
      t.Next();
    }
    return rows;
  }

  // The table as its database's files hold it, through a normal open.
  std::vector<std::string> DiskRows() {
    TTarnTable t;
    Bind(t);
    t.Open();
    return Rows(t);
  }

  fs::path dir_;
  std::unique_ptr<TTarnDatabase> db_;
};

TEST_P(InMemoryTest, EditsStayInTheCopyUntilSavedThenSurviveAFreshStart) {
  CreateItems({{"Pear", 1}, {"Apple", 2}});
  TTarnTable mem;
  Bind(mem, true);
  mem.Open();
  EXPECT_TRUE(mem.IsMemoryCopy());
  EXPECT_EQ(Rows(mem), (std::vector<std::string>{"Pear:1", "Apple:2"}));
  mem.First();
  EXPECT_EQ(mem.FieldByName("Notes")->AsString(), "notes of Pear");

  Add(mem, "Cherry", 3);
  ASSERT_TRUE(mem.Locate("Name", TVariant("Pear"), 0));
  mem.Delete();
  mem.Close();
  EXPECT_EQ(DiskRows(), (std::vector<std::string>{"Pear:1", "Apple:2"})) << "nothing saved yet";

  // Reopening in memory keeps the unsaved copy rather than copying the files again.
  mem.Open();
  EXPECT_EQ(Rows(mem), (std::vector<std::string>{"Apple:2", "Cherry:3"}));
  ASSERT_TRUE(mem.Locate("Name", TVariant("Apple"), 0));
  mem.Edit();
  mem.FieldByName("Notes")->SetAsString(std::string(3000, 'n'));
  mem.Post();
  mem.SaveTable();
  mem.Close();
  CloseDatabase();

  // A fresh start: nothing of this run's components is left; the files alone tell.
  OpenDatabase();
  TTarnTable t;
  Bind(t);
  t.SetIndexName("ByName");
  t.Open();
  EXPECT_FALSE(t.IsMemoryCopy());
  EXPECT_EQ(Rows(t), (std::vector<std::string>{"Apple:2", "Cherry:3"}));
  ASSERT_TRUE(t.Locate("Name", TVariant("Apple"), 0));
  EXPECT_EQ(t.FieldByName("Notes")->AsString(), std::string(3000, 'n'));
  ASSERT_TRUE(t.Locate("Name", TVariant("Cherry"), 0));
  EXPECT_EQ(t.FieldByName("Notes")->AsString(), "notes of Cherry");
  // Ids continue after the saved ones.
  Add(t, "Banana", 4);
  EXPECT_EQ(t.FieldByName("Id")->AsInteger(), 4);
  EXPECT_EQ(Rows(t), (std::vector<std::string>{"Apple:2", "Banana:4", "Cherry:3"}));
}

TEST_P(InMemoryTest, SavedIndexFileIsCurrentAndNoWorkFilesRemain) {
  CreateItems({{"b", 1}, {"a", 2}, {"c", 3}});
  {
    TTarnTable mem;
    Bind(mem, true);
    mem.Open();
    Add(mem, "0", 4);
    mem.SaveTable();
  }
  TAbstractPlainFileSystem& files = *db_->Manager()->FileSystem;
  std::vector<std::string> tables;
  files.FindFiles("*.dat", tables);
  EXPECT_EQ(tables, std::vector<std::string>{"Items"});
  // The index file carries the data file's change counter: the next open trusts its lists
  // instead of rebuilding them.
  TTableStorage storage(files, "Items");
  TOpenOptions readOnly;
  readOnly.readOnly = true;
  ASSERT_TRUE(storage.Open(readOnly).Ok());
  TAbstractFile* idx = files.OpenFile(std::string("Items") + kIndexExt, false, false, true);
  TIndexFileInfo info = ReadIndexFile(*idx, storage.Layout().FieldCount(), storage.RecordCount());
  EXPECT_TRUE(info.headersOk);
  EXPECT_TRUE(info.listsComplete);
  EXPECT_EQ(info.changeCounter, storage.ChangeCounter());
  EXPECT_EQ(info.headers.size(), 2u);  // "@Id" and "ByName"
  std::vector<int32_t> byName;
  ASSERT_TRUE(ReadIndexList(*idx, info, 1, storage.RecordCount(), byName));
  EXPECT_EQ(byName, (std::vector<int32_t>{3, 1, 0, 2}));  // "0", "a", "b", "c"
  files.CloseFile(idx);
}

TEST_P(InMemoryTest, ACopyWithoutUnsavedChangesFollowsTheDatabase) {
  CreateItems({{"Pear", 1}});
  TTarnTable mem;
  Bind(mem, true);
  mem.Open();
  mem.Close();
  {
    TTarnTable t;
    Bind(t);
    t.Open();
    Add(t, "Plum", 5);
  }
  mem.Open();
  EXPECT_EQ(Rows(mem), (std::vector<std::string>{"Pear:1", "Plum:5"}));
  // Closing the database closes its tables, those working in memory too.
  db_->Close();
  EXPECT_FALSE(mem.Active());
}

TEST_P(InMemoryTest, SwitchingInMemoryOffSavesAndOnReopensInMemory) {
  CreateItems({{"Pear", 1}, {"Apple", 2}});
  TTarnTable t;
  Bind(t, true);
  t.Open();
  Add(t, "Cherry", 3);
  ASSERT_TRUE(t.Locate("Name", TVariant("Apple"), 0));
  t.Edit();
  t.FieldByName("Qty")->SetAsInteger(20);  // left in edit: posted by the switch

  t.SetInMemory(false);
  EXPECT_TRUE(t.Active());
  EXPECT_FALSE(t.IsMemoryCopy());
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Apple") << "the current record stays current";
  TTarnTable other;
  Bind(other);
  other.Open();
  EXPECT_EQ(Rows(other), (std::vector<std::string>{"Pear:1", "Apple:20", "Cherry:3"}));
  other.Close();

  t.SetInMemory(true);
  EXPECT_TRUE(t.Active());
  EXPECT_TRUE(t.IsMemoryCopy());
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Apple");
  t.Delete();
  t.Close();
  EXPECT_EQ(DiskRows().size(), 3u) << "the delete stays in the unsaved copy";
}

TEST_P(InMemoryTest, OneTableIsNotOpenBothWays) {
  CreateItems({{"Pear", 1}});
  const std::string both = kBothInMemoryModes;
  struct Case {
    const char* name;
    bool firstInMemory;
  };
  for (Case c : {Case{"disk first", false}, Case{"memory first", true}}) {
    SCOPED_TRACE(c.name);
    TTarnTable first, second;
    Bind(first, c.firstInMemory);
    Bind(second, !c.firstInMemory);
    first.Open();
    EXPECT_EQ(MessageOf([&] { second.Open(); }), both);
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(Rows(first), std::vector<std::string>{"Pear:1"}) << "the first is undisturbed";
    // Table operations on the disk table treat an open copy as busy.
    EXPECT_EQ(MessageOf([&] { second.DeleteTable(); }),
              "TTarnDataSet.InternalDeleteTable - Table is busy, table Items");
    first.Close();
    second.Open();
    EXPECT_EQ(Rows(second), std::vector<std::string>{"Pear:1"});
  }

  // A switch that the other mode refuses leaves the table open as it was.
  TTarnTable disk, switching;
  Bind(disk);
  Bind(switching);
  disk.Open();
  switching.Open();
  EXPECT_EQ(MessageOf([&] { switching.SetInMemory(true); }), both);
  EXPECT_TRUE(switching.Active());
  EXPECT_FALSE(switching.InMemory());
  EXPECT_FALSE(switching.IsMemoryCopy());
}

TEST_P(InMemoryTest, SaveTableNeedsAnOpenInMemoryTable) {
  CreateItems({{"Pear", 1}});
  struct Case {
    const char* name;
    bool inMemory;
    bool open;
    const char* message;
  };
  for (Case c : {Case{"closed", true, false, "TTarnDataset.InternalSaveTable - table is not opened."},
                 Case{"on disk", false, true,
                      "TTarnDataset.InternalSaveTable - table is not in in-memory mode."}}) {
    SCOPED_TRACE(c.name);
    TTarnTable t;
    Bind(t, c.inMemory);
    if (c.open) t.Open();
    EXPECT_EQ(MessageOf([&] { t.SaveTable(); }), c.message);
  }
  // A read-only database lets the copy change in memory but takes nothing back.
  db_->Close();
  db_->SetReadOnly(true);
  db_->Open();
  TTarnTable t;
  Bind(t, true);
  t.Open();
  Add(t, "Plum", 2);
  EXPECT_EQ(MessageOf([&] { t.SaveTable(); }),
            "TTarnDataset.InternalSaveTable - database is read only.");
  t.Close();
  EXPECT_EQ(DiskRows(), std::vector<std::string>{"Pear:1"});
}

TEST_P(InMemoryTest, ExclusiveOpensShutOthersOut) {
  CreateItems({{"Pear", 1}});
  struct Case {
    const char* name;
    bool firstExclusive;
    bool secondExclusive;
    const char* message;  // of the second open
  };
  for (Case c : {Case{"exclusive holder", true, false,
                      "TTarnDataSet.InternalOpen - Table is opened exclusively, table Items"},
                 Case{"two exclusive", true, true,
                      "TTarnDataSet.InternalOpen - Table is opened exclusively, table Items"},
                 Case{"already open", false, true,
                      "TTarnDataSet.InternalOpen - Table is busy, cannot open it exclusively, "
                      "table Items"},
                 Case{"neither", false, false, "(no error)"}}) {
    SCOPED_TRACE(c.name);
    TTarnTable first, second;
    Bind(first);
    Bind(second);
    first.SetExclusive(c.firstExclusive);
    second.SetExclusive(c.secondExclusive);
    first.Open();
    EXPECT_EQ(MessageOf([&] { second.Open(); }), c.message);
    EXPECT_EQ(Rows(first), std::vector<std::string>{"Pear:1"});
    first.Close();
    second.Close();
    second.Open();  // free again once the holder closed
    EXPECT_TRUE(second.Active());
  }
  TTarnTable open;
  Bind(open);
  open.Open();
  EXPECT_ANY_THROW(open.SetExclusive(true));
}

INSTANTIATE_TEST_SUITE_P(Stores, InMemoryTest, ::testing::Values(Store::kFolder, Store::kContainer),
                         StoreName);

// Encrypted tables without plain fields: the record check covers nothing, so the password is
// checked against the first stored blob.
TEST(AllBlobEncryptedTable, WrongPasswordIsDetected) {
  struct Case {
    const char* name;
    TCompressionLevel compression;
    std::vector<std::pair<std::string, std::string>> rows;  // Notes, Picture
    const char* wrongPasswordMessage;
  };
  const char* invalid = "TTarnDataset.OpenTable - invalid password.";
  const Case cases[] = {
      {"first blob empty", TCompressionLevel::clNone, {{"", ""}, {"", std::string(700, 'p')}},
       invalid},
      {"compressed", TCompressionLevel::clFastest, {{"some notes", "x"}}, invalid},
      // Nothing stored that the password could be checked against: the open succeeds.
      {"no records", TCompressionLevel::clNone, {}, "(no error)"},
      {"only empty blobs", TCompressionLevel::clNone, {{"", ""}}, "(no error)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTarnDatabase db;
    db.SetDatabaseName("AllBlob" + std::to_string(++n));
    db.SetInMemory(true);
    db.Open();
    {
      TTarnTable t;
      t.SetDatabaseName(db.DatabaseName());
      t.SetTableName("Docs");
      t.FieldDefs().Add("Notes", TFieldType::ftMemo);
      t.FieldDefs().Add("Picture", TFieldType::ftBlob);
      t.FieldDefs().Add("Id", TFieldType::ftAutoInc);
      t.SetEncrypted(true);
      t.SetPassword("right");
      t.SetBLOBCompression(c.compression);
      t.CreateTable();
      t.Open();
      for (const auto& [notes, picture] : c.rows) {
        t.Append();
        if (!notes.empty()) t.FieldByName("Notes")->SetAsString(notes);
        if (!picture.empty()) t.FieldByName("Picture")->SetAsString(picture);
        t.Post();
      }
    }
    TTarnTable t;
    t.SetDatabaseName(db.DatabaseName());
    t.SetTableName("Docs");
    t.SetPassword("wrong");
    EXPECT_EQ(MessageOf([&] { t.Open(); }), c.wrongPasswordMessage);
    t.Close();
    t.SetPassword("right");
    t.Open();
    EXPECT_EQ(t.RecordCount(), static_cast<int>(c.rows.size()));
    for (const auto& [notes, picture] : c.rows) {
      EXPECT_EQ(t.FieldByName("Notes")->AsString(), notes);
      EXPECT_EQ(t.FieldByName("Picture")->AsString(), picture);
      t.Next();
    }
  }
}

// A query's temporary result table is open only by temporary datasets; a table component naming
// it while the query is open (or the reverse) is refused.
TEST(TemporaryResultTable, IsNotSharedWithOtherDatasets) {
  class ResultOnly : public TTarnSqlEngine {
   public:
    void Open(TTarnQuery&, TTarnQueryResult& result) override {
      result.TableName = "@TABLE1";
      result.DatabaseName = "TempResults";
      result.Temporary = true;
    }
    int ExecSQL(TTarnQuery&) override { return 0; }
  } engine;
  TTarnSqlEngine* previous = SqlEngine();
  RegisterSqlEngine(&engine);
  TTarnDatabase db;
  db.SetDatabaseName("TempResults");
  db.SetInMemory(true);
  db.Open();
  TTarnTable t;
  t.SetDatabaseName("TempResults");
  t.SetTableName("@TABLE1");
  t.FieldDefs().Add("N", TFieldType::ftInteger);
  t.CreateTable();
  const std::string both = kBothTemporaryModes;
  {
    TTarnQuery q;
    q.Open();
    EXPECT_EQ(MessageOf([&] { t.Open(); }), both);
    TTarnQuery again;
    again.Open();  // another temporary dataset may share it
    EXPECT_TRUE(again.Active());
  }
  t.Open();
  TTarnQuery q;
  EXPECT_EQ(MessageOf([&] { q.Open(); }), both);
  t.Close();
  q.Open();
  EXPECT_TRUE(q.Active());
  q.Close();
  RegisterSqlEngine(previous);
}

// A database component with InMemory and a container file: the file is read into memory once
// and never written; a later open of the same file on disk does not see the memory's changes.
TEST(InMemoryContainer, IsReadOnceAndNeverWrittenBack) {
  fs::path dir = fs::temp_directory_path() / ("ll_inmem_container_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "Database.qdb").string();
  auto table = [](const char* db) {
    auto t = std::make_unique<TTarnTable>();
    t->SetDatabaseName(db);
    t->SetTableName("Notes");
    return t;
  };
  {
    TTarnDatabase disk;
    disk.SetDatabaseName("Disk");
    disk.SetDatabaseFileName(file);
    disk.Open();
    auto t = table("Disk");
    t->FieldDefs().Add("Text", TFieldType::ftString, 20);
    t->CreateTable();
    t->Open();
    t->Append();
    t->FieldByName("Text")->SetAsString("on disk");
    t->Post();
  }
  auto size = fs::file_size(file);
  auto written = fs::last_write_time(file);
  {
    TTarnDatabase memory;
    memory.SetDatabaseName("Memory");
    memory.SetDatabaseFileName(file);
    memory.SetInMemory(true);
    memory.Open();
    auto t = table("Memory");
    t->Open();
    EXPECT_EQ(t->FieldByName("Text")->AsString(), "on disk");
    t->Append();
    t->FieldByName("Text")->SetAsString("in memory");
    t->Post();
    EXPECT_EQ(t->RecordCount(), 2);
  }
  EXPECT_EQ(fs::file_size(file), size);
  EXPECT_EQ(fs::last_write_time(file), written);
  {
    TTarnDatabase disk;
    disk.SetDatabaseName("Disk");
    disk.SetDatabaseFileName(file);
    disk.Open();
    auto t = table("Disk");
    t->Open();
    EXPECT_EQ(t->RecordCount(), 1) << "the disk open must not get the memory's container";
  }
  {
    // The memory copy stays for the rest of the program: a second in-memory open shares it.
    TTarnDatabase memory;
    memory.SetDatabaseName("Memory");
    memory.SetDatabaseFileName(file);
    memory.SetInMemory(true);
    memory.Open();
    auto t = table("Memory");
    t->Open();
    EXPECT_EQ(t->RecordCount(), 2);
  }
  // A missing file gives an empty container that never reaches the disk.
  const std::string ghost = (dir / "Ghost.qdb").string();
  {
    TTarnDatabase memory;
    memory.SetDatabaseName("Ghost");
    memory.SetDatabaseFileName(ghost);
    memory.SetInMemory(true);
    memory.Open();
    auto t = table("Ghost");
    t->FieldDefs().Add("Text", TFieldType::ftString, 20);
    t->CreateTable();
    t->Open();
    EXPECT_EQ(t->RecordCount(), 0);
  }
  EXPECT_FALSE(fs::exists(ghost));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ll
