// The container: layout, round trips against a byte model, passwords, directories, searches,
// compaction and refused inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/container/container_check.h"
#include "engine/container/single_file_system.h"
#include "engine/crypt/checksums.h"
#include "tests/engine/container/container_test_support.h"

namespace ll {
namespace {

using testing_support::MessageOf;
using testing_support::Pattern;
using testing_support::TFixedClockVolume;
using testing_support::TGrowthWorkload;

// Size of the part area that comes before page 0 in every image here. Page n of size P starts at
// kPart + n * P, so page 1 of a 4096-byte container starts at 4376.
constexpr int64_t kPart = 280;

// Writes `bytes` as internal file `path`.
void Put(TTarnSingleFileSystem& fs, const std::string& path, const std::vector<uint8_t>& bytes,
         const std::string& password = {}) {
  // An empty vector skips the write but the file is still created and closed, so an empty internal
  // file exists afterwards.
  int h = fs.FileCreate(path, password);
  if (!bytes.empty()) EXPECT_EQ(fs.FileWrite(h, bytes.data(), bytes.size()), (int64_t)bytes.size());
  fs.FileClose(h);
}

std::vector<uint8_t> Get(TTarnSingleFileSystem& fs, const std::string& path,
                         const std::string& password = {}) {
  int h = fs.FileOpen(path, password);
  std::vector<uint8_t> bytes(fs.FileSize(h));
  if (!bytes.empty()) EXPECT_EQ(fs.FileRead(h, bytes.data(), bytes.size()), (int64_t)bytes.size());
  fs.FileClose(h);
  return bytes;
}

uint8_t KindOf(const std::vector<uint8_t>& image, uint32_t pageSize, uint32_t page) {
  return image[kPart + static_cast<size_t>(page) * pageSize + page_header::kKindOffset];
}

// Create is given "Database.qdb" but the image is read back as "database.qdb", so the stored name
// is expected in lower case. A fresh Normal container is exactly the part area plus one 4096-byte
// header page.
TEST(Container, NewFileLayout) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("Database.qdb", TDatabaseFileMode::dfmNormal, "");
  auto image = *volume.Bytes("database.qdb");
  ASSERT_EQ(image.size(), size_t(kPart + 4096));
  EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "ZQMVHFSS");
  EXPECT_EQ(GetI64(image.data() + 8), 9223372036854775806LL);
  const uint8_t* h = image.data() + kPart;
  EXPECT_EQ(std::string(h, h + 8), "ZQSFSSGN");
  const uint8_t version[] = {0xEC, 0x51, 0x08, 0x40};
  EXPECT_EQ(std::memcmp(h + 12, version, 4), 0);
  float v;
  std::memcpy(&v, h + 12, 4);
  EXPECT_FLOAT_EQ(v, 2.13f);
  EXPECT_EQ(GetU32(h + 16), 4096u);
  EXPECT_EQ(GetU32(h + 20), 8u);
  EXPECT_EQ(GetU32(h + 24), 1u);
  EXPECT_EQ(GetU32(h + 48), 1u);
  uint32_t x = 0;
  // The word at offset 8 is the XOR of the 61 words from offset 12 up to 252, so flipping any bit
  // in that range changes the expected value.
  for (int o = 12; o < 256; o += 4) x ^= GetU32(h + o);
  EXPECT_EQ(GetU32(h + 8), x);

  Put(fs, "Customers.dat", Pattern(10, 1));
  image = *volume.Bytes("database.qdb");
  EXPECT_EQ(GetU32(image.data() + kPart + 48), 9u) << "one extent of 8 pages after the header";
  EXPECT_EQ(KindOf(image, 4096, 1), 4);
  EXPECT_EQ(KindOf(image, 4096, 2), 2);
  EXPECT_EQ(KindOf(image, 4096, 3), 3);
  EXPECT_TRUE(CheckContainer(fs).empty());
}

struct ModeCase {
  const char* name;
  TDatabaseFileMode mode;
  std::string password;
  std::string filePassword;
};

class ContainerRoundTrip : public ::testing::TestWithParam<ModeCase> {};

