// TBackupFile end to end: layouts it writes, what restore does with them, events and errors.
#include "archive/backup_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/dos_date.h"
#include "archive/file_specs.h"
#include "archive_test_support.h"

namespace ll::archive {
namespace {

using namespace ll::archive::testing;

// A component set up for tests: no archive-flag record, errors collected.
struct Component {
  TBackupFile bf;
  std::vector<std::pair<int32_t, std::string>> errors;
  Component() {
    // An empty record path is how these tests switch the archive-flag record off; the incremental
    // test gives a real path instead.
    bf.ArchiveFlags().SetRecordPath("");
    // Every reported error is kept in order with its code and text, so tests can check both, and
    // can check that an abort reported none.
    bf.OnError = [this](TBackupFile&, int32_t code, const std::string& text) {
      errors.emplace_back(code, text);
    };
  }
};

// Entry names are the real path in lower case; expected listings and stored names are built with
// this.
std::string Entry(const std::string& realPath) { return LowerCase(realPath); }

TEST(BackupLayout, OneEmptyFileIsHeaderEntryEmptyMemberAndEndMarker) {
  // With an 8-character name (c:\a.txt on the system the format comes from) this is 41 bytes.
  ScratchDir dir;
  std::string file = dir / "A.TXT";
  WriteFile(file, {});
  SetLocalMTime(file, 2024, 3, 5, 14, 22, 36);
  Component c;
  c.bf.SetBackupTitle("T");
  c.bf.SetSaveFileID(false);
  // SetSaveFileID(false) leaves out the file-list member, so the entry for A.TXT is the first one.
  ASSERT_TRUE(c.bf.Backup({file}, dir / "out.qxb"));

  std::string name = Entry(file);
  // Packed local modification time: 2024 − 1980 = 44 in the top bits, then month 3, day 5, hour
  // 14, minute 22, and 36 seconds halved to 18, because the seconds field only holds two-second
  // steps.
  int32_t date = (44 << 25) | (3 << 21) | (5 << 16) | (14 << 11) | (22 << 5) | 18;
  ArchiveBytes expected;
  // The expected bytes in order: header with title "T", total size 0 and file count 1, the
  // lower-cased name, the packed date, the member signature, a zero chunk size, then the end
  // marker.
  expected.Header("T", 0, 1).Str(name).Int(date).Signature().Int(0).End();
  Bytes actual = ReadFile(dir / "out.qxb");
  EXPECT_EQ(actual, expected.Data());
  // Everything except the name takes a fixed 33 bytes, so only the name length changes the size.
  EXPECT_EQ(actual.size(), 33 + name.size());
  // An empty input gives a rate of 0.
  EXPECT_EQ(c.bf.CompressionRate(), 0);
  EXPECT_TRUE(c.errors.empty());
}

TEST(BackupLayout, FortyThousandBytesMakeThreeChunksAndRestoreKeepsTheDate) {
  ScratchDir dir;
  std::string file = dir / "src/Data.bin";
  Bytes data = TextBytes(40000);
  WriteFile(file, data);
  SetLocalMTime(file, 2023, 11, 30, 8, 15, 42);
  Component c;
  c.bf.SetSaveFileID(false);
  ASSERT_TRUE(c.bf.Backup({file}, dir / "a.qxb"));

  ParsedArchive parsed = ParseArchive(ReadFile(dir / "a.qxb"));
  EXPECT_EQ(parsed.totalSize, 40000);
  EXPECT_EQ(parsed.fileCount, 1);
  ASSERT_EQ(parsed.entries.size(), 1u);
  ASSERT_TRUE(parsed.endMarker);
  std::vector<size_t> inputs;
  for (const auto& chunk : parsed.entries[0].chunks) {
    EXPECT_GT(chunk.size, 0);
    inputs.push_back(chunk.inputBytes);
  }
  // Each chunk takes at most 16384 input bytes: 40000 = 16384 + 16384 + 7232.
  EXPECT_EQ(inputs, (std::vector<size_t>{16384, 16384, 7232}));
  // The chunks, inflated and joined, give back the exact input.
  EXPECT_EQ(parsed.entries[0].data, data);

  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "out"));
  EXPECT_EQ(c.bf.ProcessedFiles(), 1);
  EXPECT_EQ(c.bf.FileCount(), 1);
  // Stored names are lower case, so Data.bin comes back as data.bin.
  EXPECT_EQ(ReadFile(dir / "out/data.bin"), data);
  // Compared after packing, because the archive keeps the time only in two-second steps; 42
  // seconds is stored as 21 steps and restored exactly.
  EXPECT_EQ(PackDosDate(MTime(dir / "out/data.bin")), PackDosDate(MTime(file)));
}

