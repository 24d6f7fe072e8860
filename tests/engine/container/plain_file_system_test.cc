// Behaviour every plain file system shares, run over the memory, folder and temporary stores,
// plus the store-specific rules and the manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>

#include "engine/container/disk_file_system.h"
#include "engine/container/memory_file_system.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/wildcard.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {
namespace fs = std::filesystem;

// A label for the test name and a factory that is given the test's own folder; only the Folder
// store uses it.
struct StoreCase {
  const char* name;
  std::function<std::unique_ptr<TAbstractPlainFileSystem>(const fs::path& folder)> make;
};
// Lets gtest print the case by its label.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class PlainFileSystemTest : public ::testing::TestWithParam<StoreCase> {
 protected:
  void SetUp() override {
    // The process id and test name keep runs and tests apart; removing first clears anything an
    // earlier crashed run left behind.
    folder_ = fs::temp_directory_path() /
              ("ll_pfs_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    pfs_ = GetParam().make(folder_);
  }
  void TearDown() override {
    // The store is destroyed before its folder is deleted.
    pfs_.reset();
    fs::remove_all(folder_);
  }
  fs::path folder_;
  std::unique_ptr<TAbstractPlainFileSystem> pfs_;
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  // Bytes vary with position, so a misplaced block reads back different: byte 300 is (2100 + 1)
  // mod 256 = 53.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST_P(PlainFileSystemTest, WritesSeeksAndReadsBack) {
  // Large enough that the disk store splits each write into several system calls, at positions
  // that fall on no boundary of them.
  constexpr int64_t kSize = 200000;
  auto data = Pattern(kSize);
  TAbstractFile* file = pfs_->OpenFile("Customers.dat", true, true, false);
  file->WriteBuffer(data.data(), 150001);
  // Back from 150001 to 149000, so the next write rewrites 1001 bytes with the same values and
  // adds 51000 more, ending at 200000 with the file equal to data.
  file->Seek(-1001, TSeekOrigin::soCurrent);
  file->WriteBuffer(data.data() + 149000, kSize - 149000);
  file->Reserve(int64_t(1) << 20);  // room made for growth changes nothing that can be read
  EXPECT_EQ(file->Size(), kSize);
  EXPECT_EQ(file->Position(), kSize);
  pfs_->CloseFile(file);

  // Reopened under an upper-case name to show that lookup ignores case.
  file = pfs_->OpenFile("CUSTOMERS.DAT", false, true, false);
  std::vector<uint8_t> back(kSize);
  file->ReadBuffer(back.data(), kSize);
  EXPECT_EQ(back, data);
  EXPECT_EQ(file->Seek(-10, TSeekOrigin::soEnd), kSize - 10);
  uint8_t tail[20];
  // Read returns a short count at the end: 10 of the 20 asked for.
  EXPECT_EQ(file->Read(tail, 20), 10);
  file->SetPosition(kSize - 5);
  // ReadBuffer throws when fewer bytes than asked remain.
  EXPECT_THROW(file->ReadBuffer(tail, 10), Exception);
  try {
    // The position is set again, as the failed read above may have moved it.
    file->SetPosition(kSize - 5);
    file->ReadBuffer(tail, 10);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TAbstractFile.ReadBuffer - Stream read error");
  }
  // Shrinking to 100 then growing to 200 must drop the old bytes, so byte 150 reads back 0.
  file->SetSize(100);
  EXPECT_EQ(file->Size(), 100);
  file->SetSize(200);
  file->SetPosition(150);
  uint8_t zero = 1;
  file->ReadBuffer(&zero, 1);
  EXPECT_EQ(zero, 0);
  // A write past the end fills the gap with zeros.
  file->SetPosition(300);
  file->WriteBuffer(data.data(), 1);
  EXPECT_EQ(file->Size(), 301);
  file->SetPosition(250);
  file->ReadBuffer(&zero, 1);
  EXPECT_EQ(zero, 0);
  // A negative absolute position is refused.
  EXPECT_THROW(file->Seek(-1, TSeekOrigin::soBeginning), Exception);
  pfs_->CloseFile(file);
}

