// Thousands of random appends, edits, deletes, index changes, closes and reopens against a plain
// reference model. After every step each index must list exactly the records in the order a full
// sort of the model gives, and key searches must agree with scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "engine/index/data_manager.h"
#include "test_tables.h"

namespace ll {
namespace {

// Reference copy of one record. An empty optional stands for a null Name or Num, and Amount is
// never null. The memo field is the text expected back from blob field 3 (Notes), and it is empty
// when nothing was written.
struct ModelRow {
  std::optional<std::string> name;
  std::optional<int64_t> num;
  double amount = 0;
  std::string memo;
};

// Reference definition of one index. The desc and ci vectors must be as long as fields, because
// CompareModel reads all three with the same part number k.
struct ModelIndex {
  std::string name;
  std::vector<int> fields;  // 0 Name, 1 Num, 2 Amount, -1 id
  std::vector<bool> desc;
  std::vector<bool> ci;
  bool unique = false;
};

std::string Lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The reference order: written independently of the engine's comparer.
int CompareModel(const ModelIndex& ix, int32_t ida, const ModelRow& a, int32_t idb, const ModelRow& b) {
  // Parts are compared in order, and the first nonzero result decides. The result is 0 only when
  // every part ties.
  for (size_t k = 0; k < ix.fields.size(); ++k) {
    int c = 0;
    switch (ix.fields[k]) {
      case -1: c = ida < idb ? -1 : ida > idb; break;
      case 0:
        // A null sorts before any value. For example, a null and b "x" gives 0 - 1 = -1, and two
        // nulls give 0, so the next part decides.
        if (!a.name || !b.name) c = bool(a.name) - bool(b.name);
        else {
          // For a case-insensitive part both sides are lowered, so "Ab" and "aB" tie as "ab".
          std::string x = ix.ci[k] ? Lower(*a.name) : *a.name, y = ix.ci[k] ? Lower(*b.name) : *b.name;
          c = x < y ? -1 : x > y;
        }
        break;
      case 1:
        if (!a.num || !b.num) c = bool(a.num) - bool(b.num);
        else c = *a.num < *b.num ? -1 : *a.num > *b.num;
        break;
      // Amounts are multiples of 0.25, so comparing doubles directly is exact here.
      case 2: c = a.amount < b.amount ? -1 : a.amount > b.amount; break;
    }
    // Only this part's sign flips, so in a descending part nulls come last.
    if (c) return ix.desc[k] ? -c : c;
  }
  return 0;
}

// Each run is seeded with the parameter, and rng_ drives every choice, so a seed replays the same
// sequence of steps. model_ and indexes_ are the expected state that CheckAll compares against.
class Randomized : public ::testing::TestWithParam<unsigned> {
 protected:
  // A fatal assertion here only leaves Open. The step loop finds it afterwards through
  // HasFatalFailure.
  void Open() {
    dm_ = std::make_unique<TTarnDataManager>(fs_, "R");
    TOpenResult r = dm_->OpenTable({});
    ASSERT_TRUE(r.Ok()) << r.message;
  }
  // Builds the record bytes for id and row. Null values are written as an empty TFieldValue. The
  // memo is not part of the image and travels separately as a blob write.
  std::vector<uint8_t> Image(int32_t id, const ModelRow& row) {
    auto rec = dm_->NewRecord();
    const auto& l = dm_->Layout();
    l.SetId(rec.data(), id);
    l.SetValue(rec.data(), 0, row.name ? TFieldValue(*row.name) : TFieldValue());
    l.SetValue(rec.data(), 1, row.num ? TFieldValue(*row.num) : TFieldValue());
    l.SetValue(rec.data(), 2, row.amount);
    return rec;
  }
  // Name is null one time in eight, Num one time in six. Num ranges over -4..7 and Amount over
  // 0..12.25 in steps of 0.25. The names differ only in case so that case-insensitive indexes get
  // ties.
  ModelRow RandomRow() {
    static const char* names[] = {"a", "A", "b", "B", "ab", "Ab", "aB", "ba", "c"};
    ModelRow row;
    if (rng_() % 8) row.name = names[rng_() % 9];
    if (rng_() % 6) row.num = int64_t(rng_() % 12) - 4;
    row.amount = double(rng_() % 50) / 4;
    // Chosen one time in three, with 0 to 699 copies of one letter. A length of 0 leaves the memo
    // empty even when it was chosen.
    if (rng_() % 3 == 0) row.memo = std::string(rng_() % 700, char('a' + rng_() % 26));
    return row;
  }
  int32_t IdAt(int r) { return dm_->Layout().Id(dm_->Record(r)); }

