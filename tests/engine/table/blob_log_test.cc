// The change log of the blob index file: entries replayed over the base give exactly the map a
// whole rewrite would store; torn, stale and damaged entries; when the file is rewritten whole.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "engine/container/memory_file_system.h"
#include "engine/crypt/checksums.h"
#include "engine/table/blob_log.h"
#include "engine/table/blob_map.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_storage.h"

namespace ll {
namespace {

// ---- the map and its entries ------------------------------------------------------------------

TBlobMap Load(const std::vector<uint8_t>& file, TBlobFileLayout* layout = nullptr) {
  TBlobMap map;
  std::string error;
  bool decompressFailed = false;
  EXPECT_TRUE(TBlobMap::FromFileBytes(file, map, error, decompressFailed, layout)) << error << " " << file.size();
  return map;
}

// Random blob work on a map: stores, empties, appends, deletes and cuts, as the table does.
class MapWorkload {
 public:
  MapWorkload(unsigned seed, int k) : rng_(seed), map_(128, k) {}
  TBlobMap& Map() { return map_; }
  void Step() {
    int records = map_.RecordCount();
    int op = int(rng_() % 10);
    if (records == 0 || op < 3) {
      map_.AppendRecord();
      if (rng_() % 2) Store(map_.RecordCount() - 1);
    } else if (op < 6) {
      Store(int(rng_() % records));
    } else if (op == 6) {
      int r = int(rng_() % records);
      int slot = int(rng_() % map_.FieldsPerRecord());
      map_.Free(map_.Header(r, slot).runs);
      map_.EditHeader(r, slot) = TBlobHeader{};
    } else if (op < 9) {
      map_.MoveLastInto(int(rng_() % records));
    } else {
      map_.Resize(int(rng_() % (records + 1)));
    }
  }
  void Store(int record) {
    int slot = int(rng_() % map_.FieldsPerRecord());
    uint32_t length = 1 + rng_() % 700;
    std::vector<TBlobRun> old = map_.Header(record, slot).runs;
    TBlobHeader& h = map_.EditHeader(record, slot);
    h.runs = map_.Allocate((length + 127) / 128);
    map_.Free(old);
    h.storedLength = length;
    h.originalLength = length + 3;
    h.check = "c" + std::to_string(rng_() % 100000);
  }