TEST_P(PlainFileSystemTest, ReadOnlyFileRefusesWrites) {
  // The Temporary store is skipped, as its files stay open as created.
  if (std::string(GetParam().name) == "Temporary") GTEST_SKIP() << "its files stay open as created";
  pfs_->CloseFile(pfs_->OpenFile("a.dat", true, false, false));
  // Reopened with its last flag set; writes must then fail with the stream write error.
  TAbstractFile* file = pfs_->OpenFile("a.dat", false, false, true);
  uint8_t byte = 1;
  try {
    file->WriteBuffer(&byte, 1);
    ADD_FAILURE() << "write to a read-only file succeeded";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TAbstractFile.WriteBuffer - Stream write error");
  }
  pfs_->CloseFile(file);
}

TEST_P(PlainFileSystemTest, DeletesRenamesAndFindsIgnoringCase) {
  for (const char* name : {"Customers.dat", "Customers.idx", "Jobs.dat", "Jobs.bdf", "notes.txt"})
    pfs_->CloseFile(pfs_->OpenFile(name, true, false, false));
  // The list is not cleared and names are added without extension: Jobs.dat matches but "JOBS" is
  // already there ignoring case, so only "Customers" is added; sorting from index 1 keeps the
  // preset first.
  std::vector<std::string> found{"JOBS"};
  pfs_->FindFiles("*.DAT", found);
  std::sort(found.begin() + 1, found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"JOBS", "Customers"}));

  EXPECT_TRUE(pfs_->RenameFile("customers.DAT", "Clients.dat"));
  EXPECT_FALSE(pfs_->FileExists("Customers.dat"));
  EXPECT_TRUE(pfs_->FileExists("CLIENTS.dat"));
  // Renaming onto a name that exists in another case fails.
  EXPECT_FALSE(pfs_->RenameFile("Clients.dat", "jobs.DAT")) << "target exists";
  EXPECT_FALSE(pfs_->RenameFile("missing.dat", "other.dat"));
  EXPECT_TRUE(pfs_->DeleteFile("clients.dat"));
  // A second delete of the same name fails.
  EXPECT_FALSE(pfs_->DeleteFile("clients.dat"));
  found.clear();
  // With "*.*" the .idx, .bdf and .txt files match too, yet Customers and Jobs appear once each.
  pfs_->FindFiles("*.*", found);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Customers", "Jobs", "notes"}));
}