// Random writes, size changes and reads against a byte model, then the same after reopening.
TEST_P(ContainerRoundTrip, MatchesAByteModel) {
  const ModeCase& c = GetParam();
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", c.mode, c.password);
  // d is the page size less 32, the unit the lengths and positions below are built from; for a
  // 4096-byte page it is 4064.
  const int64_t d = fs.PageSize() - 32;
  std::mt19937 gen(42);
  const char* names[] = {"a.dat", "B.IDX", "c.bdf"};
  std::map<std::string, std::vector<uint8_t>> model;
  std::map<std::string, int> handles;
  for (const char* name : names) {
    // Only c.bdf takes the case's own file password, so OwnFilePassword and BothPasswords mix
    // protected and plain files in one container.
    handles[name] = fs.FileCreate(name, std::string(name) == "c.bdf" ? c.filePassword : "");
    model[name];
  }
  for (int step = 0; step < 300; ++step) {
    const char* name = names[gen() % 3];
    int h = handles[name];
    auto& bytes = model[name];
    // Op values 0 to 5 write, 6 and 7 resize, and 8 and 9 read back, which gives 60, 20 and 20
    // percent.
    int op = gen() % 10;
    if (op < 6) {
      // Positions reach up to 2d past the end, so a write can leave a hole. The model fills that
      // hole with zeros, and the container must read it back as zeros.
      int64_t pos = gen() % (bytes.size() + 2 * d + 1);
      // Lengths around page boundaries matter most.
      int64_t lens[] = {1, d - 1, d, d + 1, 3 * d + 7, static_cast<int64_t>(gen() % 5000)};
      int64_t len = lens[gen() % 6];
      auto data = Pattern(len, step);
      fs.FileSeek(h, pos, TSeekOrigin::soBeginning);
      ASSERT_EQ(fs.FileWrite(h, data.data(), len), len);
      if ((int64_t)bytes.size() < pos + len) bytes.resize(pos + len, 0);
      std::copy(data.begin(), data.end(), bytes.begin() + pos);
    } else if (op < 8) {
      // The new size runs from 0 to d past the current end, so the same op both truncates and
      // extends.
      int64_t size = gen() % (bytes.size() + d + 1);
      fs.FileSetSize(h, size);
      bytes.resize(size, 0);
    } else {
      int64_t pos = bytes.empty() ? 0 : gen() % bytes.size();
      // The read asks for 10 bytes more than remain and expects only the remaining count back, a
      // short read at end of file. For an empty file it asks for 10 and expects 0.
      std::vector<uint8_t> back(bytes.size() - pos + 10);
      fs.FileSeek(h, pos, TSeekOrigin::soBeginning);
      ASSERT_EQ(fs.FileRead(h, back.data(), back.size()), (int64_t)(bytes.size() - pos));
      ASSERT_TRUE(std::equal(bytes.begin() + pos, bytes.end(), back.begin())) << step;
    }
    ASSERT_EQ(fs.FileSize(h), (int64_t)bytes.size());
  }
  for (auto& [name, h] : handles) fs.FileClose(h);
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
  fs.Close();
  // The container is reopened under an upper-case name, so the volume lookup must find "db.qdb"
  // whatever the case.
  fs.Open("DB.QDB", c.password);
  for (const char* name : names)
    EXPECT_EQ(Get(fs, name, std::string(name) == "c.bdf" ? c.filePassword : ""), model[name]) << name;
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ContainerRoundTrip,
    ::testing::Values(ModeCase{"Compact", TDatabaseFileMode::dfmCompact, "", ""},
                      ModeCase{"Normal", TDatabaseFileMode::dfmNormal, "", ""},
                      ModeCase{"Large", TDatabaseFileMode::dfmLarge, "", ""},
                      ModeCase{"CompactPassword", TDatabaseFileMode::dfmCompact, "Sesame", ""},
                      ModeCase{"NormalPassword", TDatabaseFileMode::dfmNormal, "Sesame", ""},
                      ModeCase{"OwnFilePassword", TDatabaseFileMode::dfmNormal, "", "Own"},
                      ModeCase{"BothPasswords", TDatabaseFileMode::dfmNormal, "Sesame", "Own"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compact pages are 2048 bytes with 2016 data bytes each. So 34,272,000 bytes fill 17000 data
// pages, more than the 16128 pages that 8064 two-page extents give one PFS range, and a second PFS
// page is expected.
TEST(Container, LargeFileTakesWholeExtentsAndReadsBack) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", TDatabaseFileMode::dfmCompact, "pw");
  // Enough pages for a second PFS range in compact mode (8064 extents of 2 pages).
  auto big = Pattern(2016 * 17000, 9);
  int h = fs.FileCreate("big.bdf");
  for (size_t at = 0; at < big.size(); at += 1 << 20)
    fs.FileWrite(h, big.data() + at, std::min<size_t>(1 << 20, big.size() - at));
  fs.FileClose(h);
  EXPECT_EQ(fs.Pages().Header().pfsPageCount, 2u);
  EXPECT_EQ(fs.Pages().Header().gamPageCount, 1u);
  fs.Close();
  fs.Open("db.qdb", "pw");
  EXPECT_EQ(Get(fs, "big.bdf"), big);
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
}

// Files that grow a page or a few pages at a time, several at once, as a table's data and blob
// files do, well past the room of one map page (D/4 data pages) and past 16 MiB, with updates in
// place and truncations between the appends. Every append that opens a new map page must link
// it from the old last one, whatever the old page count was.
struct GrowthCase {
  const char* name;
  TDatabaseFileMode mode;
  const char* password;
  int64_t targetBytes;  // what the largest file grows to
};

class ContainerGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(ContainerGrowth, InterleavedAppendsAcrossMapPagesReadBack) {
  const GrowthCase& c = GetParam();
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", c.mode, c.password);
  TGrowthWorkload work(fs, 7);
  // The loop runs until the workload's blob bytes reach the case target of 20 or 18 MiB, so the
  // step count depends on the workload.
  for (int64_t step = 1; work.BlobBytes() < c.targetBytes; ++step) {
    ASSERT_TRUE(work.Apply(work.Next())) << step;
    // A full check every 2000 steps catches a broken map link close to the step that made it, and
    // the failure is reported by step number.
    if (step % 2000 == 0) ASSERT_EQ(CheckContainer(fs), std::vector<std::string>{}) << step;
  }
  work.CloseFiles();
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
  fs.Close();
  fs.Open("db.qdb", c.password);
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
  for (const auto& [name, bytes] : work.model) {
    auto back = Get(fs, name);
    ASSERT_EQ(back.size(), bytes.size()) << name;
    EXPECT_TRUE(back == bytes) << name;
  }
}

// Exactly one map page full, then one page more: the append that needs a second map page.
TEST(Container, SinglePageAppendAfterAFullMapPageLinksTheNewMapPage) {
  // For each mode, (d/4)*d bytes fill exactly the d/4 data pages one map page holds, and the next
  // d-byte write needs a second map page. With compact d = 2016 that is 504 pages of 1,016,064
  // bytes; with normal d = 4064 it is 1016 pages.
  for (auto mode : {TDatabaseFileMode::dfmCompact, TDatabaseFileMode::dfmNormal}) {
    TFixedClockVolume volume;
    TTarnSingleFileSystem fs(volume);
    fs.Create("db.qdb", mode, "pw");
    const int64_t d = fs.PageSize() - 32;
    auto bytes = Pattern((d / 4 + 1) * d, 3);
    int h = fs.FileCreate("Items.bdf");
    ASSERT_EQ(fs.FileWrite(h, bytes.data(), (d / 4) * d), (d / 4) * d);
    ASSERT_EQ(fs.FileWrite(h, bytes.data() + (d / 4) * d, d), d);
    fs.FileClose(h);
    EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
    fs.Close();
    fs.Open("db.qdb", "pw");
    EXPECT_EQ(Get(fs, "Items.bdf"), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ContainerGrowth,
    ::testing::Values(GrowthCase{"Compact20MiB", TDatabaseFileMode::dfmCompact, "", 20 << 20},
                      GrowthCase{"Normal20MiB", TDatabaseFileMode::dfmNormal, "", 20 << 20},
                      GrowthCase{"CompactPassword18MiB", TDatabaseFileMode::dfmCompact, "Sesame", 18 << 20},
                      GrowthCase{"NormalPassword18MiB", TDatabaseFileMode::dfmNormal, "Sesame", 18 << 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Container, PasswordOpensOnlyWithIt) {
  TFixedClockVolume volume;
  {
    // This first instance is destroyed at the end of the block, before a second one opens the same
    // volume, so the data must be on the volume by then.
    TTarnSingleFileSystem fs(volume);
    fs.Create("db.qdb", TDatabaseFileMode::dfmNormal, "Sesame");
    EXPECT_TRUE(fs.Encrypted());
    Put(fs, "x.dat", Pattern(5000, 2));
  }
  TTarnSingleFileSystem fs(volume);
  // The empty string and the two near misses, one differing in case and one by an extra character,
  // all fail with the same message.
  for (const char* wrong : {"", "sesame", "Sesame1"})
    EXPECT_EQ(MessageOf([&] { fs.Open("db.qdb", wrong); }),
              "TTarnSingleFileSystem.Create - invalid password specified, file name = \"db.qdb\"")
        << wrong;
  fs.Open("db.qdb", "Sesame");
  EXPECT_EQ(Get(fs, "x.dat"), Pattern(5000, 2));
}

TEST(Container, OwnFilePasswordIsAskedUntilItFits) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", TDatabaseFileMode::dfmNormal, "");
  Put(fs, "Secret.dat", {7, 8, 9}, "Own");
  EXPECT_EQ(MessageOf([&] { fs.FileOpen("Secret.dat", "wrong"); }),
            "TTarnSingleFileSystem.FileOpen - invalid password specified, file name = \"Secret.dat\"");
  std::vector<std::string> answers = {"no", "still no", "Own"};
  size_t asked = 0;
  // The handler fills password and returns true to try again, or returns false to give up. With
  // the answers below the first two fail and the third fits, so it is called three times.
  fs.SetPasswordHandler([&](const std::string& name, std::string& password) {
    EXPECT_EQ(name, "Secret.dat");
    if (asked == answers.size()) return false;
    password = answers[asked++];
    return true;
  });
  EXPECT_EQ(Get(fs, "Secret.dat"), (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(asked, 3u);
  answers = {"no"};
  asked = 0;
  EXPECT_NE(MessageOf([&] { fs.FileOpen("Secret.dat"); }), "(no error)") << "cancelled";
  // Its pages are encrypted although the container is not.
  const auto& image = *volume.Bytes("db.qdb");
  const uint8_t plain[] = {7, 8, 9};
  EXPECT_EQ(std::search(image.begin(), image.end(), plain, plain + 3), image.end());
}

TEST(Container, ProtectedDiffersOnlyInHeaderDirectoryAndDataPages) {
  TFixedClockVolume plainVolume, secretVolume;
  TTarnSingleFileSystem plain(plainVolume), secret(secretVolume);
  plain.Create("db.qdb", TDatabaseFileMode::dfmCompact, "");
  secret.Create("db.qdb", TDatabaseFileMode::dfmCompact, "Sesame");
  for (TTarnSingleFileSystem* fs : {&plain, &secret}) {
    fs->ForceDirectories("Tables\\Old");
    Put(*fs, "Tables\\Customers.dat", Pattern(30000, 3));
    Put(*fs, "Jobs.dat", std::vector<uint8_t>(7000, 'J'));
    fs->Close();
  }
  auto a = *plainVolume.Bytes("db.qdb"), b = *secretVolume.Bytes("db.qdb");
  ASSERT_EQ(a.size(), b.size());
  // Compact pages are 2048 bytes here, so the images are walked at that step starting from page 1,
  // past the header page.
  const size_t p = 2048;
  std::map<int, int> differing;
  for (size_t page = 1; kPart + page * p < a.size(); ++page) {
    size_t at = kPart + page * p;
    // The kind byte at offset 8 must match in both images, so both containers laid out the same
    // pages.
    int kind = a[at + 8];
    EXPECT_EQ(kind, b[at + 8]) << page;
    bool same = std::equal(a.begin() + at, a.begin() + at + p, b.begin() + at);
    // Only kinds 1 and 6 are expected to differ and to carry 1 at byte 9 in the protected image.
    // Every other page must be identical byte for byte.
    if (kind == 1 || kind == 6) {
      EXPECT_FALSE(same) << "page " << page << " of kind " << kind << " is not encrypted";
      EXPECT_EQ(b[at + 9], 1);
    } else {
      EXPECT_TRUE(same) << "page " << page << " of kind " << kind << " differs";
    }
  }
  // std::end of the literal minus one drops its terminating zero, so only the name's characters
  // are searched for. They appear in the plain image and not in the protected one.
  EXPECT_NE(std::search(a.begin(), a.end(), std::begin("Customers.dat"), std::end("Customers.dat") - 1), a.end());
  EXPECT_EQ(std::search(b.begin(), b.end(), std::begin("Customers.dat"), std::end("Customers.dat") - 1), b.end());
}

TEST(Container, LongNamesAreCutTo259Characters) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", TDatabaseFileMode::dfmNormal, "");
  // A 300-character name starting with 'L' is listed as its first 259 characters, and a lookup by
  // either form finds it.
  std::string name(300, 'n');
  name[0] = 'L';
  Put(fs, name, {1, 2, 3});
  auto list = fs.ListFiles();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, name.substr(0, 259));
  EXPECT_TRUE(fs.FileExists(name)) << "the long name finds its cut form";
  EXPECT_TRUE(fs.FileExists(name.substr(0, 259)));
  std::string exactly260(260, 'e');
  Put(fs, exactly260, {4});
  EXPECT_TRUE(fs.FileExists(exactly260));
  EXPECT_FALSE(fs.FileExists(exactly260.substr(0, 259)));
  // The stored name is zero-terminated within its 288 bytes.
  const auto& image = *volume.Bytes("db.qdb");
  // The directory page number sits at header offset 40. Its first entry starts 32 bytes into that
  // page and the name 224 bytes into the entry. Building a std::string stops at the zero, so the
  // equality shows both the cut and the terminator.
  uint32_t dirPage = GetU32(image.data() + kPart + 40);
  const uint8_t* entry = image.data() + kPart + dirPage * 4096 + 32;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 224)), name.substr(0, 259));
}

TEST(Container, DirectoriesSearchesAndRenames) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", TDatabaseFileMode::dfmCompact, "");
  // Slash and backslash are both accepted as separators in one path, and the check below shows
  // that lookups ignore case.
  fs.ForceDirectories("Data/Archive\\2024");
  EXPECT_TRUE(fs.DirectoryExists("DATA\\archive"));
  for (const char* name : {"Data\\Customers.dat", "data/customers.idx", "Data\\Jobs.dat", "Data\\j1.dat",
                           "Root.dat"})
    Put(fs, name, {1});
  // CreateDir refuses a directory that exists and one whose parent is missing. RemoveDir refuses a
  // directory that still holds entries.
  EXPECT_FALSE(fs.CreateDir("Data\\Archive"));
  EXPECT_FALSE(fs.CreateDir("Missing\\Sub"));
  EXPECT_FALSE(fs.RemoveDir("Data")) << "not empty";
  // ForceDirectories through an existing file throws instead of returning false.
  EXPECT_EQ(MessageOf([&] { fs.ForceDirectories("Root.dat\\Sub"); }),
            "TDIRManager.ForceDirectories - ForceDirectories error!");

  struct SearchCase {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"Data\\*.dat", {"Customers.dat", "Jobs.dat", "j1.dat"}},
      {"data/*.*", {"Archive", "Customers.dat", "customers.idx", "Jobs.dat", "j1.dat"}},
      {"Data\\J?.dat", {"j1.dat"}},
      {"*", {"Data", "Root.dat"}},
      {"Data\\*.bdf", {}},
      {"Nowhere\\*.*", {}},
  };
  for (const SearchCase& c : cases) {
    std::vector<std::string> found;
    TTarnFSSearchRec rec;
    int search = fs.FindFirst(c.pattern, rec);
    // A negative FindFirst result means nothing matched and there is no search to close. Otherwise
    // rec already holds the first match, hence the do-while.
    if (search >= 0) {
      do found.push_back(rec.name);
      while (fs.FindNext(search, rec));
      fs.FindClose(search);
    }
    std::sort(found.begin(), found.end());
    auto expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.pattern;
  }

  EXPECT_TRUE(fs.RenameFile("Data\\Jobs.dat", "Data\\Archive\\2024\\Jobs2024.dat"));
  EXPECT_FALSE(fs.FileExists("Data\\Jobs.dat"));
  EXPECT_TRUE(fs.FileExists("data\\archive\\2024\\JOBS2024.DAT"));
  // Rename refuses an existing target and a move of a directory into its own subtree. A change of
  // case alone is accepted, although the two names match when case is ignored.
  EXPECT_FALSE(fs.RenameFile("Data\\j1.dat", "Root.dat")) << "target exists";
  EXPECT_FALSE(fs.RenameFile("Data", "Data\\Archive\\Inside")) << "into itself";
  EXPECT_TRUE(fs.RenameFile("Data\\j1.dat", "Data\\J1.DAT")) << "a change of case";
  int h = fs.FileOpen("Root.dat");
  EXPECT_FALSE(fs.DeleteFile("Root.dat")) << "open";
  fs.FileClose(h);
  EXPECT_TRUE(fs.DeleteFile("Root.dat"));
  EXPECT_FALSE(fs.DeleteFile("Root.dat"));
  fs.Close();
  fs.Open("db.qdb", "");
  EXPECT_TRUE(fs.FileExists("Data\\Archive\\2024\\Jobs2024.dat"));
  EXPECT_TRUE(CheckContainer(fs).empty());
  // A deleted slot is reused by the next entry.
  int before = fs.Directory().Count();
  Put(fs, "New.dat", {2});
  EXPECT_EQ(fs.Directory().Count(), before);
}