  void CheckAll() {
    // First maps every id to its record number, failing on an id the model lacks or an id seen
    // twice.
    ASSERT_EQ(dm_->RecordCount(), int(model_.size()));
    std::map<int32_t, int> slot;
    for (int r = 0; r < dm_->RecordCount(); ++r) {
      int32_t id = IdAt(r);
      ASSERT_TRUE(model_.count(id)) << id;
      ASSERT_FALSE(slot.count(id));
      slot[id] = r;
    }
    for (const auto& ix : indexes_) {
      int i = dm_->FindIndex(ix.name);
      ASSERT_GE(i, 0) << ix.name;
      std::vector<int32_t> want;
      // model_ is ordered by id, and ties in the comparison are broken by id. For example, NameCI
      // lists id 3 "a" before id 7 "A".
      for (const auto& [id, row] : model_) want.push_back(id);
      std::stable_sort(want.begin(), want.end(), [&](int32_t a, int32_t b) {
        int c = CompareModel(ix, a, model_[a], b, model_[b]);
        return c ? c < 0 : a < b;
      });
      ASSERT_EQ(testing_tables::IdsInOrder(*dm_, i), want) << ix.name;
      // A key search agrees with a scan of the model.
      if (model_.empty()) continue;
      auto it = model_.begin();
      std::advance(it, rng_() % model_.size());
      // Three times in four the probe is an existing row, so matches are likely. Otherwise it is a
      // random row that may match nothing.
      ModelRow probe = rng_() % 4 ? it->second : RandomRow();
      auto key = Image(0, probe);
      // k runs from 1 to the number of key parts, so prefixes of the key are searched too.
      int k = 1 + int(rng_() % ix.fields.size());
      ModelIndex prefix = ix;
      prefix.fields.resize(size_t(k));
      int equal = 0;
      // Counts the model rows whose first k parts equal the probe's. The probe's own id is 0.
      for (const auto& [id, row] : model_) equal += CompareModel(prefix, id, row, 0, probe) == 0;
      if (ix.fields[size_t(k) - 1] == -1) continue;  // the probe carries no id
      int lo = dm_->LowerBound(i, key.data(), k), hi = dm_->UpperBound(i, key.data(), k);
      // The span between the lower and upper bound must equal that count.
      EXPECT_EQ(hi - lo, equal) << ix.name;
      int exact = dm_->KeySearch(i, key.data(), k, TSearchMode::smExact);
      // An exact search must land on the first match, or return -1 when nothing matches.
      EXPECT_EQ(exact, equal ? lo : -1);
    }
    // One comparison through an index and by reading every record.
    auto key = Image(0, RandomRow());
    // Draws one of eight operators by value, one of Name, Num and Amount, and a case flag.
    TCompareOp op = TCompareOp(rng_() % 8);
    int field = int(rng_() % 3);
    bool ci = rng_() % 2;
    std::vector<bool> matching = dm_->MatchingRecords(field, op, key.data(), ci, false);
    // The two evaluations must give identical flags, one per record number.
    EXPECT_EQ(matching, dm_->MatchingRecords(field, op, key.data(), ci, false, false));
    // The same comparison on single records (drawn from a generator of their own, so the
    // steps the seeds give stay the same).
    std::mt19937 pick(uint32_t(dm_->RecordCount()) * 7919u + uint32_t(op));
    for (int k = 0; k < 20 && dm_->RecordCount() > 0; ++k) {
      // r lies in 0..count-1 and is checked against the flag gathered above.
      int r = int(pick() % uint32_t(dm_->RecordCount()));
      EXPECT_EQ(dm_->RecordMatches(r, field, op, key.data(), ci, false), bool(matching[size_t(r)]))
          << "record " << r << " op " << int(op);
    }
    // Record and memo contents.
    int32_t id = model_.empty() ? 0 : model_.rbegin()->first;
    if (id) {
      int r = slot[id];
      // A record whose model memo is empty must read back an empty Notes blob.
      auto memo = dm_->ReadBlob(r, 3);
      EXPECT_EQ(std::string(memo.begin(), memo.end()), model_[id].memo);
      auto v = dm_->Layout().GetValue(dm_->Record(r), 1);
      EXPECT_EQ(IsNullValue(v), !model_[id].num);
    }
  }