// One row per input size for the incompressible-data suite.
struct RateCase {
  size_t size;
  int storedChunks;  // chunks whose zlib stream did not fit in 16384 bytes
  int rate;          // 100 - (4 + chunks × 4 + payloads) × 100 / size, in integer division
};

class IncompressibleData : public ::testing::TestWithParam<RateCase> {};

TEST_P(IncompressibleData, GrowsAndFullChunksAreStoredUnchanged) {
  // A short random file still fits its (longer) zlib stream in the output area; a full chunk
  // does not, and is stored with a negative size.
  ScratchDir dir;
  std::string file = dir / "noise.bin";
  // Seed 7 makes the random data the same on every run.
  WriteFile(file, RandomBytes(GetParam().size, 7));
  Component c;
  c.bf.SetSaveFileID(false);
  // Even at the highest level random bytes do not shrink.
  c.bf.SetCompressionLevel(TCompressionLevel::clMax);
  ASSERT_TRUE(c.bf.Backup({file}, dir / "a.qxb"));
  ParsedArchive parsed = ParseArchive(ReadFile(dir / "a.qxb"));
  ASSERT_EQ(parsed.entries.size(), 1u);
  int stored = 0;
  // Starts at 4 and adds 4 plus the payload for each chunk, the same sum as the formula in
  // RateCase.
  int64_t written = 4;
  for (const auto& chunk : parsed.entries[0].chunks) {
    // A negative chunk size marks a chunk stored without compression.
    stored += chunk.size < 0;
    written += 4 + static_cast<int64_t>(chunk.Payload());
  }
  EXPECT_EQ(stored, GetParam().storedChunks);
  // ArchiveBytesWritten must equal exactly this sum, so the header, name and date bytes are not
  // part of it.
  EXPECT_EQ(c.bf.ArchiveBytesWritten(), written);
  EXPECT_GT(written, static_cast<int64_t>(GetParam().size));
  EXPECT_EQ(c.bf.CompressionRate(), GetParam().rate);
}

// Worked row: for 3 × 16384 all three chunks are stored, written = 4 + 3 × (4 + 16384) = 49168,
// and 49168 × 100 / 49152 = 100 in integer division, so the rate is 0 although the archive grew;
// for 100 bytes, -19 means 119 bytes were counted.
INSTANTIATE_TEST_SUITE_P(Rates, IncompressibleData,
                         ::testing::Values(RateCase{100, 0, -19}, RateCase{300, 0, -6},
                                           RateCase{3 * 16384, 3, 0},
                                           RateCase{16384 + 100, 1, 0}));

