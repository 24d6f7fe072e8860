// Damaged, hostile and foreign input: every case ends with an error, never a crash, a hang, a
// huge allocation or a file outside the target folder.
#include <gtest/gtest.h>

#include "archive/backup_file.h"
#include "archive/entry_names.h"
#include "archive_test_support.h"

namespace ll::archive {
namespace {

using namespace ll::archive::testing;

// How one restore attempt ended: whether ll::Exception was thrown and its message, the return
// value, and the last reported error code.
struct Outcome {
  bool threw = false;
  std::string message;
  bool result = false;
  int32_t code = 0;
};

// Restores with a fresh component, catching ll::Exception so tests can tell a thrown failure from
// a reported one; Busy must be clear either way.
Outcome RestoreInto(const std::string& archive, const std::string& folder, bool fullPath = false,
                    TRestoreMode mode = TRestoreMode::rmAll) {
  TBackupFile bf;
  bf.ArchiveFlags().SetRecordPath("");
  bf.SetRestoreFullPath(fullPath);
  bf.SetRestoreMode(mode);
  Outcome o;
  // Only the last reported code is kept.
  bf.OnError = [&](TBackupFile&, int32_t code, const std::string&) { o.code = code; };
  try {
    o.result = bf.Restore(archive, folder);
  } catch (const ll::Exception& e) {
    o.threw = true;
    o.message = e.what();
  }
  EXPECT_FALSE(bf.Busy());
  return o;
}

// Counts regular files below root; errors go into ec, so a missing folder gives 0 instead of
// throwing.
size_t FilesUnder(const fs::path& root) {
  size_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) ++n;
  }
  return n;
}

// ---- Refused names ----

struct NameCase {
  // The name as stored in the archive.
  const char* stored;
  bool fullPath;
  const char* expected;  // relative to the target folder; nullptr = refused
};

class TargetNames : public ::testing::TestWithParam<NameCase> {};

// RestoreTargetName only maps a stored name to a path under "/t/"; it writes nothing.
TEST_P(TargetNames, StayInsideTheTargetFolder) {
  const NameCase& tc = GetParam();
  std::string target;
  bool ok = RestoreTargetName(tc.stored, "/t/", tc.fullPath, &target);
  if (tc.expected == nullptr) {
    // On refusal, whatever target was produced is printed with the failure.
    EXPECT_FALSE(ok) << target;
  } else {
    ASSERT_TRUE(ok);
    EXPECT_EQ(target, std::string("/t/") + tc.expected);
  }
}

// Backslashes count as separators and drive letters are dropped: "c:\\data\\database.qdb" becomes
// /t/data/database.qdb with full path and /t/database.qdb without; "." parts vanish. Names
// climbing with "..", server shares, drive-relative "c:evil", a drive in mid-path and names ending
// in a separator are refused.
INSTANTIATE_TEST_SUITE_P(
    Names, TargetNames,
    ::testing::Values(NameCase{"c:\\data\\database.qdb", false, "database.qdb"},
                      NameCase{"/home/ann/database.qdb", false, "database.qdb"},
                      NameCase{"c:\\data\\database.qdb", true, "data/database.qdb"},
                      NameCase{"/home/ann/x.txt", true, "home/ann/x.txt"},
                      NameCase{"rel\\.\\x.txt", true, "rel/x.txt"},
                      NameCase{"..", false, nullptr}, NameCase{"dir/", false, nullptr},
                      NameCase{"c:\\..\\evil.txt", true, nullptr},
                      NameCase{"../evil.txt", true, nullptr},
                      NameCase{"/a/../../evil.txt", true, nullptr},
                      NameCase{"\\\\server\\share\\x", true, nullptr},
                      NameCase{"//server/x", true, nullptr}, NameCase{"c:evil", true, nullptr},
                      NameCase{"/a/d:/x", true, nullptr}, NameCase{"/", true, nullptr},
                      // No file name: a folder alone is refused, never restored as a file.
                      NameCase{"sub/", true, nullptr}, NameCase{"/a/sub/", true, nullptr},
                      NameCase{"c:\\sub\\", true, nullptr}, NameCase{"sub/.", true, nullptr},
                      NameCase{"sub/", false, nullptr}));