 private:
  std::mt19937 rng_;
  TBlobMap map_;
};

// The entry a table writes (straight from the map), checked against the entry of the changes.
std::vector<uint8_t> Entry(const TBlobMap& map, uint32_t adler, uint32_t sequence) {
  std::vector<uint8_t> direct = EncodePendingBlobChanges(map, adler, sequence);
  EXPECT_EQ(direct, EncodeBlobLogEntry(map.PendingChanges(), adler, sequence));
  return direct;
}

struct ReplayCase {
  unsigned seed;
  int k;
  int steps;
  int stepsPerEntry;  // several operations before one entry (shrinks and regrowth in between)
};

class LogReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(LogReplay, EntriesReplayedEqualAWholeRewrite) {
  const ReplayCase& c = GetParam();
  MapWorkload work(c.seed, c.k);
  for (int i = 0; i < 5; ++i) work.Step();
  std::vector<uint8_t> file = work.Map().FileBytes();
  uint32_t adler = BaseAdler(file.data() + file.size());
  work.Map().ClearChanges();
  for (uint32_t sequence = 0; int(sequence) * c.stepsPerEntry < c.steps; ++sequence) {
    for (int i = 0; i < c.stepsPerEntry; ++i) work.Step();
    std::vector<uint8_t> entry = Entry(work.Map(), adler, sequence);
    work.Map().ClearChanges();
    file.insert(file.end(), entry.begin(), entry.end());
    TBlobFileLayout layout;
    TBlobMap back = Load(file, &layout);
    ASSERT_EQ(layout.entries, sequence + 1);
    ASSERT_EQ(layout.logEnd, file.size());
    ASSERT_EQ(back.Image(), work.Map().Image()) << "entry " << sequence;
    ASSERT_EQ(back.EndBlock(), work.Map().EndBlock());
    // The same state stored whole reads back the same.
    ASSERT_EQ(Load(work.Map().FileBytes()).Image(), back.Image());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogReplay,
                         ::testing::Values(ReplayCase{1, 1, 120, 1}, ReplayCase{2, 3, 120, 1},
                                           ReplayCase{3, 2, 150, 5}, ReplayCase{4, 1, 200, 9}));

TEST(BlobLog, TornLastEntryIsIgnoredAtEveryCut) {
  MapWorkload work(7, 2);
  for (int i = 0; i < 6; ++i) work.Step();
  std::vector<uint8_t> file = work.Map().FileBytes();
  uint32_t adler = BaseAdler(file.data() + file.size());
  work.Map().ClearChanges();
  for (uint32_t s = 0; s < 2; ++s) {
    work.Step();
    auto e = Entry(work.Map(), adler, s);
    work.Map().ClearChanges();
    file.insert(file.end(), e.begin(), e.end());
  }
  std::vector<uint8_t> before = work.Map().Image();
  size_t lastStart = file.size();
  work.Step();
  work.Step();
  auto last = Entry(work.Map(), adler, 2);
  for (size_t cut = 0; cut < last.size(); ++cut) {
    std::vector<uint8_t> torn = file;
    torn.insert(torn.end(), last.begin(), last.begin() + cut);
    TBlobFileLayout layout;
    EXPECT_EQ(Load(torn, &layout).Image(), before) << "cut " << cut;
    EXPECT_EQ(layout.entries, 2u);
    EXPECT_EQ(layout.logEnd, lastStart);
  }
  // A whole entry with one byte changed is ignored the same way.
  for (size_t at : {size_t(0), size_t(9), last.size() / 2, last.size() - 1}) {
    std::vector<uint8_t> bad = file;
    bad.insert(bad.end(), last.begin(), last.end());
    bad[lastStart + at] ^= 0x20;
    TBlobFileLayout layout;
    EXPECT_EQ(Load(bad, &layout).Image(), before) << "byte " << at;
    EXPECT_EQ(layout.logEnd, lastStart);
  }
}

TEST(BlobLog, EntriesOfAnotherBaseOrOutOfSequenceAreIgnored) {
  MapWorkload work(11, 1);
  for (int i = 0; i < 4; ++i) work.Step();
  std::vector<uint8_t> oldBase = work.Map().FileBytes();
  uint32_t oldAdler = BaseAdler(oldBase.data() + oldBase.size());
  work.Map().ClearChanges();
  work.Step();
  auto entry = Entry(work.Map(), oldAdler, 0);
  // The file was rewritten since: the entry left behind after the new base does not apply.
  work.Step();
  std::vector<uint8_t> newBase = work.Map().FileBytes();
  uint32_t newAdler = BaseAdler(newBase.data() + newBase.size());
  ASSERT_NE(oldAdler, newAdler);
  std::vector<uint8_t> stale = newBase;
  stale.insert(stale.end(), entry.begin(), entry.end());
  TBlobFileLayout layout;
  EXPECT_EQ(Load(stale, &layout).Image(), Load(newBase).Image());
  EXPECT_EQ(layout.entries, 0u);
  EXPECT_EQ(layout.logEnd, newBase.size());
  // An entry numbered 1 straight after the base is not the log's first.
  auto second = EncodeBlobLogEntry(work.Map().PendingChanges(), newAdler, 1);
  std::vector<uint8_t> skipped = newBase;
  skipped.insert(skipped.end(), second.begin(), second.end());
  EXPECT_EQ(Load(skipped, &layout).Image(), Load(newBase).Image());
  EXPECT_EQ(layout.entries, 0u);
}

// Entries whose check is right but whose values do not fit the map: damage, refused.
TEST(BlobLog, IntactEntriesWithValuesOutOfRangeAreDamage) {
  TBlobMap map(64, 2);
  for (int i = 0; i < 3; ++i) map.AppendRecord();
  std::vector<uint8_t> base = map.FileBytes();
  uint32_t adler = BaseAdler(base.data() + base.size());
  TBlobHeader blob;
  blob.runs = {{0, 2}};
  blob.storedLength = 100;
  struct Case {
    const char* what;
    TBlobLogEntry entry;
  };
  auto header = [](uint32_t index, TBlobHeader h) { return TBlobLogChange{index, std::move(h)}; };
  TBlobHeader tooLong = blob;
  tooLong.storedLength = 129;
  TBlobHeader wraps = blob;
  wraps.runs = {{0xFFFFFFF0u, 0x20}};
  std::vector<Case> cases = {
      {"header past the records", {3, {}, {header(6, blob)}}},
      {"record count grows without its headers", {5, {}, {header(6, blob)}}},
      {"huge record count", {0x7FFFFFFF, {}, {}}},
      {"stored length beyond its blocks", {3, {}, {header(1, tooLong)}}},
      {"run past 32 bits", {3, {}, {header(1, wraps)}}},
      {"free run past 32 bits", {3, {{0xFFFFFFFFu, 2}}, {}}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = base;
    auto e = EncodeBlobLogEntry(c.entry, adler, 0);
    file.insert(file.end(), e.begin(), e.end());
    TBlobMap out;
    std::string error;
    bool decompressFailed = true;
    EXPECT_FALSE(TBlobMap::FromFileBytes(file, out, error, decompressFailed)) << c.what;
    EXPECT_FALSE(decompressFailed) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // A payload whose counts overrun it, under a right check.
  std::vector<std::vector<uint32_t>> payloads = {
      {3, 1000, 0},              // free runs past the payload
      {3, 0, 1, 0, 50, 0, 0},    // a header's runs past the payload
      {3, 0, 0xFFFFFFFFu},       // a change count no payload holds
      {3, 0, 0, 7},              // bytes left over
  };
  for (const auto& words : payloads) {
    std::vector<uint8_t> e(16 + 4 * words.size() + 4);
    std::memcpy(e.data(), kBlobLogTag, 4);
    bytes::PutU32(e.data() + 4, adler);
    bytes::PutU32(e.data() + 8, 0);
    bytes::PutU32(e.data() + 12, uint32_t(4 * words.size()));
    for (size_t i = 0; i < words.size(); ++i) bytes::PutU32(e.data() + 16 + 4 * i, words[i]);
    bytes::PutU32(e.data() + e.size() - 4, Crc32(e.data(), e.size() - 4));
    std::vector<uint8_t> file = base;
    file.insert(file.end(), e.begin(), e.end());
    TBlobMap out;
    std::string error;
    bool decompressFailed = true;
    EXPECT_FALSE(TBlobMap::FromFileBytes(file, out, error, decompressFailed)) << words[1];
    EXPECT_FALSE(decompressFailed);
  }
}

// ---- the table's blob index file --------------------------------------------------------------

// A memory file system whose files can be read while the table holds them open.
class PeekFileSystem : public TAbstractPlainFileSystem {
 public:
  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                          bool readOnly) override {
    TAbstractFile* f = mem_.OpenFile(name, create, exclusive, readOnly);
    open_[LowerName(name)] = f;
    return f;
  }
  void CloseFile(TAbstractFile* file) override {
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (it->second == file) {
        open_.erase(it);
        break;
      }
    mem_.CloseFile(file);
  }
  bool DeleteFile(const std::string& name) override { return mem_.DeleteFile(name); }
  bool RenameFile(const std::string& a, const std::string& b) override {
    return mem_.RenameFile(a, b);
  }
  bool FileExists(const std::string& name) override { return mem_.FileExists(name); }
  void FindFiles(const std::string& mask, std::vector<std::string>& list) override {
    mem_.FindFiles(mask, list);
  }
  std::vector<uint8_t> Bytes(const std::string& name) {
    auto it = open_.find(LowerName(name));
    TAbstractFile* f = it != open_.end() ? it->second : mem_.OpenFile(name, false, false, true);
    int64_t at = f->Position();
    std::vector<uint8_t> bytes(size_t(f->Size()));
    f->SetPosition(0);
    if (!bytes.empty()) f->ReadBuffer(bytes.data(), f->Size());
    f->SetPosition(at);
    if (it == open_.end()) mem_.CloseFile(f);
    return bytes;
  }
  void Put(const std::string& name, const std::vector<uint8_t>& b) {
    TAbstractFile* f = mem_.OpenFile(name, true, false, false);
    if (!b.empty()) f->WriteBuffer(b.data(), int64_t(b.size()));
    mem_.CloseFile(f);
  }

 private:
  TMemoryPlainFileSystem mem_;
  std::map<std::string, TAbstractFile*> open_;
};

std::vector<uint8_t> FileBytes(PeekFileSystem& fs, const std::string& name) {
  return fs.Bytes(name);
}

void PutFile(PeekFileSystem& fs, const std::string& name, const std::vector<uint8_t>& b) {
  fs.Put(name, b);
}

// Restores the process-wide limits after a test that lowers them.
struct LimitsGuard {
  TBlobLogLimits saved = BlobLogLimits();
  ~LimitsGuard() { BlobLogLimits() = saved; }
};

class TableLog : public ::testing::Test {
 protected:
  void SetUp() override {
    TTableCreateOptions options;
    options.blobBlockSize = 64;
    TTableStorage::Create(fs_, "T",
                          {{"Name", TFieldType::ftString, 10}, {"Notes", TFieldType::ftMemo},
                           {"Pic", TFieldType::ftBlob}},
                          options);
  }
  std::unique_ptr<TTableStorage> Open(PeekFileSystem& fs, bool readOnly = false) {
    auto s = std::make_unique<TTableStorage>(fs, "T");
    TOpenOptions o;
    o.readOnly = readOnly;
    TOpenResult r = s->Open(o);
    EXPECT_TRUE(r.Ok()) << r.message;
    return s;
  }
  int Add(TTableStorage& s, const std::string& name, const std::string& memo) {
    auto rec = s.NewRecord();
    s.Layout().SetValue(rec.data(), 0, name);
    std::vector<TBlobWrite> blobs;
    if (!memo.empty()) blobs.push_back({1, memo});
    return s.Append(rec.data(), blobs);
  }
  std::string Memo(TTableStorage& s, int n, int field = 1) {
    auto b = s.ReadBlob(n, field);
    return std::string(b.begin(), b.end());
  }
  // The table's files as they stand now, in a file system of their own.
  std::unique_ptr<PeekFileSystem> Snapshot() {
    auto copy = std::make_unique<PeekFileSystem>();
    for (const char* ext : {".dat", ".bif", ".bdf"})
      PutFile(*copy, std::string("T") + ext, FileBytes(fs_, std::string("T") + ext));
    return copy;
  }
  PeekFileSystem fs_;
};

// Random record work; after every operation the files, opened read-only elsewhere, hold the same
// blob map and blobs as the open table.
TEST_F(TableLog, EveryOperationReadsBackFromTheLog) {
  LimitsGuard guard;
  BlobLogLimits().minLogBytes = 3000;  // a few rewrites on the way
  for (unsigned seed : {1u, 2u, 3u}) {
    SetUp();
    auto s = Open(fs_);
    std::mt19937 rng(seed);
    uint32_t entriesSeen = 0, rewrites = 0, lastEntries = 0;
    for (int step = 0; step < 150; ++step) {
      int n = s->RecordCount();
      int op = int(rng() % 8);
      std::string memo(size_t(rng() % 300), char('a' + rng() % 26));
      if (n == 0 || op < 3) {
        Add(*s, "r" + std::to_string(step), memo);
      } else if (op == 3) {
        int r = int(rng() % n);
        std::vector<uint8_t> image(s->Record(r), s->Record(r) + s->Layout().RecordSize());
        s->Update(r, image.data(), {{1, memo}, {2, memo + memo}});
      } else if (op == 4) {
        s->Update(int(rng() % n), s->NewRecord().data());  // fields only: no blob index write
      } else if (op < 7) {
        s->Delete(int(rng() % n));
      } else {
        s->WriteBlob(int(rng() % n), 2, rng() % 3 ? memo : std::string());
      }
      TBlobIndexFileState st = s->BlobIndexFileState();
      if (st.logEntries > lastEntries) ++entriesSeen;
      if (st.logEntries < lastEntries) ++rewrites;
      lastEntries = st.logEntries;
      auto copy = Snapshot();
      auto r = Open(*copy, true);
      ASSERT_TRUE(r->IsOpen());
      ASSERT_EQ(r->BlobMap().Image(), s->BlobMap().Image()) << "seed " << seed << " step " << step;
      ASSERT_EQ(r->RecordCount(), s->RecordCount());
      for (int i = 0; i < s->RecordCount(); ++i) {
        ASSERT_EQ(Memo(*r, i), Memo(*s, i));
        ASSERT_EQ(Memo(*r, i, 2), Memo(*s, i, 2));
      }
    }
    EXPECT_GT(entriesSeen, 50u) << seed;
    EXPECT_GT(rewrites, 0u) << seed;
    s->Close();
  }
}

TEST_F(TableLog, TornEntryIsIgnoredAndTheNextAppendIsSound) {
  auto s = Open(fs_);
  for (int i = 0; i < 4; ++i) Add(*s, "r" + std::to_string(i), std::string(100 + i, 'x'));
  auto before = Snapshot();
  int64_t logBefore = s->BlobIndexFileState().logBytes;
  Add(*s, "r4", std::string(90, 'y'));
  std::vector<uint8_t> bif = FileBytes(fs_, "T.bif");
  std::vector<uint8_t> bdf = FileBytes(fs_, "T.bdf");
  size_t start = size_t(s->BlobIndexFileState().baseBytes + logBefore);
  ASSERT_LT(start, bif.size());
  for (size_t cut = start; cut < bif.size(); ++cut) {
    // Stopped while the entry of the fifth append was being written: the data file still counts
    // four records.
    PeekFileSystem fs;
    PutFile(fs, "T.dat", FileBytes(*before, "T.dat"));
    PutFile(fs, "T.bdf", bdf);
    PutFile(fs, "T.bif", std::vector<uint8_t>(bif.begin(), bif.begin() + cut));
    {
      auto r = Open(fs, true);
      EXPECT_EQ(r->BlobIndexFileState().logBytes, logBefore);
    }
    auto t = Open(fs);
    ASSERT_EQ(t->RecordCount(), 4);
    EXPECT_EQ(t->BlobIndexFileState().logBytes, 0);  // rewritten when opened for writing
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Memo(*t, i), std::string(100 + i, 'x'));
    int n = Add(*t, "again", std::string(300, 'z'));
    EXPECT_EQ(t->BlobIndexFileState().logEntries, 1u);
    t->Close();
    t = Open(fs, true);
    EXPECT_EQ(Memo(*t, n), std::string(300, 'z')) << "cut " << cut;
    EXPECT_EQ(Memo(*t, 3), std::string(103, 'x'));
  }
}

// The log stays within max(64 KiB, base, headers) and each entry within max(4 KiB, base); past
// that the file is rewritten whole. A long free list (many deletes) makes the entries large.
TEST_F(TableLog, LogAndEntrySizesStayWithinTheLimits) {
  auto s = Open(fs_);
  const TBlobLogLimits& limits = BlobLogLimits();
  int rewrites = 0, entries = 0;
  TBlobIndexFileState last = s->BlobIndexFileState();
  auto check = [&] {
    TBlobIndexFileState st = s->BlobIndexFileState();
    size_t base = size_t(st.baseBytes);
    EXPECT_LE(size_t(st.logBytes),
              std::max({limits.minLogBytes, base, s->BlobMap().HeadersSize()}));
    if (st.logEntries == last.logEntries + 1) {
      ++entries;
      EXPECT_LE(size_t(st.logBytes - last.logBytes), std::max(limits.minEntryBytes, base));
    } else if (st.logEntries < last.logEntries || st.baseBytes != last.baseBytes) {
      ++rewrites;
    }
    last = st;
  };
  for (int i = 0; i < 1200; ++i) {
    Add(*s, "r", std::string(size_t(10 + i % 50), 'm'));
    check();
  }
  // Deleting every other record from the front leaves one free run per delete.
  for (int i = 0; i < 500; ++i) {
    s->Delete(i);
    check();
  }
  EXPECT_GT(entries, 1000);
  EXPECT_GE(rewrites, 2);
  s->Close();
  auto r = Open(fs_, true);
  EXPECT_EQ(r->RecordCount(), 700);
}

// A rewrite compresses every header, so the log between two rewrites grows with the headers:
// appending N records one by one rewrites the file a number of times that grows like log N, and
// the bytes compressed stay below the bytes appended to the log.
TEST_F(TableLog, RewritesDuringAppendsAreSpreadInProportionToTheirSize) {
  LimitsGuard guard;
  BlobLogLimits().minLogBytes = 1024;  // the proportional part decides, not the minimum
  auto s = Open(fs_);
  int rewrites = 0;
  size_t compressed = 0, logged = 0;
  TBlobIndexFileState last = s->BlobIndexFileState();
  const int appends = 6000;
  for (int i = 0; i < appends; ++i) {
    Add(*s, "r", std::string(size_t(20 + i % 40), char('a' + i % 26)));
    TBlobIndexFileState st = s->BlobIndexFileState();
    if (st.logEntries == last.logEntries + 1) {
      logged += size_t(st.logBytes - last.logBytes);
    } else {
      ++rewrites;
      compressed += s->BlobMap().Image().size();
    }
    last = st;
  }
  EXPECT_LE(rewrites, 16);
  EXPECT_LE(compressed, logged) << rewrites << " rewrites";
  s->Close();
  auto r = Open(fs_, true);
  ASSERT_EQ(r->RecordCount(), appends);
  EXPECT_EQ(Memo(*r, appends - 1), std::string(size_t(20 + (appends - 1) % 40), char('a' + (appends - 1) % 26)));
}

// A rewrite while the table is written stores the base uncompressed; the file reads back from
// it as from a packed one (after a stop, read-only), and a close packs it again.
TEST_F(TableLog, BaseRewrittenWhileWritingIsStoredThenPackedByTheClose) {
  LimitsGuard guard;
  BlobLogLimits().minLogBytes = 512;
  auto s = Open(fs_);
  int i = 0;
  while (s->BlobIndexFileState().logEntries > 0 || i < 40)
    Add(*s, "r" + std::to_string(i), std::string(size_t(30 + i % 20), char('a' + i % 26))), ++i;
  const size_t image = s->BlobMap().Image().size();
  EXPECT_GT(size_t(s->BlobIndexFileState().baseBytes), image);  // stored blocks and framing
  auto stopped = Snapshot();
  {
    auto r = Open(*stopped, true);
    EXPECT_EQ(r->BlobMap().Image(), s->BlobMap().Image());
    for (int k = 0; k < i; ++k) ASSERT_EQ(Memo(*r, k), Memo(*s, k));
  }
  auto w = Open(*stopped);  // the close after a writable open packs it
  w->Close();
  EXPECT_LT(FileBytes(*stopped, "T.bif").size(), image);
  s->Close();
  auto r = Open(fs_, true);
  EXPECT_LT(size_t(r->BlobIndexFileState().baseBytes), image);
  ASSERT_EQ(r->RecordCount(), i);
  for (int k = 0; k < i; ++k)
    ASSERT_EQ(Memo(*r, k), std::string(size_t(30 + k % 20), char('a' + k % 26)));
}

TEST_F(TableLog, CloseFlushCopyAndWritableOpenLeaveNoLog) {
  auto s = Open(fs_);
  for (int i = 0; i < 5; ++i) Add(*s, "r", std::string(70, char('a' + i)));
  ASSERT_GT(s->BlobIndexFileState().logEntries, 0u);
  // A copy of the files now (as after a crash) carries the log; a read-only open leaves it.
  auto crashed = Snapshot();
  std::vector<uint8_t> withLog = FileBytes(*crashed, "T.bif");
  {
    auto r = Open(*crashed, true);
    EXPECT_EQ(Memo(*r, 4), std::string(70, 'e'));
  }
  EXPECT_EQ(FileBytes(*crashed, "T.bif"), withLog);
  {
    auto w = Open(*crashed);
    EXPECT_EQ(w->BlobIndexFileState().logBytes, 0);
    EXPECT_EQ(FileBytes(*crashed, "T.bif").size(), size_t(w->BlobIndexFileState().baseBytes));
    EXPECT_EQ(Memo(*w, 4), std::string(70, 'e'));
  }
  // Flush and copies.
  s->Flush();
  EXPECT_EQ(s->BlobIndexFileState().logBytes, 0);
  Add(*s, "more", "tail");
  PeekFileSystem other;
  s->WriteCopy(other, "C");
  TBlobFileLayout layout;
  std::vector<uint8_t> copied = FileBytes(other, "C.bif");
  Load(copied, &layout);
  EXPECT_EQ(layout.logEnd, copied.size());
  EXPECT_EQ(layout.entries, 0u);
  // Close: exactly a base, the same bytes a whole write of the map gives.
  Add(*s, "last", "words");
  std::vector<uint8_t> whole = s->BlobMap().FileBytes();
  s->Close();
  EXPECT_EQ(FileBytes(fs_, "T.bif"), whole);
}

TEST_F(TableLog, DamagedLogEntryFailsTheOpenAsCorruptedBlobHeaders) {
  auto s = Open(fs_);
  Add(*s, "r", "memo");
  auto copy = Snapshot();
  s->Close();
  std::vector<uint8_t> bif = FileBytes(*copy, "T.bif");
  TBlobFileLayout layout;
  Load(bif, &layout);
  ASSERT_EQ(layout.entries, 1u);
  // Header number 99 of a one-record table, under a right check.
  TBlobLogEntry bad;
  bad.records = 1;
  bad.changes.push_back({99, {}});
  bif.resize(layout.logEnd);
  auto e = EncodeBlobLogEntry(bad, layout.baseAdler, 1);
  bif.insert(bif.end(), e.begin(), e.end());
  PutFile(*copy, "T.bif", bif);
  for (bool readOnly : {true, false}) {
    TTableStorage t(*copy, "T");
    TOpenOptions o;
    o.readOnly = readOnly;
    TOpenResult r = t.Open(o);
    EXPECT_EQ(r.code, TOpenResultCode::orCorruptedBlobHeaders);
    EXPECT_NE(r.message.find("out of range"), std::string::npos) << r.message;
  }
}

// ---- a stop in the middle of a write of the index -------------------------------------------

// Files of a PeekFileSystem; before every write to "T.bif" and every change of its size,
// `beforeBif` is told where and what (a size change: `data` null, `count` the new size).
class StopFileSystem : public TAbstractPlainFileSystem {
 public:
  std::function<void(int64_t at, const uint8_t* data, int64_t count)> beforeBif;

  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                          bool readOnly) override {
    TAbstractFile* inner = peek.OpenFile(name, create, exclusive, readOnly);
    if (LowerName(name) != "t.bif") return inner;
    auto* f = new Watched(*this, inner);
    wrapped_[f] = inner;
    return f;
  }
  void CloseFile(TAbstractFile* file) override {
    auto it = wrapped_.find(file);
    if (it == wrapped_.end()) return peek.CloseFile(file);
    peek.CloseFile(it->second);
    delete it->first;
    wrapped_.erase(it);
  }
  bool DeleteFile(const std::string& name) override { return peek.DeleteFile(name); }
  bool RenameFile(const std::string& a, const std::string& b) override {
    return peek.RenameFile(a, b);
  }
  bool FileExists(const std::string& name) override { return peek.FileExists(name); }
  void FindFiles(const std::string& mask, std::vector<std::string>& list) override {
    peek.FindFiles(mask, list);
  }

