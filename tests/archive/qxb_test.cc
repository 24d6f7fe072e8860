// The qxb tool: its archives read back by an independent reader (Python's zlib, chunk by chunk
// from the layout), its listing and its failures.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "archive/file_specs.h"
#include "archive_test_support.h"

namespace ll::archive {
namespace {

using namespace ll::archive::testing;

// status stays -1 when popen fails or the child did not exit normally, so it never equals an exit
// code a test expects.
struct ShellRun {
  int status = -1;
  std::string out;
};

// Runs a shell command with stdin from /dev/null, capturing stdout and stderr together.
ShellRun Shell(const std::string& command) {
  ShellRun r;
  // Reading stdin from /dev/null means qxb never sees a terminal, which the missing-volume case
  // relies on; 2>&1 puts error texts into out.
  FILE* p = ::popen((command + " </dev/null 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Both paths come from the LL_BINARY_DIR and LL_SOURCE_DIR compile-time definitions.
std::string Qxb() { return std::string(LL_BINARY_DIR) + "/bin/qxb"; }
std::string Reader() { return std::string(LL_SOURCE_DIR) + "/tests/archive/read_archive.py"; }
// Single quotes keep a path with spaces or glob characters as one shell word and stop the shell
// from expanding wildcards meant for qxb.
std::string Q(const std::string& s) { return "'" + s + "'"; }

class QxbTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the tool binary the fixture skips rather than fails.
    if (!fs::exists(Qxb())) GTEST_SKIP() << "qxb is not built";
    // Compressible text, 40000 random bytes from seed 11 and an empty file cover compressed,
    // stored and zero-length entries; "Sub" gives the recursive spec something to find.
    text_ = TextBytes(70000);
    noise_ = RandomBytes(40000, 11);
    WriteFile(dir_ / "src/Ledger.txt", text_);
    WriteFile(dir_ / "src/Sub/Noise.bin", noise_);
    WriteFile(dir_ / "src/empty.dat", {});
  }
  ScratchDir dir_;
  Bytes text_;
  Bytes noise_;
};

TEST_F(QxbTool, ArchiveReadsBackWithPythonZlibChunkByChunk) {
  // Each pass creates the archive under a different --max-size value and reads it back with the
  // same reader.
  for (const char* maxSize : {"0", "40000"}) {
    SCOPED_TRACE(maxSize);
    // A fresh output folder per pass keeps files from the first pass from satisfying the second.
    fs::remove_all(dir_ / "py");
    fs::create_directories(dir_ / "py");
    // The spec names "SRC" while the files lie under "src", and "/s" inside the same argument
    // brings in Sub/Noise.bin.
    ShellRun create = Shell(Qxb() + " create " + Q(dir_ / "b.qxb") + " " + Q(dir_ / "SRC/*.* /s") +
                       " --title 'Ledgerlark test' --max-size " + maxSize);
    ASSERT_EQ(create.status, 0) << create.out;
    EXPECT_NE(create.out.find("Compression rate: "), std::string::npos) << create.out;
    ShellRun reader = Shell("/usr/bin/python3 " + Q(Reader()) + " " + Q(dir_ / "b.qxb") + " " +
                     Q(dir_ / "py"));
    ASSERT_EQ(reader.status, 0) << reader.out;
    EXPECT_NE(reader.out.find("TITLE\tLedgerlark test\t"), std::string::npos) << reader.out;
    EXPECT_NE(reader.out.find("\nEND"), std::string::npos);
    // Entry names are stored in lower case, so the reader writes ledger.txt and noise.bin.
    EXPECT_EQ(ReadFile(dir_ / "py/ledger.txt"), text_);
    EXPECT_EQ(ReadFile(dir_ / "py/noise.bin"), noise_);
    EXPECT_TRUE(fs::exists(dir_ / "py/empty.dat"));
    EXPECT_EQ(fs::file_size(dir_ / "py/empty.dat"), 0u);
    // The random file: 3 chunks; the two full ones are stored (negative), the short last one
    // still fits its zlib stream in 16384 bytes.
    std::string noiseLine = "ENTRY\t" + LowerCase(dir_ / "src/Sub/Noise.bin") + "\t";
    size_t at = reader.out.find(noiseLine);
    ASSERT_NE(at, std::string::npos) << reader.out;
    std::string rest = reader.out.substr(at + noiseLine.size());
    // Skips the one field between the name and the chunk counts.
    rest = rest.substr(rest.find('\t') + 1);
    // 40000 bytes in 16384-byte chunks: 16384 + 16384 + 7232, so three chunks, of which the two
    // full ones are stored.
    EXPECT_EQ(rest.substr(0, rest.find('\n')), "3\t2\t40000");
  }
}

TEST_F(QxbTool, ListExtractAndTest) {
  // Only *.txt is packed, so the listing reports exactly one file.
  ASSERT_EQ(Shell(Qxb() + " create " + Q(dir_ / "b.qxb") + " " + Q(dir_ / "src/*.txt") +
                  " --title T --level max").status, 0);
  ShellRun list = Shell(Qxb() + " list " + Q(dir_ / "b.qxb"));
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("Title: T\nFiles: 1\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(LowerCase(dir_ / "src/Ledger.txt") + "\t"), std::string::npos);
  ShellRun test = Shell(Qxb() + " test " + Q(dir_ / "b.qxb"));
  EXPECT_EQ(test.status, 0) << test.out;
  ShellRun extract = Shell(Qxb() + " extract " + Q(dir_ / "b.qxb") + " " + Q(dir_ / "x") +
                      " --mode no-overwrite");
  ASSERT_EQ(extract.status, 0) << extract.out;
  EXPECT_EQ(ReadFile(dir_ / "x/ledger.txt"), text_);
  // --help exits with 0.
  EXPECT_EQ(Shell(Qxb() + " --help").status, 0);
}

TEST_F(QxbTool, FailuresPrintTheErrorTextAndExitWithOne) {
  WriteText(dir_ / "not.qxb", "plain text, no archive");
  // The same non-archive file gives "Cannot read archive" from test but "Invalid archive type"
  // from list; both exit with 1.
  ShellRun r = Shell(Qxb() + " test " + Q(dir_ / "not.qxb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Cannot read archive"), std::string::npos) << r.out;
  r = Shell(Qxb() + " list " + Q(dir_ / "not.qxb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Invalid archive type"), std::string::npos) << r.out;
  // A target folder that does not exist gives "Cannot write to archive".
  r = Shell(Qxb() + " create " + Q(dir_ / "no/dir/b.qxb") + " " + Q(dir_ / "src/*.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Cannot write to archive"), std::string::npos) << r.out;

  // A missing volume without a terminal fails instead of waiting.
  ASSERT_EQ(Shell(Qxb() + " create " + Q(dir_ / "v.qxb") + " " + Q(dir_ / "src/*.* /s") +
                  " --max-size 30000").status, 0);
  // The 30000-byte limit makes a second volume, named like VolumeFileName does, with ".002"
  // replacing the extension.
  ASSERT_TRUE(fs::exists(dir_ / "v.002"));
  fs::remove(dir_ / "v.002");
  // stdin is /dev/null here, so qxb has no terminal to ask for the missing volume.
  r = Shell(Qxb() + " extract " + Q(dir_ / "v.qxb") + " " + Q(dir_ / "x"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("missing volume"), std::string::npos) << r.out;
}

// Archives that restore nothing sound: each failure names its cause, and nothing lands
// outside the folder or under a name the archive did not give.
TEST_F(QxbTool, RefusedAndDamagedEntriesSayWhatIsWrong) {
  // A 5000-character name makes the target path too long for the file system.
  const std::string longName = "/d/" + std::string(5000, 'n') + ".txt";
  // Compresses at level 6 into a buffer of compressBound size, then shrinks it to the length
  // compress2 reports.
  auto zlibStream = [](const std::string& text) {
    Bytes packed(compressBound(static_cast<uLong>(text.size())));
    uLongf len = packed.size();
    compress2(packed.data(), &len, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 6);
    packed.resize(len);
    return packed;
  };
  // Two complete zlib streams back to back inside one chunk.
  Bytes twoStreams = zlibStream("abcd");
  Bytes second = zlibStream("efgh");
  twoStreams.insert(twoStreams.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    Bytes archive;
    const char* command;      // "test" or "extract"
    std::string message;      // expected in the output
  };
  // A valid archive with one entry, built through the test helper that compresses the data itself.
  auto entry = [](const std::string& name, const Bytes& data) {
    ArchiveBytes a;
    a.Header("t", static_cast<int32_t>(data.size()), 1).Entry(name, 0, data).End();
    return a.Data();
  };
  // Builds the entry by hand so the chunk holds exactly the given payload, whatever its zlib
  // content.
  auto rawChunk = [](const Bytes& payload) {
    ArchiveBytes a;
    a.Header("t", 8, 1).Str("/d/f.txt").Int(0).Signature()
        .Int(static_cast<int32_t>(payload.size())).Raw(payload).Int(0).End();
    return a.Data();
  };
  // A complete stream followed by one stray byte.
  Bytes trailing = zlibStream("abcd");
  trailing.push_back('!');
  const Case cases[] = {
      {"folder entry", entry("sub/", {'x'}), "extract",
       "Archive entry name points outside the target folder: entry \"sub/\" refused"},
      {"long name", entry(longName, {'x'}), "extract", "characters): File name too long"},
      {"second stream", rawChunk(twoStreams), "test", "Compression error"},
      {"trailing bytes", rawChunk(trailing), "test", "Compression error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    WriteFile(dir_ / "c.qxb", c.archive);
    ShellRun r = Shell(Qxb() + " " + c.command + " " + Q(dir_ / "c.qxb") +
                       (std::string(c.command) == "extract" ? " " + Q(dir_ / "out") : ""));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // The output folder must stay empty even though each archive is refused.
    EXPECT_EQ(fs::directory_iterator(dir_ / "out"), fs::directory_iterator());  // nothing written
  }
}

// "-" is no archive name: it would become a file named "-".
TEST_F(QxbTool, DashIsAUsageErrorAndWritesNothing) {
  fs::path work = dir_ / "dash";
  fs::create_directories(work);
  // Running inside work means a file named "-" would appear there; exit status 2 marks a usage
  // error.
  ShellRun r = Shell("cd " + Q(work) + " && " + Qxb() + " create - " + Q(dir_ / "src/*.txt"));
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(fs::exists(work / "-"));
  EXPECT_EQ(Shell(Qxb() + " test -").status, 2);
  // --version exits with 0.
  EXPECT_EQ(Shell(Qxb() + " --version").status, 0);
}

}  // namespace
}  // namespace ll::archive