TEST(TargetNamesWithoutFolder, AreTheStoredNamesUnlessTheyClimb) {
  std::string target;
  // With no folder, a plain absolute name is used as it stands.
  ASSERT_TRUE(RestoreTargetName("/var/tmp/x.txt", "", false, &target));
  EXPECT_EQ(target, "/var/tmp/x.txt");
  EXPECT_FALSE(RestoreTargetName("/var/../etc/x", "", false, &target));
  // A drive-letter name cannot be used without a folder and is refused.
  EXPECT_FALSE(RestoreTargetName("c:\\x.txt", "", false, &target));
  EXPECT_FALSE(RestoreTargetName("sub/", "", false, &target));
  EXPECT_FALSE(RestoreTargetName("/var/tmp/", "", false, &target));
}

// An entry named after a folder is reported with error 8 and restores nothing, with and
// without full paths; the entries around it are restored.
TEST(HostileNames, AnEntryWithoutAFileNameIsRefused) {
  for (bool fullPath : {false, true}) {
    SCOPED_TRACE(fullPath);
    ScratchDir dir;
    ArchiveBytes a;
    // The folder-named entry comes before a good one, so the restore must go on past the refusal.
    a.Header("t", 4, 2).Entry("sub/", 0, {'x', 'y'}).Entry("/k/keep.txt", 0, {'o', 'k'}).End();
    a.Save(dir / "s.qxb");
    fs::create_directories(dir / "out");
    Outcome o = RestoreInto(dir / "s.qxb", dir / "out", fullPath);
    EXPECT_FALSE(o.threw);
    EXPECT_FALSE(o.result);
    // The refusal is reported as error 8 and makes the overall result false.
    EXPECT_EQ(o.code, 8);
    EXPECT_FALSE(fs::exists(dir / "out/sub"));
    // Without full path only the file name is kept.
    EXPECT_EQ(ReadFile(dir / (fullPath ? "out/k/keep.txt" : "out/keep.txt")), (Bytes{'o', 'k'}));
  }
}

TEST(HostileNames, AreRefusedWhileTheOtherEntriesAreRestored) {
  ScratchDir dir;
  ArchiveBytes a;
  // The first and third names climb above the target; the middle one is an ordinary drive path.
  a.Header("t", 6, 3)
      .Entry("../../escaped.txt", 0, {'b', 'a', 'd'})
      .Entry("c:\\safe\\good.txt", 0, {'o', 'k'})
      .Entry("/x/../../../escaped2.txt", 0, {'b'})
      .End();
  a.Save(dir / "h.qxb");
  fs::create_directories(dir / "t/in");
  Outcome o = RestoreInto(dir / "h.qxb", dir / "t/in", true);
  EXPECT_FALSE(o.threw);
  EXPECT_FALSE(o.result);
  EXPECT_EQ(o.code, 8);
  EXPECT_EQ(ReadFile(dir / "t/in/safe/good.txt"), (Bytes{'o', 'k'}));
  // Nothing escaped: only the archive and good.txt exist anywhere under the root.
  EXPECT_EQ(FilesUnder(dir.Root()), 2u);  // the archive and good.txt
}

// ---- Damage ----

Bytes SoundArchive() {
  // A list member, a 40000-byte entry needing three chunks, and a 10-byte random entry, then the
  // end marker.
  ArchiveBytes a;
  a.Header("title", 40010, 2)
      .Str("FILE:LIST").Int(0).Member({'l', '\r', '\n'})
      .Entry("/d/one.txt", 0x58A56000, TextBytes(40000))
      .Str("/d/two.txt").Int(0x58A56000).Member(RandomBytes(10, 1), false)
      .End();
  return a.Data();
}

