// Indexes of an open table: creation, order, unique checks, searches, persistence and repair.
#include "engine/index/data_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>

#include "engine/container/disk_file_system.h"
#include "engine/index/key_compare.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_errors.h"
#include "test_tables.h"

namespace ll {
namespace {

using namespace testing_tables;

// Works on an in-memory file system. Create writes and opens a table. Reopen builds a new manager
// over the same files, so tests can check what a close keeps.
class Indexes : public ::testing::Test {
 protected:
  void Create(TCreateTableParams p, const std::string& name = "Customers") {
    TTarnDataManager::CreateTable(fs_, name, p);
    name_ = name;
    dm_ = std::make_unique<TTarnDataManager>(fs_, name);
    TOpenResult r = dm_->OpenTable({});
    ASSERT_TRUE(r.Ok()) << r.message;
  }
  void Reopen() {
    // Destroys the old manager before the new one opens the same files. The tests use this reset
    // as the close.
    dm_.reset();
    dm_ = std::make_unique<TTarnDataManager>(fs_, name_);
    TOpenResult r = dm_->OpenTable({});
    ASSERT_TRUE(r.Ok()) << r.message;
  }
  // Fills Name, City and Balance in that order and returns the record number that InsertRecord
  // gives.
  int Add(const std::string& name, const std::string& city, TFieldValue balance = 0.0) {
    auto rec = Row(*dm_, {name, city, balance});
    return dm_->InsertRecord(rec);
  }
  // Follows index i's list of record numbers and reads field 0 (Name) of each, with null shown as
  // "<null>".
  std::vector<std::string> NamesInOrder(int i) {
    std::vector<std::string> out;
    for (int32_t r : dm_->IndexList(i)) {
      auto v = dm_->Layout().GetValue(dm_->Record(r), 0);
      out.push_back(IsNullValue(v) ? "<null>" : std::get<std::string>(v));
    }
    return out;
  }
  TMemoryPlainFileSystem fs_;
  std::string name_;
  std::unique_ptr<TTarnDataManager> dm_;
};

TEST_F(Indexes, AutomaticIndexesAreMadeAndChosenByFields) {
  Create(Customers(true));
  std::vector<std::string> names;
  for (int i = 0; i < dm_->IndexCount(); ++i) names.push_back(dm_->IndexHeader(i).name);
  EXPECT_EQ(names, (std::vector<std::string>{"@Index", "@Name", "@@Name", "@City", "@@City", "@Balance"}));
  // With "*", the flag picks the case-insensitive variant: false gives @Name (1) and true gives
  // @@Name (2). Balance has no @@ index, so it gets 5 either way.
  EXPECT_EQ(dm_->FindIndexForFields("name", "*", false), 1);
  EXPECT_EQ(dm_->FindIndexForFields("NAME", "*", true), 2);
  EXPECT_EQ(dm_->FindIndexForFields("Balance", "*", true), 5);  // not a string: case is moot
  EXPECT_EQ(dm_->FindIndexForFields("Balance", "Balance", false), -1);
  EXPECT_EQ(dm_->FindIndexForFields("", "*", false), -1);
  auto defs = dm_->IndexDefs();
  EXPECT_EQ(defs[0].fields, "Index");
  EXPECT_EQ(defs[0].options & kIxUnique, kIxUnique);
  EXPECT_EQ(defs[2].options & kIxCaseInsensitive, kIxCaseInsensitive);
  EXPECT_EQ(defs[2].caseInsFields, "Name");
}

TEST_F(Indexes, CaseInsensitiveUniqueIndexRefusesAppleAfterApple) {
  auto p = Customers();
  p.indexes = {{"ByName", "Name", "", "", uint8_t(kIxUnique | kIxCaseInsensitive)}};
  // The name contains quotes; the expected message doubles them inside the quoted table name.
  Create(p, "Fruit \"Shop\"");
  Add("apple", "x");
  try {
    Add("Apple", "y");
    FAIL() << "accepted";
  } catch (const EKeyViolation& e) {
    EXPECT_STREQ(e.what(),
                 "TTarnDataSet.InternalAddRecord - key violation.\r\n"
                 "Table name = \"Fruit \"\"Shop\"\"\".\r\n"
                 "Unique index name = \"ByName\".");
  }
  // The refused insert added nothing.
  EXPECT_EQ(dm_->RecordCount(), 1);
  // An edit into a clash uses the post text; editing a record onto its own key is fine.
  int n = Add("pear", "z");
  auto rec = Row(*dm_, {std::string("APPLE"), std::string("z"), 0.0});
  // Copying record n's id into the new values makes PostRecord replace record n. "APPLE" equals
  // "apple" when case is ignored.
  dm_->Layout().SetId(rec.data(), dm_->Layout().Id(dm_->Record(n)));
  try {
    dm_->PostRecord(n, rec.data());
    FAIL();
  } catch (const EKeyViolation& e) {
    // rfind(prefix, 0) == 0 checks that the message starts with the post text.
    EXPECT_EQ(std::string(e.what()).rfind("TTarnDataSet.InternalPost - key violation.\r\n", 0), 0u);
  }
  auto same = Row(*dm_, {std::string("PEAR"), std::string("w"), 1.0});
  dm_->Layout().SetId(same.data(), dm_->Layout().Id(dm_->Record(n)));
  // "PEAR" differs from record n's own key only by case, so the clash is with itself and the post
  // is accepted.
  EXPECT_NO_THROW(dm_->PostRecord(n, same.data()));
}

// An edit searches the unique indexes whose key it changes: keeping one key while taking
// another record's key in a second unique index is refused under that index's name.
TEST_F(Indexes, EditClashesAreFoundInTheIndexWhoseKeyChanged) {
  auto p = Customers();
  p.indexes = {{"ByName", "Name", "", "", uint8_t(kIxUnique)},
               {"ByCity", "City", "", "", uint8_t(kIxUnique | kIxCaseInsensitive)}};
  Create(p);
  Add("Ann", "Oslo");
  int n = Add("Bob", "Rome");
  // Always edits record n (Bob's slot), keeping its id.
  auto edit = [&](const std::string& name, const std::string& city, double balance) {
    auto rec = Row(*dm_, {name, city, balance});
    dm_->Layout().SetId(rec.data(), dm_->Layout().Id(dm_->Record(n)));
    dm_->PostRecord(n, rec.data());
  };
  struct Case {
    std::string name, city;
    const char* clash;  // nullptr: accepted
  } cases[] = {
      {"Bob", "OSLO", "ByCity"},   // name kept, city taken (ignoring case)
      {"Ann", "Rome", "ByName"},   // city kept, name taken
      {"Bob", "ROME", nullptr},    // both kept (the city only by case)
      {"Cid", "Rome", nullptr},    // a free name
  };
  // The cases run in order, and each accepted edit stays. After "Bob/ROME" and "Cid/Rome", record
  // n is Cid, which is why ByName ends as Ann, Cid.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.city);
    try {
      edit(c.name, c.city, 5.0);
      EXPECT_EQ(c.clash, nullptr);
    } catch (const EKeyViolation& e) {
      ASSERT_NE(c.clash, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.clash + "\""), std::string::npos);
    }
  }
  EXPECT_EQ(NamesInOrder(dm_->FindIndex("ByName")), (std::vector<std::string>{"Ann", "Cid"}));
}