TEST(Container, RefusesWhatIsNotAContainer) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  EXPECT_EQ(MessageOf([&] { fs.Open("missing.qdb", ""); }), "File 'missing.qdb' not found");
  volume.Put("text.qdb", std::vector<uint8_t>(5000, 'x'));
  // Both 5000 bytes of text and an empty file are rejected as a corrupted header.
  EXPECT_EQ(MessageOf([&] { fs.Open("text.qdb", ""); }), "File text.qdb has corrupted header.");
  volume.Put("empty.qdb", {});
  EXPECT_EQ(MessageOf([&] { fs.Open("empty.qdb", ""); }), "File empty.qdb has corrupted header.");

  fs.Create("db.qdb", TDatabaseFileMode::dfmNormal, "");
  Put(fs, "a.dat", Pattern(20000, 4));
  fs.Close();
  auto good = *volume.Bytes("db.qdb");
  // Bytes in front of the part header are skipped.
  std::vector<uint8_t> prefixed(100, 'p');
  prefixed.insert(prefixed.end(), good.begin(), good.end());
  volume.Put("prefixed.qdb", prefixed);
  fs.Open("prefixed.qdb", "");
  EXPECT_EQ(Get(fs, "a.dat"), Pattern(20000, 4));
  fs.Close();

  auto bad = good;
  // Byte 30 of the header page lies in the XOR range 12 to 252 checked in NewFileLayout, so one
  // flipped bit fails the header check at open.
  bad[kPart + 30] ^= 0x10;
  volume.Put("bad.qdb", bad);
  EXPECT_EQ(MessageOf([&] { fs.Open("bad.qdb", ""); }),
            "TTarnSingleFileSystem.LoadHeader - Invalid TarnFS file, header is corrupted.");

  // Truncated anywhere: refused at open or when the file is read, never read back wrong.
  for (size_t keep : {size_t(0), size_t(279), size_t(290), good.size() / 2, good.size() - 1}) {
    volume.Put("cut.qdb", std::vector<uint8_t>(good.begin(), good.begin() + keep));
    std::string message = MessageOf([&] {
      fs.Open("cut.qdb", "");
      Get(fs, "a.dat");
    });
    EXPECT_NE(message, "(no error)") << keep;
    fs.Close();
  }
}

