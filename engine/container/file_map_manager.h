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
  void Clear() { cache_.clear(); }
  uint32_t SlotsPerMapPage() const { return pages_.DataSize() / 4; }

 private:
  void WriteMapPage(const TFileMap& map, size_t mapIndex);

  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  std::map<int, TFileMap> cache_;
};

}  // namespace ll
