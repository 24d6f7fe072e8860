// The record cache must hand out the image the file holds for every record, whatever was put
// into it and in which order, and must not read back pages it holds.
#include "engine/table/record_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 8;       // bytes per record
constexpr int kPage = 4;       // records per page

// A file of records, each filled with one byte, read through a cache that counts its loads.
class RecordCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_.Configure(kSize, kPage, /*cacheAll=*/true, /*byteBudget=*/1 << 20,
                     [this](int first, int count, uint8_t* out) {
                       ++loads_;
                       std::memcpy(out, file_.data() + size_t(first) * kSize,
                                   size_t(count) * kSize);
                     });
  }

  // Writes record n as the table does: to the file, then to the cache.
  void Write(int n, uint8_t fill) {
    std::vector<uint8_t> image(kSize, fill);
    if (size_t(n) * kSize >= file_.size()) file_.resize(size_t(n + 1) * kSize);
    std::memcpy(file_.data() + size_t(n) * kSize, image.data(), kSize);
    cache_.Put(n, image.data());
  }

  int Count() const { return int(file_.size() / kSize); }

  // Every record read through the cache equals the file's.
  void ExpectAllAsInFile() {
    for (int n = 0; n < Count(); ++n) {
      const uint8_t* p = cache_.Get(n, Count());
      EXPECT_EQ(0, std::memcmp(p, file_.data() + size_t(n) * kSize, kSize)) << "record " << n;
    }
  }

  ll::TRecordCache cache_;
  std::vector<uint8_t> file_;
  int loads_ = 0;
};

TEST_F(RecordCacheTest, RecordsAppendedToHeldPagesAreHeldWithoutReadingBack) {
  Write(0, 1);
  EXPECT_EQ(cache_.Get(0, Count())[0], 1);  // loads the first page
  for (int n = 1; n < kPage; ++n) Write(n, uint8_t(n + 1));
  ExpectAllAsInFile();
  EXPECT_EQ(loads_, 1);
  // Further pages, not held, are read from the file when first asked for, then held.
  for (int n = kPage; n < 3 * kPage + 2; ++n) Write(n, uint8_t(n + 1));
  ExpectAllAsInFile();
  ExpectAllAsInFile();
  EXPECT_EQ(loads_, 4);
}

TEST_F(RecordCacheTest, ARecordPutIntoAPageNotHeldReadsAsWritten) {
  // Records 0..7 written before the cache saw them, then record 4 (a page's first) again.
  file_.assign(size_t(2 * kPage) * kSize, 0);
  for (int n = 0; n < 2 * kPage; ++n) std::memset(file_.data() + size_t(n) * kSize, n + 1, kSize);
  Write(kPage, 0x55);
  EXPECT_EQ(cache_.Get(kPage, Count())[0], 0x55);
  ExpectAllAsInFile();
}

TEST_F(RecordCacheTest, RecordsPutOutOfOrderOrAfterATruncationReadAsTheFileHasThem) {
  for (int n = 0; n < 2 * kPage; ++n) Write(n, uint8_t(n + 1));
  Write(kPage + 2, 0x77);  // an update inside a held page
  file_.resize(size_t(kPage + 1) * kSize);
  cache_.Truncate(Count());
  Write(kPage + 1, 0x66);  // appended again after the truncation
  Write(3 * kPage + 1, 0x44);  // far past the end, in a page not held (the file grows zeros)
  ExpectAllAsInFile();
}

// Deleting from the end one record at a time, across page boundaries, as a table's deletes
// shorten it: the records left are still held (none is read again), and records appended
// afterwards, into a page held and into pages dropped, read as written.
TEST_F(RecordCacheTest, TruncatingRecordByRecordKeepsTheRestHeld) {
  file_.assign(size_t(4 * kPage) * kSize, 0);
  for (int n = 0; n < 4 * kPage; ++n) std::memset(file_.data() + size_t(n) * kSize, n + 1, kSize);
  ExpectAllAsInFile();
  const int loads = loads_;
  while (Count() > kPage - 1) {
    file_.resize(size_t(Count() - 1) * kSize);
    cache_.Truncate(Count());
    ExpectAllAsInFile();
  }
  EXPECT_EQ(loads_, loads);
  for (int n = Count(); n < 3 * kPage + 1; ++n) Write(n, uint8_t(0x80 + n));
  ExpectAllAsInFile();
}

}  // namespace