TEST(Container, CreationLimits) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  // The four refusals are, in order: a page size under 2048, zero pages per extent, a part size
  // under 380 and a 33-character password.
  EXPECT_EQ(MessageOf([&] { fs.Create("a.qdb", 1024, 8, ""); }),
            "TPageFileManager.Create - page size should be >= 2048bytes .");
  EXPECT_EQ(MessageOf([&] { fs.Create("a.qdb", 4096, 0, ""); }),
            "TPageFileManager.Create - extent page count should be >= 1 Page.");
  EXPECT_EQ(MessageOf([&] { fs.Create("a.qdb", 4096, 8, "", 379); }),
            "File part size is too small. Minimal part size is 380");
  EXPECT_EQ(MessageOf([&] { fs.Create("a.qdb", 4096, 8, std::string(33, 'p')); }),
            "Password length should be shorter then 32");
  // A part that cannot take another extent refuses to grow, and stays usable.
  fs.Create("small.qdb", 4096, 8, "", 280 + 4096 * 17);
  Put(fs, "a.dat", Pattern(4064 * 4, 1));
  int h = fs.FileCreate("b.dat");
  auto more = Pattern(4064 * 10, 2);
  // a.dat's four pages fit; ten more pages for b.dat need room the part does not have, so the
  // write throws.
  EXPECT_EQ(MessageOf([&] { fs.FileWrite(h, more.data(), more.size()); }),
            "The container cannot grow beyond its maximum part size of 69912 bytes.");
  fs.FileClose(h);
  EXPECT_EQ(CheckContainer(fs), std::vector<std::string>{});
  EXPECT_EQ(Get(fs, "a.dat"), Pattern(4064 * 4, 1));
}

