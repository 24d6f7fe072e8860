// Records posted one by one: the indexes they maintain, the records and blobs they leave in the
// files, and what a reopen reads back. Each case is checked against something independent of the
// insert path: a sort by the full comparison, and the values the test put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/index/data_manager.h"
#include "engine/index/key_compare.h"
#include "test_tables.h"

namespace ll {
namespace {

using namespace testing_tables;

// The record numbers of index i in the order of a sort by the full comparison (key, then id).
std::vector<int32_t> SortedByFullComparison(TTarnDataManager& dm, int i) {
  std::vector<int32_t> expected(size_t(dm.RecordCount()));
  for (int r = 0; r < dm.RecordCount(); ++r) expected[size_t(r)] = r;
  const size_t size = size_t(dm.Layout().RecordSize());
  std::vector<uint8_t> images(expected.size() * size);
  for (size_t r = 0; r < expected.size(); ++r)
    std::copy_n(dm.Record(int(r)), size, images.data() + r * size);
  TKeyComparer cmp(dm.Layout(), dm.IndexHeader(i));
  std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
    return cmp.CompareFull(images.data() + size_t(a) * size, images.data() + size_t(b) * size) < 0;
  });
  return expected;
}

// ---- indexes maintained by inserts ------------------------------------------------------------

// Small value domains, so that many records share a first key and the later key fields (or the
// id) decide their places.
std::vector<std::vector<TFieldValue>> KindDomains() {
  const double inf = std::numeric_limits<double>::infinity();
  return {{std::string(""), std::string("a"), std::string("A"), std::string("abcdefgh"),
           std::string("abcdefghX"), std::string("abcdefghx"), std::string("ABCDEFGHx"),
           std::string("b"), std::string("\xC9t\xE9"), std::string("\xE9t\xE9")},
          {int64_t(-32768), int64_t(-1), int64_t(0), int64_t(32767)},
          {int64_t(0), int64_t(1), int64_t(65535)},
          {int64_t(INT32_MIN), int64_t(-5), int64_t(0), int64_t(5), int64_t(INT32_MAX)},
          {int64_t(INT64_MIN), int64_t(-1), int64_t(0), int64_t(1), int64_t(INT64_MAX - 1),
           int64_t(INT64_MAX)},
          {-inf, -1.5, -0.0, 0.0, 1.5, std::nextafter(1.5, 2.0), inf,
           std::numeric_limits<double>::quiet_NaN()},
          {true, false}};
}

TCreateTableParams KindsTable(const TIndexDef& def) {
  TCreateTableParams p;
  p.fields = {{"Txt", TFieldType::ftString, 12},   {"SmallV", TFieldType::ftSmallint, 0},
              {"WordV", TFieldType::ftWord, 0},    {"IntV", TFieldType::ftInteger, 0},
              {"BigV", TFieldType::ftLargeint, 0}, {"FloatV", TFieldType::ftFloat, 0},
              {"Flag", TFieldType::ftBoolean, 0},  {"Index", TFieldType::ftAutoInc, 0}};
  p.indexes = {def};
  return p;
}

class MaintainedIndex : public ::testing::TestWithParam<TIndexDef> {
 protected:
  void Open() {
    dm_ = std::make_unique<TTarnDataManager>(fs_, "Kinds");
    TOpenResult r = dm_->OpenTable({});
    ASSERT_TRUE(r.Ok()) << r.message;
  }
  void ExpectSorted(const char* when) {
    SCOPED_TRACE(when);
    int i = dm_->FindIndex(GetParam().name);
    ASSERT_GE(i, 0);
    std::vector<int32_t> expected = SortedByFullComparison(*dm_, i);
    EXPECT_EQ(dm_->IndexList(i).ToVector(), expected);
    // Every record is found at its place by the search that places inserts.
    for (int32_t pos = 0; pos < int32_t(expected.size()); pos += 13)
      EXPECT_EQ(dm_->IndexPosition(i, expected[size_t(pos)]), pos);
  }
  TMemoryPlainFileSystem fs_;
  std::unique_ptr<TTarnDataManager> dm_;
};