TEST_F(Indexes, InsertWithATakenIdGetsTheNextId) {
  Create(Customers());
  Add("a", "x");
  Add("b", "x");
  auto rec = Row(*dm_, {std::string("c"), std::string("x"), 0.0});
  dm_->Layout().SetId(rec.data(), 1);
  int n = dm_->InsertRecord(rec);
  // Ids 1 and 2 are taken, so asking for 1 gives the next free id, 3.
  EXPECT_EQ(dm_->Layout().Id(dm_->Record(n)), 3);
}

TEST_F(Indexes, OrdersFollowKeysNullsFirstDescendingAndCase) {
  auto p = Customers();
  p.indexes = {{"Name", "Name", "", "", 0},
               {"NameCI", "Name", "Name", "", 0},
               {"CityDescName", "City;Name", "", "City", 0},
               {"BalanceDesc", "Balance", "", "", kIxDescending}};
  Create(p);
  Add("b", "Oslo", 3.0);
  Add("B", "Bergen", 1.0);
  Add("a", "Oslo", std::monostate{});
  auto nul = Row(*dm_, {std::monostate{}, std::string("Bergen"), 2.0});
  dm_->InsertRecord(nul);
  // Case-sensitive: null first, then "B" before "a" and "b". In NameCI "b" and "B" tie, and "b",
  // added first, stays ahead.
  EXPECT_EQ(NamesInOrder(dm_->FindIndex("Name")), (std::vector<std::string>{"<null>", "B", "a", "b"}));
  EXPECT_EQ(NamesInOrder(dm_->FindIndex("nameci")), (std::vector<std::string>{"<null>", "a", "b", "B"}));
  // City descending and Name ascending: Oslo (a, b) comes before Bergen (<null>, B).
  EXPECT_EQ(NamesInOrder(dm_->FindIndex("CityDescName")), (std::vector<std::string>{"a", "b", "<null>", "B"}));
  // Balances are b=3, B=1, a=null and the null-named record 2. Descending gives 3, 2, 1, and the
  // null balance last, the reverse of nulls first.
  EXPECT_EQ(NamesInOrder(dm_->FindIndex("BalanceDesc")), (std::vector<std::string>{"b", "<null>", "B", "a"}));
  EXPECT_EQ(dm_->DescFields(dm_->FindIndex("CityDescName")), "City");
}

