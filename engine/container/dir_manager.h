// The directory of a container (`TDIRManager`): a chain of directory pages (kind 1) holding
// floor(D / 512) entries of 512 bytes each, all held in memory. Directory pages carry the
// container's cipher. Deleted entries keep their slot until an added entry reuses it, so an
// entry's index is stable for the life of the file it names.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/container/container_format.h"
#include "engine/container/free_space_manager.h"
#include "engine/container/page_file_manager.h"

namespace ll {

class TDIRManager {
 public:
  TDIRManager(TPageFileManager& pages, TFreeSpaceManager& space) : pages_(pages), space_(space) {}

  // Reads the whole chain; raises "TDIRManager.Load - can not load page, pageNo = n" for a page
  // that cannot be read and a clear text for entries that cannot be right.
  void Load();

  int Count() const { return static_cast<int>(entries_.size()); }
  // Raises "TDIRArray.ReadItem - invalid itemNo = n" for an index out of range.
  const TDirEntry& Item(int index) const;
  // Adds an entry, reusing the first deleted slot, and writes it; returns its index.
  int AddItem(const TDirEntry& entry);
  // Replaces entry `index` and rewrites its page ("TDIRArray.UpdateItem - invalid itemNo = n").
  void WriteItem(int index, const TDirEntry& entry);
  // The live entry named `name` (compared ignoring case, after cutting long names) in directory
  // `parent` (-1 for the root), or -1.
  int Find(int parent, const std::string& name) const;

  const std::vector<uint32_t>& Pages() const { return pageNos_; }
  uint32_t EntriesPerPage() const { return perPage_; }

 private:
  void SavePage(size_t pageIndex, const char* failure);
  static std::string Key(int parent, const std::string& name);
  void Index(int index);
  void Unindex(int index);

  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  uint32_t perPage_ = 0;
  std::vector<TDirEntry> entries_;
  std::vector<uint32_t> pageNos_;
  std::unordered_map<std::string, int> byName_;  // live entries by parent and lower-cased name
};

}  // namespace ll
