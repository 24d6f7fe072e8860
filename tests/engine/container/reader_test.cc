// An unencrypted container on disk, read by an independent reader written in Python, and the
// container as a plain file system handed out by the manager.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/container/pfs_manager.h"
#include "engine/container/single_file_system.h"
#include "engine/container/tarnfs_plain_file_system.h"
#include "engine/crypt/checksums.h"
#include "tests/engine/container/container_test_support.h"

namespace ll {
namespace {
namespace fs = std::filesystem;
using testing_support::MessageOf;
using testing_support::Pattern;

// Each test gets its own empty folder under the system temp directory, named from the process id
// and the test name, so tests and concurrent runs never share files. SetUp removes any folder left
// over from an earlier run before creating it afresh.
class OnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("ll_container_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Owner permissions on the folder are added back before removal so that remove_all can still
    // delete its entries if a test restricted them.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

// Runs a shell command and returns all of its standard output. A nonzero pclose status is appended
// as "(exit N)", so a failing command shows up as a mismatch in the compared text instead of
// passing silently with empty output. If popen fails, the result is empty.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = ::pclose(pipe);
  if (status != 0) out += "(exit " + std::to_string(status) + ")";
  return out;
}

// Writes files that end mid-chunk, on a whole multiple and at zero length, in nested directories,
// plus one deleted file. The Python reader must then list exactly the live files, each with its
// size, its CRC-32 and its stored name.
TEST_F(OnDisk, IndependentReaderReadsEveryFile) {
  std::map<std::string, std::vector<uint8_t>> files = {
      {"Customers.dat", Pattern(4064 * 3 + 17, 1)},
      {"Tables\\Jobs.dat", Pattern(4064, 2)},
      {"Tables\\Deep\\Items.bdf", Pattern(4064 * 1100, 3)},  // a map longer than one page
      {"Empty.idx", {}},
  };
  {
    // The container is confined to this block, so it is destroyed before the external reader opens
    // the file.
    TTarnSingleFileSystem c;
    c.Create(Path("Database.qdb"), TDatabaseFileMode::dfmNormal, "");
    // The directories are created before any file whose backslash path names them.
    c.ForceDirectories("Tables\\Deep");
    for (const auto& [name, bytes] : files) {
      int h = c.FileCreate(name);
      c.FileWrite(h, bytes.data(), bytes.size());
      c.FileClose(h);
    }
    // Gone.dat is written and then deleted but is left out of the expected list, so the reader
    // must not report deleted entries.
    int h = c.FileCreate("Gone.dat");
    c.FileWrite(h, "x", 1);
    c.FileClose(h);
    c.DeleteFile("Gone.dat");
  }
  std::string expected;
  std::vector<std::string> lines;
  // Each expected line mirrors the reader's format: size, tab, CRC-32 as eight hex digits, tab,
  // the name with backslashes. For the empty file the CRC is written as 0 without calling Crc32.
  for (const auto& [name, bytes] : files) {
    char line[600];
    std::snprintf(line, sizeof line, "%zu\t%08x\t%s\n", bytes.size(),
                  bytes.empty() ? 0u : Crc32(bytes.data(), bytes.size()), name.c_str());
    lines.push_back(line);
  }
  // LL_SOURCE_DIR is a string literal joined to the script path at compile time. Both the output
  // and the expected lines are sorted, so the order of entries inside the container does not
  // matter.
  std::string out = RunCommand("/usr/bin/python3 " LL_SOURCE_DIR
                        "/tests/engine/container/read_container.py " +
                        Path("Database.qdb") + " | sort");
  std::sort(lines.begin(), lines.end());
  for (const auto& line : lines) expected += line;
  EXPECT_EQ(out, expected);
}

TEST_F(OnDisk, ManagerHandsOutContainers) {
  TPFSManager manager;
  const std::string file = Path("Database.qdb");
  // A missing file yields a null handle rather than an exception. Later calls pass 2 as the store
  // mode.
  EXPECT_EQ(manager.GetPFSHandle(file, TStoreMode::smSingleFile, "pw"), nullptr) << "missing file";
  TAbstractPlainFileSystem* pfs = manager.CreateContainer(file, TDatabaseFileMode::dfmCompact, "pw");
  EXPECT_EQ(manager.GetPFSHandle(file, 2, "pw"), pfs);
  TAbstractFile* f = pfs->OpenFile("Customers.dat", true, true, false);
  f->WriteBuffer("hello", 5);
  // Opening a name that differs from an open file only in letter case is rejected with this
  // message, so names are matched without regard to case.
  EXPECT_EQ(MessageOf([&] { pfs->OpenFile("CUSTOMERS.DAT", false, false, false); }),
            "TTarnFSPlainFileSystem.OpenFile - File \"CUSTOMERS.DAT\" is already open.");
  pfs->CloseFile(f);
  pfs->CloseFile(pfs->OpenFile("Customers.idx", true, false, false));
  pfs->CloseFile(pfs->OpenFile("Jobs.dat", true, false, false));
  std::vector<std::string> names;
  // The pattern matches only the .dat files, and the names come back without their extension;
  // Customers.idx is excluded.
  pfs->FindFiles("*.dat", names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Customers", "Jobs"}));
  std::string log;
  f = pfs->OpenFile("Jobs.dat", false, false, false);
  // Compaction returns false while any file in the container is open.
  EXPECT_FALSE(manager.CompactContainer(file, false, "", nullptr, log)) << "a file is open";
  pfs->CloseFile(f);
  log.clear();
  // The container is compacted to password pw2 and then back to pw, so the later opens with "pw"
  // test that the content survives two rekeyings. The log is not cleared between the two calls.
  EXPECT_TRUE(manager.CompactContainer(file, true, "pw2", nullptr, log)) << log;
  EXPECT_TRUE(manager.CompactContainer(file, true, "pw", nullptr, log)) << log;
  EXPECT_TRUE(manager.ReleasePFSHandle(file, 2));

  // A wrong password throws, and the message comes from the single-file layer.
  EXPECT_EQ(MessageOf([&] { manager.GetPFSHandle(file, 2, "wrong"); }),
            "TTarnSingleFileSystem.Create - invalid password specified, file name = \"" + file + "\"");
  pfs = manager.GetPFSHandle(file, 2, "pw");
  // The lower-case name finds Customers.dat, and its five bytes must have survived both
  // compactions.
  f = pfs->OpenFile("customers.dat", false, false, true);
  char back[5];
  f->ReadBuffer(back, 5);
  EXPECT_EQ(std::string(back, 5), "hello");
  pfs->CloseFile(f);
  manager.ReleasePFSHandle(file, 2);

  // In memory: the file is read once and nothing goes back to it.
  auto before = fs::file_size(file);
  // The trailing true opens the container in memory. The file size and a fresh open afterwards
  // both show that the added New.dat was never written back.
  pfs = manager.GetPFSHandle(file, 2, "pw", true);
  pfs->CloseFile(pfs->OpenFile("New.dat", true, false, false));
  EXPECT_TRUE(pfs->FileExists("new.dat"));
  manager.ReleasePFSHandle(file, 2);
  EXPECT_EQ(fs::file_size(file), before);
  pfs = manager.GetPFSHandle(file, 2, "pw");
  EXPECT_FALSE(pfs->FileExists("new.dat"));
  manager.ReleasePFSHandle(file, 2);

  // In memory without a file: an empty container that never reaches the disk.
  const std::string ghost = Path("Ghost.qdb");
  // With the in-memory flag, a path that does not exist gives an empty container instead of null,
  // and nothing is created on disk.
  pfs = manager.GetPFSHandle(ghost, 2, "", true);
  ASSERT_NE(pfs, nullptr);
  pfs->CloseFile(pfs->OpenFile("t.dat", true, false, false));
  manager.ReleasePFSHandle(ghost, 2);
  EXPECT_FALSE(fs::exists(ghost));

  // A file without write permission opens read-only.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
  // The access check skips this block when the process can still write the file, as it can when
  // running as root, which bypasses permission bits.
  if (::access(file.c_str(), W_OK) != 0) {
    pfs = manager.GetPFSHandle(file, 2, "pw");
    // The static_cast relies on the manager handing out TTarnFSPlainFileSystem objects. On a
    // read-only container, DeleteFile reports failure by returning false rather than throwing.
    auto* container = static_cast<TTarnFSPlainFileSystem*>(pfs);
    EXPECT_TRUE(container->Container().ReadOnly());
    EXPECT_FALSE(pfs->DeleteFile("Jobs.dat"));
    manager.ReleasePFSHandle(file, 2);
  }
}

TEST_F(OnDisk, SecondWriterGetsReadOnlyAccess) {
  const std::string file = Path("db.qdb");
  TTarnSingleFileSystem first;
  first.Create(file, TDatabaseFileMode::dfmNormal, "");
  // The file is created, closed and reopened, so that first holds it through Open, just as second
  // does.
  first.Close();
  first.Open(file, "");
  EXPECT_FALSE(first.ReadOnly());
  int h = first.FileCreate("kept.dat");
  first.FileWrite(h, "kept", 4);
  first.FileClose(h);
  TTarnSingleFileSystem second;
  second.Open(file, "");
  EXPECT_TRUE(second.ReadOnly());
  // Creating a container over a file another writer holds fails and leaves it whole.
  TTarnSingleFileSystem third;
  // rfind with position 0 checks that the message starts with "Cannot create file". The size of
  // kept.dat, checked before and after reopening, shows the existing file was not truncated.
  EXPECT_NE(MessageOf([&] { third.Create(file, TDatabaseFileMode::dfmNormal, ""); }).rfind("Cannot create file", 0),
            std::string::npos);
  EXPECT_EQ(first.FileSizeByName("kept.dat"), 4);
  first.Close();
  second.Close();
  first.Open(file, "");
  EXPECT_EQ(first.FileSizeByName("kept.dat"), 4);
}

// Deleting a 1 MiB file and compacting in place must shrink the file below a tenth of its size and
// leave no temporary file in the folder. The same object must stay usable afterwards.
TEST_F(OnDisk, CompactionOnDiskReplacesTheFile) {
  const std::string file = Path("db.qdb");
  TTarnSingleFileSystem c;
  c.Create(file, TDatabaseFileMode::dfmNormal, "pw");
  int h = c.FileCreate("big.dat");
  auto big = Pattern(1 << 20, 4);
  c.FileWrite(h, big.data(), big.size());
  c.FileClose(h);
  h = c.FileCreate("small.dat");
  c.FileWrite(h, "abc", 3);
  c.FileClose(h);
  c.DeleteFile("big.dat");
  auto before = fs::file_size(file);
  std::string log;
  ASSERT_TRUE(c.Compact(false, "", nullptr, log)) << log;
  EXPECT_LT(fs::file_size(file), before / 10);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"db.qdb"});
  EXPECT_TRUE(c.FileExists("small.dat"));
  EXPECT_GT(c.FreeDiskSpace(), 0);
}

}  // namespace
}  // namespace ll