TEST_P(MaintainedIndex, InsertsKeepTheOrderOfAFullSortAndAReopenReadsIt) {
  TTarnDataManager::CreateTable(fs_, "Kinds", KindsTable(GetParam()));
  Open();
  const auto domains = KindDomains();
  uint32_t seed = 777;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  // Enough records for the index list to split its chunks (2,048 numbers) more than once.
  for (int r = 0; r < 5000; ++r) {
    std::vector<uint8_t> rec = dm_->NewRecord();
    for (size_t f = 0; f < domains.size(); ++f) {
      if (next() % 7 == 0) continue;  // null
      dm_->Layout().SetValue(rec.data(), int(f), domains[f][next() % domains[f].size()]);
    }
    dm_->InsertRecord(rec);
    if (r == 600) ExpectSorted("after 600 inserts");
  }
  ExpectSorted("after every insert");
  Open();
  ExpectSorted("after a reopen");
  // Inserts after the reopen go into the list read from the index file.
  for (int r = 0; r < 300; ++r) {
    std::vector<uint8_t> rec = dm_->NewRecord();
    for (size_t f = 0; f < domains.size(); ++f)
      if (next() % 5 != 0)
        dm_->Layout().SetValue(rec.data(), int(f), domains[f][next() % domains[f].size()]);
    dm_->InsertRecord(rec);
  }
  ExpectSorted("after inserts following the reopen");
}

// The first key field of every kind, followed by key fields of every kind (the id after the last
// key field), ascending, descending and ignoring case.
const TIndexDef kMaintained[] = {
    {"ByTxt", "Txt", "", "", 0},
    {"ByTxtCIDesc", "Txt", "Txt", "", kIxDescending},
    {"ByIntTxt", "IntV;Txt", "", "", 0},
    {"ByIntTxtCI", "IntV;Txt", "Txt", "", 0},
    {"ByIntId", "IntV;Index", "", "", 0},
    {"ByIntIdDesc", "IntV;Index", "", "Index", 0},
    {"BySmallFloatDesc", "SmallV;FloatV", "", "FloatV", 0},
    {"ByFloatDescInt", "FloatV;IntV", "", "FloatV", 0},
    {"ByFlagBig", "Flag;BigV", "", "", 0},
    {"ByWordBigDescTxt", "WordV;BigV;Txt", "", "BigV", 0},
    {"ByFlagWord", "Flag;WordV", "", "", 0},
    {"ByBigFlag", "BigV;Flag", "", "", 0},
    {"ByIdDesc", "Index", "", "", kIxDescending},
    {"ByFloatFlagIntDesc", "FloatV;Flag;IntV", "", "", kIxDescending},
};

INSTANTIATE_TEST_SUITE_P(Kinds, MaintainedIndex, ::testing::ValuesIn(kMaintained),
                         [](const ::testing::TestParamInfo<TIndexDef>& info) {
                           return info.param.name;
                         });

// ---- records and blobs written by inserts -----------------------------------------------------

struct InsertCase {
  const char* name;
  int count;       // records inserted
  bool encrypted;  // the record images are sealed with the table's key
};

