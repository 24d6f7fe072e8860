/*
 * Keeps the container's whole directory in memory and writes changes back page by page. entries_
 * holds every entry, deleted ones included. pageNos_ lists the chain's page numbers in order, and
 * byName_ maps a parent and lower-cased stored name to a live entry index. Load must run first; it
 * rebuilds all three and refuses a chain or entry it cannot trust. AddItem and WriteItem change
 * memory first and then write the affected pages, restoring the earlier state if a write throws.
 */
#include "engine/container/dir_manager.h"

#include <algorithm>
#include <unordered_set>

#include "engine/container/memory_file_system.h"
#include "framework/core/exceptions.h"

namespace ll {

// Parent 3 with name "Readme.TXT" gives the key "3/readme.txt".
std::string TDIRManager::Key(int parent, const std::string& name) {
  return std::to_string(parent) + "/" + LowerName(StoredName(name));
}

void TDIRManager::Index(int index) {
  const TDirEntry& e = entries_[index];
  // emplace does not replace an existing key, so for two live entries with the same key the one
  // indexed first stays findable.
  if (!e.deleted) byName_.emplace(Key(e.parent, e.name), index);
}

void TDIRManager::Unindex(int index) {
  const TDirEntry& e = entries_[index];
  auto found = byName_.find(Key(e.parent, e.name));
  // The key is erased only when it points at this index, so unindexing one duplicate does not hide
  // the other.
  if (found != byName_.end() && found->second == index) byName_.erase(found);
}

void TDIRManager::Load() {
  const TContainerHeader& h = pages_.Header();
  // Each directory page holds as many whole 512-byte entries as fit in its data area: 7 for a data
  // size of 4064.
  perPage_ = pages_.DataSize() / dir_entry::kSize;
  entries_.clear();
  pageNos_.clear();
  byName_.clear();
  // The entry count must fit in the stated pages, and the directory cannot have as many pages as
  // the container.
  if (h.dirEntryCount > static_cast<uint64_t>(h.dirPageCount) * perPage_ ||
      h.dirPageCount >= h.totalPageCount)
    throw Exception("TTarnSingleFileSystem.LoadHeader - Invalid TarnFS file, header is corrupted.");
  std::vector<uint8_t> page(pages_.PageSize());
  std::unordered_set<uint32_t> seen;
  int32_t next = h.dirPageCount > 0 ? h.firstDirPage : kNoPage;
  for (uint32_t i = 0; i < h.dirPageCount; ++i) {
    uint32_t pageNo = static_cast<uint32_t>(next);
    // A page is refused when it is page 0 or negative, seen before (a loop), marked free in the
    // space map, or unreadable.
    if (next <= 0 || !seen.insert(pageNo).second || space_.IsFree(pageNo) ||
        !pages_.ReadPage(pageNo, TPageKind::kDirectory, page.data(), pages_.ContainerKey(), false))
      throw Exception("TDIRManager.Load - can not load page, pageNo = " + std::to_string(next));
    next = GetI32(page.data() + page_header::kNextOffset);
    pageNos_.push_back(pageNo);
    // Reading stops at dirEntryCount, so unused slots on the last page are never decoded.
    for (uint32_t k = 0; k < perPage_ && entries_.size() < h.dirEntryCount; ++k) {
      TDirEntry entry;
      if (!entry.Decode(page.data() + page_header::kSize + k * dir_entry::kSize))
        throw Exception("TDIRManager.Load - invalid directory entry, itemNo = " +
                        std::to_string(entries_.size()));
      entries_.push_back(std::move(entry));
    }
  }
  // After dirPageCount pages the chain must end; a further link means the count and the chain
  // disagree.
  if (next != kNoPage)
    throw Exception("TDIRManager.Load - can not load page, pageNo = " + std::to_string(next));
  // Parents must be live directories and every chain of parents must reach the root.
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    const TDirEntry& e = entries_[i];
    if (e.deleted) continue;
    bool valid = e.firstMapPage == kNoPage ||
                 (e.firstMapPage > 0 && static_cast<uint32_t>(e.firstMapPage) < h.totalPageCount);
    int parent = e.parent;
    // The steps bound stops a loop of parents that never reaches -1; parent != i catches an entry
    // that is its own parent.
    for (int steps = 0; valid && parent != -1; ++steps) {
      valid = parent >= 0 && parent < count && parent != i && steps < count &&
              entries_[parent].isDirectory && !entries_[parent].deleted;
      if (valid) parent = entries_[parent].parent;
    }
    if (!valid)
      throw Exception("TDIRManager.Load - invalid directory entry, itemNo = " + std::to_string(i));
    Index(i);
  }
}

