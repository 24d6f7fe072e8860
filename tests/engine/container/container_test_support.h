// Helpers shared by the container tests: a memory volume with a fixed clock, a fault-injecting
// volume, message capture and byte patterns.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/container/physical_file.h"
#include "engine/container/single_file_system.h"
#include "framework/core/exceptions.h"

namespace ll::testing_support {

inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

inline std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// A memory volume whose clock stands still, so two containers built alike are byte-identical
// apart from their keys.
class TFixedClockVolume : public TMemoryVolume {
 public:
  int64_t NowFileTime() override { return 133000000000000000LL; }
};

// Passes everything to a memory volume, but the Nth read or write (counted across all files
// since Arm) fails.
class TFaultyVolume : public TFixedClockVolume {
 public:
  void Arm(int failReadAt, int failWriteAt) {
    failReadAt_ = failReadAt;
    failWriteAt_ = failWriteAt;
    reads_ = writes_ = 0;
  }
  void Disarm() { failReadAt_ = failWriteAt_ = -1; }
  bool Fired() const { return fired_; }
  void ResetFired() { fired_ = false; }

  std::unique_ptr<TPhysicalFile> Open(const std::string& path, TPhysicalOpenMode mode,
                                      std::string& error) override {
    auto inner = TMemoryVolume::Open(path, mode, error);
    if (!inner) return nullptr;
    return std::make_unique<File>(*this, std::move(inner));
  }

 private:
  class File : public TPhysicalFile {
   public:
    File(TFaultyVolume& owner, std::unique_ptr<TPhysicalFile> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override {
      if (owner_.failReadAt_ >= 0 && owner_.reads_++ == owner_.failReadAt_) {
        owner_.fired_ = true;
        return -1;
      }
      return inner_->ReadAt(offset, buffer, count);
    }
    int64_t WriteAt(int64_t offset, const void* buffer, int64_t count) override {
      if (owner_.failWriteAt_ >= 0 && owner_.writes_++ == owner_.failWriteAt_) {
        owner_.fired_ = true;
        return -1;
      }
      return inner_->WriteAt(offset, buffer, count);
    }
    int64_t Size() override { return inner_->Size(); }
    bool Truncate(int64_t size) override { return inner_->Truncate(size); }
    bool Flush() override { return inner_->Flush(); }

   private:
    TFaultyVolume& owner_;
    std::unique_ptr<TPhysicalFile> inner_;
  };

  int failReadAt_ = -1, failWriteAt_ = -1;
  int reads_ = 0, writes_ = 0;
  bool fired_ = false;
};

// Three internal files of one table growing as a table's files do: mostly appends of a page, part
// of a page or a few pages (the blob file getting most of them), with updates in place and
// truncations, some of them back onto a map-page boundary just passed so that the next append
// opens a map page again. `model` holds what each file must read back.
class TGrowthWorkload {
 public:
  // One change: the file, its size afterwards, the byte range it writes, and whether it opens
  // or closes a map page.
  struct Step {
    std::string name;
    int64_t newSize = 0;
    int64_t from = 0, to = 0;
    bool crossesMapPage = false;
  };

  static constexpr const char* kNames[3] = {"Items.dat", "Items.bdf", "Items.bif"};

  TGrowthWorkload(TTarnSingleFileSystem& fs, unsigned seed) : fs_(fs), gen_(seed) {
    d_ = fs.PageSize() - 32;
    perMap_ = d_ / 4;
    for (const char* name : kNames) handles_[name] = fs.FileCreate(name);
  }

  int64_t BlobBytes() { return static_cast<int64_t>(model[kNames[1]].size()); }

  // Picks the next change; `Apply` then makes it.
  Step Next() {
    ++step_;
    int pick = gen_() % 10;
    Step s;
    s.name = kNames[pick < 3 ? 0 : pick < 9 ? 1 : 2];
    const int64_t size = static_cast<int64_t>(model[s.name].size());
    int op = gen_() % 100;
    if (op < 85 || size == 0) {
      int64_t lens[] = {d_, d_, d_, d_ / 3 + 1, 2 * d_, 5 * d_ + 11};
      int64_t len = lens[gen_() % 6];
      s = Step{s.name, size + len, size, size + len, MapPages(size) != MapPages(size + len)};
    } else if (op < 95) {
      int64_t pos = gen_() % size;
      int64_t len = std::min<int64_t>(size - pos, 1 + gen_() % (2 * d_));
      s = Step{s.name, size, pos, pos + len, false};
    } else {
      int64_t boundary = (size / d_ / perMap_) * perMap_ * d_;
      int64_t newSize = size - boundary < 8 * d_ ? boundary : size - std::min<int64_t>(size, gen_() % (3 * d_));
      s = Step{s.name, newSize, newSize, size, MapPages(size) != MapPages(newSize)};
    }
    return s;
  }

  // Makes the change in the container and in the model; false when the container disagrees.
  bool Apply(const Step& s) {
    auto& bytes = model[s.name];
    int h = handles_[s.name];
    if (s.newSize < static_cast<int64_t>(bytes.size())) {
      fs_.FileSetSize(h, s.newSize);
      bytes.resize(s.newSize);
      return fs_.FileSize(h) == s.newSize;
    }
    auto data = Pattern(s.to - s.from, step_);
    fs_.FileSeek(h, s.from, TSeekOrigin::soBeginning);
    if (fs_.FileWrite(h, data.data(), data.size()) != static_cast<int64_t>(data.size())) return false;
    if (static_cast<int64_t>(bytes.size()) < s.to) bytes.resize(s.to);
    std::copy(data.begin(), data.end(), bytes.begin() + s.from);
    return true;
  }

  void CloseFiles() {
    for (auto& [name, h] : handles_) fs_.FileClose(h);
  }

  std::map<std::string, std::vector<uint8_t>> model;

 private:
  int64_t MapPages(int64_t size) const { return ((size + d_ - 1) / d_ + perMap_ - 1) / perMap_; }

  TTarnSingleFileSystem& fs_;
  std::mt19937 gen_;
  unsigned step_ = 0;
  int64_t d_ = 0, perMap_ = 0;
  std::map<std::string, int> handles_;
};

}  // namespace ll::testing_support