// Lines of invoices: a key of (Invoice, id), a memo, nulls on the way.
class InsertedLines : public ::testing::TestWithParam<InsertCase> {
 protected:
  static constexpr const char* kPassword = "lines";
  void Create() {
    TCreateTableParams p;
    p.fields = {{"Invoice", TFieldType::ftInteger, 0},
                {"Item", TFieldType::ftString, 5},
                {"Note", TFieldType::ftMemo, 0},
                {"Qty", TFieldType::ftFloat, 0},
                {"Index", TFieldType::ftAutoInc, 0}};
    p.indexes = {{"LinesByInvoice", "Invoice;Index", "", "", 0}};
    p.options.encrypted = GetParam().encrypted;
    if (p.options.encrypted) p.options.password = kPassword;
    TTarnDataManager::CreateTable(fs_, "Lines", p);
    Open();
  }
  void Open() {
    dm_.reset();
    dm_ = std::make_unique<TTarnDataManager>(fs_, "Lines");
    TOpenOptions o;
    if (GetParam().encrypted) o.password = kPassword;
    TOpenResult r = dm_->OpenTable(o);
    ASSERT_TRUE(r.Ok()) << r.message;
  }
  // What line k (0-based) holds: invoice numbers out of order, repeated; every third line
  // without a note, every fifth with an empty one, every seventh without a quantity.
  static int InvoiceOf(int k) { return 1 + (k * 7919) % 97; }
  static std::string ItemOf(int k) { return "S0" + std::to_string(k % 10); }
  static std::string NoteOf(int k) {
    if (k % 3 == 0 || k % 5 == 0) return "";
    return "Line " + std::to_string(k) + std::string(size_t(k % 300), 'x');
  }
  static bool QtyNull(int k) { return k % 7 == 0; }

  void Insert(int k) {
    std::vector<uint8_t> rec = dm_->NewRecord();
    const TRecordLayout& l = dm_->Layout();
    l.SetValue(rec.data(), 0, int64_t(InvoiceOf(k)));
    l.SetValue(rec.data(), 1, ItemOf(k));
    if (!QtyNull(k)) l.SetValue(rec.data(), 3, 1.5 + k % 4);
    std::string note = NoteOf(k);
    std::vector<TBlobWrite> blobs;
    if (k % 5 == 0) blobs.push_back({2, std::string_view()});  // written empty
    if (!note.empty()) blobs.push_back({2, note});
    EXPECT_EQ(dm_->InsertRecord(rec, blobs), k);
  }

  void ExpectLines(int count, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(dm_->RecordCount(), count);
    EXPECT_EQ(dm_->LastId(), count);
    const TRecordLayout& l = dm_->Layout();
    for (int k = 0; k < count; ++k) {
      const uint8_t* rec = dm_->Record(k);
      ASSERT_EQ(l.Id(rec), k + 1) << k;
      EXPECT_EQ(l.GetValue(rec, 0), TFieldValue(int64_t(InvoiceOf(k)))) << k;
      EXPECT_EQ(l.GetValue(rec, 1), TFieldValue(ItemOf(k))) << k;
      if (QtyNull(k))
        EXPECT_TRUE(IsNullValue(l.GetValue(rec, 3))) << k;
      else
        EXPECT_EQ(l.GetValue(rec, 3), TFieldValue(1.5 + k % 4)) << k;
      std::string note = NoteOf(k);
      std::vector<uint8_t> stored = dm_->ReadBlob(k, 2);
      EXPECT_EQ(std::string(stored.begin(), stored.end()), note) << k;
      EXPECT_EQ(dm_->BlobLength(k, 2), note.size()) << k;
    }
    for (int i = 0; i < dm_->IndexCount(); ++i)
      EXPECT_EQ(dm_->IndexList(i).ToVector(), SortedByFullComparison(*dm_, i)) << i;
  }

  TMemoryPlainFileSystem fs_;
  std::unique_ptr<TTarnDataManager> dm_;
};

TEST_P(InsertedLines, RecordsBlobsIdsAndIndexesAreWhatWasInsertedBeforeAndAfterAReopen) {
  Create();
  const int count = GetParam().count;
  for (int k = 0; k < count; ++k) Insert(k);
  ExpectLines(count, "open");
  Open();
  ExpectLines(count, "reopened");
  // One more after the reopen takes the next id and its place in the index read from the file.
  Insert(count);
  ExpectLines(count + 1, "one more after the reopen");
  Open();
  ExpectLines(count + 1, "reopened again");
}