// Without SetSaveFileID(false) a FILE:LIST member comes first, holding one line per stored file.
TEST(BackupLayout, FileListMemberComesFirstWithDateAndSizeLines) {
  ScratchDir dir;
  WriteFile(dir / "One.txt", TextBytes(10));
  WriteFile(dir / "two.TXT", TextBytes(2000));
  Component c;
  c.bf.SetBackupTitle("Ledgerlark");
  // "*.txt" also matches "two.TXT", so the pattern is matched without regard to case.
  ASSERT_TRUE(c.bf.Backup({dir / "*.txt"}, dir / "a.qxb"));
  ParsedArchive parsed = ParseArchive(ReadFile(dir / "a.qxb"));
  ASSERT_EQ(parsed.entries.size(), 3u);
  EXPECT_EQ(parsed.entries[0].name, "FILE:LIST");
  std::string list(parsed.entries[0].data.begin(), parsed.entries[0].data.end());
  std::string expected;
  for (const char* n : {"One.txt", "two.TXT"}) {
    // Each line is the entry name, a tab, the packed date in decimal, '=', the size in bytes, then
    // CRLF.
    expected += Entry(dir / n) + "\t" + std::to_string(PackDosDate(MTime(dir / n))) + "=" +
                std::to_string(fs::file_size(dir / n)) + "\r\n";
  }
  EXPECT_EQ(list, expected);
  EXPECT_EQ(parsed.fileCount, 2);
  // The header total counts the list member too: 10 + 2000 file bytes plus the list length.
  EXPECT_EQ(parsed.totalSize, int32_t(2010 + list.size()));

  std::vector<std::string> lines;
  std::string title;
  // GetArchiveInfo returns the list lines without their CRLF and sets FileCount from the archive.
  ASSERT_TRUE(c.bf.GetArchiveInfo(dir / "a.qxb", &lines, title));
  EXPECT_EQ(title, "Ledgerlark");
  EXPECT_EQ(c.bf.FileCount(), 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + "\r\n" + lines[1] + "\r\n", expected);
  // The file list is never restored.
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "out"));
  // ProcessedFiles is 2: the list member is neither counted nor written out.
  EXPECT_EQ(c.bf.ProcessedFiles(), 2);
  EXPECT_FALSE(fs::exists(dir / "out/FILE:LIST"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

TEST(BackupVolumes, SplitAtMaxSizeAndRestoreAsksForEachInTurn) {
  ScratchDir dir;
  Bytes data = RandomBytes(200000, 3);
  WriteFile(dir / "big.bin", data);
  Component c;
  c.bf.SetSaveFileID(false);
  // At most 50000 bytes per volume; 200000 random bytes cannot shrink, so at least three more
  // volumes are needed.
  c.bf.SetMaxSize(50000);
  std::vector<int> asked;
  // The handler only records the number; leaving the bool untouched lets the backup go on.
  c.bf.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool&) { asked.push_back(disk); };
  ASSERT_TRUE(c.bf.Backup({dir / "big.bin"}, dir / "Set.qxb"));
  ASSERT_GE(asked.size(), 3u);
  for (size_t i = 0; i < asked.size(); ++i) {
    // Volumes are asked for in order, starting with disk 2.
    EXPECT_EQ(asked[i], int(i) + 2);
    std::string volume = VolumeFileName(dir / "Set.qxb", asked[i]);
    ASSERT_TRUE(fs::exists(volume)) << volume;
    EXPECT_LE(fs::file_size(volume), 50000u);
  }
  EXPECT_TRUE(fs::exists(dir / "Set.002"));
  EXPECT_TRUE(fs::exists(dir / "Set.003"));
  // The first volume also stays within the limit.
  EXPECT_LE(fs::file_size(dir / "Set.qxb"), 50000u);
  ParsedArchive first = ParseArchive(ReadFile(dir / "Set.qxb"));
  ASSERT_EQ(first.entries.size(), 2u);
  // The second entry of the first volume is a NEXT:DISK002 marker pointing on to the next volume.
  EXPECT_EQ(first.entries[1].name, "NEXT:DISK002");

  std::vector<int> restoreAsked;
  c.bf.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool&) { restoreAsked.push_back(disk); };
  // Opened as SET.QXB while the files are named Set.*, so the archive and its volumes are found
  // regardless of case.
  ASSERT_TRUE(c.bf.Restore(dir / "SET.QXB", dir / "out"));
  // Restore asks for the same volumes in the same order as the backup created them.
  EXPECT_EQ(restoreAsked, asked);
  EXPECT_EQ(ReadFile(dir / "out/big.bin"), data);
  EXPECT_EQ(c.bf.ProcessedFiles(), 1);
}

TEST(BackupVolumes, CancelledVolumeQuestionAbortsWithoutEndMarker) {
  ScratchDir dir;
  WriteFile(dir / "big.bin", RandomBytes(100000, 5));
  Component c;
  c.bf.SetSaveFileID(false);
  c.bf.SetMaxSize(50000);
  std::vector<std::string> prompts;
  // With no OnNeedDisk handler the volume question goes through this UI hook; returning false
  // means Cancel.
  c.bf.Ui().AskOkCancel = [&](const std::string& text) {
    prompts.push_back(text);
    return false;
  };
  EXPECT_FALSE(c.bf.Backup({dir / "big.bin"}, dir / "a.qxb"));
  EXPECT_EQ(prompts, std::vector<std::string>{"Please insert disk 2 and click OK to continue."});
  // Nothing is created for the refused volume.
  EXPECT_FALSE(fs::exists(dir / "a.002"));
  EXPECT_TRUE(c.errors.empty());  // an abort is no error
  ParsedArchive parsed = ParseArchive(ReadFile(dir / "a.qxb"));
  // The first volume is left as far as it was written, without the end marker.
  EXPECT_FALSE(parsed.endMarker);
}