TEST(Container, ReadOnlyContainerRefusesChanges) {
  TFixedClockVolume volume;
  TTarnSingleFileSystem fs(volume);
  fs.Create("db.qdb", TDatabaseFileMode::dfmNormal, "");
  Put(fs, "a.dat", {1, 2});
  fs.Close();
  // The image taken here must equal the one after the read-only session, so neither reading nor
  // the refused calls may write to the volume.
  auto before = *volume.Bytes("db.qdb");
  fs.Open("db.qdb", "", true);
  EXPECT_TRUE(fs.ReadOnly());
  EXPECT_EQ(Get(fs, "a.dat"), (std::vector<uint8_t>{1, 2}));
  EXPECT_NE(MessageOf([&] { fs.FileCreate("b.dat"); }), "(no error)");
  EXPECT_NE(MessageOf([&] { fs.DeleteFile("a.dat"); }), "(no error)");
  fs.Close();
  EXPECT_EQ(*volume.Bytes("db.qdb"), before);
}

class Compaction : public ::testing::Test {
 protected:
  // The encrypted container gets a 400000-byte file that is then deleted, so most of the image is
  // free pages for compaction to drop. Own.dat carries its own password on top.
  void SetUp() override {
    fs_.Create("db.qdb", TDatabaseFileMode::dfmNormal, "Sesame");
    fs_.ForceDirectories("Tables");
    Put(fs_, "Tables\\Big.bdf", Pattern(400000, 5));
    Put(fs_, "Tables\\Small.dat", Pattern(9000, 6));
    Put(fs_, "Own.dat", Pattern(5000, 7), "Own");
    EXPECT_TRUE(fs_.DeleteFile("Tables\\Big.bdf"));
  }
  void ExpectContents() {
    EXPECT_EQ(Get(fs_, "Tables\\Small.dat"), Pattern(9000, 6));
    EXPECT_EQ(Get(fs_, "Own.dat", "Own"), Pattern(5000, 7));
    EXPECT_FALSE(fs_.FileExists("Tables\\Big.bdf"));
    EXPECT_EQ(CheckContainer(fs_), std::vector<std::string>{});
  }
  TFixedClockVolume volume_;
  // volume_ is declared before fs_, so it is constructed first and fs_ can take it in its
  // initializer.
  TTarnSingleFileSystem fs_{volume_};
};

