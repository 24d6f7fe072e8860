// Helpers shared by the container tests: a memory volume with a fixed clock, a fault-injecting
// volume, message capture and byte patterns.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/container/physical_file.h"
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

}  // namespace ll::testing_support