const TDirEntry& TDIRManager::Item(int index) const {
  if (index < 0 || index >= Count())
    throw Exception("TDIRArray.ReadItem - invalid itemNo = " + std::to_string(index));
  return entries_[index];
}

int TDIRManager::Find(int parent, const std::string& name) const {
  auto found = byName_.find(Key(parent, name));
  return found == byName_.end() ? -1 : found->second;
}

void TDIRManager::SavePage(size_t pageIndex, const char* failure) {
  // The page starts zeroed, so slots past the last entry are written as zeros.
  std::vector<uint8_t> page(pages_.PageSize(), 0);
  for (uint32_t k = 0; k < perPage_; ++k) {
    size_t index = pageIndex * perPage_ + k;
    if (index >= entries_.size()) break;
    entries_[index].Encode(page.data() + page_header::kSize + k * dir_entry::kSize);
  }
  // Each page links to the following one in pageNos_, and the last to kNoPage.
  int32_t next = pageIndex + 1 < pageNos_.size() ? static_cast<int32_t>(pageNos_[pageIndex + 1])
                                                 : kNoPage;
  if (!pages_.WritePage(pageNos_[pageIndex], TPageKind::kDirectory, next, page.data(),
                        pages_.ContainerKey()))
    throw Exception(std::string(failure) + std::to_string(pageNos_[pageIndex]));
}

// Reusing a deleted slot touches one page and leaves the header as it is, since the entry count
// does not change.
int TDIRManager::AddItem(const TDirEntry& entry) {
  for (int i = 0; i < Count(); ++i) {
    if (entries_[i].deleted) {
      TDirEntry old = entries_[i];
      entries_[i] = entry;
      entries_[i].name = StoredName(entry.name);
      try {
        SavePage(i / perPage_, "TDIRManager.AddItem - can not save page, pageNo = ");
      } catch (...) {
        entries_[i] = old;
        throw;
      }
      Index(i);
      return i;
    }
  }
  TContainerHeader& h = pages_.Header();
  const int index = Count();
  // A new page is needed only when every slot is full: with 7 per page and 7 entries on one page,
  // the 8th entry starts page two.
  bool newPage = entries_.size() == pageNos_.size() * perPage_;
  if (newPage) {
    uint32_t hint = pageNos_.empty() ? 0 : pageNos_.back();
    // The third argument to GetPages becomes true once the chain holds more pages than an extent
    // has.
    bool uniform = pageNos_.size() > pages_.ExtentSize();
    pageNos_.push_back(space_.GetPages(1, hint, uniform).front());
  }
  entries_.push_back(entry);
  entries_.back().name = StoredName(entry.name);
  const TContainerHeader old = h;
  try {
    // The new last page is written before the page before it is relinked to point at it, and the
    // header is updated only after both. No link ever names an unwritten page.
    SavePage(pageNos_.size() - 1, "TDIRManager.AddItem - can not save last page, pageNo = ");
    if (newPage && pageNos_.size() > 1)
      SavePage(pageNos_.size() - 2, "TDIRManager.AddItem - can not save page, pageNo = ");
    h.dirPageCount = static_cast<uint32_t>(pageNos_.size());
    h.firstDirPage = static_cast<int32_t>(pageNos_.front());
    h.dirEntryCount = static_cast<uint32_t>(entries_.size());
    pages_.WriteHeader();
  } catch (...) {
    h.dirPageCount = old.dirPageCount;
    h.firstDirPage = old.firstDirPage;
    h.dirEntryCount = old.dirEntryCount;
    entries_.pop_back();
    if (newPage) {
      uint32_t page = pageNos_.back();
      pageNos_.pop_back();
      try {
        space_.FreePages({page});
      } catch (...) {
        // The page stays allocated but unowned: space, not data, and the container check
        // reports and compaction reclaims it. The first failure is the one raised.
      }
    }
    throw;
  }
  // The entry is indexed only after all writes succeed, so a failed add leaves no stray key.
  Index(index);
  return index;
}

void TDIRManager::WriteItem(int index, const TDirEntry& entry) {
  if (index < 0 || index >= Count())
    throw Exception("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(index));
  TDirEntry old = entries_[index];
  // The old key is removed before the entry changes, since afterwards it could not be rebuilt from
  // the entry.
  Unindex(index);
  entries_[index] = entry;
  entries_[index].name = StoredName(entry.name);
  try {
    SavePage(index / perPage_, "TDIRManager.WriteItem - can not save page, pageNo = ");
  } catch (...) {
    entries_[index] = old;
    Index(index);
    throw;
  }
  Index(index);
}

}  // namespace ll
