// The tarnfs command-line tool, run as a program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

// Exit code of the tool and everything it wrote to standard output.
struct Result {
  int status;
  std::string out;
};

// Runs the tool through the shell, so arguments may carry quotes, redirections and pipes, and the
// status is then that of the whole pipeline. The status is the exit code, or -1 when popen fails
// or the process did not exit normally, for example when killed by a signal.
Result Tarnfs(const std::string& arguments) {
  std::string command = std::string(LL_TARNFS) + " " + arguments;
  Result result{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class TarnfsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unlike the container tests, the folder is named by process id only and is shared by every
    // test in the process. SetUp and TearDown both wipe it.
    folder_ = fs::temp_directory_path() / ("ll_tarnfs_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    db_ = (folder_ / "Database.qdb").string();
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
  std::string db_;
};

TEST_F(TarnfsTool, StoresListsReadsChecksAndCompacts) {
  std::string input = (folder_ / "in.bin").string();
  {
    std::ofstream out(input, std::ios::binary);
    // Writes 300000 bytes cycling through the values 0 to 250, so the input is not a single
    // repeated byte.
    for (int i = 0; i < 300000; ++i) out.put(static_cast<char>(i * 31 % 251));
  }
  EXPECT_EQ(Tarnfs("create " + db_ + " --password pw --mode compact").status, 0);
  // The single quotes make the shell pass the backslash in the stored name through literally.
  EXPECT_EQ(Tarnfs("put " + db_ + " 'Tables\\Big.bdf' --password pw < " + input).status, 0);
  EXPECT_EQ(Tarnfs("put " + db_ + " Small.dat --password pw < /dev/null").status, 0);
  Result ls = Tarnfs("ls " + db_ + " --password pw");
  EXPECT_EQ(ls.status, 0);
  EXPECT_EQ(ls.out, "300000\tTables\\Big.bdf\n0\tSmall.dat\n");
  // Asking for a lower-case, forward-slash name must find Tables\Big.bdf. cmp compares the output
  // with the input, and "same" is echoed only when they match.
  Result cat = Tarnfs("cat " + db_ + " 'tables/big.BDF' --password pw | cmp - " + input + " && echo same");
  EXPECT_EQ(cat.out, "same\n");
  EXPECT_EQ(Tarnfs("check " + db_ + " --password pw").out, "ok\n");
  auto before = fs::file_size(db_);
  EXPECT_EQ(Tarnfs("rm " + db_ + " 'Tables\\Big.bdf' --password pw").status, 0);
  EXPECT_EQ(Tarnfs("compact " + db_ + " --password pw --new-password other").status, 0);
  // After removing the big file and compacting under a new password, the container must shrink
  // below a tenth of its size and open only with the new password.
  EXPECT_LT(fs::file_size(db_), before / 10);
  EXPECT_EQ(Tarnfs("ls " + db_ + " --password other").out, "0\tSmall.dat\n");
}

TEST_F(TarnfsTool, FailuresGiveTheEngineMessageAndStatusOne) {
  EXPECT_EQ(Tarnfs("create " + db_ + " --password pw").status, 0);
  // 2>&1 folds standard error into the captured output, so the engine's exception text is compared
  // exactly, along with exit status 1.
  Result wrong = Tarnfs("ls " + db_ + " --password nope 2>&1");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "TTarnSingleFileSystem.Create - invalid password specified, file name = \"" + db_ + "\"\n");
  Result missing = Tarnfs("ls " + (folder_ / "none.qdb").string() + " 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "File '" + (folder_ / "none.qdb").string() + "' not found\n");
  EXPECT_EQ(Tarnfs("cat " + db_ + " Nothing.dat --password pw 2>/dev/null").status, 1);
  // An unknown command exits with 2, unlike an engine failure, which exits with 1, and --help
  // exits with 0.
  EXPECT_EQ(Tarnfs("frobnicate " + db_ + " 2>/dev/null").status, 2);
  EXPECT_EQ(Tarnfs("--help").status, 0);
  // A damaged page is reported by check.
  std::string input = (folder_ / "hello.txt").string();
  std::ofstream(input) << "hello";
  EXPECT_EQ(Tarnfs("put " + db_ + " a.dat --password pw < " + input).status, 0);
  {
    // One byte inside the container is overwritten in place, without changing the file's length.
    // check must then exit with 1 and print something other than "ok".
    std::fstream f(db_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(280 + 4096 * 5 + 64);
    f.put('!');
  }
  Result check = Tarnfs("check " + db_ + " --password pw");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out, "ok\n");
}

// Compaction writes its new container at FILE + "_new": never through a link planted there,
// never over a file another compaction is writing, with the old container's permissions.
struct LinkCase {
  // Suffix for the generated test name.
  const char* name;
  // Whether the link points at an existing file or dangles.
  bool targetExists;
};

class CompactTemporary : public TarnfsTool, public ::testing::WithParamInterface<LinkCase> {};

// A symlink planted at the temporary name must make compaction fail with status 1. The link must
// survive, its target must keep "keep" or still not exist, and the container must still list
// a.dat.
TEST_P(CompactTemporary, ALinkAtTheTemporaryNameIsRefusedAndItsTargetLeftAlone) {
  ASSERT_EQ(Tarnfs("create " + db_ + " --password pw").status, 0);
  ASSERT_EQ(Tarnfs("put " + db_ + " a.dat --password pw < /dev/null").status, 0);
  fs::path target = folder_ / "elsewhere.bin";
  if (GetParam().targetExists) std::ofstream(target) << "keep";
  fs::create_symlink(target, db_ + "_new");
  Result r = Tarnfs("compact " + db_ + " --password pw 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("_new\" exists and is not a file left by an earlier compaction"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::is_symlink(db_ + "_new"));
  if (GetParam().targetExists) {
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep");
  } else {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(Tarnfs("ls " + db_ + " --password pw").out, "0\ta.dat\n");
}

// The name generator turns each case's name into the test name, for example
// Links/CompactTemporary.ALink..../ToAFile.
INSTANTIATE_TEST_SUITE_P(Links, CompactTemporary,
                         ::testing::Values(LinkCase{"ToAFile", true}, LinkCase{"Dangling", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class CompactPermissions : public TarnfsTool, public ::testing::WithParamInterface<mode_t> {};

TEST_P(CompactPermissions, TheNewContainerKeepsThePermissionsOfTheOld) {
  ASSERT_EQ(Tarnfs("create " + db_ + " --password pw").status, 0);
  ASSERT_EQ(::chmod(db_.c_str(), GetParam()), 0);
  EXPECT_EQ(Tarnfs("compact " + db_ + " --password pw --new-password other").status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(db_.c_str(), &st), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits, so the result compares directly with the mode passed to chmod.
  EXPECT_EQ(st.st_mode & 07777, GetParam());
}

// 0604 grants others read access without granting it to the group, so it can only come from
// copying the old mode.
INSTANTIATE_TEST_SUITE_P(Modes, CompactPermissions, ::testing::Values(0600, 0640, 0604));

// A leftover temporary container is removed only when no process holds a lock on it. Compaction
// removes it, and so does opening for writing, while a read-only open leaves it in place.
TEST_F(TarnfsTool, ANewContainerLeftByAKilledCompactionIsRemovedUnlessInUse) {
  ASSERT_EQ(Tarnfs("create " + db_ + " --password pw").status, 0);
  std::string stale = db_ + "_new";
  // Held by a writer: left alone, and the compaction refused.
  std::ofstream(stale) << "half a container";
  int fd = ::open(stale.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The exclusive flock belongs to this test's open file description, so close(fd) below is what
  // releases it to the next compaction.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Tarnfs("compact " + db_ + " --password pw 2>/dev/null").status, 1);
  EXPECT_TRUE(fs::exists(stale));
  ::close(fd);
  // Its writer gone: the next compaction removes it and succeeds.
  EXPECT_EQ(Tarnfs("compact " + db_ + " --password pw").status, 0);
  EXPECT_FALSE(fs::exists(stale));
  // Opening the container for writing also clears one away; reading leaves it.
  std::ofstream(stale) << "half a container";
  EXPECT_EQ(Tarnfs("ls " + db_ + " --password pw").status, 0);
  EXPECT_TRUE(fs::exists(stale));
  EXPECT_EQ(Tarnfs("put " + db_ + " b.dat --password pw < /dev/null").status, 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(Tarnfs("check " + db_ + " --password pw").out, "ok\n");
}

}  // namespace
