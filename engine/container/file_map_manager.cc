/*
 * Builds, caches and edits each internal file's list of map pages and data pages. GetMaps reads a
 * file's map chain once, checks every page number against the container size, the free-space maps
 * and the owner table, and caches the result. AppendPages and DeletePagesFromEOF edit that cached
 * map in place and then rewrite only the map pages that changed. Pages beyond the owner table pass
 * the ownership check, and that includes every page before LoadOwners has filled the table. Both
 * editors change entry.firstMapPage in memory only.
 */
#include "engine/container/file_map_manager.h"

#include <algorithm>
#include <unordered_set>

#include "framework/core/exceptions.h"

namespace ll {

TFileMap& TUserFilePageMapManager::GetMaps(int index, const TDirEntry& entry) {
  auto cached = cache_.find(index);
  if (cached != cache_.end()) return cached->second;
  const uint32_t dataSize = pages_.DataSize(), total = pages_.TotalPages();
  const uint32_t perMap = SlotsPerMapPage();
  // count rounds up: a data size of 4080 and a file size of 10000 give 3 data pages. A zero-size
  // file gets an empty map and reads nothing from disk.
  uint64_t count = (static_cast<uint64_t>(entry.fileSize) + dataSize - 1) / dataSize;
  TFileMap map;
  if (count > 0) {
    if (entry.firstMapPage <= 0 || static_cast<uint32_t>(entry.firstMapPage) >= total ||
        count >= total)
      throw Exception("TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
    std::vector<uint8_t> page(pages_.PageSize());
    std::unordered_set<uint32_t> seen;
    int32_t next = entry.firstMapPage;
    map.dataPages.reserve(count);
    while (map.dataPages.size() < count) {
      // Each map page must be in range, not seen before, in use, not a PFS/GAM/SGAM page and owned
      // by this entry. The seen set also stops a chain that loops back on itself. Any breach
      // throws before anything is cached.
      if (next <= 0 || static_cast<uint32_t>(next) >= total || !seen.insert(next).second ||
          space_.IsFree(next) || space_.IsMapPage(next) || !OwnedBy(next, index))
        throw Exception("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
      if (!pages_.ReadPage(next, TPageKind::kFileMap, page.data(), nullptr, false))
        throw Exception("TUserFilePageMapManager.GetMaps - Error on reading map page.");
      map.mapPages.push_back(static_cast<uint32_t>(next));
      // The slot loop stops at count, so the kNoPage slots after the file's last data page are
      // never read.
      for (uint32_t k = 0; k < perMap && map.dataPages.size() < count; ++k) {
        int32_t dataPage = GetI32(page.data() + page_header::kSize + 4 * k);
        if (dataPage <= 0 || static_cast<uint32_t>(dataPage) >= total || space_.IsFree(dataPage) ||
            space_.IsMapPage(dataPage) || !OwnedBy(dataPage, index) ||
            !seen.insert(static_cast<uint32_t>(dataPage)).second)
          throw Exception("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
        map.dataPages.push_back(static_cast<uint32_t>(dataPage));
      }
      next = GetI32(page.data() + page_header::kNextOffset);
    }
  }
  // The cache is emptied as a whole once it holds kCachedFiles maps, so references returned
  // earlier for other entries then point at destroyed maps.
  if (cache_.size() >= kCachedFiles) cache_.clear();
  return cache_.emplace(index, std::move(map)).first->second;
}

// Clearing an owner past the table is skipped because such pages already pass OwnedBy. Otherwise
// the table grows to at least the container's page count, and new slots are filled with -1.
void TUserFilePageMapManager::SetOwner(uint32_t page, int32_t owner) {
  if (owner < 0 && page >= owner_.size()) return;
  if (page >= owner_.size()) owner_.resize(std::max<size_t>(page + 1, pages_.TotalPages()), -1);
  owner_[page] = owner;
}

void TUserFilePageMapManager::LoadOwners(const std::vector<const TDirEntry*>& entries) {
  cache_.clear();
  const uint32_t dataSize = pages_.DataSize(), total = pages_.TotalPages();
  const uint32_t perMap = SlotsPerMapPage();
  owner_.assign(total, -1);
  std::vector<uint8_t> page(pages_.PageSize());
  // claim records the first entry that names a page and turns any second naming, even by the same
  // entry, into kShared. Out-of-range numbers are rejected and leave the table unchanged.
  auto claim = [&](int32_t p, int index) {
    if (p <= 0 || static_cast<uint32_t>(p) >= total) return false;
    int32_t& o = owner_[static_cast<uint32_t>(p)];
    o = o == -1 ? index : kShared;
    return true;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const TDirEntry* e = entries[i];
    if (!e || e->deleted || e->isDirectory || e->fileSize <= 0) continue;
    const int index = static_cast<int>(i);
    uint64_t count = (static_cast<uint64_t>(e->fileSize) + dataSize - 1) / dataSize;
    // A size that needs as many pages as the container holds cannot be valid, so its chain is not
    // walked.
    if (count >= total) continue;
    int32_t next = e->firstMapPage;
    uint64_t found = 0;
    // A chain longer than the container has pages is a loop: the walk stops there.
    for (uint32_t steps = 0; found < count && steps < total; ++steps) {
      // A bad or unreadable map page ends this file's walk, and the pages already claimed keep
      // their owner.
      if (!claim(next, index) ||
          !pages_.ReadPage(static_cast<uint32_t>(next), TPageKind::kFileMap, page.data(), nullptr,
                           false))
        break;
      // found counts every slot, including out-of-range ones that claim rejects, so the walk ends
      // after exactly count slots.
      for (uint32_t k = 0; k < perMap && found < count; ++k, ++found)
        claim(GetI32(page.data() + page_header::kSize + 4 * k), index);
      next = GetI32(page.data() + page_header::kNextOffset);
    }
  }
}

// Rebuilds map page mapIndex from memory. Slot k holds data page mapIndex * perMap + k, or kNoPage
// past the end; with perMap 1020, map page 1 holds data pages 1020 to 2039. The next link names
// the following map page, or kNoPage on the last one.
void TUserFilePageMapManager::WriteMapPage(const TFileMap& map, size_t mapIndex) {
  std::vector<uint8_t> page(pages_.PageSize(), 0);
  const uint32_t perMap = SlotsPerMapPage();
  uint8_t* slots = page.data() + page_header::kSize;
  for (uint32_t k = 0; k < perMap; ++k) {
    size_t i = mapIndex * perMap + k;
    PutI32(slots + 4 * k, i < map.dataPages.size() ? static_cast<int32_t>(map.dataPages[i]) : kNoPage);
  }
  int32_t next = mapIndex + 1 < map.mapPages.size() ? static_cast<int32_t>(map.mapPages[mapIndex + 1])
                                                    : kNoPage;
  if (!pages_.WritePage(map.mapPages[mapIndex], TPageKind::kFileMap, next, page.data(), nullptr))
    throw Exception("TUserFilePageMapManager.WriteMap - can not save page, pageNo = " +
                    std::to_string(map.mapPages[mapIndex]));
}

void TUserFilePageMapManager::AppendPages(int index, TDirEntry& entry, uint32_t count) {
  if (count == 0) throw Exception("TUserFilePageMapManager.AppendPages - PageCount <= 0.");
  TFileMap& map = GetMaps(index, entry);
  const uint32_t perMap = SlotsPerMapPage();
  const size_t oldData = map.dataPages.size(), oldMaps = map.mapPages.size();
  // needMaps rounds up: with perMap 1020, 1020 old pages plus 5 new ones need 2 map pages, so one
  // new map page is allocated.
  const size_t needMaps = (oldData + count + perMap - 1) / perMap;
  std::vector<uint32_t> newMaps, newData;
  try {
    if (needMaps > oldMaps) {
      // Hints ask for new pages next to the chain's last page, which keeps a file's pages
      // together.
      uint32_t hint = oldMaps ? map.mapPages.back() : oldData ? map.dataPages.back() : 0;
      newMaps = space_.GetPages(static_cast<uint32_t>(needMaps - oldMaps), hint, false);
    }
    uint32_t hint = oldData ? map.dataPages.back() : newMaps.empty() ? 0 : newMaps.back();
    // Once a file has more data pages than an extent holds, its new data pages are requested with
    // the uniform flag set.
    newData = space_.GetPages(count, hint, oldData > pages_.ExtentSize());
    map.mapPages.insert(map.mapPages.end(), newMaps.begin(), newMaps.end());
    map.dataPages.insert(map.dataPages.end(), newData.begin(), newData.end());
    for (uint32_t p : newMaps) SetOwner(p, index);
    for (uint32_t p : newData) SetOwner(p, index);
    // New map pages first, then the old last one that links to them. The page that took the
    // first new slot is not enough: when the old pages filled their last map page exactly, that
    // map page gains no slot but must now name the new map page as its next.
    size_t firstChanged = oldData / perMap;
    // Example with perMap 1020: 1020 old pages and 1 old map page give firstChanged = 1, and the
    // min lowers it to 0 so map page 0 is rewritten with its new link.
    if (newMaps.size() > 0 && oldMaps > 0) firstChanged = std::min(firstChanged, oldMaps - 1);
    for (size_t m = map.mapPages.size(); m-- > firstChanged;) WriteMapPage(map, m);
  } catch (...) {
    // The map returns to its old length and every page this call allocated is given back. The
    // cache entry is dropped so that the next GetMaps rereads the chain from disk.
    map.mapPages.resize(oldMaps);
    map.dataPages.resize(oldData);
    std::vector<uint32_t> release = newMaps;
    release.insert(release.end(), newData.begin(), newData.end());
    for (uint32_t p : release) SetOwner(p, -1);
    try {
      if (!release.empty()) space_.FreePages(release);
    } catch (...) {
      // The pages stay allocated but unowned: space, not data, and the container check reports
      // and compaction reclaims them. The first failure is the one raised.
    }
    cache_.erase(index);
    throw;
  }
  // A file without pages may still carry the number of a map page it let go of.
  if (oldMaps == 0 && !map.mapPages.empty())
    entry.firstMapPage = static_cast<int32_t>(map.mapPages.front());
}

void TUserFilePageMapManager::DeletePagesFromEOF(int index, TDirEntry& entry, uint32_t keep) {
  TFileMap& map = GetMaps(index, entry);
  // Keeping at least the current page count is a no-op, so this call never grows a file.
  if (keep >= map.dataPages.size()) return;
  if (map.mapPages.empty())
    throw Exception("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
  const uint32_t perMap = SlotsPerMapPage();
  // keepMaps rounds up: keep 1500 with perMap 1020 keeps 2 map pages. keep 0 keeps none and
  // releases the whole chain.
  size_t keepMaps = (keep + perMap - 1) / perMap;
  std::vector<uint32_t> release(map.dataPages.begin() + keep, map.dataPages.end());
  release.insert(release.end(), map.mapPages.begin() + keepMaps, map.mapPages.end());
  map.dataPages.resize(keep);
  map.mapPages.resize(keepMaps);
  for (uint32_t p : release) SetOwner(p, -1);
  try {
    // The map stops naming the pages before they are freed.
    if (keepMaps > 0) WriteMapPage(map, keepMaps - 1);
    // The caller must write the changed entry.
    if (keepMaps == 0) entry.firstMapPage = kNoPage;
    space_.FreePages(release);
  } catch (...) {
    // The cached map has already lost the released pages, so it is dropped and will be reread from
    // disk.
    cache_.erase(index);
    throw;
  }
}

}  // namespace ll