TEST_P(PlainFileSystemTest, CreateReplacesContents) {
  TAbstractFile* file = pfs_->OpenFile("t.dat", true, false, false);
  file->WriteBuffer("hello", 5);
  pfs_->CloseFile(file);
  file = pfs_->OpenFile("t.dat", true, false, false);
  // Opening with create again truncates the old five bytes.
  EXPECT_EQ(file->Size(), 0);
  pfs_->CloseFile(file);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, PlainFileSystemTest,
    ::testing::Values(
        StoreCase{"Memory", [](const fs::path&) -> std::unique_ptr<TAbstractPlainFileSystem> {
                    return std::make_unique<TMemoryPlainFileSystem>();
                  }},
        StoreCase{"Folder",
                  [](const fs::path& folder) -> std::unique_ptr<TAbstractPlainFileSystem> {
                    return std::make_unique<TDiskPlainFileSystem>(folder.string());
                  }},
        StoreCase{"Temporary", [](const fs::path&) -> std::unique_ptr<TAbstractPlainFileSystem> {
                    return std::make_unique<TTemporaryPlainFileSystem>();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The message of the Exception an action throws, or "(no error)" when it throws none.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(MemoryPlainFileSystem, MissingFileCanOnlyBeCreated) {
  TMemoryPlainFileSystem pfs;
  // Without create, the memory store cannot open a name it does not hold.
  EXPECT_EQ(MessageOf([&] { pfs.OpenFile("x.dat", false, false, false); }),
            "TMemoryFile.Open - File cannot be open, only creation is available.");
}

TEST(MemoryPlainFileSystem, DeletedFileKeepsBytesForTheOpenObject) {
  TMemoryPlainFileSystem pfs;
  TAbstractFile* file = pfs.OpenFile("x.dat", true, false, false);
  file->WriteBuffer("abc", 3);
  // Deletion removes the name, but the open object keeps its bytes.
  EXPECT_TRUE(pfs.DeleteFile("X.DAT"));
  EXPECT_FALSE(pfs.FileExists("x.dat"));
  file->SetPosition(0);
  char back[3];
  file->ReadBuffer(back, 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  pfs.CloseFile(file);
}

TEST(PlainFileSystems, SecondOpenOfAFileIsRefused) {
  // Not parameterised, so it makes and removes its own folder.
  auto folder = fs::temp_directory_path() / ("ll_pfs_twice_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  TDiskPlainFileSystem disk(folder.string());
  TAbstractFile* file = disk.OpenFile("A.dat", true, false, false);
  EXPECT_EQ(MessageOf([&] { disk.OpenFile("a.DAT", false, false, false); }),
            "TDiskPlainFileSystem.OpenFile - File \"a.DAT\" is already open.");
  disk.CloseFile(file);
  // rfind at position 0 returns 0 only when the message begins with that text.
  EXPECT_EQ(MessageOf([&] { disk.OpenFile("missing.dat", false, false, false); })
                .rfind("Cannot open file \"", 0),
            0u);
  fs::remove_all(folder);

  TMemoryPlainFileSystem memory;
  file = memory.OpenFile("A.dat", true, false, false);
  EXPECT_EQ(MessageOf([&] { memory.OpenFile("a.dat", false, false, false); }),
            "TMemoryPlainFileSystem.OpenFile - File \"a.dat\" is already open.");
  memory.CloseFile(file);
}

TEST(TemporaryPlainFileSystem, FilesStayOpenUntilDeletedAndVanishWithIt) {
  std::string folder;
  {
    TTemporaryPlainFileSystem pfs;
    // The folder is kept so its removal can be checked after the store is destroyed.
    folder = pfs.Folder();
    TAbstractFile* file = pfs.OpenFile("q.dat", true, false, false);
    file->WriteBuffer("xyz", 3);
    pfs.CloseFile(file);
    TAbstractFile* again = pfs.OpenFile("q.dat", false, false, false);
    // Reopening after close returns the same object with its position back at 0.
    EXPECT_EQ(again, file);
    EXPECT_EQ(again->Position(), 0);
    EXPECT_TRUE(fs::exists(folder));
  }
  // Destroying the store removes its folder.
  EXPECT_FALSE(fs::exists(folder));
}

TEST(PFSManager, HandsOutOneFileSystemPerKeyAndMode) {
  TPFSManager manager;
  TAbstractPlainFileSystem* memory = manager.GetPFSHandle("MEMORY", TStoreMode::smMemory);
  // Keys ignore case, and the test expects mode 3 to reach the same store as smMemory.
  EXPECT_EQ(manager.GetPFSHandle("memory", 3), memory);
  EXPECT_NE(manager.GetPFSHandle("Other", 3), memory);
  EXPECT_EQ(manager.FindPFSHandle("Memory", 3), memory);
  // Find never creates: no mode 1 store exists, so it returns null.
  EXPECT_EQ(manager.FindPFSHandle("Memory", 1), nullptr);
  memory->CloseFile(memory->OpenFile("t.dat", true, false, false));
  EXPECT_TRUE(manager.GetPFSHandle("MEMORY", 3)->FileExists("T.DAT"));
  EXPECT_TRUE(manager.ReleasePFSHandle("MEMORY", 3));
  EXPECT_FALSE(manager.ReleasePFSHandle("MEMORY", 3));
  // After release, Get makes a fresh store without the earlier file.
  EXPECT_FALSE(manager.GetPFSHandle("MEMORY", 3)->FileExists("t.dat"));
  // Modes 0, 5 and -1 are all refused with the same message.
  for (int mode : {0, 5, -1}) {
    EXPECT_EQ(MessageOf([&] { manager.GetPFSHandle("x", mode); }),
              "TPFSManager.GetPFSHandle - Unsuuported file store mode.");
  }
}

struct MaskCase {
  std::string name;
  std::string mask;
  bool matches;
};

TEST(MatchesMask, FollowsWildcardRules) {
  // Matching ignores case, "*.*" and "noext.*" both match a name with no dot, and an empty mask
  // matches nothing; thirty stars over 200 letters with no b must still return false.
  const MaskCase cases[] = {
      {"Customers.dat", "*.dat", true},    {"Customers.DAT", "*.dat", true},
      {"Customers.dat", "*.idx", false},   {"noext", "*.*", true},
      {"noext", "noext.*", true},          {"a.b.c", "*.c", true},
      {"abc", "a?c", true},                {"ac", "a?c", false},
      {"aXbXc", "a*b*c", true},            {"abcd", "a*d*", true},
      {"table1.dat", "table?.dat", true},  {"table12.dat", "table?.dat", false},
      {"", "*", true},                     {"x", "", false},
      {std::string(200, 'a'), std::string(30, '*') + "b", false},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

}  // namespace
}  // namespace ll
