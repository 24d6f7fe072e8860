// Kill points while files grow: three files grow a page or a few pages at a time, with updates
// in place and truncations between the appends, past 16 MiB, so that map pages fill and new ones
// are chained. At sampled device writes the container's bytes are taken as they would be had the
// program stopped right after that write. Each such image must open; every file not being
// changed must read back exactly as its last completed operation left it, and the file being
// changed must have its old or its new size with every byte outside the range being written
// unchanged. A kill may leave only what Harmless() lists.
//
// A kill can also cut one write short: the system copies a write into the file one system page
// (4096 bytes) at a time and stops between two of them. Container pages lie 280 bytes off those
// boundaries, so such a cut splits a page. The torn-write cases take, before sampled writes, the
// image a kill would leave after the first system page of that write, journal included.
#include <gtest/gtest.h>

#include <cstring>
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

// A memory volume whose containers keep their page journal, as containers on disk do.
class TJournalledVolume : public TFixedClockVolume {
 public:
  bool KeepsPageJournal() const override { return true; }
};

// A memory volume that calls back before every write and after every write and truncation of
// any of its files; with `journalled` its containers keep their page journal.
class TWatchedVolume : public TFixedClockVolume {
 public:
  explicit TWatchedVolume(bool journalled = false) : journalled_(journalled) {}
  bool KeepsPageJournal() const override { return journalled_; }
  std::function<void()> afterWrite;
  std::function<void(const std::string& path, int64_t offset, const void* buffer, int64_t count)>
      beforeWrite;

  std::unique_ptr<TPhysicalFile> Open(const std::string& path, TPhysicalOpenMode mode,
                                      std::string& error) override {
    auto inner = TFixedClockVolume::Open(path, mode, error);
    if (!inner) return nullptr;
    return std::make_unique<File>(*this, path, std::move(inner));
  }

 private:
  class File : public TPhysicalFile {
   public:
    File(TWatchedVolume& owner, std::string path, std::unique_ptr<TPhysicalFile> inner)
        : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override {
      return inner_->ReadAt(offset, buffer, count);
    }
    int64_t WriteAt(int64_t offset, const void* buffer, int64_t count) override {
      if (owner_.beforeWrite) owner_.beforeWrite(path_, offset, buffer, count);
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
    std::string path_;
    std::unique_ptr<TPhysicalFile> inner_;
  };

  bool journalled_;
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

// What is wrong with the container "db.qdb" of `image`, opened as after a kill during `pending`
// (or between two changes), writable or read-only: it must open, show no damage but what Harmless() lists, and read
// back every file as `model` has it; the file being changed may have its old or its new size,
// and only the bytes it was writing may differ. Empty when all is well.
std::string ProblemOfImage(TContainerVolume& image, const char* password,
                           const std::map<std::string, std::vector<uint8_t>>& model,
                           const std::optional<TGrowthWorkload::Step>& pending,
                           bool readOnly = false) {
  TTarnSingleFileSystem reopened(image);
  try {
    reopened.Open("db.qdb", password, readOnly);
  } catch (const Exception& e) {
    return std::string("does not open: ") + e.what();
  }
  for (const auto& problem : CheckContainer(reopened))
    if (!Harmless(problem)) return problem;
  for (const auto& [name, before] : model) {
    std::vector<uint8_t> back;
    try {
      int h = reopened.FileOpen(name);
      back.resize(reopened.FileSize(h));
      if (!back.empty()) reopened.FileRead(h, back.data(), back.size());
      reopened.FileClose(h);
    } catch (const Exception& e) {
      return name + ": " + e.what();
    }
    if (!pending || pending->name != name) {
      if (back != before) return name + " changed";
      continue;
    }
    if (back.size() != before.size() && static_cast<int64_t>(back.size()) != pending->newSize)
      return name + " has neither size";
    for (int64_t i = 0; i < static_cast<int64_t>(std::min(back.size(), before.size())); ++i)
      if ((i < pending->from || i >= pending->to) && back[i] != before[i])
        return name + " byte " + std::to_string(i) + " outside the write changed";
  }
  return "";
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
    TFixedClockVolume copy;
    copy.Put("db.qdb", *volume.Bytes("db.qdb"));
    std::string problem = ProblemOfImage(copy, c.password, work.model, pending);
    if (problem.rfind("does not open", 0) != 0) ++opened;
    if (!problem.empty()) failure = "image " + std::to_string(images) + ": " + problem;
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

// A kill inside one write: before every write of a sample (and every write of a change that
// opens or closes a map page) the image is the files as they are plus the first system page of
// that write. Reopened (with its journal, as the program would find it), read-only and then
// writable, it must give the completed changes back exactly, as for a kill between two writes.
class ContainerTornWrite : public ::testing::TestWithParam<KillCase> {};

TEST_P(ContainerTornWrite, AWriteCutAtASystemPageLosesNothingCompleted) {
  const KillCase& c = GetParam();
  constexpr int64_t kSystemPage = 4096;
  const char* const kFiles[] = {"db.qdb", "db.qdb_journal"};
  TWatchedVolume volume(true);
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", c.mode, c.password);
  TGrowthWorkload work(fs, 5);

  std::optional<TGrowthWorkload::Step> pending;
  int64_t writes = 0, torn = 0, tornPages = 0;
  std::string failure;
  volume.beforeWrite = [&](const std::string& path, int64_t offset, const void* buffer,
                           int64_t count) {
    ++writes;
    const int64_t cut = (offset / kSystemPage + 1) * kSystemPage;
    if (!failure.empty() || offset + count <= cut) return;  // one system page: all or nothing
    if (!(pending && pending->crossesMapPage) && writes % 13 != 0) return;
    ++torn;
    TJournalledVolume image;
    for (const char* name : kFiles)
      if (auto bytes = volume.Bytes(name)) image.Put(name, *bytes);
    auto target = image.Bytes(path);
    if (!target) {
      image.Put(path, {});
      target = image.Bytes(path);
    }
    if (static_cast<int64_t>(target->size()) < cut) target->resize(static_cast<size_t>(cut));
    std::memcpy(target->data() + offset, buffer, static_cast<size_t>(cut - offset));
    if (path == "db.qdb") ++tornPages;
    // Read-only first: it reads the journal's pages without writing them into place.
    std::string problem = ProblemOfImage(image, c.password, work.model, pending, true);
    if (problem.empty()) problem = ProblemOfImage(image, c.password, work.model, pending);
    if (!problem.empty())
      failure = "write " + std::to_string(writes) + " to " + path + " at " +
                std::to_string(offset) + " cut after " + std::to_string(cut - offset) +
                " bytes: " + problem;
  };
  while (work.BlobBytes() < (int64_t(1) << 20) && failure.empty()) {
    pending = work.Next();
    ASSERT_TRUE(work.Apply(*pending));
    pending.reset();
  }
  volume.beforeWrite = nullptr;
  EXPECT_EQ(failure, "");
  EXPECT_GT(tornPages, 20);
  std::cout << torn << " torn images of " << writes << " writes\n";
  work.CloseFiles();
  fs.Close();
  EXPECT_FALSE(volume.Exists("db.qdb_journal"));  // a clean close leaves no journal
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ContainerTornWrite,
    ::testing::Values(KillCase{"Compact", TDatabaseFileMode::dfmCompact, ""},
                      KillCase{"NormalPassword", TDatabaseFileMode::dfmNormal, "Sesame"},
                      KillCase{"Large", TDatabaseFileMode::dfmLarge, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