TEST_F(Indexes, KeySearchExactNearestPartialAndRanges) {
  auto p = Customers();
  // The third element marks Name as case-insensitive. The sorted list is then Adams, Brown, Jones,
  // Smith, smythe at positions 0 to 4.
  p.indexes = {{"Name", "Name", "Name", "", 0}, {"CityName", "City;Name", "", "", 0}};
  Create(p);
  for (const char* n : {"Smith", "Adams", "Jones", "smythe", "Brown"}) Add(n, "X");
  int i = dm_->FindIndex("Name");
  auto key = Row(*dm_, {std::string("jones")});
  // Searches return positions in the index list, not record numbers: "jones" finds Jones at
  // position 2.
  EXPECT_EQ(dm_->KeySearch(i, key.data(), 1, TSearchMode::smExact), 2);
  key = Row(*dm_, {std::string("Carter")});
  EXPECT_EQ(dm_->KeySearch(i, key.data(), 1, TSearchMode::smExact), -1);
  // "Carter" has no exact match. The nearest search gives the first position with a key not below
  // it, Jones at 2.
  EXPECT_EQ(dm_->KeySearch(i, key.data(), 1, TSearchMode::smNearest), 2);
  key = Row(*dm_, {std::string("sm")});
  EXPECT_EQ(dm_->KeySearch(i, key.data(), 1, TSearchMode::smExact, true), 3);
  // Partial "sm" matches Smith and smythe. The first is at position 3, and the bounds differ by 2.
  EXPECT_EQ(dm_->UpperBound(i, key.data(), 1, true) - dm_->LowerBound(i, key.data(), 1, true), 2);
  // A master-detail range over the first key field of a two-field index.
  int c = dm_->FindIndex("CityName");
  key = Row(*dm_, {std::monostate{}, std::string("X")});
  // With one key field only City counts, and all five records have City X, so the range is 0 to 5.
  EXPECT_EQ(dm_->LowerBound(c, key.data(), 1), 0);
  EXPECT_EQ(dm_->UpperBound(c, key.data(), 1), 5);
}

TEST_F(Indexes, EmptyTableSearches) {
  Create(Customers(true));
  for (int i = 0; i < dm_->IndexCount(); ++i) EXPECT_TRUE(dm_->IndexList(i).empty());
  auto key = Row(*dm_, {std::string("x")});
  EXPECT_EQ(dm_->KeySearch(1, key.data(), 1, TSearchMode::smExact), -1);
  // On an empty list the nearest position is 0, the end, while an exact search gives -1.
  EXPECT_EQ(dm_->KeySearch(1, key.data(), 1, TSearchMode::smNearest), 0);
  EXPECT_EQ(dm_->FindRecordById(1), -1);
  EXPECT_TRUE(dm_->MatchingRecords(0, TCompareOp::coEqual, key.data(), false, false).empty());
}

struct MatchCase {
  TCompareOp op;
  TFieldValue value;
  bool caseInsensitive;
  bool partial;
  // Names in record-number order, since the results are flags per record.
  std::vector<std::string> expected;  // in record order
};

class Matching : public Indexes, public ::testing::WithParamInterface<MatchCase> {};

// The sixth argument, false, makes the search scan the records (viaScan) instead of using the
// index. Both ways must flag the same records.
TEST_P(Matching, IndexAndScanAgree) {
  auto p = Customers(true);
  Create(p);
  // Records 0–5 get these names, and record 6 has a null Name.
  for (const char* n : {"pear", "Apple", "apple", "fig", "Fig", "apricot"}) Add(n, "c");
  auto nullName = Row(*dm_, {std::monostate{}});
  dm_->InsertRecord(nullName);
  const MatchCase& c = GetParam();
  auto key = Row(*dm_, {c.value});
  auto viaIndex = dm_->MatchingRecords(0, c.op, key.data(), c.caseInsensitive, c.partial);
  auto viaScan = dm_->MatchingRecords(0, c.op, key.data(), c.caseInsensitive, c.partial, false);
  EXPECT_EQ(viaIndex, viaScan);
  std::vector<std::string> got;
  for (int r = 0; r < dm_->RecordCount(); ++r) {
    if (!viaIndex[size_t(r)]) continue;
    auto v = dm_->Layout().GetValue(dm_->Record(r), 0);
    got.push_back(IsNullValue(v) ? "<null>" : std::get<std::string>(v));
  }
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, Matching,
    ::testing::Values(
        MatchCase{TCompareOp::coEqual, std::string("apple"), false, false, {"apple"}},
        MatchCase{TCompareOp::coEqual, std::string("apple"), true, false, {"Apple", "apple"}},
        MatchCase{TCompareOp::coEqual, std::string("ap"), true, true, {"Apple", "apple", "apricot"}},
        MatchCase{TCompareOp::coLess, std::string("fig"), true, false, {"Apple", "apple", "apricot", "<null>"}},
        MatchCase{TCompareOp::coGreaterEqual, std::string("fig"), true, false, {"pear", "fig", "Fig"}},
        MatchCase{TCompareOp::coNotEqual, std::string("fig"), false, false, {"pear", "Apple", "apple", "Fig", "apricot", "<null>"}},
        MatchCase{TCompareOp::coIsNull, std::monostate{}, false, false, {"<null>"}},
        MatchCase{TCompareOp::coIsNotNull, std::monostate{}, true, false, {"pear", "Apple", "apple", "fig", "Fig", "apricot"}}));

