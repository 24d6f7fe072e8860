// Kill points while files grow: three files grow a page or a few pages at a time, with updates
// in place and truncations between the appends, past 16 MiB, so that map pages fill and new ones
// are chained. At sampled device writes the container's bytes are taken as they would be had the
// program stopped right after that write. Each such image must open; every file not being
// changed must read back exactly as its last completed operation left it, and the file being
// changed must have its old or its new size with every byte outside the range being written
// unchanged. A kill may leave only what Harmless() lists.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "engine/container/container_check.h"
#include "engine/container/single_file_system.h"
#include "tests/engine/container/container_test_support.h"

namespace ll {
namespace {

using testing_support::Pattern;
using testing_support::TFixedClockVolume;
using testing_support::TGrowthWorkload;

// A memory volume that calls back after every write and truncation of any of its files.
class TWatchedVolume : public TFixedClockVolume {
 public:
  std::function<void()> afterWrite;

  std::unique_ptr<TPhysicalFile> Open(const std::string& path, TPhysicalOpenMode mode,
                                      std::string& error) override {
    auto inner = TFixedClockVolume::Open(path, mode, error);
    if (!inner) return nullptr;
    return std::make_unique<File>(*this, std::move(inner));
  }

 private:
  class File : public TPhysicalFile {
   public:
    File(TWatchedVolume& owner, std::unique_ptr<TPhysicalFile> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override {
      return inner_->ReadAt(offset, buffer, count);
    }
    int64_t WriteAt(int64_t offset, const void* buffer, int64_t count) override {
      int64_t n = inner_->WriteAt(offset, buffer, count);
      if (owner_.afterWrite) owner_.afterWrite();
      return n;
    }
    int64_t Size() override { return inner_->Size(); }
    bool Truncate(int64_t size) override {
      bool ok = inner_->Truncate(size);
      if (owner_.afterWrite) owner_.afterWrite();
      return ok;
    }
    bool Flush() override { return inner_->Flush(); }

   private:
    TWatchedVolume& owner_;
    std::unique_ptr<TPhysicalFile> inner_;
  };
};

// What a kill may leave behind: pages taken but not yet named by a file (or no longer named
// by a shortened one), and extent hints that the loader recomputes from the page bits. None of
// them loses data or hands out a page twice.
bool Harmless(const std::string& problem) {
  for (const char* text : {"is marked used but nothing uses it", "has a wrong GAM bit",
                           "has a wrong SGAM bit", "names pages past the end of the file",
                           "links past the end of the file"})
    if (problem.find(text) != std::string::npos) return true;
  return false;
}

struct KillCase {
  const char* name;
  TDatabaseFileMode mode;
  const char* password;
};

class ContainerKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(ContainerKill, EveryImageOpensWithTheCompletedWrites) {
  const KillCase& c = GetParam();
  TWatchedVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", c.mode, c.password);
  TGrowthWorkload work(fs, 11);

  std::optional<TGrowthWorkload::Step> pending;
  int64_t writes = 0, images = 0, opened = 0;
  std::string failure;
  // Checks the container as a kill right after this write would leave it.
  auto checkImage = [&] {
    ++images;
    const std::string image = "image " + std::to_string(images) + ": ";
    TFixedClockVolume copy;
    copy.Put("db.qdb", *volume.Bytes("db.qdb"));
    TTarnSingleFileSystem reopened(copy);
    try {
      reopened.Open("db.qdb", c.password);
    } catch (const Exception& e) {
      failure = image + "does not open: " + e.what();
      return;
    }
    ++opened;
    for (const auto& problem : CheckContainer(reopened))
      if (!Harmless(problem)) {
        failure = image + problem;
        return;
      }
    for (const auto& [name, before] : work.model) {
      std::vector<uint8_t> back;
      try {
        int h = reopened.FileOpen(name);
        back.resize(reopened.FileSize(h));
        if (!back.empty()) reopened.FileRead(h, back.data(), back.size());
        reopened.FileClose(h);
      } catch (const Exception& e) {
        failure = image + name + ": " + e.what();
        return;
      }
      if (!pending || pending->name != name) {
        if (back != before) failure = image + name + " changed";
        continue;
      }
      if (back.size() != before.size() && static_cast<int64_t>(back.size()) != pending->newSize) {
        failure = image + name + " has neither size";
        return;
      }
      for (int64_t i = 0; i < static_cast<int64_t>(std::min(back.size(), before.size())); ++i)
        if ((i < pending->from || i >= pending->to) && back[i] != before[i]) {
          failure = image + name + " byte " + std::to_string(i) + " outside the write changed";
          return;
        }
    }
  };
  // About one image in every 401 writes, plus every write of a change that opens or closes a
  // map page.
  volume.afterWrite = [&] {
    ++writes;
    if (failure.empty() && ((pending && pending->crossesMapPage) || writes % 401 == 0)) checkImage();
  };
  while (work.BlobBytes() < (int64_t(17) << 20) && failure.empty()) {
    pending = work.Next();
    ASSERT_TRUE(work.Apply(*pending));
    pending.reset();
  }
  volume.afterWrite = nullptr;
  EXPECT_EQ(failure, "");
  EXPECT_GT(images, 30);
  EXPECT_EQ(opened, images);
  std::cout << images << " images of " << writes << " writes\n";
  work.CloseFiles();
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ContainerKill,
    ::testing::Values(KillCase{"Compact", TDatabaseFileMode::dfmCompact, ""},
                      KillCase{"NormalPassword", TDatabaseFileMode::dfmNormal, "Sesame"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
