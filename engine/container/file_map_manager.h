// Page maps of internal files (`TUserFilePageMapManager`).
//
// A file's data pages are listed, in file order, in a chain of file-map pages (kind 5, never
// encrypted) starting at its directory entry; each map page holds D/4 page numbers. A file of S
// bytes has ceil(S / D) data pages; map slots past them hold -1. The maps of up to 100 files are
// cached; beyond that the cache is emptied.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/container/container_format.h"
#include "engine/container/free_space_manager.h"
#include "engine/container/page_file_manager.h"

namespace ll {

struct TFileMap {
  std::vector<uint32_t> mapPages;
  std::vector<uint32_t> dataPages;
};

class TUserFilePageMapManager {
 public:
  static constexpr size_t kCachedFiles = 100;

  TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& space)
      : pages_(pages), space_(space) {}

  // The map of directory entry `index`, read and checked on first use.
  TFileMap& GetMaps(int index, const TDirEntry& entry);
  // Appends `count` data pages (and the map pages they need) and writes the changed map pages;
  // sets entry.firstMapPage for a file that had none. The caller rewrites the entry.
  void AppendPages(int index, TDirEntry& entry, uint32_t count);
  // Keeps the first `keep` data pages and frees the rest with the map pages they no longer need.
  void DeletePagesFromEOF(int index, TDirEntry& entry, uint32_t keep);
  void Forget(int index) { cache_.erase(index); }
  void Clear() {
    cache_.clear();
    owner_.clear();
  }
  // Records which file each page belongs to, walking the map chain of every file (the entries
  // by index; deleted entries and directories are skipped). A page named by two files, or twice,
  // is marked so that reading either file fails instead of handing over the other's bytes.
  // Chains that cannot be walked are left to GetMaps to report when the file is read.
  void LoadOwners(const std::vector<const TDirEntry*>& entries);
  uint32_t SlotsPerMapPage() const { return pages_.DataSize() / 4; }

 private:
  void WriteMapPage(const TFileMap& map, size_t mapIndex);
  void SetOwner(uint32_t page, int32_t owner);
  bool OwnedBy(uint32_t page, int index) const {
    return page >= owner_.size() || owner_[page] == index;
  }
  static constexpr int32_t kShared = -2;

  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  std::map<int, TFileMap> cache_;
  // Page -> index of the entry whose map names it, -1 for none, kShared for two or more.
  std::vector<int32_t> owner_;
};

}  // namespace ll