TEST(Damage, EveryTruncationEndsWithAnErrorAndNoFile) {
  ScratchDir dir;
  Bytes sound = SoundArchive();
  // Every cut within 200 bytes of either end, and every 97th byte in between.
  for (size_t cut = 0; cut < sound.size(); cut += (cut < 200 || sound.size() - cut < 200) ? 1 : 97) {
    WriteFile(dir / "cut.qxb", Bytes(sound.begin(), sound.begin() + cut));
    fs::remove_all(dir / "out");
    Outcome o = RestoreInto(dir / "cut.qxb", dir / "out");
    EXPECT_FALSE(o.result) << cut;
    // Each cut fails, by throwing or by a reported code.
    EXPECT_TRUE(o.threw || o.code != 0) << cut;
    // one.txt is whole only when its member and the next entry name were read.
    if (fs::exists(dir / "out/one.txt")) {
      // A shorter one.txt would mean an unfinished file was kept.
      ASSERT_EQ(fs::file_size(dir / "out/one.txt"), 40000u);
    }
    EXPECT_FALSE(fs::exists(dir / "out/two.txt")) << cut;

    TBackupFile info;
    std::vector<std::string> lines;
    std::string title;
    // The result is ignored: reading info from a cut archive only has to return.
    info.GetArchiveInfo(dir / "cut.qxb", &lines, title);
  }
}

TEST(Damage, FlippedBytesNeverCrash) {
  ScratchDir dir;
  Bytes sound = SoundArchive();
  // Every byte of the first 120, then every 61st.
  for (size_t at = 0; at < sound.size(); at += (at < 120 ? 1 : 61)) {
    Bytes bad = sound;
    // XOR with 0xA5 flips four bits of the byte.
    bad[at] ^= 0xA5;
    WriteFile(dir / "bad.qxb", bad);
    fs::remove_all(dir / "out");
    // Outcomes are not checked; both calls only have to return.
    RestoreInto(dir / "bad.qxb", dir / "out");
    TBackupFile info;
    std::vector<std::string> lines;
    std::string title;
    info.GetArchiveInfo(dir / "bad.qxb", &lines, title);
  }
}

// One damaged archive and the failure it must produce.
struct DamageCase {
  const char* what;
  Bytes archive;
  bool skipped;        // restored over an existing target with rmNoOverwrite
  bool expectThrow;
  const char* message; // when thrown
  int32_t code;        // when reported
};

std::vector<DamageCase> DamageCases() {
  auto withChunk = [](int32_t size) {
    ArchiveBytes a;
    // Header, name, date and signature, then the given chunk size and 64 filler bytes.
    a.Header("t", 10, 1).Str("/d/f.txt").Int(0).Signature().Int(size).Raw(Bytes(64, 'x'));
    return a.Data();
  };
  auto withName = [](int32_t length) {
    ArchiveBytes a;
    // A name length with only three bytes behind it.
    a.Header("t", 10, 1).Int(length).Raw("abc");
    return a.Data();
  };
  auto badSignature = []() {
    ArchiveBytes a;
    // Three bytes and a zero byte stand where the signature belongs.
    a.Header("t", 1, 1).Str("/d/f.txt").Int(0).Raw("EC3").Raw(Bytes{0}).Int(0).End();
    return a.Data();
  };
  auto badStream = []() {
    ArchiveBytes a;
    a.Header("t", 1, 1).Str("/d/f.txt").Int(0).Signature().Int(8).Raw("notzlib!").Int(0).End();
    return a.Data();
  };
  // A chunk is exactly one zlib stream: a second stream or bytes after the first are damage.
  auto withPayload = [](const Bytes& payload) {
    ArchiveBytes a;
    // The chunk size equals the payload length, so only the payload content is wrong.
    a.Header("t", 4, 1).Str("/d/f.txt").Int(0).Signature().Int(static_cast<int32_t>(payload.size()))
        .Raw(payload).Int(0).End();
    return a.Data();
  };
  auto zlibStream = [](const std::string& text) {
    // compress2 at level 6 into a buffer of compressBound bytes, then trimmed to the length it
    // produced.
    Bytes packed(compressBound(static_cast<uLong>(text.size())));
    uLongf len = packed.size();
    compress2(packed.data(), &len, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 6);
    packed.resize(len);
    return packed;
  };
  auto twoStreams = [&]() {
    Bytes payload = zlibStream("abcd");
    Bytes second = zlibStream("efgh");
    payload.insert(payload.end(), second.begin(), second.end());
    return withPayload(payload);
  };
  auto trailingBytes = [&]() {
    Bytes payload = zlibStream("abcd");
    payload.push_back('!');
    return withPayload(payload);
  };
  auto hugeTitle = []() {
    ArchiveBytes a;
    // A title length of 0x7FFFFFFF with one byte after it; reading must fail rather than reserve
    // that much.
    a.Int(0x7FFFFFFF).Raw("T");
    return a.Data();
  };
  // Chunk sizes beyond 16384 in either direction and a bad signature are error 1, an impossible
  // name length error 3, bad zlib data error 6; when the member is skipped the same damage throws
  // "Invalid archive type" instead.
  return {
      {"chunk size above 16384", withChunk(16385), false, false, "", 1},
      {"chunk size below -16384", withChunk(-16385), false, false, "", 1},
      {"smallest chunk size", withChunk(INT32_MIN), false, false, "", 1},
      {"skipped chunk size above 16384", withChunk(16385), true, true, "Invalid archive type", 0},
      {"name length beyond any path", withName(0x7FFFFFF0), false, false, "", 3},
      {"bad signature", badSignature(), false, false, "", 1},
      {"skipped bad signature", badSignature(), true, true, "Invalid archive type", 0},
      {"chunk that is no zlib stream", badStream(), false, false, "", 6},
      {"chunk holding a second zlib stream", twoStreams(), false, false, "", 6},
      {"chunk with bytes after its zlib stream", trailingBytes(), false, false, "", 6},
      {"huge title length", hugeTitle(), false, true, "Cannot read archive", 0},
      {"empty file", Bytes{}, false, true, "Cannot read archive", 0},
      {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, false, true, "Cannot read archive", 0},
  };
}

