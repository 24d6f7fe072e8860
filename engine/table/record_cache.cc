/*
 * Keeps record images in numbered pages of consecutive records, loads a whole page through the
 * caller's loader on a miss, and hands out pointers into that page's buffer. pages_ is indexed by
 * page number, with empty slots for pages not held. loaded_ lists the held pages so the least
 * recently used one can be replaced, and bytesHeld_ sums their buffer capacities against the
 * budget. Configure must run before any Get.
 */
#include "engine/table/record_cache.h"

#include <algorithm>
#include <cstring>

namespace ll {

void TRecordCache::Configure(int recordSize, int pageRecords, bool cacheAll, int64_t byteBudget,
                             Loader loader) {
  Clear();
  recordSize_ = recordSize;
  cacheAll_ = cacheAll;
  // Without cacheAll each page holds one record and at most 25 pages are kept, whatever
  // pageRecords asks for.
  pageRecords_ = cacheAll ? std::max(1, pageRecords) : 1;
  maxPages_ = cacheAll ? 50 : 25;
  byteBudget_ = byteBudget;
  loader_ = std::move(loader);
}

void TRecordCache::Clear() {
  pages_.clear();
  loaded_.clear();
  bytesHeld_ = 0;
}

std::unique_ptr<TRecordCache::Page> TRecordCache::TakeOldest() {
  auto oldest = std::min_element(loaded_.begin(), loaded_.end(), [&](int a, int b) {
    return pages_[a]->lastUse < pages_[b]->lastUse;
  });
  std::unique_ptr<Page> page = std::move(pages_[*oldest]);
  loaded_.erase(oldest);
  return page;
}

const uint8_t* TRecordCache::Load(int n, int recordCount) {
  // With 1000 records per page, record 2345 lies in page 2 at offset 345.
  size_t pageNo = size_t(n / pageRecords_);
  int offset = n % pageRecords_;
  if (pageNo < pages_.size() && pages_[pageNo] && offset < pages_[pageNo]->count) {
    Page& page = *pages_[pageNo];
    page.lastUse = ++tick_;
    return page.data.data() + size_t(offset) * recordSize_;
  }
  if (pageNo >= pages_.size()) pages_.resize(pageNo + 1);
  if (!pages_[pageNo]) {
    // With cacheAll, a page is replaced only once 50 pages are held and their bytes have also
    // reached the budget, so pages keep being added past 50 until the budget is spent.
    bool full = cacheAll_ ? (int(loaded_.size()) >= maxPages_ && bytesHeld_ >= byteBudget_)
                          : int(loaded_.size()) >= maxPages_;
    // The page replaced lends its room (still counted as held) to the new one.
    pages_[pageNo] = full && !loaded_.empty() ? TakeOldest() : std::make_unique<Page>();
    loaded_.push_back(int(pageNo));
  }
  Page& page = *pages_[pageNo];
  page.first = int(pageNo) * pageRecords_;
  // A last, partial page loads only the records that exist: with 2500 records, page 2 starts at
  // 2000 and holds 500.
  int count = std::min(pageRecords_, recordCount - page.first);
  // The old capacity is taken out before resizing and the new one added after, so a page reused
  // from TakeOldest is counted once.
  bytesHeld_ -= static_cast<int64_t>(page.data.capacity());
  page.data.resize(size_t(count) * recordSize_);
  page.count = 0;  // stays empty if the loader fails
  loader_(page.first, count, page.data.data());
  page.count = count;
  bytesHeld_ += static_cast<int64_t>(page.data.capacity());
  page.lastUse = ++tick_;
  return page.data.data() + size_t(offset) * recordSize_;
}

void TRecordCache::Put(int n, const uint8_t* image) {
  size_t pageNo = size_t(n / pageRecords_);
  int offset = n % pageRecords_;
  // Records of pages not held are skipped here; they are read from the file on the next Get.
  if (pageNo >= pages_.size() || !pages_[pageNo]) return;
  Page& page = *pages_[pageNo];
  if (offset < page.count) {
    std::memcpy(page.data.data() + size_t(offset) * recordSize_, image, recordSize_);
  } else if (offset == page.count) {
    bytesHeld_ -= static_cast<int64_t>(page.data.capacity());
    page.data.insert(page.data.end(), image, image + recordSize_);
    bytesHeld_ += static_cast<int64_t>(page.data.capacity());
    ++page.count;
  }
}

void TRecordCache::Truncate(int recordCount) {
  // Only the page holding record `recordCount` and those after it hold records past it: a
  // delete looks at one page, not at every page held.
  size_t from = size_t(std::max(recordCount, 0) / pageRecords_);
  for (size_t pageNo = from; pageNo < pages_.size(); ++pageNo) {
    if (!pages_[pageNo]) continue;
    Page& page = *pages_[pageNo];
    if (page.first >= recordCount) {
      bytesHeld_ -= static_cast<int64_t>(page.data.capacity());
      pages_[pageNo].reset();
      loaded_.erase(std::find(loaded_.begin(), loaded_.end(), int(pageNo)));
      continue;
    }
    if (page.first + page.count > recordCount) {
      page.count = recordCount - page.first;
      page.data.resize(size_t(page.count) * recordSize_);
    }
  }
  while (!pages_.empty() && !pages_.back()) pages_.pop_back();
}

}  // namespace ll
