// Kill at every write: a workload of appends, updates, deletes, blob writes, a flush and an index
// addition runs on a file layer that records every write. The blob index change log is kept short
// so that the workload both appends log entries and rewrites the blob index file whole. For each prefix of those writes the
// files are rebuilt as they would be had the program stopped there; the table must then open
// with every record whose operation had completed intact (only the record of the operation in
// progress may be either way), with sound indexes, or fail with a clear error.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>

#include "engine/container/memory_file_system.h"
#include "engine/index/data_manager.h"
#include "engine/index/key_compare.h"
#include "engine/table/blob_log.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

// One change to the files.
struct FileOp {
  // Each kind mirrors one mutating call of the file layer. For kSetSize, offset holds the new size
  // rather than a position.
  enum Kind { kWrite, kSetSize, kCreate, kDelete, kRename } kind;
  std::string name;  // lower-cased
  std::string other; // rename target
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};

using Files = std::map<std::string, std::vector<uint8_t>>;

// Names are lower-cased so that ops logged under "K.dat", the snapshot and the replay all address
// the same map entry, whatever case the caller used.
std::string Key(const std::string& n) { return LowerName(n); }

// Replaying ops 0..cut-1 in order onto the initial snapshot rebuilds the files as they stood had
// the program stopped after cut writes.
void Apply(Files& files, const FileOp& op) {
  switch (op.kind) {
    case FileOp::kWrite: {
      auto& f = files[op.name];
      // A write past the end grows the file first, zero-filling any gap: a 10-byte file written
      // with 4 bytes at offset 12 becomes 16 bytes, with bytes 10 and 11 zero.
      if (f.size() < size_t(op.offset) + op.bytes.size()) f.resize(size_t(op.offset) + op.bytes.size());
      std::copy(op.bytes.begin(), op.bytes.end(), f.begin() + op.offset);
      break;
    }
    case FileOp::kSetSize: files[op.name].resize(size_t(op.offset)); break;
    // A create is replayed as an empty file of that name.
    case FileOp::kCreate: files[op.name].clear(); break;
    case FileOp::kDelete: files.erase(op.name); break;
    case FileOp::kRename: {
      // The bytes move to the new key without a copy.
      auto node = files.extract(op.name);
      node.key() = op.other;
      files.insert(std::move(node));
      break;
    }
  }
}

// Forwards reads, seeks and size queries to the inner file unchanged, and appends every write and
// resize to the shared log in the order they happen.
class RecordingFile : public TAbstractFile {
 public:
  RecordingFile(TAbstractFile* inner, std::vector<FileOp>& log)
      : TAbstractFile(inner->FileName()), inner_(inner), log_(log) {}
  int64_t Read(void* b, int64_t n) override { return inner_->Read(b, n); }
  int64_t Write(const void* b, int64_t n) override {
    // The position must be read before the write, since Write advances it.
    int64_t at = inner_->Position();
    int64_t done = inner_->Write(b, n);
    auto p = static_cast<const uint8_t*>(b);
    // Only the bytes the inner write accepted are logged, so a short write replays as short.
    log_.push_back({FileOp::kWrite, Key(FileName()), "", at, std::vector<uint8_t>(p, p + done)});
    return done;
  }
  int64_t Seek(int64_t o, TSeekOrigin origin) override { return inner_->Seek(o, origin); }
  int64_t Size() override { return inner_->Size(); }
  void SetSize(int64_t s) override {
    inner_->SetSize(s);
    log_.push_back({FileOp::kSetSize, Key(FileName()), "", s, {}});
  }
  // As a disk file's: record writes then cover whole blocks, neighbours included.
  int64_t BlockSize() const override { return 4096; }
  // Left public so the file system's CloseFile can close the wrapped file.
  TAbstractFile* inner_;
  std::vector<FileOp>& log_;
};