  PeekFileSystem peek;

 private:
  class Watched : public TAbstractFile {
   public:
    Watched(StopFileSystem& owner, TAbstractFile* inner)
        : TAbstractFile(inner->FileName()), owner_(owner), inner_(inner) {}
    int64_t Read(void* buffer, int64_t count) override { return inner_->Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override {
      if (owner_.beforeBif)
        owner_.beforeBif(inner_->Position(), static_cast<const uint8_t*>(buffer), count);
      return inner_->Write(buffer, count);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
      return inner_->Seek(offset, origin);
    }
    int64_t Size() override { return inner_->Size(); }
    void SetSize(int64_t size) override {
      if (owner_.beforeBif) owner_.beforeBif(size, nullptr, size);
      inner_->SetSize(size);
    }
    void Flush() override { inner_->Flush(); }

   private:
    StopFileSystem& owner_;
    TAbstractFile* inner_;
  };
  std::map<TAbstractFile*, TAbstractFile*> wrapped_;
};

struct StopCase {
  const char* name;
  size_t minLogBytes;  // small: rewrites while writing (stored bases) come every few appends
  bool reopenWithLog;  // the first writer stops; the next writable open rewrites its logged file
  int rewrites;        // whole rewrites of the file at least
};

class BlobIndexStop : public ::testing::TestWithParam<StopCase> {};

// Records with memos are appended one by one, through rewrites of the index while writing, the
// rewrite of a writable open and the close. Before every write to the index file, the table's
// files are taken as a stop part way through that write would leave them (none of its bytes,
// one, half, all but one, all; for a cut, the size before and after). Each such image opens,
// read-only and writable, with every appended record and its memo, and the one being appended
// either absent or whole.
TEST_P(BlobIndexStop, EveryStopInAWriteOfTheIndexLeavesTheTableReadable) {
  const StopCase& c = GetParam();
  LimitsGuard guard;
  BlobLogLimits().minLogBytes = c.minLogBytes;
  auto fs = std::make_unique<StopFileSystem>();
  TTableCreateOptions options;
  options.blobBlockSize = 64;
  TTableStorage::Create(*fs, "T", {{"Name", TFieldType::ftString, 10}, {"Notes", TFieldType::ftMemo}},
                        options);
  std::vector<std::string> memos;
  std::string pending;  // the memo being appended
  int images = 0, rewritesSeen = 0;
  std::string failure;
  auto memoOf = [](size_t i) { return std::string(20 + i % 50, char('a' + i % 26)); };
  auto check = [&](PeekFileSystem& image, bool readOnly) -> std::string {
    TTableStorage t(image, "T");
    TOpenOptions o;
    o.readOnly = readOnly;
    TOpenResult r = t.Open(o);
    if (!r.Ok()) return "does not open: " + r.message;
    const int n = t.RecordCount();
    if (n != int(memos.size()) && n != int(memos.size()) + 1)
      return std::to_string(n) + " records of " + std::to_string(memos.size());
    for (int k = 0; k < n; ++k) {
      auto b = t.ReadBlob(k, 1);
      const std::string& want = k < int(memos.size()) ? memos[size_t(k)] : pending;
      if (std::string(b.begin(), b.end()) != want) return "memo " + std::to_string(k) + " differs";
    }
    t.Close();
    return "";
  };
  auto watch = [&](StopFileSystem& files) {
    files.beforeBif = [&](int64_t at, const uint8_t* data, int64_t count) {
      if (!failure.empty()) return;
      if (at == 0 && data) ++rewritesSeen;
      std::vector<int64_t> cuts = data ? std::vector<int64_t>{0, 1, count / 2, count - 1, count}
                                       : std::vector<int64_t>{0, 1};
      for (int64_t cut : cuts) {
        ++images;
        PeekFileSystem image;
        for (const char* ext : {".dat", ".bdf"})
          image.Put(std::string("T") + ext, files.peek.Bytes(std::string("T") + ext));
        std::vector<uint8_t> bif = files.peek.Bytes("T.bif");
        if (!data && cut == 1) {
          bif.resize(size_t(count));
        } else if (data) {
          if (bif.size() < size_t(at + cut)) bif.resize(size_t(at + cut));
          std::copy(data, data + cut, bif.begin() + at);
        }
        image.Put("T.bif", bif);
        std::string problem = check(image, true);
        if (problem.empty()) problem = check(image, false);
        if (problem.empty()) problem = check(image, true);  // as the writable open left it
        if (!problem.empty()) {
          failure = (data ? "write of " : "cut to ") + std::to_string(count) + " bytes at " +
                    std::to_string(at) + ", stopped after " + std::to_string(cut) + " (" +
                    std::to_string(memos.size()) + " records): " + problem;
          return;
        }
      }
    };
  };
  auto append = [&](TTableStorage& s, int count) {
    for (int i = 0; i < count && failure.empty(); ++i) {
      pending = memoOf(memos.size());
      auto rec = s.NewRecord();
      s.Layout().SetValue(rec.data(), 0, "r");
      s.Append(rec.data(), {{1, pending}});
      memos.push_back(pending);
    }
    pending.clear();
  };
  watch(*fs);
  {
    auto s = std::make_unique<TTableStorage>(*fs, "T");
    ASSERT_TRUE(s->Open(TOpenOptions{}).Ok());
    append(*s, 120);
    if (c.reopenWithLog) {
      // The writer stops here: its files, log and all, are what the next open finds.
      fs->beforeBif = nullptr;
      auto stopped = std::make_unique<StopFileSystem>();
      for (const char* ext : {".dat", ".bdf", ".bif"})
        stopped->peek.Put(std::string("T") + ext, fs->peek.Bytes(std::string("T") + ext));
      s.reset();
      fs = std::move(stopped);
      watch(*fs);
    } else {
      s->Close();
    }
  }
  auto s = std::make_unique<TTableStorage>(*fs, "T");
  ASSERT_TRUE(s->Open(TOpenOptions{}).Ok());
  append(*s, 120);
  s->Close();
  fs->beforeBif = nullptr;
  EXPECT_EQ(failure, "");
  EXPECT_GE(rewritesSeen, c.rewrites);
  std::cout << rewritesSeen << " rewrites, " << images << " images\n";
  EXPECT_GT(images, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, BlobIndexStop,
    ::testing::Values(StopCase{"WhileWritingAndAtClose", 600, false, 5},
                      StopCase{"AtTheWritableOpenAfterAStop", 1u << 20, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