TEST_F(Indexes, OrdersSurviveDeleteCloseAndReopen) {
  auto p = Customers(true);
  Create(p);
  // 37 and 50 share no factor, so the 50 names n0..n49 are all different and added in scrambled
  // order.
  for (int i = 0; i < 50; ++i) Add("n" + std::to_string((i * 37) % 50), "c" + std::to_string(i % 7), double(i % 5));
  // Deletes move the last record into the freed slot, so record numbers change. The orders are
  // therefore compared by id through IdsInOrder.
  for (int r : {0, 10, 20, 5}) dm_->DeleteRecord(r);
  std::vector<std::vector<int32_t>> before;
  for (int i = 0; i < dm_->IndexCount(); ++i) before.push_back(IdsInOrder(*dm_, i));
  Reopen();
  for (int i = 0; i < dm_->IndexCount(); ++i) EXPECT_EQ(IdsInOrder(*dm_, i), before[size_t(i)]);
  dm_.reset();
  // A wrong change counter in the index file makes the next open rebuild: same orders.
  TAbstractFile* f = fs_.OpenFile("Customers.idx", false, false, false);
  uint8_t bad[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Writes at the start of the index file, which the comment names the change counter. The next
  // open must then rebuild from the records.
  f->WriteBuffer(bad, 4);
  fs_.CloseFile(f);
  Reopen();
  for (int i = 0; i < dm_->IndexCount(); ++i) EXPECT_EQ(IdsInOrder(*dm_, i), before[size_t(i)]);
}

// An update leaves the header's change counter to the close. The close must still write it: the
// index file written at the close carries the counter, and a header behind it would make every
// open sort the indexes again. Updates then a stop (the files copied as they are, no close) leave
// the index file stale, and the next open rebuilds it from the updated records.
TEST(IndexFile, UpdatesKeepItTrustedAfterACloseAndRebuiltAfterAStop) {
  namespace fs = std::filesystem;
  // The process id keeps the folder apart from other test runs.
  const fs::path folder = fs::temp_directory_path() / ("ll_dm_stop_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "live");
  fs::create_directories(folder / "stopped");
  TDiskPlainFileSystem live((folder / "live").string()), stopped((folder / "stopped").string());
  auto p = Customers();
  p.indexes = {{"Name", "Name", "", "", 0}};
  TTarnDataManager::CreateTable(live, "Customers", p);
  int sorts = 0;
  auto open = [&](TAbstractPlainFileSystem& where) {
    auto dm = std::make_unique<TTarnDataManager>(where, "Customers");
    // Counts each build that starts; a sorts of 0 means the open trusted the index file.
    dm->SetBuildProgress([&](double, bool start, bool) { sorts += start ? 1 : 0; });
    EXPECT_TRUE(dm->OpenTable({}).Ok());
    return dm;
  };
  auto names = [](TTarnDataManager& dm) {
    std::vector<std::string> out;
    for (int32_t r : dm.IndexList(1))
      out.push_back(std::get<std::string>(dm.Layout().GetValue(dm.Record(r), 0)));
    return out;
  };
  // Finds the record through the Name index (list 1) and renames it with UpdateRecord.
  auto rename = [&](TTarnDataManager& dm, const std::string& from, const std::string& to) {
    std::vector<std::string> now = names(dm);
    auto at = std::find(now.begin(), now.end(), from);
    ASSERT_NE(at, now.end());
    int r = dm.IndexList(1)[size_t(at - now.begin())];
    dm.UpdateRecord(r, Row(dm, {to, "x"}).data());
  };
  auto dm = open(live);
  for (const char* n : {"d", "b", "a", "c"}) {
    auto rec = Row(*dm, {n, "x"});
    dm->InsertRecord(rec);
  }
  dm.reset();
  dm = open(live);
  rename(*dm, "a", "e");
  rename(*dm, "b", "f");
  uint32_t counter = dm->ChangeCounter();
  sorts = 0;
  dm.reset();
  dm = open(live);
  // After a close that followed updates, the open needs no sort, and the counter survived.
  EXPECT_EQ(sorts, 0);
  EXPECT_EQ(dm->ChangeCounter(), counter);
  EXPECT_EQ(names(*dm), (std::vector<std::string>{"c", "d", "e", "f"}));

  rename(*dm, "c", "a");
  for (const char* file : {"Customers.dat", "Customers.idx"})
    fs::copy_file(folder / "live" / file, folder / "stopped" / file);
  auto after = open(stopped);
  EXPECT_EQ(names(*after), (std::vector<std::string>{"a", "d", "e", "f"}));
  // The stopped copy is rebuilt once and shows the rename of "c" to "a" from the data file.
  EXPECT_EQ(sorts, 1);
  after.reset();
  dm.reset();
  fs::remove_all(folder);
}

// Names "n<id>", given when the records are read.
class NamesById : public TRecordSupplier {
 public:
  explicit NamesById(const TRecordLayout& layout) : layout_(layout) {}
  // Writes `count` records one after another at the record size, each with id firstId+first+i and
  // the name "n" followed by that id.
  void Supply(int first, int count, int32_t firstId, uint8_t* out) override {
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> rec = layout_.NewRecord(firstId + first + i);
      layout_.SetValue(rec.data(), 0, "n" + std::to_string(firstId + first + i));
      std::copy(rec.begin(), rec.end(), out + size_t(i) * rec.size());
    }
  }

 private:
  const TRecordLayout& layout_;
};

TEST_F(Indexes, SuppliedRecordsStandInIdOrderAndOutliveACloseOnlyWhenWritten) {
  Create(Customers(true));
  // A table with the automatic indexes refuses supplied records, and the comment below limits them
  // to tables indexed only on the id.
  EXPECT_THROW(dm_->SupplyRecords(std::make_shared<NamesById>(dm_->Layout()), 3), ETarnError);
  dm_.reset();
  Create(Customers());  // its only index is on the id column
  dm_->SupplyRecords(std::make_shared<NamesById>(dm_->Layout()), 3);
  EXPECT_EQ(IdsInOrder(*dm_, 0), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(dm_->FindRecordById(2), 1);
  Reopen();
  // Nothing was written, so the supplied records are gone after the reopen.
  EXPECT_EQ(dm_->RecordCount(), 0);
  EXPECT_TRUE(IdsInOrder(*dm_, 0).empty());
  // Written for good by the first write of the table: kept with their entries.
  dm_->SupplyRecords(std::make_shared<NamesById>(dm_->Layout()), 3);
  // The first write keeps the three supplied records, and the new one gets id 4.
  Add("x", "y");
  Reopen();
  EXPECT_EQ(IdsInOrder(*dm_, 0), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(NamesInOrder(0), (std::vector<std::string>{"n1", "n2", "n3", "x"}));
}

TEST_F(Indexes, DamagedListEntriesAreRebuiltNotTrusted) {
  auto p = Customers();
  p.indexes = {{"Name", "Name", "", "", 0}};
  Create(p);
  for (const char* n : {"d", "b", "a", "c"}) Add(n, "x");
  dm_.reset();
  // The second list (index "Name") starts after the header and two index headers.
  TAbstractFile* f = fs_.OpenFile("Customers.idx", false, false, false);
  // The arithmetic puts two lists of four 4-byte entries at the end of the file, so `lists` is
  // where the first list starts and the Name list starts 16 bytes later.
  int64_t lists = f->Size() - 2 * 4 * 4;
  struct Case {
    int64_t at;
    int32_t value;
  } cases[] = {{lists + 4 * 4 + 0, 77}, {lists + 4 * 4 + 4, 0}};  // out of range; a duplicate
  fs_.CloseFile(f);
  for (const Case& c : cases) {
    f = fs_.OpenFile("Customers.idx", false, false, false);
    f->SetPosition(c.at);
    f->WriteBuffer(&c.value, 4);
    fs_.CloseFile(f);
    Reopen();
    int i = dm_->FindIndex("Name");
    // Loading the list checks it as a whole and rebuilds it; searches then agree.
    EXPECT_EQ(NamesInOrder(i), (std::vector<std::string>{"a", "b", "c", "d"}));
    auto key = Row(*dm_, {std::string("c")});
    EXPECT_EQ(dm_->KeySearch(i, key.data(), 1, TSearchMode::smExact), 2);
    dm_.reset();
  }
}

TEST_F(Indexes, SearchBeforeLoadingFallsBackOnOutOfRangeEntries) {
  auto p = Customers();
  p.indexes = {{"Name", "Name", "", "", 0}};
  Create(p);
  for (const char* n : {"d", "b", "a", "c"}) Add(n, "x");
  dm_.reset();
  TAbstractFile* f = fs_.OpenFile("Customers.idx", false, false, false);
  int32_t bad = 1000;
  // The third entry of the last list, the midpoint a 4-entry binary search reads first. The value
  // 1000 is out of range.
  f->SetPosition(f->Size() - 4 * 4 + 8);  // the probe of a 4-entry binary search
  f->WriteBuffer(&bad, 4);
  fs_.CloseFile(f);
  Reopen();
  int i = dm_->FindIndex("Name");
  auto key = Row(*dm_, {std::string("c")});
  // Despite the bad probe, "c" is still found at position 2.
  EXPECT_EQ(dm_->KeySearch(i, key.data(), 1, TSearchMode::smExact), 2);
}

TEST_F(Indexes, UnreadableIndexFileRecreatesAutomaticIndexes) {
  auto p = Customers(true);
  p.indexes = {{"Mine", "City", "", "", 0}};
  Create(p);
  Add("a", "b");
  dm_.reset();
  TAbstractFile* f = fs_.OpenFile("Customers.idx", false, false, false);
  f->SetPosition(16 + 256);
  uint8_t bad[4] = {0xFF, 0xFF, 0xFF, 0x7F};  // first index claims 2^31 key fields
  f->WriteBuffer(bad, 4);
  fs_.CloseFile(f);
  Reopen();
  // Six automatic indexes, as in AutomaticIndexesAreMadeAndChosenByFields. The list of @Name holds
  // the one record.
  EXPECT_EQ(dm_->IndexCount(), 6);  // the automatic ones; "Mine" is gone
  EXPECT_EQ(dm_->FindIndex("Mine"), -1);
  EXPECT_EQ(dm_->IndexList(1).size(), 1u);
}

TEST_F(Indexes, AddAndDeleteIndexMessages) {
  Create(Customers());
  // Passes only if the action throws ETarnError with exactly this text; no throw is a failure.
  auto expectText = [&](auto action, const std::string& text) {
    try {
      action();
      ADD_FAILURE() << text;
    } catch (const ETarnError& e) {
      EXPECT_EQ(e.what(), text);
    }
  };
  expectText([&] { dm_->AddIndex({"", "Name"}); }, "Error in TTarnDataManager.InternalAddIndex - name is empty.");
  expectText([&] { dm_->AddIndex({"X", " "}); }, "Error in TTarnDataManager.InternalAddIndex - empty field name list");
  expectText([&] { dm_->AddIndex({"@index", "Name"}); },
             "Error in TTarnDataManager.InternalAddIndex - index \"@index\" already exists!");
  expectText([&] { dm_->AddIndex({"X", "Name;Nope"}); },
             "Cannot add index. Field 'Nope' not found - Native error: 01067");
  expectText([&] { dm_->DeleteIndex(""); }, "Error in TTarnDataManager.DeleteIndex - name is empty.");
  expectText([&] { dm_->DeleteIndex("Nope"); }, "Error in TTarnDataManager.DeleteIndex - index \"Nope\" doesn't exist!");
  // The table's only index cannot be deleted.
  expectText([&] { dm_->DeleteIndex("@Index"); }, "TTarnDataManager.DeleteIndex - last index deleted!");
  TCreateTableParams blobs;
  blobs.fields = {{"Memo", TFieldType::ftMemo}, {"Raw", TFieldType::ftBytes, 4}};
  TTarnDataManager::CreateTable(fs_, "B", blobs);
  TTarnDataManager b(fs_, "B");
  ASSERT_TRUE(b.OpenTable({}).Ok());
  // Memo and bytes fields are refused as index fields.
  for (const char* f : {"Memo", "Raw"}) {
    try {
      b.AddIndex({"X", f});
      ADD_FAILURE();
    } catch (const ETarnError& e) {
      EXPECT_STREQ(e.what(), "Error in TTarnDataManager.InternalAddIndex - unsupported field type!");
    }
  }
  // Added and deleted indexes are in the index file at once.
  Add("z", "y");
  dm_->AddIndex({"ByCity", "City"});
  std::string tmp = dm_->AddTemporaryIndex("Name", "Name", "");
  EXPECT_EQ(tmp.rfind("$_IDX_", 0), 0u);
  Reopen();
  EXPECT_GE(dm_->FindIndex("ByCity"), 0);
  // The temporary index is not in the file, so it is gone after the reopen.
  EXPECT_EQ(dm_->FindIndex(tmp), -1);
  // Index names match regardless of case, so "bycity" deletes "ByCity".
  dm_->DeleteIndex("bycity");
  Reopen();
  EXPECT_EQ(dm_->FindIndex("ByCity"), -1);
}

TEST_F(Indexes, InterruptedDeleteIsCompletedOnOpen) {
  Create(Customers());
  for (const char* n : {"a", "b", "c", "d"}) Add(n, "x");
  dm_.reset();
  // The state after a delete of slot 1 whose header write was lost: slot 1 holds a copy of the
  // last record, the record count is still 4.
  TAbstractFile* f = fs_.OpenFile("Customers.dat", false, false, false);
  // `s` is the stride of one record among the four, and the last record's bytes are copied over
  // slot 1.
  int64_t s = (f->Size() - 284 - 3 * 267) / 4;
  std::vector<uint8_t> last(static_cast<size_t>(s));
  f->SetPosition(284 + 3 * 267 + 3 * s);
  f->ReadBuffer(last.data(), s);
  f->SetPosition(284 + 3 * 267 + 1 * s);
  f->WriteBuffer(last.data(), s);
  fs_.CloseFile(f);
  // The first change of a session marks the index file stale.
  f = fs_.OpenFile("Customers.idx", false, false, false);
  // Any counter that differs from the data file's marks the index file stale.
  uint8_t stale[4] = {1, 2, 3, 4};
  f->WriteBuffer(stale, 4);
  fs_.CloseFile(f);
  Reopen();
  ASSERT_EQ(dm_->RecordCount(), 3);
  // Record id 2 ("b") is gone and the count is now 3. Slot 1 holds the last record's copy, id 4.
  EXPECT_EQ(IdsInOrder(*dm_, 0), (std::vector<int32_t>{1, 3, 4}));
}

// Building an index sorts by summaries of its first key fields and compares in full only where
// summaries tie; the order must equal a sort by the full comparison for every kind of key,
// with nulls, ties, values that share a summary (long common text prefixes, neighbouring large
// integers), -0 and 0, infinities and NaN. Key searches take the same shortcut and must find the
// same bounds.
TEST_F(Indexes, BuiltIndexesEqualASortByTheFullComparison) {
  TCreateTableParams p;
  p.fields = {{"Txt", TFieldType::ftString, 12},   {"SmallV", TFieldType::ftSmallint, 0},
              {"WordV", TFieldType::ftWord, 0},    {"IntV", TFieldType::ftInteger, 0},
              {"BigV", TFieldType::ftLargeint, 0}, {"FloatV", TFieldType::ftFloat, 0},
              {"Flag", TFieldType::ftBoolean, 0},  {"Index", TFieldType::ftAutoInc, 0}};
  Create(p, "Kinds");
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<TFieldValue>> domains = {
      {std::string(""), std::string("a"), std::string("A"), std::string("abcdefgh"),
       std::string("abcdefghX"), std::string("abcdefghx"), std::string("ABCDEFGHx"),
       std::string("abcdefg"), std::string("b"), std::string("\xC9t\xE9"),
       std::string("\xE9t\xE9")},
      {int64_t(-32768), int64_t(-1), int64_t(0), int64_t(1), int64_t(32767)},
      {int64_t(0), int64_t(1), int64_t(65535)},
      {int64_t(INT32_MIN), int64_t(-5), int64_t(0), int64_t(5), int64_t(INT32_MAX)},
      {int64_t(INT64_MIN), int64_t(INT64_MIN + 1), int64_t(-1), int64_t(0), int64_t(1),
       int64_t(INT64_MAX - 1), int64_t(INT64_MAX)},
      {-inf, -1.5, -0.0, 0.0, 1e-300, 1.5, std::nextafter(1.5, 2.0), inf,
       std::numeric_limits<double>::quiet_NaN()},
      {true, false}};
  uint32_t seed = 12345;
  // A linear congruential generator. The shift drops its weakest low bits.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int r = 0; r < 600; ++r) {
    std::vector<uint8_t> rec = dm_->NewRecord();
    for (size_t f = 0; f < domains.size(); ++f) {
      // One field in seven, on average, is left null.
      if (next() % 7 == 0) continue;  // null
      dm_->Layout().SetValue(rec.data(), int(f), domains[f][next() % domains[f].size()]);
    }
    dm_->InsertRecord(rec);
  }
  // Each definition gives name, fields, case-insensitive fields, descending fields and options.
  const std::vector<TIndexDef> cases = {
      {"ByTxt", "Txt", "", "", 0},          {"ByTxtCI", "Txt", "Txt", "", 0},
      {"ByTxtDesc", "Txt", "", "Txt", 0},   {"ByTxtCIDesc", "Txt", "Txt", "", kIxDescending},
      {"BySmall", "SmallV", "", "", 0},     {"ByWordDesc", "WordV", "", "WordV", 0},
      {"ByInt", "IntV;Txt", "", "", 0},     {"ByBigDesc", "BigV", "", "", kIxDescending},
      {"ByBig", "BigV;Flag", "", "", 0},    {"ByFloat", "FloatV", "", "", 0},
      {"ByFloatDescInt", "FloatV;IntV", "", "FloatV", 0},
      {"ByFlag", "Flag;SmallV", "", "", 0}, {"ById", "Index", "", "", kIxDescending},
      {"ByFlagTxtCI", "Flag;Txt", "Txt", "", 0},
      {"BySmallFloatDesc", "SmallV;FloatV", "", "FloatV", 0},
      {"ByWordBigDesc", "WordV;BigV;Txt", "", "BigV", 0},
      {"ByIdTxt", "Index;Txt", "", "", 0}};
  for (const TIndexDef& def : cases) {
    SCOPED_TRACE(def.name);
    dm_->AddIndex(def);
    int i = dm_->FindIndex(def.name);
    ASSERT_GE(i, 0);
    std::vector<int32_t> expected(size_t(dm_->RecordCount()));
    for (int r = 0; r < dm_->RecordCount(); ++r) expected[size_t(r)] = r;
    TKeyComparer cmp(dm_->Layout(), dm_->IndexHeader(i));
    // The expected order is every record number sorted with CompareFull alone, and the built list
    // must equal it entry for entry.
    std::sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
      return cmp.CompareFull(dm_->Record(a), dm_->Record(b)) < 0;
    });
    EXPECT_EQ(dm_->IndexList(i).ToVector(), expected);
    // Key searches, which also order by summaries first, agree with counting by the full
    // comparison: on the first key field alone and on every key field.
    for (int r = 0; r < dm_->RecordCount(); r += 7) {
      const uint8_t* key = dm_->Record(r);
      // 1 compares the first key field only, and -1 compares every key field.
      for (int keyFields : {1, -1}) {
        // Counts records below the key and not above it. These counts must equal LowerBound and
        // UpperBound.
        int below = 0, notAbove = 0;
        for (int32_t rec : expected) {
          int c = cmp.Compare(dm_->Record(rec), key, keyFields, false);
          below += c < 0;
          notAbove += c <= 0;
        }
        EXPECT_EQ(dm_->LowerBound(i, key, keyFields, false), below) << r << "/" << keyFields;
        EXPECT_EQ(dm_->UpperBound(i, key, keyFields, false), notAbove) << r << "/" << keyFields;
      }
    }
  }
}

}  // namespace
}  // namespace ll

