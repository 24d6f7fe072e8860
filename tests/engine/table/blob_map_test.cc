// Block allocation and the stored image of the blob index.
#include "engine/table/blob_map.h"

#include <gtest/gtest.h>

namespace ll {
namespace {

// Two runs are allocated, then freed, and a three-block request must be met from the free runs
// before the file grows.
TEST(BlobMap, AllocationTakesLastFreeRunFirstAndSplits) {
  TBlobMap map(512, 1);
  auto a = map.Allocate(3);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, 0u);
  auto b = map.Allocate(2);
  EXPECT_EQ(b[0].first, 3u);
  map.Free(a);
  map.Free(b);
  // Last run first: the run of b (2 blocks), then one block split off a's run.
  auto c = map.Allocate(3);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].first, 3u);
  EXPECT_EQ(c[0].count, 2u);
  EXPECT_EQ(c[1].first, 0u);
  EXPECT_EQ(c[1].count, 1u);
  ASSERT_EQ(map.FreeRuns().size(), 1u);
  EXPECT_EQ(map.FreeRuns()[0].first, 1u);
  EXPECT_EQ(map.FreeRuns()[0].count, 2u);
  // Past the free runs the data file grows.
  auto d = map.Allocate(4);
  // The two free blocks 1 and 2 are used first, then blocks 5 and 6 at the end, so the end moves
  // from 5 to 7.
  EXPECT_EQ(d.back().first, 5u);
  EXPECT_EQ(map.EndBlock(), 7u);
}

TEST(BlobMap, ImageRoundTrips) {
  TBlobMap map(256, 2);
  for (int r = 0; r < 3; ++r) map.AppendRecord();
  map.EditHeader(1, 1).runs = map.Allocate(2);
  map.EditHeader(1, 1).storedLength = 300;
  map.EditHeader(1, 1).originalLength = 300;
  map.EditHeader(1, 1).check = "AAAAAA==";
  // Blocks 0 and 1 went to the header, so block 2 is taken and freed, leaving one free run that
  // the image must carry.
  map.Free(map.Allocate(1));
  TBlobMap back;
  std::string error;
  bool decompressFailed;
  ASSERT_TRUE(TBlobMap::FromFileBytes(map.FileBytes(), back, error, decompressFailed)) << error;
  EXPECT_EQ(back.RecordCount(), 3);
  EXPECT_EQ(back.BlockSize(), 256);
  EXPECT_EQ(back.Header(1, 1).runs.size(), 1u);
  EXPECT_EQ(back.Header(1, 1).check, "AAAAAA==");
  // Record 0 was never edited, so its header reads back empty.
  EXPECT_TRUE(back.Header(0, 0).Empty());
  EXPECT_EQ(back.FreeRuns().size(), 1u);
}

TEST(BlobMap, DamagedFilesAreRefused) {
  TBlobMap map(512, 1);
  map.AppendRecord();
  map.EditHeader(0, 0).runs = map.Allocate(1);
  map.EditHeader(0, 0).storedLength = 10;
  std::vector<uint8_t> good = map.FileBytes();
  struct Case {
    std::vector<uint8_t> bytes;
    bool decompressFailure;
  };
  std::vector<Case> cases;
  // Every case, including empty and three-byte input, must fail with the decompression flag set.
  cases.push_back({{}, true});
  cases.push_back({{1, 2, 3}, true});
  auto garbage = good;
  garbage[6] ^= 0x55;  // inside the zlib stream
  cases.push_back({garbage, true});
  auto huge = good;
  huge[3] = 0x7F;  // claims a 2 GB image
  cases.push_back({huge, true});
  for (const auto& c : cases) {
    TBlobMap out;
    std::string error;
    bool failed = false;
    EXPECT_FALSE(TBlobMap::FromFileBytes(c.bytes, out, error, failed));
    EXPECT_EQ(failed, c.decompressFailure) << error;
  }
}

}  // namespace
}  // namespace ll