TEST(BackupVolumes, MaxSizeWithoutRoomForAChunkIsRefused) {
  ScratchDir dir;
  WriteFile(dir / "f.bin", TextBytes(100));
  // Too small (1), only 100 bytes above one chunk's 16384, and negative: each is refused with
  // error 4.
  for (int32_t size : {1, 16484, -5}) {
    // A fresh component per size, so the error list holds only that size's error.
    Component c;
    c.bf.SetMaxSize(size);
    EXPECT_FALSE(c.bf.Backup({dir / "f.bin"}, dir / "a.qxb")) << size;
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0], std::make_pair(4, std::string("Cannot write to archive")));
  }
}


TEST(BackupVolumes, ArchiveInfoFollowsAFileListThatSpansVolumes) {
  ScratchDir dir;
  // Enough files that the list member alone is longer than one volume's room.
  for (int i = 0; i < 400; ++i) {
    WriteText(dir / ("files/a_rather_long_file_name_for_the_list_" + std::to_string(i) + ".txt"),
              "line " + std::to_string(i));
  }
  Component c;
  // 20000 bytes per volume and no compression, so the 400-line list cannot fit in one volume.
  c.bf.SetMaxSize(20000);
  c.bf.SetCompressionLevel(TCompressionLevel::clNone);
  // An empty handler answers every volume question with go on.
  c.bf.OnNeedDisk = [](TBackupFile&, uint16_t, bool&) {};
  ASSERT_TRUE(c.bf.Backup({dir / "files/*.txt"}, dir / "v.qxb"));
  ASSERT_TRUE(fs::exists(dir / "v.002"));
  std::vector<std::string> lines;
  std::string title;
  ASSERT_TRUE(c.bf.GetArchiveInfo(dir / "v.qxb", &lines, title));
  // The info reader follows the list member into the next volume to collect all 400 lines.
  EXPECT_EQ(lines.size(), 400u);
  EXPECT_EQ(c.bf.FileCount(), 400);
  // Test reads across the volumes as well and counts each of the 400 files.
  EXPECT_TRUE(c.bf.Test(dir / "v.qxb"));
  EXPECT_EQ(c.bf.ProcessedFiles(), 400);
}

// ---- Restore modes ----

enum class TargetState { Missing, Older, Newer };

// One row: the mode, what exists at the target beforehand, and whether the archived file must end
// up there.
struct ModeCase {
  TRestoreMode mode;
  TargetState state;
  bool restored;
};

class RestoreModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RestoreModes, DecideWhetherTheTargetIsWritten) {
  const ModeCase& tc = GetParam();
  ScratchDir dir;
  WriteText(dir / "src/report.txt", "archived");
  // The archived copy is dated 2020; an existing target is made one year older or newer.
  SetLocalMTime(dir / "src/report.txt", 2020, 6, 15, 12, 0, 0);
  Component c;
  c.bf.SetSaveFileID(false);
  ASSERT_TRUE(c.bf.Backup({dir / "src/report.txt"}, dir / "a.qxb"));
  if (tc.state != TargetState::Missing) {
    WriteText(dir / "out/report.txt", "present");
    int year = tc.state == TargetState::Older ? 2019 : 2021;
    SetLocalMTime(dir / "out/report.txt", year, 6, 15, 12, 0, 0);
  }
  c.bf.SetRestoreMode(tc.mode);
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "out"));
  // ProcessedFiles is 1 only when the file was written.
  EXPECT_EQ(c.bf.ProcessedFiles(), tc.restored ? 1 : 0);
  std::string content;
  if (fs::exists(dir / "out/report.txt")) {
    Bytes b = ReadFile(dir / "out/report.txt");
    content.assign(b.begin(), b.end());
  }
  std::string before = tc.state == TargetState::Missing ? "" : "present";
  // A skipped restore leaves the target exactly as it was, or absent.
  EXPECT_EQ(content, tc.restored ? "archived" : before);
}