TEST_F(Compaction, ShrinksTheFileAndKeepsTheData) {
  int64_t before = fs_.UsedSize();
  std::vector<double> seen;
  std::string log;
  ASSERT_TRUE(fs_.Compact(false, "", [&](double percent, bool&) { seen.push_back(percent); }, log)) << log;
  EXPECT_EQ(log, "");
  // Big.bdf made up 400000 of the 414000 bytes written, so the used size is expected to fall below
  // a quarter of before.
  EXPECT_LT(fs_.UsedSize(), before / 4);
  // Progress values must never go down and must end at exactly 100.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100.0);
  EXPECT_FALSE(volume_.Exists("db.qdb_new"));
  EXPECT_FALSE(volume_.Exists("db.qdb0"));
  ExpectContents();
  fs_.Close();
  fs_.Open("db.qdb", "Sesame");
  ExpectContents();
}

TEST_F(Compaction, CancelLeavesTheFileUnchanged) {
  fs_.Close();
  auto before = *volume_.Bytes("db.qdb");
  fs_.Open("db.qdb", "Sesame");
  std::string log;
  int calls = 0;
  // The callback sets cancel on its second call, so Compact returns false, logs the restore and
  // leaves the snapshot taken above unchanged.
  EXPECT_FALSE(fs_.Compact(false, "", [&](double, bool& cancel) { cancel = ++calls == 2; }, log));
  EXPECT_EQ(log, "RepairFile cancelled. Original file restored.");
  EXPECT_FALSE(volume_.Exists("db.qdb_new"));
  fs_.Close();
  EXPECT_EQ(*volume_.Bytes("db.qdb"), before);
}