  // The files outlive dm_, so every Open reads what the previous manager left behind.
  TMemoryPlainFileSystem fs_;
  std::unique_ptr<TTarnDataManager> dm_;
  std::map<int32_t, ModelRow> model_;
  std::vector<ModelIndex> indexes_;
  std::mt19937 rng_;
};

TEST_P(Randomized, IndexesAgreeWithAFullSortAfterEveryStep) {
  rng_.seed(GetParam());
  TCreateTableParams p;
  // Name holds 8 characters, and generated names have at most 2.
  p.fields = {{"Name", TFieldType::ftString, 8}, {"Num", TFieldType::ftInteger},
              {"Amount", TFieldType::ftFloat}, {"Notes", TFieldType::ftMemo},
              {"Index", TFieldType::ftAutoInc}};
  // Each tuple is name, fields, case-insensitive fields, descending fields and options, matching
  // the AddIndex call below. So NameCI ignores case, and NumDescName has Num descending.
  p.indexes = {{"NameCI", "Name", "Name", "", 0}, {"NumDescName", "Num;Name", "", "Num", 0}};
  // Small blob blocks make a memo of up to 699 bytes span many blocks.
  p.options.blobBlockSize = 64;
  TTarnDataManager::CreateTable(fs_, "R", p);
  // These three are never dropped, because dropping requires more than three indexes.
  indexes_ = {{"@Index", {-1}, {false}, {false}, true},
              {"NameCI", {0}, {false}, {true}},
              {"NumDescName", {1, 0}, {true, false}, {false, false}}};
  Open();
  // Added from the back. Dropped indexes return at the front, so definitions cycle.
  std::vector<ModelIndex> extra = {{"Amount", {2}, {false}, {false}},
                                   {"NameNum", {0, 1, -1}, {false, true, false}, {false, false, false}},
                                   {"AmountDesc", {2, 0}, {true, true}, {false, true}}};
  for (int step = 0; step < 1500; ++step) {
    // Ranges 0-44 append, 45-64 update, 65-87 delete, 88-90 add an index, 91-92 drop one, 93-96
    // reopen, and the rest damage the index file. An append is forced when the model is empty,
    // because an update or delete needs a record. An add with nothing left to add falls through to
    // a drop or a reopen.
    unsigned what = rng_() % 100;
    if (what < 45 || model_.empty()) {
      ModelRow row = RandomRow();
      auto rec = Image(dm_->LastId() + 1, row);
      std::vector<TBlobWrite> blobs;
      if (!row.memo.empty()) blobs.push_back({3, row.memo});
      int n = dm_->AppendRecord(rec.data(), blobs);
      // The model is keyed by the id read back from record n, the record number that AppendRecord
      // returns.
      model_[IdAt(n)] = row;
    } else if (what < 65) {
      int r = int(rng_() % uint32_t(dm_->RecordCount()));
      int32_t id = IdAt(r);
      ModelRow row = RandomRow();
      bool memo = rng_() % 2;
      // With no blob write, the model keeps the old memo, because Notes must stay unchanged.
      if (!memo) row.memo = model_[id].memo;
      std::vector<TBlobWrite> blobs;
      if (memo) blobs.push_back({3, row.memo});
      dm_->UpdateRecord(r, Image(id, row).data(), blobs);
      model_[id] = row;
    } else if (what < 88) {
      int r = int(rng_() % uint32_t(dm_->RecordCount()));
      // The id is read before the delete, while record r still exists.
      model_.erase(IdAt(r));
      dm_->DeleteRecord(r);
    } else if (what < 91 && !extra.empty()) {
      ModelIndex ix = extra.back();
      extra.pop_back();
      std::string fields, desc, ci;
      for (size_t k = 0; k < ix.fields.size(); ++k) {
        // Builds semicolon lists of field names, with -1 mapping to the Index field. For example,
        // NameNum gives fields "Name;Num;Index", desc "Num" and an empty ci.
        std::string f = ix.fields[k] == -1 ? "Index" : (const char*[]){"Name", "Num", "Amount"}[ix.fields[k]];
        fields += (k ? ";" : "") + f;
        if (ix.desc[k]) desc += (desc.empty() ? "" : ";") + f;
        if (ix.ci[k]) ci += (ci.empty() ? "" : ";") + f;
      }
      dm_->AddIndex({ix.name, fields, ci, desc, 0});
      indexes_.push_back(ix);
    } else if (what < 93 && indexes_.size() > 3) {
      // Drops only the most recently added index.
      dm_->DeleteIndex(indexes_.back().name);
      extra.insert(extra.begin(), indexes_.back());
      indexes_.pop_back();
    } else if (what < 97) {
      dm_.reset();
      Open();
    } else {
      // A clean close after which the index file is damaged: the next open rebuilds.
      dm_.reset();
      TAbstractFile* f = fs_.OpenFile("R.idx", false, false, false);
      uint8_t junk[4] = {uint8_t(rng_()), 1, 2, 3};
      // Four bytes go either at the start of the file or at a random offset inside it.
      f->SetPosition(rng_() % 2 ? 0 : int64_t(rng_() % uint32_t(f->Size())));
      f->WriteBuffer(junk, 4);
      fs_.CloseFile(f);
      Open();
      // Definitions may have been lost with a damaged header; keep what the table still has.
      std::erase_if(indexes_, [&](const ModelIndex& ix) { return dm_->FindIndex(ix.name) < 0; });
      for (int i = 0; i < dm_->IndexCount(); ++i) {
        const TIndexHeader& h = dm_->IndexHeader(i);
        bool known = std::any_of(indexes_.begin(), indexes_.end(),
                                 [&](const ModelIndex& ix) { return ix.name == h.name; });
        // Headers unknown to the model are rebuilt from their flags. Those whose first field code
        // is negative are left out.
        if (known || h.fields[0] < 0) continue;
        ModelIndex ix{h.name};
        for (int k = 0; k < h.FieldCount(); ++k) {
          ix.fields.push_back(h.fields[size_t(k)]);
          ix.desc.push_back(!h.IsAscending(k));
          ix.ci.push_back(h.IsCaseInsensitive(k));
        }
        indexes_.push_back(ix);
      }
    }
    CheckAll();
    // Stops at the first failing step and reports the seed, step and operation needed to replay
    // it.
    if (HasFatalFailure() || HasFailure()) {
      ADD_FAILURE() << "seed " << GetParam() << " step " << step << " op " << what;
      return;
    }
  }
}

// A table of thousands of records, so the in-memory index lists are split into many pieces that
// inserts, deletes and moved records reshape: the lists still agree with a full sort.
TEST_P(Randomized, LargeTableIndexesAgreeAfterManyChanges) {
  rng_.seed(GetParam());
  TCreateTableParams p;
  p.fields = {{"Name", TFieldType::ftString, 8}, {"Num", TFieldType::ftInteger},
              {"Amount", TFieldType::ftFloat}, {"Notes", TFieldType::ftMemo},
              {"Index", TFieldType::ftAutoInc}};
  p.indexes = {{"NameCI", "Name", "Name", "", 0}, {"NumDescName", "Num;Name", "", "Num", 0}};
  TTarnDataManager::CreateTable(fs_, "R", p);
  indexes_ = {{"@Index", {-1}, {false}, {false}, true},
              {"NameCI", {0}, {false}, {true}},
              {"NumDescName", {1, 0}, {true, false}, {false, false}}};
  Open();
  // Appends without memos, so only record data and index lists change.
  auto append = [&] {
    ModelRow row = RandomRow();
    row.memo.clear();
    int n = dm_->AppendRecord(Image(dm_->LastId() + 1, row).data());
    model_[IdAt(n)] = row;
  };
  // Builds 6000 records before any changes begin.
  for (int k = 0; k < 6000; ++k) append();
  for (int step = 0; step < 4000; ++step) {
    // Append, update and delete are equally likely.
    unsigned what = rng_() % 3;
    if (what == 0) {
      append();
    } else if (what == 1) {
      int r = int(rng_() % uint32_t(dm_->RecordCount()));
      int32_t id = IdAt(r);
      ModelRow row = RandomRow();
      row.memo.clear();
      dm_->UpdateRecord(r, Image(id, row).data());
      model_[id] = row;
    } else {
      int r = int(rng_() % uint32_t(dm_->RecordCount()));
      model_.erase(IdAt(r));
      dm_->DeleteRecord(r);
    }
    // Checks every 1000 steps, because CheckAll sorts the whole model once per index.
    if (step % 1000 == 999) {
      CheckAll();
      if (HasFailure()) FAIL() << "seed " << GetParam() << " step " << step;
    }
  }
  // A final reopen checks the lists read back from the files.
  dm_.reset();
  Open();
  CheckAll();
}

// Both tests run once per seed.
INSTANTIATE_TEST_SUITE_P(Seeds, Randomized, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace ll