using M = TRestoreMode;
using S = TargetState;
// rmAll always writes; rmNoOverwrite writes only where nothing exists; rmNewer writes unless the
// target is newer; rmExisting writes only over an existing file; rmExistingNewer writes only over
// an existing, older file.
INSTANTIATE_TEST_SUITE_P(
    AllModes, RestoreModes,
    ::testing::Values(ModeCase{M::rmAll, S::Missing, true}, ModeCase{M::rmAll, S::Older, true},
                      ModeCase{M::rmAll, S::Newer, true},
                      ModeCase{M::rmNoOverwrite, S::Missing, true},
                      ModeCase{M::rmNoOverwrite, S::Older, false},
                      ModeCase{M::rmNoOverwrite, S::Newer, false},
                      ModeCase{M::rmNewer, S::Missing, true}, ModeCase{M::rmNewer, S::Older, true},
                      ModeCase{M::rmNewer, S::Newer, false},
                      ModeCase{M::rmExisting, S::Missing, false},
                      ModeCase{M::rmExisting, S::Older, true},
                      ModeCase{M::rmExisting, S::Newer, true},
                      ModeCase{M::rmExistingNewer, S::Missing, false},
                      ModeCase{M::rmExistingNewer, S::Older, true},
                      ModeCase{M::rmExistingNewer, S::Newer, false}));

TEST(Restore, ReplacesTheTargetWhoseNameDiffersOnlyInCase) {
  ScratchDir dir;
  WriteText(dir / "src/Database.qdb", "new data");
  WriteText(dir / "app/Database.qdb", "old data");
  ::chmod((dir / "app/Database.qdb").c_str(), 0640);
  Component c;
  // The program names the file in capitals; the real file is still found.
  ASSERT_TRUE(c.bf.Backup({dir / "SRC/DATABASE.QDB"}, dir / "a.qxb"));
  EXPECT_EQ(c.bf.FileCount(), 1);
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "app"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "app")) names.push_back(e.path().filename());
  // Replaced in place: no second file differing only in case appears beside it.
  EXPECT_EQ(names, std::vector<std::string>{"Database.qdb"});
  Bytes b = ReadFile(dir / "app/Database.qdb");
  EXPECT_EQ(std::string(b.begin(), b.end()), "new data");
  EXPECT_EQ(fs::status(dir / "app/Database.qdb").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Restore, FullPathKeepsTheStoredFoldersBelowTheTarget) {
  ScratchDir dir;
  WriteText(dir / "src/Sub/x.txt", "x");
  Component c;
  ASSERT_TRUE(c.bf.Backup({dir / "src/sub/x.txt"}, dir / "a.qxb"));
  // With full path, the whole stored name is placed under the target folder.
  c.bf.SetRestoreFullPath(true);
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "out"));
  std::string stored = Entry(dir / "src/Sub/x.txt");
  // The stored name is the lower-cased absolute path, so the file lands at out followed by that
  // path.
  EXPECT_TRUE(fs::exists(dir / "out" + stored)) << stored;
}

TEST(Restore, EventsMayRenameOrRefuseAndSeeTheOpenStream) {
  ScratchDir dir;
  WriteText(dir / "a.txt", "A");
  WriteText(dir / "b.txt", "B");
  Component c;
  ASSERT_TRUE(c.bf.Backup({dir / "*.txt"}, dir / "x.qxb"));
  std::vector<std::string> restored;
  // The target name is passed by reference: a new absolute name sends the file there, and setting
  // doRestore to false skips it.
  c.bf.OnRestoreFile = [&](TBackupFile&, std::string& name, int32_t, bool& doRestore) {
    if (name.ends_with("a.txt")) name = dir / "out/renamed.txt";
    if (name.ends_with("b.txt")) doRestore = false;
  };
  // Called after the file is written, with its stream still open; its size is the one-byte
  // content.
  c.bf.OnFileRestored = [&](TBackupFile&, std::string& name, TFileStream& stream) {
    restored.push_back(name);
    EXPECT_EQ(stream.Size(), 1);
  };
  ASSERT_TRUE(c.bf.Restore(dir / "x.qxb", dir / "out"));
  EXPECT_EQ(restored, std::vector<std::string>{dir / "out/renamed.txt"});
  // The refused file does not count as processed.
  EXPECT_EQ(c.bf.ProcessedFiles(), 1);
  EXPECT_FALSE(fs::exists(dir / "out/b.txt"));
}

TEST(Restore, WithoutTargetFolderEachEntryGoesToItsStoredName) {
  ScratchDir dir;
  WriteText(dir / "data/Ledger.txt", "v1");
  Component c;
  ASSERT_TRUE(c.bf.Backup({dir / "data/ledger.txt"}, dir / "a.qxb"));
  // The file changes after the backup, so the restore must bring "v1" back.
  WriteText(dir / "data/Ledger.txt", "v2");
  std::vector<int> percents;
  c.bf.OnProgress = [&](TBackupFile&, const std::string&, int p, bool&) { percents.push_back(p); };
  // An empty target folder sends each entry to its own stored name.
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", ""));
  Bytes b = ReadFile(dir / "data/Ledger.txt");
  // The stored name is lower case, yet the existing Ledger.txt is the file replaced.
  EXPECT_EQ(std::string(b.begin(), b.end()), "v1");
  // No ".qxb-part" file is left beside the target.
  EXPECT_FALSE(fs::exists(dir / "data/ledger.txt.qxb-part"));
  ASSERT_FALSE(percents.empty());
  // The last progress report is 100.
  EXPECT_EQ(percents.back(), 100);
}