// Record counts at the edges of the record cache's pages (1,000 records) and of the index
// list's chunks (split at 2,048 numbers).
const InsertCase kInsertCases[] = {
    {"One", 1, false},          {"PageLess1", 999, false},  {"Page", 1000, false},
    {"PagePlus1", 1001, false}, {"Chunk", 2048, false},     {"ChunkPlus1", 2049, false},
    {"EncryptedOne", 1, true},  {"EncryptedPagePlus1", 1001, true},
};

INSTANTIATE_TEST_SUITE_P(Counts, InsertedLines, ::testing::ValuesIn(kInsertCases),
                         [](const ::testing::TestParamInfo<InsertCase>& info) {
                           return std::string(info.param.name);
                         });

// Updates and deletes write record images through the same buffer as inserts: an update or a
// delete in between leaves every other record as it was, encrypted or not.
class MixedWrites : public ::testing::TestWithParam<bool> {};

TEST_P(MixedWrites, UpdatesAndDeletesBetweenInsertsLeaveTheOtherRecordsIntact) {
  TMemoryPlainFileSystem fs;
  TCreateTableParams p = Customers();
  p.options.encrypted = GetParam();
  if (p.options.encrypted) p.options.password = "pw";
  p.indexes = {{"ByCityName", "City;Name", "", "", 0}};
  TTarnDataManager::CreateTable(fs, "Customers", p);
  TOpenOptions o;
  o.password = p.options.password;
  auto dm = std::make_unique<TTarnDataManager>(fs, "Customers");
  ASSERT_TRUE(dm->OpenTable(o).Ok());
  // The model: id -> (name, city).
  std::vector<std::pair<int32_t, std::pair<std::string, std::string>>> model;
  for (int k = 0; k < 1200; ++k) {
    std::string name = "N" + std::to_string(k), city = "C" + std::to_string(k % 9);
    auto rec = Row(*dm, {name, city, double(k)});
    int n = dm->InsertRecord(rec);
    model.push_back({dm->Layout().Id(dm->Record(n)), {name, city}});
    if (k % 10 == 3) {
      // An earlier record gets a new name.
      int target = (k * 31) % dm->RecordCount();
      const uint8_t* held = dm->Record(target);
      std::vector<uint8_t> image(held, held + dm->Layout().RecordSize());
      dm->Layout().SetValue(image.data(), 0, std::string("U") + std::to_string(k));
      dm->UpdateRecord(target, image.data());
      for (auto& m : model)
        if (m.first == dm->Layout().Id(image.data())) m.second.first = "U" + std::to_string(k);
    }
    if (k % 10 == 7) {
      int target = (k * 17) % dm->RecordCount();
      int32_t id = dm->Layout().Id(dm->Record(target));
      dm->DeleteRecord(target);
      model.erase(std::find_if(model.begin(), model.end(),
                               [&](const auto& m) { return m.first == id; }));
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "reopened" : "open");
    ASSERT_EQ(dm->RecordCount(), int(model.size()));
    for (const auto& m : model) {
      int n = dm->FindRecordById(m.first);
      ASSERT_GE(n, 0) << m.first;
      EXPECT_EQ(dm->Layout().GetValue(dm->Record(n), 0), TFieldValue(m.second.first));
      EXPECT_EQ(dm->Layout().GetValue(dm->Record(n), 1), TFieldValue(m.second.second));
    }
    for (int i = 0; i < dm->IndexCount(); ++i)
      EXPECT_EQ(dm->IndexList(i).ToVector(), SortedByFullComparison(*dm, i)) << i;
    dm = std::make_unique<TTarnDataManager>(fs, "Customers");
    ASSERT_TRUE(dm->OpenTable(o).Ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Plain, MixedWrites, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Encrypted, MixedWrites, ::testing::Values(true));

}  // namespace
}  // namespace ll