// Backs every call with an in-memory file system. Only creates, writes, resizes and the deletes
// and renames that succeed reach log_. Reads and lookups are passed straight through.
class RecordingFileSystem : public TAbstractPlainFileSystem {
 public:
  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override {
    TAbstractFile* inner = mem_.OpenFile(name, create, exclusive, readOnly);
    if (create) log_.push_back({FileOp::kCreate, Key(name)});
    auto f = std::make_unique<RecordingFile>(inner, log_);
    TAbstractFile* raw = f.get();
    // The map owns each wrapper, keyed by the pointer handed out, so CloseFile can find it. A
    // pointer it does not know is ignored.
    open_[raw] = std::move(f);
    return raw;
  }
  void CloseFile(TAbstractFile* file) override {
    auto it = open_.find(file);
    if (it == open_.end()) return;
    mem_.CloseFile(static_cast<RecordingFile*>(file)->inner_);
    open_.erase(it);
  }
  bool DeleteFile(const std::string& name) override {
    bool ok = mem_.DeleteFile(name);
    // Failed deletes and renames are not logged, so the replay never drops a file that is still
    // there.
    if (ok) log_.push_back({FileOp::kDelete, Key(name)});
    return ok;
  }
  bool RenameFile(const std::string& a, const std::string& b) override {
    bool ok = mem_.RenameFile(a, b);
    if (ok) log_.push_back({FileOp::kRename, Key(a), Key(b)});
    return ok;
  }
  bool FileExists(const std::string& name) override { return mem_.FileExists(name); }
  void FindFiles(const std::string& mask, std::vector<std::string>& list) override {
    mem_.FindFiles(mask, list);
  }
  // Reads the table's four files straight from the memory layer, bypassing the wrappers, so taking
  // a snapshot adds nothing to the log.
  Files Snapshot() {
    Files files;
    for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) {
      std::string n = std::string("K") + ext;
      if (!mem_.FileExists(n)) continue;
      TAbstractFile* f = mem_.OpenFile(n, false, false, true);
      auto& bytes = files[Key(n)];
      bytes.resize(size_t(f->Size()));
      // An empty file is not read, since its buffer may have no storage.
      if (!bytes.empty()) f->ReadBuffer(bytes.data(), f->Size());
      mem_.CloseFile(f);
    }
    return files;
  }
  // Public so the test can clear it after seeding and copy it once the workload is done.
  std::vector<FileOp> log_;

 private:
  TMemoryPlainFileSystem mem_;
  std::map<TAbstractFile*, std::unique_ptr<TAbstractFile>> open_;
};

// The model of one record. The defaulted comparison checks name, number and memo text together.
struct Row {
  std::string name;
  int64_t num = 0;
  std::string memo;
  bool operator==(const Row&) const = default;
};
using Model = std::map<int32_t, Row>;

// One workload operation: the model before and after, the id it touches and the log position at
// which it had completed.
struct Step {
  // The model once the step has completed; touched is the one id allowed to be either way while a
  // cut falls inside the step.
  Model after;
  std::optional<int32_t> touched;
  // The log size when the step completed. Any cut at or past it must show the step as done.
  size_t endOfWrites;
};

// The id is set explicitly. The memo is not part of the image and goes in as a separate blob
// write.
std::vector<uint8_t> Image(TTarnDataManager& dm, int32_t id, const Row& row) {
  auto rec = dm.NewRecord();
  dm.Layout().SetId(rec.data(), id);
  dm.Layout().SetValue(rec.data(), 0, row.name);
  dm.Layout().SetValue(rec.data(), 1, row.num);
  return rec;
}

// ReadBlob can throw for a memo left half-written; the replay loop catches that per record.
Row Read(TTarnDataManager& dm, int r) {
  Row row;
  row.name = std::get<std::string>(dm.Layout().GetValue(dm.Record(r), 0));
  row.num = std::get<int64_t>(dm.Layout().GetValue(dm.Record(r), 1));
  auto memo = dm.ReadBlob(r, 2);
  row.memo.assign(memo.begin(), memo.end());
  return row;
}