TEST(Restore, PartFilesOfAnUnfinishedRestoreAreRemovedUnlessInUseAndLinksAreNotFollowed) {
  ScratchDir dir;
  WriteText(dir / "src/Ledger.txt", "v1");
  Component c;
  ASSERT_TRUE(c.bf.Backup({dir / "src/ledger.txt"}, dir / "a.qxb"));
  // Names are stored in lower case: the file comes back as "ledger.txt".
  const std::string base = dir / "out/ledger.txt";
  // Leftover part names for this target, as an interrupted restore would leave them.
  WriteText(base + ".qxb-part", "left by a killed restore");
  WriteText(base + ".qxb-part2", "left as well");
  WriteText(base + ".qxb-part3", "being written");
  WriteText(dir / "victim.txt", "keep");
  // A part name that is a symbolic link to a file outside the target folder.
  fs::create_symlink(dir / "victim.txt", base + ".qxb-part1");
  int held = ::open((base + ".qxb-part3").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  // An exclusive flock marks part3 as in use by another holder.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "out"));
  ::close(held);
  Bytes b = ReadFile(base);
  EXPECT_EQ(std::string(b.begin(), b.end()), "v1");
  // Unlocked leftovers are deleted.
  EXPECT_FALSE(fs::exists(base + ".qxb-part"));
  EXPECT_FALSE(fs::exists(base + ".qxb-part2"));
  // The locked one is left alone.
  EXPECT_TRUE(fs::exists(base + ".qxb-part3"));
  // The link itself stays, and the file it points at is neither removed nor overwritten.
  EXPECT_TRUE(fs::is_symlink(base + ".qxb-part1"));
  Bytes v = ReadFile(dir / "victim.txt");
  EXPECT_EQ(std::string(v.begin(), v.end()), "keep");
}

TEST(Restore, TestReadsEveryMemberAndWritesNothing) {
  ScratchDir dir;
  ArchiveBytes a;
  // The header declares 2 files; the second member holds 8 bytes that are not a zlib stream.
  a.Header("t", 40, 2)
      .Entry("/d/good.txt", 0, TextBytes(20))
      .Str("/d/bad.txt").Int(0).Signature().Int(8).Raw("notzlib!").Int(0)
      .End();
  a.Save(dir / "t.qxb");
  Component c;
  EXPECT_FALSE(c.bf.Test(dir / "t.qxb"));
  // The good member counts; the damaged one fails with error 6.
  EXPECT_EQ(c.bf.ProcessedFiles(), 1);
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].first, 6);
  // Test writes nothing: the scratch root still holds only the archive.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 1);
}

// ---- File specifications ----

TEST(FileSpecs, ArchiveIsNotStoredInItself) {
  // An older file whose name matches the archive's apart from case sits in the folder being backed
  // up; it is left out along with the archive itself.
  ScratchDir dir;
  WriteText(dir / "data/a.txt", "a");
  WriteText(dir / "data/Backup.QXB", "an older archive");
  Component c;
  ASSERT_TRUE(c.bf.Backup({dir / "data/*.*"}, dir / "data/backup.qxb"));
  // Only a.txt is stored.
  EXPECT_EQ(c.bf.FileCount(), 1);
  std::vector<std::string> lines;
  std::string title;
  ASSERT_TRUE(c.bf.GetArchiveInfo(dir / "data/backup.qxb", &lines, title));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(Entry(dir / "data/a.txt") + "\t"));
}

