// The record cache: record images (decrypted) kept in pages of consecutive records.
//
// A page holds `pageRecords` records (1000, or capacity hint / 3 + 1 for tables made with a
// hint). With caching enabled and the table fitting into a third of physical memory, pages are
// kept until that budget is used, so a table is read from its file at most once while open;
// otherwise 25 pages of one record each are kept. The least recently used page is replaced.
// Images are handed out as pointers that stay valid until the next call that may load a page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ll {

class TRecordCache {
 public:
  // Reads `count` record images starting at record `first` into `out` (count * recordSize bytes).
  using Loader = std::function<void(int first, int count, uint8_t* out)>;

  void Configure(int recordSize, int pageRecords, bool cacheAll, int64_t byteBudget, Loader loader);
  // The image of record n (0 <= n < recordCount). A record of a page held is found inline
  // (searches read many records each); other records load their page.
  const uint8_t* Get(int n, int recordCount) {
    if (const uint8_t* image = Held(n)) {
      pages_[size_t(n / pageRecords_)]->lastUse = ++tick_;
      return image;
    }
    return Load(n, recordCount);
  }
  // The image of record n when its page holds it, else nullptr; nothing is loaded and the
  // page's last use is left as it was.
  const uint8_t* Held(int n) const {
    size_t pageNo = size_t(n / pageRecords_);
    if (n < 0 || pageNo >= pages_.size() || !pages_[pageNo]) return nullptr;
    const Page& page = *pages_[pageNo];
    int offset = n - int(pageNo) * pageRecords_;
    return offset < page.count ? page.data.data() + size_t(offset) * recordSize_ : nullptr;
  }
  // Replaces the cached image of record n if its page is held (appending to the page's end too).
  void Put(int n, const uint8_t* image);
  // Forgets records from `recordCount` on (after deletes or a failed write).
  void Truncate(int recordCount);
  void Clear();
  int PageRecords() const { return pageRecords_; }

 private:
  struct Page {
    int first = 0;
    int count = 0;
    uint64_t lastUse = 0;
    std::vector<uint8_t> data;
  };
  // Get for a record whose page is not held (or not held whole).
  const uint8_t* Load(int n, int recordCount);
  // Takes the least recently used page out of the cache, its bytes still counted as held.
  std::unique_ptr<Page> TakeOldest();

  int recordSize_ = 0;
  int pageRecords_ = 1000;
  bool cacheAll_ = false;
  int maxPages_ = 25;
  int64_t byteBudget_ = 0;
  int64_t bytesHeld_ = 0;
  uint64_t tick_ = 0;
  Loader loader_;
  std::vector<std::unique_ptr<Page>> pages_;  // by page number
  std::vector<int> loaded_;                   // page numbers held
};

}  // namespace ll
