// Damaged containers and failing devices: every single-bit flip in the header, directory and
// data pages is noticed; every failed read or write is reported; nothing crashes.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/container/container_check.h"
#include "engine/container/single_file_system.h"
#include "tests/engine/container/container_test_support.h"

namespace ll {
namespace {

using testing_support::Pattern;
using testing_support::TFaultyVolume;
using testing_support::TFixedClockVolume;

// Byte offset of container page 0 within the image; every page address below is kPart + page *
// 2048, so page 3 starts at byte 280 + 6144 = 6424.
constexpr int64_t kPart = 280;

// The expected contents of each file by path, plus the page numbers the bit-flip test may damage.
struct Sample {
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<uint32_t> pages;  // header, directory and data pages
};

// A small container with a two-page directory, a subfolder and files spanning several pages.
Sample BuildSample(TTarnSingleFileSystem& fs, const std::string& password) {
  Sample sample;
  // The same build runs with an empty password and with "Sesame"; the flip test labels the two
  // runs plain and encrypted.
  fs.Create("db.qdb", TDatabaseFileMode::dfmCompact, password);
  fs.ForceDirectories("Tables");
  // 2016 * 2 bytes is twice a page's 2048 - 32 payload bytes, Empty.dat has no bytes at all and
  // Settings.dat covers part of one page.
  sample.files = {{"Tables\\Customers.dat", Pattern(5000, 1)},
                  {"Tables\\Customers.idx", Pattern(700, 2)},
                  {"Jobs.dat", Pattern(2016 * 2, 3)},
                  {"Empty.dat", {}},
                  {"Settings.dat", Pattern(33, 4)}};
  for (const auto& [name, bytes] : sample.files) {
    int h = fs.FileCreate(name);
    // Empty.dat is created but never written, so it stays zero length.
    if (!bytes.empty()) fs.FileWrite(h, bytes.data(), bytes.size());
    fs.FileClose(h);
  }
  // Page 0 is the header; directory pages follow, then the data pages of each live file.
  sample.pages.push_back(0);
  for (uint32_t page : fs.Directory().Pages()) sample.pages.push_back(page);
  for (int i = 0; i < fs.Directory().Count(); ++i) {
    const TDirEntry& e = fs.Directory().Item(i);
    // Folders and deleted entries are skipped, so only pages of existing files are listed.
    if (e.isDirectory || e.deleted) continue;
    for (uint32_t page : fs.Maps().GetMaps(i, e).dataPages) sample.pages.push_back(page);
  }
  // Closed so the volume holds the finished image that Noticed and the tests reopen.
  fs.Close();
  return sample;
}

// True when opening, reading every file or checking notices the damage. Reading a file back
// with wrong bytes and no error fails the test outright.
bool Noticed(TTarnSingleFileSystem& fs, const Sample& sample, const std::string& password) {
  try {
    fs.Open("db.qdb", password);
    for (const auto& [name, bytes] : sample.files) {
      int h = fs.FileOpen(name);
      // One byte more than expected is asked for, so a file that comes back too long shows up:
      // Settings.dat gets a 34-byte buffer and must return exactly 33.
      std::vector<uint8_t> back(bytes.size() + 1);
      int64_t n = fs.FileRead(h, back.data(), back.size());
      fs.FileClose(h);
      // Shrinking to the count read also exposes a short read.
      back.resize(n);
      if (back != bytes) {
        ADD_FAILURE() << name << " read back wrong without an error";
        fs.Close();
        // Returned as noticed so the trial is not also counted as missed; the failure is already
        // recorded.
        return true;
      }
    }
    // Opening and reading passed, so only the structure check is left to find the damage.
    bool found = !CheckContainer(fs).empty();
    fs.Close();
    return found;
  } catch (const Exception&) {
    // Closed here too, so the same object can be reopened by the next trial.
    fs.Close();
    return true;
  }
}

TEST(Damage, EverySingleBitFlipIsNoticed) {
  for (const std::string password : {"", "Sesame"}) {
    TFixedClockVolume volume;
    TTarnSingleFileSystem fs(volume);
    Sample sample = BuildSample(fs, password);
    // Without this baseline, a sample that is always refused would make every flip look noticed.
    ASSERT_FALSE(Noticed(fs, sample, password)) << "the sample itself is sound";
    // A reference to the volume's stored bytes: flips made here are what the next Open reads.
    std::vector<uint8_t>& image = *volume.Bytes("db.qdb");
    // Fixed seeds make a reported flip reproducible.
    std::mt19937 gen(password.empty() ? 7 : 8);
    const size_t pageSize = 2048;
    int missed = 0;
    for (int trial = 0; trial < 6000; ++trial) {
      uint32_t page = sample.pages[gen() % sample.pages.size()];
      // For page 2 and a drawn offset of 100, the flipped byte is 280 + 4096 + 100 = 4476.
      size_t byte = kPart + page * pageSize + gen() % pageSize;
      uint8_t mask = static_cast<uint8_t>(1u << (gen() % 8));
      image[byte] ^= mask;
      if (!Noticed(fs, sample, password)) {
        // Only the first five misses are itemised; the total is checked below.
        if (++missed <= 5) ADD_FAILURE() << "flip of byte " << byte << " (page " << page << ") unnoticed";
      }
      // Flipping the same bit again restores the image, so each trial sees exactly one damaged
      // bit.
      image[byte] ^= mask;
    }
    EXPECT_EQ(missed, 0) << (password.empty() ? "plain" : "encrypted");
  }
}

TEST(Damage, WrongMapsAndChainsAreRefused) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  Sample sample = BuildSample(fs, "");
  std::vector<uint8_t>& image = *volume.Bytes("db.qdb");
  // A pristine copy, restored before each case so the patches never add up.
  const std::vector<uint8_t> good = image;
  // Rewrite a field and its page checksum together, as a faulty writer would: the structure
  // checks must still notice.
  auto patch = [&](uint32_t page, size_t offset, int32_t value) {
    uint8_t* at = image.data() + kPart + page * 2048;
    PutI32(at + offset, value);
    uint32_t sum = 0;
    // The sum is the XOR of the 504 words from byte 32 to the page end, stored at offset 4; bytes
    // 0 to 31 are outside it, so a field at offset 0 is rewritten without changing the sum.
    for (size_t o = 32; o < 2048; o += 4) sum ^= GetU32(at + o);
    PutU32(at + 4, sum);
  };
  // Opened only to learn where the directory and the two files' pages lie, then closed before any
  // patching.
  fs.Open("db.qdb", "");
  uint32_t dirPage = fs.Directory().Pages()[0];
  uint32_t secondDir = fs.Directory().Pages()[1];
  int jobs = fs.Directory().Find(-1, "Jobs.dat");
  TFileMap jobsMap = fs.Maps().GetMaps(jobs, fs.Directory().Item(jobs));
  int tables = fs.Directory().Find(-1, "Tables");
  int customers = fs.Directory().Find(tables, "Customers.dat");
  TFileMap customersMap = fs.Maps().GetMaps(customers, fs.Directory().Item(customers));
  fs.Close();
  // One damage: the page to edit, the byte offset in it, and the 32-bit value written there.
  struct Case {
    const char* what;
    uint32_t page;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"directory chain loops", secondDir, 0, static_cast<int32_t>(dirPage)},
      {"directory chain runs on", secondDir, 0, static_cast<int32_t>(jobsMap.dataPages[0])},
      {"map names a free page", jobsMap.mapPages[0], 32, 500},
      {"map names the header", jobsMap.mapPages[0], 32, 0},
      {"map names a map page", jobsMap.mapPages[0], 32, 1},
      {"map names the same page twice", jobsMap.mapPages[0], 36, static_cast<int32_t>(jobsMap.dataPages[0])},
      {"map names a page of another file", jobsMap.mapPages[0], 32,
       static_cast<int32_t>(customersMap.dataPages[1])},
      {"map names another file's map page", jobsMap.mapPages[0], 36,
       static_cast<int32_t>(customersMap.mapPages[0])},
      {"parent loops", dirPage, 32 + 40, 0},
      {"parent out of range", dirPage, 32 + 40, 1000},
      {"file size absurd", dirPage, 32 + 512 * 2 + 4, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    image = good;
    patch(c.page, c.offset, c.value);
    // Each patched image must fail to open, fail a read or show a check problem.
    EXPECT_TRUE(Noticed(fs, sample, "")) << c.what;
  }
}

// The workload the fault tests run: files created, grown, cut, renamed and deleted.
void Workload(TTarnSingleFileSystem& fs) {
  fs.Create("db.qdb", TDatabaseFileMode::dfmCompact, "pw");
  fs.ForceDirectories("T\\U");
  for (int i = 0; i < 4; ++i) {
    int h = fs.FileCreate("T\\f" + std::to_string(i) + ".dat");
    auto bytes = Pattern(1500 * (i + 1), i);
    fs.FileWrite(h, bytes.data(), bytes.size());
    // Cut then grown back, for i = 3: 6000 bytes written, cut to 2100, then grown to 9000.
    fs.FileSetSize(h, 700 * i);
    fs.FileSetSize(h, 9000);
    fs.FileClose(h);
  }
  fs.RenameFile("T\\f1.dat", "T\\U\\g.dat");
  fs.DeleteFile("T\\f2.dat");
  std::string log;
  // Compaction writes "db.qdb_new"; a failure or any log text becomes an Exception, so a failed
  // write inside it is reported like any other.
  if (!fs.Compact(true, "new", nullptr, log) || !log.empty()) throw Exception("compaction: " + log);
}

TEST(Faults, EveryFailedWriteIsReported) {
  int writes = 0;
  {
    TFaultyVolume volume;
    TTarnSingleFileSystem fs(volume);
    // Armed far past the end, the counter runs but never fires, so the workload must finish.
    volume.Arm(-1, 1 << 30);
    Workload(fs);
    // Count by arming beyond the end: nothing fires.
    EXPECT_FALSE(volume.Fired());
  }
  // Find how many writes the workload makes.
  for (int n = 0;; ++n) {
    TFaultyVolume volume;
    TTarnSingleFileSystem fs(volume);
    // Only writes are armed; write n (counting from 0) fails.
    volume.Arm(-1, n);
    bool reported = false;
    try {
      Workload(fs);
    } catch (const Exception&) {
      reported = true;
    }
    // When nothing fires, the workload made exactly n writes and every earlier failure point has
    // been tried.
    if (!volume.Fired()) {
      writes = n;
      break;
    }
    EXPECT_TRUE(reported) << "write " << n << " failed silently";
    // Disarmed so the reopen checks run on a working device.
    volume.Disarm();
    // Whatever is left must open cleanly or be refused with a message.
    for (const char* name : {"db.qdb", "db.qdb_new"}) {
      // "db.qdb_new" exists only if compaction had begun before the failure.
      if (!volume.Exists(name)) continue;
      TTarnSingleFileSystem again(volume);
      try {
        again.Open(name, "pw");
        // Its findings and any Exception are ignored: this image only has to open or be refused
        // without crashing.
        CheckContainer(again);
        for (auto& [path, size] : again.ListFiles()) {
          int h = again.FileOpen(path);
          std::vector<uint8_t> bytes(size);
          again.FileRead(h, bytes.data(), size);
          again.FileClose(h);
        }
      } catch (const Exception&) {
      }
    }
  }
  // Guards against a loop that stopped early and tried few failure points.
  EXPECT_GT(writes, 50);
}

TEST(Faults, EveryFailedReadIsReported) {
  // One volume for every round: the rounds only read, so the built image stays the same.
  TFaultyVolume volume;
  {
    // The building file system goes out of scope before the rounds start.
    TTarnSingleFileSystem fs(volume);
    Sample sample = BuildSample(fs, "pw");
  }
  int reads = 0;
  for (int n = 0;; ++n) {
    TTarnSingleFileSystem fs(volume);
    // Arm leaves the fired flag alone, so it is cleared here for each round.
    volume.ResetFired();
    volume.Arm(n, -1);
    bool reported = false;
    try {
      fs.Open("db.qdb", "pw");
      for (auto& [path, size] : fs.ListFiles()) {
        int h = fs.FileOpen(path);
        std::vector<uint8_t> bytes(size);
        // A short read counts as reported.
        if (fs.FileRead(h, bytes.data(), size) != size) reported = true;
        fs.FileClose(h);
      }
      if (!CheckContainer(fs).empty()) reported = true;
    } catch (const Exception&) {
      reported = true;
    }
    volume.Disarm();
    // Read n lies past the last read made, so every read position has been failed once.
    if (!volume.Fired()) {
      reads = n;
      break;
    }
    EXPECT_TRUE(reported) << "read " << n << " failed silently";
  }
  // Guards against a loop that stopped early and tried few read points.
  EXPECT_GT(reads, 10);
}

}  // namespace
}  // namespace ll