TEST(KillAtEveryWrite, TableOpensWithEveryCompletedRecord) {
  // Restores the global blob log limits when the test ends, including on an early ASSERT return.
  struct LimitsGuard {
    TBlobLogLimits saved = BlobLogLimits();
    ~LimitsGuard() { BlobLogLimits() = saved; }
  } guard;
  // With these limits the checks after the workload expect at least 20 log appends and 3 whole
  // rewrites of the blob index.
  BlobLogLimits().minLogBytes = 1500;
  BlobLogLimits().minEntryBytes = 512;
  RecordingFileSystem fs;
  TCreateTableParams p;
  p.fields = {{"Name", TFieldType::ftString, 12}, {"Num", TFieldType::ftInteger},
              {"Notes", TFieldType::ftMemo}, {"Index", TFieldType::ftAutoInc}};
  // Num stays unique throughout the workload: seeds use 100..105, appends use 200+i, and updates
  // add 1000, so the unique index never refuses a write.
  p.indexes = {{"ByNum", "Num", "", "", kIxUnique}};
  // 128-byte blocks make memos of a few hundred bytes span several blocks.
  p.options.blobBlockSize = 128;
  TTarnDataManager::CreateTable(fs, "K", p);
  Model model;
  {
    TTarnDataManager dm(fs, "K");
    ASSERT_TRUE(dm.OpenTable({}).Ok());
    // The memo is 200*i bytes long, so seed 0 has an empty memo.
    for (int i = 0; i < 6; ++i) {
      Row row{"seed" + std::to_string(i), 100 + i, std::string(size_t(200 * i), char('a' + i))};
      auto rec = Image(dm, dm.LastId() + 1, row);
      int n = dm.InsertRecord(rec, {{2, row.memo}});
      model[dm.Layout().Id(dm.Record(n))] = row;
    }
  }
  // The log is cleared after the seed, so log positions count only the workload's writes, replayed
  // onto this snapshot.
  Files initial = fs.Snapshot();
  fs.log_.clear();

  std::vector<Step> steps;
  size_t closeStart = 0;
  {
    TTarnDataManager dm(fs, "K");
    ASSERT_TRUE(dm.OpenTable({}).Ok());
    // Captures the model after the step and the log length at that moment.
    auto done = [&](std::optional<int32_t> touched) { steps.push_back({model, touched, fs.log_.size()}); };
    for (int i = 0; i < 48; ++i) {
      int kind = i % 6;
      if (kind == 0 || kind == 3) {  // append with a memo
        // Memo lengths grow from 5 bytes at i=0 to 4,055 bytes at i=45.
        Row row{"new" + std::to_string(i), 200 + i, std::string(size_t(90 * i + 5), char('k' + i % 9))};
        auto rec = Image(dm, dm.LastId() + 1, row);
        int n = dm.InsertRecord(rec, {{2, row.memo}});
        int32_t id = dm.Layout().Id(dm.Record(n));
        model[id] = row;
        done(id);
      } else if (kind == 1) {  // update fields and memo
        int32_t id = model.begin()->first;
        Row row = model[id];
        row.num += 1000;
        row.memo = std::string(size_t(300 + i), 'u');
        // Deletes move records between slots, so the slot is looked up by id each time.
        dm.UpdateRecord(dm.FindRecordById(id), Image(dm, id, row).data(), {{2, row.memo}});
        model[id] = row;
        done(id);
      } else if (kind == 2) {  // delete a record in the middle
        auto it = model.begin();
        std::advance(it, model.size() / 2);
        int32_t id = it->first;
        dm.DeleteRecord(dm.FindRecordById(id));
        model.erase(id);
        done(id);
      } else if (kind == 4) {  // a blob alone
        // The highest id, which is the latest append.
        int32_t id = model.rbegin()->first;
        model[id].memo = std::string(size_t(40 * i), 'b');
        dm.WriteBlob(dm.FindRecordById(id), 2, model[id].memo);
        done(id);
      } else if (i == 5) {
        dm.AddIndex({"ByName", "Name", "", "", 0});
        done(std::nullopt);
      } else {
        // The first slot: the last record moves into it and must stay intact.
        int32_t id = dm.Layout().Id(dm.Record(0));
        dm.DeleteRecord(0);
        model.erase(id);
        done(id);
      }
      if (i == 29) {
        // The flush after step 29 is a step of its own, with no record in doubt.
        dm.Flush();
        done(std::nullopt);
      }
    }
    // Writes from this point on belong to the close and are left out of the counts below.
    closeStart = fs.log_.size();
    dm.CloseTable();
    // The close is the final step, so a cut at the full log must match the final model exactly.
    steps.push_back({model, std::nullopt, fs.log_.size()});
  }
  const std::vector<FileOp> log = fs.log_;
  // The workload wrote log entries and, before the close, rewrote the blob index whole.
  int entryWrites = 0, rewrites = 0;
  for (size_t i = 0; i < closeStart; ++i) {
    // In the blob index file, a write at offset 0 counts as a whole-file rewrite, and a write
    // further in counts as a log entry.
    if (log[i].kind != FileOp::kWrite || log[i].name != "k.bif") continue;
    if (log[i].offset > 0) ++entryWrites;
    else ++rewrites;
  }
  EXPECT_GE(entryWrites, 20);
  EXPECT_GE(rewrites, 3);

  int clean = 0, refused = 0;
  Files files = initial;
  size_t stepIndex = 0;
  // The model in force before the first workload step is the seed state.
  Model seedModel;
  {
    // The seed model is read back from the initial files, so it holds what the table stored rather
    // than what the test meant to store.
    TMemoryPlainFileSystem mem;
    for (auto& [n, b] : initial) {
      TAbstractFile* f = mem.OpenFile(n, true, false, false);
      if (!b.empty()) f->WriteBuffer(b.data(), int64_t(b.size()));
      mem.CloseFile(f);
    }
    TTarnDataManager dm(mem, "k");
    ASSERT_TRUE(dm.OpenTable({}).Ok());
    for (int r = 0; r < dm.RecordCount(); ++r) seedModel[dm.Layout().Id(dm.Record(r))] = Read(dm, r);
  }
  // Covers log.size()+1 states, from the untouched initial files at cut 0 to every write applied.
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    if (cut > 0) Apply(files, log[cut - 1]);
    while (stepIndex < steps.size() && steps[stepIndex].endOfWrites <= cut) ++stepIndex;
    // Example: if steps[0].endOfWrites is 12, cuts 0 to 11 compare against the seed model with
    // step 0's id in doubt, and cut 12 moves on to steps[0].after.
    const Model& last = stepIndex == 0 ? seedModel : steps[stepIndex - 1].after;
    std::optional<int32_t> inProgress =
        stepIndex < steps.size() ? steps[stepIndex].touched : std::nullopt;
    // Each cut opens a fresh copy, so whatever the open writes cannot leak into the files the
    // replay keeps building.
    TMemoryPlainFileSystem mem;
    for (auto& [n, b] : files) {
      TAbstractFile* f = mem.OpenFile(n, true, false, false);
      if (!b.empty()) f->WriteBuffer(b.data(), int64_t(b.size()));
      mem.CloseFile(f);
    }
    TTarnDataManager dm(mem, "K");
    TOpenResult r = dm.OpenTable({});
    if (!r.Ok()) {
      // A refused open must at least say why.
      EXPECT_FALSE(r.message.empty()) << "cut " << cut;
      ++refused;
      continue;
    }
    bool ok = true;
    std::map<int32_t, Row> seen;
    try {
      for (int rec = 0; rec < dm.RecordCount(); ++rec) {
        int32_t id = dm.Layout().Id(dm.Record(rec));
        // A duplicate id anywhere makes the cut unclean.
        ok = ok && !seen.count(id);
        Row row;
        try {
          row = Read(dm, rec);
        } catch (const Exception&) {
          // Only the record of the operation in progress may have an unreadable memo.
          ok = ok && inProgress && *inProgress == id;
          continue;
        }
        seen[id] = row;
      }
      // Every record of the last completed state must be present and equal, except the one touched
      // by the step in progress.
      for (const auto& [id, row] : last) {
        bool mayDiffer = inProgress && *inProgress == id;
        if (mayDiffer) continue;
        ok = ok && seen.count(id) && seen[id] == row;
        EXPECT_TRUE(seen.count(id) && seen[id] == row)
            << "cut " << cut << " id " << id << " step " << stepIndex << " present "
            << seen.count(id) << " memo " << (seen.count(id) ? seen[id].memo.size() : 0)
            << " want " << row.memo.size() << " num " << (seen.count(id) ? seen[id].num : 0)
            << " last op " << log[cut - 1].name << " kind " << log[cut - 1].kind;
      }
      for (const auto& [id, row] : seen) {
        // A record that has no model entry is allowed only if it is the in-progress one, for
        // example an append whose writes had partly landed.
        bool known = last.count(id) || (inProgress && *inProgress == id);
        EXPECT_TRUE(known) << "cut " << cut << " unexpected id " << id;
        ok = ok && known;
      }
      // Every index is a sorted permutation of the records.
      for (int i = 0; i < dm.IndexCount(); ++i) {
        const auto& list = dm.IndexList(i);
        // Each index must hold exactly one entry per record.
        ASSERT_EQ(int(list.size()), dm.RecordCount()) << "cut " << cut;
        TKeyComparer cmp(dm.Layout(), dm.IndexHeader(i));
        for (size_t k = 1; k < list.size(); ++k) {
          // The earlier record is copied out before the next Record call, so the comparison does
          // not rely on the first pointer outliving that call.
          std::vector<uint8_t> a(dm.Record(list[k - 1]), dm.Record(list[k - 1]) + dm.Layout().RecordSize());
          EXPECT_LE(cmp.CompareFull(a.data(), dm.Record(list[k])), 0) << "cut " << cut;
        }
      }
    } catch (const Exception& e) {
      // Any Exception outside the per-record memo reads fails the cut.
      ADD_FAILURE() << "cut " << cut << ": " << e.what();
      ok = false;
    }
    if (ok) ++clean;
  }
  std::cout << "kill test: " << log.size() + 1 << " cut points, " << clean << " open cleanly, "
            << refused << " refused with an error; " << entryWrites
            << " blob log entries, " << rewrites << " whole blob index writes\n";
  RecordProperty("cut_points", int(log.size() + 1));
  RecordProperty("clean_opens", clean);
  // Every cut either opened cleanly or was refused, and none may be refused.
  EXPECT_EQ(clean + refused, int(log.size() + 1));
  EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace ll