TEST(FileSpecs, SubfolderSwitchListsSubfoldersFirstAndSkipsDuplicates) {
  ScratchDir dir;
  for (const char* f : {"root/a.txt", "root/Sub1/b.txt", "root/Sub1/deeper/c.txt",
                        "root/sub2/d.txt", "root/sub2/skip.doc"}) {
    WriteText(dir / f, f);
  }
  TFileListBuilder builder("", nullptr);
  // " /S" after the pattern adds subfolders; *.TXT also matches .txt names, and skip.doc stays
  // out.
  builder.Add(dir / "root/*.TXT /S");
  // A second spec naming an already listed file, in other case, adds nothing.
  builder.Add(dir / "root/A.txt");  // already listed
  std::vector<std::string> names;
  for (const auto& f : builder.Files()) names.push_back(f.realPath.substr(dir.Root().string().size()));
  // Deeper folders come before their parents, and the starting folder's own files come last.
  EXPECT_EQ(names, (std::vector<std::string>{"/root/Sub1/deeper/c.txt", "/root/Sub1/b.txt",
                                             "/root/sub2/d.txt", "/root/a.txt"}));
  // The entry name is the real path in lower case.
  EXPECT_EQ(builder.Files()[0].entryName, Entry(dir / "root/Sub1/deeper/c.txt"));
}

TEST(FileSpecs, SlashInsideAPathIsNoSubfolderSwitch) {
  ScratchDir dir;
  WriteText(dir / "srv/s/x.txt", "x");
  WriteText(dir / "srv/s/deep/y.txt", "y");
  TFileListBuilder builder("", nullptr);
  // "/s" here is a folder in the path, not a switch, so only x.txt is listed and deep/y.txt is
  // not.
  builder.Add(dir / "srv/s/*.txt");
  ASSERT_EQ(builder.Files().size(), 1u);
}

// ---- Progress, abort and shrinking files ----

TEST(Progress, RunsFromZeroToHundredAndAbortLeavesNoEndMarker) {
  ScratchDir dir;
  WriteFile(dir / "f.bin", TextBytes(100000));
  Component c;
  std::vector<int> seen;
  c.bf.OnProgress = [&](TBackupFile&, const std::string&, int percent, bool&) {
    seen.push_back(percent);
  };
  // 100000 bytes make several chunks, so at least three reports arrive.
  ASSERT_TRUE(c.bf.Backup({dir / "f.bin"}, dir / "a.qxb"));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  // Reports never go backwards.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  int calls = 0;
  c.bf.OnProgress = [&](TBackupFile&, const std::string& name, int, bool& cont) {
    // Reports with an empty name are ignored; the second report for the file sets cont to false,
    // which aborts.
    if (!name.empty() && ++calls == 2) cont = false;
  };
  EXPECT_FALSE(c.bf.Backup({dir / "f.bin"}, dir / "b.qxb"));
  // An aborted backup ends without the end marker.
  EXPECT_FALSE(ParseArchive(ReadFile(dir / "b.qxb")).endMarker);
  // Restoring the cut archive stops with an error and leaves no partial file.
  c.bf.OnProgress = nullptr;
  EXPECT_FALSE(c.bf.Restore(dir / "b.qxb", dir / "out"));
  EXPECT_NE(c.bf.ErrorCode(), 0);
  // The failed restore leaves no partial file.
  EXPECT_FALSE(fs::exists(dir / "out/f.bin"));
}

TEST(Progress, FileThatShrinksWhileStoredEndsItsMember) {
  ScratchDir dir;
  Bytes data = TextBytes(50000);
  WriteFile(dir / "grow.log", data);
  Component c;
  c.bf.SetSaveFileID(false);
  bool cut = false;
  // On the first report for the file, it is cut to 20000 bytes while being read.
  c.bf.OnProgress = [&](TBackupFile&, const std::string& name, int, bool&) {
    if (!name.empty() && !cut) {
      cut = true;
      fs::resize_file(dir / "grow.log", 20000);
    }
  };
  // The backup still succeeds; the member ends where the file ended.
  ASSERT_TRUE(c.bf.Backup({dir / "grow.log"}, dir / "a.qxb"));
  c.bf.OnProgress = nullptr;
  ASSERT_TRUE(c.bf.Restore(dir / "a.qxb", dir / "out"));
  // Only the first 20000 bytes come back.
  EXPECT_EQ(ReadFile(dir / "out/grow.log"), Bytes(data.begin(), data.begin() + 20000));
}

// ---- Errors ----

TEST(Errors, TemporaryListFileThatCannotBeCreatedIsError7) {
  ScratchDir dir;
  WriteText(dir / "f.txt", "x");
  Component c;
  // The file IDs go to a temporary file in this folder, which does not exist.
  c.bf.SetTempFolder(dir / "missing/folder");
  EXPECT_FALSE(c.bf.Backup({dir / "f.txt"}, dir / "a.qxb"));
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0],
            std::make_pair(7, std::string("Cannot create temporary file to save the file IDs")));
}