TEST(Damage, EachDamageHasItsError) {
  for (const DamageCase& tc : DamageCases()) {
    SCOPED_TRACE(tc.what);
    ScratchDir dir;
    WriteFile(dir / "d.qxb", tc.archive);
    // For skipped rows the target exists beforehand, so rmNoOverwrite skips the member.
    if (tc.skipped) WriteText(dir / "out/f.txt", "keep");
    Outcome o = RestoreInto(dir / "d.qxb", dir / "out", false,
                            tc.skipped ? TRestoreMode::rmNoOverwrite : TRestoreMode::rmAll);
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.threw, tc.expectThrow);
    if (tc.expectThrow) {
      EXPECT_EQ(o.message, tc.message);
    } else {
      EXPECT_EQ(o.code, tc.code);
    }
    if (tc.skipped) {
      EXPECT_EQ(ReadFile(dir / "out/f.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    } else {
      // Failed rows leave no target file, not even a partial one.
      EXPECT_FALSE(fs::exists(dir / "out/f.txt"));
    }
  }
}

// Testing reads every chunk as restoring would: the same damage fails the test.
TEST(Damage, TestFailsOnEveryDamagedChunk) {
  // Rows that throw or skip are left out; every other row must also fail Test with a nonzero code.
  for (const DamageCase& tc : DamageCases()) {
    if (tc.skipped || tc.expectThrow) continue;
    SCOPED_TRACE(tc.what);
    ScratchDir dir;
    WriteFile(dir / "d.qxb", tc.archive);
    TBackupFile bf;
    bf.ArchiveFlags().SetRecordPath("");
    int32_t code = 0;
    bf.OnError = [&](TBackupFile&, int32_t c, const std::string&) { code = c; };
    bool ok = true;
    try {
      ok = bf.Test(dir / "d.qxb");
    } catch (const ll::Exception&) {
      ok = false;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(code, 0);
  }
}

TEST(Damage, DamagedRestoreLeavesTheExistingFileAsItWas) {
  ScratchDir dir;
  ArchiveBytes a;
  a.Header("t", 40000, 1).Str("/d/Database.qdb").Int(0).Signature();
  ArchiveBytes whole;
  whole.Member(TextBytes(40000));
  Bytes member = whole.Data();
  // The member without its first four bytes and its last 200, so the data stops inside the last
  // chunk.
  a.Raw(Bytes(member.begin() + 4, member.end() - 200));  // cut inside the last chunk
  a.Save(dir / "d.qxb");
  // The existing target differs from the stored name only in case.
  WriteText(dir / "app/DATABASE.QDB", "precious");
  Outcome o = RestoreInto(dir / "d.qxb", dir / "app");
  EXPECT_FALSE(o.result);
  // The cut chunk is reported as error 1.
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(ReadFile(dir / "app/DATABASE.QDB"), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  // The old file is untouched and no part file is left beside it.
  EXPECT_EQ(FilesUnder(dir / "app"), 1u);
}

TEST(Damage, ArchiveInfoReportsError5ForANonArchive) {
  ScratchDir dir;
  WriteText(dir / "n.qxb", "this is not an archive at all");
  TBackupFile bf;
  std::vector<int32_t> codes;
  bf.OnError = [&](TBackupFile&, int32_t code, const std::string&) { codes.push_back(code); };
  std::vector<std::string> lines;
  std::string title;
  EXPECT_FALSE(bf.GetArchiveInfo(dir / "n.qxb", &lines, title));
  // Reported once, as error 5.
  EXPECT_EQ(codes, std::vector<int32_t>{5});
  EXPECT_EQ(bf.ErrorCode(), 5);
}

TEST(Damage, VolumeMarkerWithoutTheVolumeAsksAndFailsWhenCancelled) {
  ScratchDir dir;
  ArchiveBytes a;
  // A chunk size of -2 is a stored chunk of two bytes; a marker for volume 2 follows, and no such
  // volume exists.
  a.Header("t", 5, 1).Str("/d/f.txt").Int(0).Signature().Int(-2).Raw("ab").Int(0)
      .Str("NEXT:DISK002");
  a.Save(dir / "v.qxb");
  TBackupFile bf;
  std::vector<std::string> prompts;
  bf.Ui().AskOkCancel = [&](const std::string& text) {
    prompts.push_back(text);
    // Asked again after each OK while the volume is missing, until Cancel.
    return prompts.size() < 3;  // OK twice while the file is missing, then Cancel
  };
  EXPECT_FALSE(bf.Restore(dir / "v.qxb", dir / "out"));
  EXPECT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[0], "Please insert disk 2 and click OK to continue.");
  // The file whose data continued on the missing volume is not kept.
  EXPECT_FALSE(fs::exists(dir / "out/f.txt"));
}

TEST(Damage, VolumesOutOfTurnEndTheRestoreInsteadOfLooping) {
  struct Case {
    const char* what;
    const char* firstMarker;
    const char* secondMarker;  // in volume 2
  } cases[] = {
      {"volume 2 points at itself", "NEXT:DISK002", "NEXT:DISK002"},
      {"volume 2 points back at volume 1", "NEXT:DISK002", "NEXT:DISK001"},
      {"a volume skipped", "NEXT:DISK003", nullptr},
      {"no number", "NEXT:DISKabc", nullptr},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    ScratchDir dir;
    ArchiveBytes first;
    first.Header("t", 4, 1).Str("/d/f.txt").Int(0).Signature().Int(-2).Raw("ab").Int(0)
        .Str(tc.firstMarker);
    first.Save(dir / "v.qxb");
    // All three candidate volume files exist, each with one stored chunk and then the given marker
    // or the end marker.
    for (const char* n : {"v.002", "v.003", "v.001"}) {
      ArchiveBytes next;
      next.Signature().Int(-2).Raw("cd").Int(0);
      if (tc.secondMarker != nullptr) next.Str(tc.secondMarker);
      else next.End();
      next.Save(dir / n);
    }
    TBackupFile bf;
    int asked = 0;
    // The handler would allow up to nine questions; the restore must stop by itself.
    bf.OnNeedDisk = [&](TBackupFile&, uint16_t, bool& cont) { cont = ++asked < 10; };
    int32_t code = 0;
    bf.OnError = [&](TBackupFile&, int32_t c, const std::string&) { code = c; };
    EXPECT_FALSE(bf.Restore(dir / "v.qxb", dir / "out"));
    // Each bad order is error 3, found after at most two questions.
    EXPECT_EQ(code, 3);
    EXPECT_LE(asked, 2);
    EXPECT_FALSE(fs::exists(dir / "out/f.txt"));
    std::vector<std::string> lines;
    std::string title;
    // Info on the same set must also return.
    bf.GetArchiveInfo(dir / "v.qxb", &lines, title);
  }
}

}  // namespace
}  // namespace ll::archive