TEST_F(Compaction, ChangesThePassword) {
  std::string log;
  // With the change flag set, the second argument becomes the password: "Open" replaces "Sesame",
  // and the empty string later removes encryption. Own.dat keeps opening with "Own" throughout.
  ASSERT_TRUE(fs_.Compact(true, "Open", nullptr, log)) << log;
  ExpectContents();
  fs_.Close();
  EXPECT_NE(MessageOf([&] { fs_.Open("db.qdb", "Sesame"); }), "(no error)");
  fs_.Open("db.qdb", "Open");
  ExpectContents();
  ASSERT_TRUE(fs_.Compact(true, "", nullptr, log)) << log;
  EXPECT_FALSE(fs_.Encrypted());
  ExpectContents();
}

TEST_F(Compaction, KeepsTheDataKeyWithoutANewPassword) {
  // Without a password change, the whole password block must come out of compaction equal.
  TPasswordBlock before = fs_.Pages().Header().passwordBlock;
  std::string log;
  ASSERT_TRUE(fs_.Compact(false, "", nullptr, log));
  EXPECT_EQ(fs_.Pages().Header().passwordBlock, before);
}

TEST_F(Compaction, DropsADamagedFileAndSaysSo) {
  fs_.Close();
  // The reference points into the volume's stored bytes, so the bit flipped below, after Close, is
  // what the next Open reads.
  auto& image = *volume_.Bytes("db.qdb");
  // Damage the first data page of Small.dat.
  fs_.Open("db.qdb", "Sesame");
  // The lookup goes from Tables to Small.dat, and that entry's maps give its first data page.
  int index = fs_.Directory().Find(fs_.Directory().Find(-1, "Tables"), "Small.dat");
  uint32_t page = fs_.Maps().GetMaps(index, fs_.Directory().Item(index)).dataPages[0];
  fs_.Close();
  image[kPart + page * 4096 + 100] ^= 1;
  fs_.Open("db.qdb", "Sesame");
  std::string log;
  // Compaction still succeeds: it deletes the damaged file and names it in the log, while Own.dat
  // survives.
  EXPECT_TRUE(fs_.Compact(false, "", nullptr, log));
  EXPECT_EQ(log, "File \"Small.dat\" deleted. \r\n");
  EXPECT_FALSE(fs_.FileExists("Tables\\Small.dat"));
  EXPECT_EQ(Get(fs_, "Own.dat", "Own"), Pattern(5000, 7));
  EXPECT_EQ(CheckContainer(fs_), std::vector<std::string>{});
}

TEST_F(Compaction, RefusesWithOpenFiles) {
  int h = fs_.FileOpen("Tables\\Small.dat");
  std::string log;
  // While a handle is open, Compact returns false and puts a reason in the log; the handle is
  // closed only afterwards.
  EXPECT_FALSE(fs_.Compact(false, "", nullptr, log));
  EXPECT_NE(log, "");
  fs_.FileClose(h);
}

}  // namespace
}  // namespace ll