TEST(Errors, ArchiveThatCannotBeCreatedIsError4AndGoesToTheErrorBoxWithoutHandler) {
  ScratchDir dir;
  WriteText(dir / "f.txt", "x");
  TBackupFile bf;
  bf.ArchiveFlags().SetRecordPath("");
  std::vector<std::string> boxes;
  // Without an OnError handler the error text goes to the UI error box.
  bf.Ui().ShowError = [&](const std::string& text) { boxes.push_back(text); };
  EXPECT_FALSE(bf.Backup({dir / "f.txt"}, dir / "no/such/folder/a.qxb"));
  EXPECT_EQ(bf.ErrorCode(), 4);
  EXPECT_EQ(boxes, std::vector<std::string>{"Cannot write to archive"});
  // Busy is cleared even when the backup fails.
  EXPECT_FALSE(bf.Busy());
}

TEST(Errors, MissingArchiveRestoresNothingAndInfoIsEmpty) {
  ScratchDir dir;
  Component c;
  // A missing archive fails without calling OnError.
  EXPECT_FALSE(c.bf.Restore(dir / "none.qxb", dir / "out"));
  std::string title = "stale";
  std::vector<std::string> lines{"stale"};
  EXPECT_FALSE(c.bf.GetArchiveInfo(dir / "none.qxb", &lines, title));
  // Info outputs are cleared first, so stale values do not survive a failure.
  EXPECT_EQ(title, "");
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(c.bf.FileCount(), 0);
  EXPECT_TRUE(c.errors.empty());
}

// ---- Archive flags (incremental backups) ----

TEST(ArchiveFlags, IncrementalStoresOnlyFilesChangedSinceTheLastBackup) {
  ScratchDir dir;
  WriteText(dir / "a.txt", "a");
  WriteText(dir / "b.txt", "b");
  Component c;
  // The record is kept in this file so another component can read it.
  c.bf.ArchiveFlags().SetRecordPath(dir / "state/flags");
  c.bf.SetSetArchiveFlag(false);
  c.bf.SetBackupMode(TBackupMode::bmIncremental);
  // Choosing incremental mode makes SetArchiveFlag() report true even though it was switched off
  // just before.
  EXPECT_TRUE(c.bf.SetArchiveFlag());
  ASSERT_TRUE(c.bf.Backup({dir / "*.txt"}, dir / "1.qxb"));
  // First run: no record exists yet, so both files are stored.
  EXPECT_EQ(c.bf.FileCount(), 2);
  ASSERT_TRUE(c.bf.Backup({dir / "*.txt"}, dir / "2.qxb"));
  // Second run: nothing changed, so nothing is stored.
  EXPECT_EQ(c.bf.FileCount(), 0);
  WriteText(dir / "b.txt", "bb");
  // A second component reads the same record.
  Component other;
  other.bf.ArchiveFlags().SetRecordPath(dir / "state/flags");
  other.bf.SetBackupMode(TBackupMode::bmIncremental);
  ASSERT_TRUE(other.bf.Backup({dir / "*.txt"}, dir / "3.qxb"));
  // The other component reads the same record: only the changed b.txt is stored.
  EXPECT_EQ(other.bf.FileCount(), 1);
}

// ---- Streams ----

TEST(Streams, StreamNameWritesToAndReadsFromTheGivenStreams) {
  ScratchDir dir;
  Bytes data = TextBytes(30000);
  WriteFile(dir / "f.bin", data);
  TMemoryStream memory;
  Component c;
  c.bf.SetBackupTitle("mem");
  c.bf.SetOutputStream(&memory);
  // One memory stream serves as output for the backup and as input for the reads that follow.
  c.bf.SetInputStream(&memory);
  // ":STREAM" as the archive name means the set streams, not a file.
  ASSERT_TRUE(c.bf.Backup({dir / "f.bin"}, ":STREAM"));
  EXPECT_FALSE(fs::exists(":STREAM"));
  std::string title;
  // Info accepts a null list pointer when only the title is wanted.
  ASSERT_TRUE(c.bf.GetArchiveInfo(":STREAM", nullptr, title));
  EXPECT_EQ(title, "mem");
  ASSERT_TRUE(c.bf.Restore(":STREAM", dir / "out"));
  EXPECT_EQ(ReadFile(dir / "out/f.bin"), data);
}

}  // namespace
}  // namespace ll::archive