namespace ll {
namespace {

using namespace testing_tables;

// A temporary index that nobody reads stops being maintained by writes; read again, it is in
// order. Writes mix appends, key changes and deletes (which move the last record into the freed
// slot), read every `readEvery` writes (0: only at the end).
class TemporaryIndexUse : public Indexes, public ::testing::WithParamInterface<int> {};

TEST_P(TemporaryIndexUse, ReadersAlwaysSeeTheRecordsInOrder) {
  Create(Customers());
  for (int k = 0; k < 60; ++k) Add("N" + std::to_string(k % 17), "C" + std::to_string(k % 5), double(k));
  // Record 0's id index is the stored one, and this temporary index is added after it.
  const int tmp = dm_->FindIndex(dm_->AddTemporaryIndex("City;Balance", "Balance", ""));
  ASSERT_GE(tmp, 0);
  const int readEvery = GetParam();
  // Reading the list is what keeps it up to date. It must hold every record and match SortByIndex
  // applied to all record numbers.
  auto expectInOrder = [&](const char* when) {
    SCOPED_TRACE(when);
    const TIndexList& list = dm_->IndexList(tmp);
    ASSERT_EQ(int(list.size()), dm_->RecordCount());
    std::vector<int32_t> all(size_t(dm_->RecordCount()));
    std::iota(all.begin(), all.end(), 0);
    dm_->SortByIndex(all, tmp);
    EXPECT_EQ(list.ToVector(), all);
  };
  uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  // Four times the patience, so a reader that waits longer than the patience lets the index drop.
  const int writes = 4 * TTarnDataManager::kTemporaryIndexPatience;
  for (int w = 1; w <= writes; ++w) {
    // Picked before the switch, among the current records. Writes cycle through append, edit of
    // record n and delete of record n, so the count stays near 60.
    int n = int(next() % uint32_t(dm_->RecordCount()));
    switch (w % 3) {
      case 0: Add("New" + std::to_string(w), "C" + std::to_string(next() % 7), double(next() % 50)); break;
      case 1: {
        auto rec = Row(*dm_, {std::string("E"), "C" + std::to_string(next() % 7), double(next() % 50)});
        dm_->Layout().SetId(rec.data(), dm_->Layout().Id(dm_->Record(n)));
        dm_->PostRecord(n, rec.data());
        break;
      }
      default: dm_->DeleteRecord(n); break;
    }
    if (readEvery > 0 && w % readEvery == 0) {
      expectInOrder("between writes");
      EXPECT_TRUE(dm_->IndexMaintained(tmp));
    }
  }
  // Only when no read came within the patience has maintenance stopped.
  if (readEvery == 0 || readEvery > TTarnDataManager::kTemporaryIndexPatience)
    EXPECT_FALSE(dm_->IndexMaintained(tmp));
  // The stored indexes were maintained throughout; the temporary one is built again when read.
  EXPECT_TRUE(dm_->IndexMaintained(0));
  expectInOrder("after the writes");
  EXPECT_TRUE(dm_->IndexMaintained(tmp));
  // Searches through a dropped list build it too.
  for (int w = 0; w <= TTarnDataManager::kTemporaryIndexPatience; ++w) dm_->DeleteRecord(0);
  EXPECT_FALSE(dm_->IndexMaintained(tmp));
  auto key = Row(*dm_, {std::string(""), std::string("C3"), 0.0});
  // One key field compares City only. The position is turned into a record with RecordAt, and that
  // record's City (field 1) must be "C3".
  int pos = dm_->LowerBound(tmp, key.data(), 1);
  EXPECT_TRUE(dm_->IndexMaintained(tmp));
  ASSERT_LT(pos, dm_->RecordCount());
  EXPECT_EQ(std::get<std::string>(dm_->Layout().GetValue(dm_->Record(dm_->RecordAt(tmp, pos)), 1)), "C3");
  expectInOrder("after a search");
  // A close forgets it, a reopen opens without it.
  Reopen();
  // Only the stored id index is reopened.
  EXPECT_EQ(dm_->IndexCount(), 1);
}

// 1 and 5 read within the patience; 40 reads later than it; 0 reads only at the end.
INSTANTIATE_TEST_SUITE_P(ReadEvery, TemporaryIndexUse, ::testing::Values(1, 5, 40, 0));

}  // namespace
}  // namespace ll
