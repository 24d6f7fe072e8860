// The index file (".idx"): index headers and, when the table has records, the record list of
// every stored index in key order.
//
//   header (16): change counter of the table when written (4); number of indexes stored (4);
//                version double 4.5 (8)
//   per index:   name, 256-byte length-prefixed string; field count n (4); n field numbers (4
//                each, -1 the id column); ceil(n/8) ascending bits; ceil(n/8) case-insensitive
//                bits; case-insensitive flag (1); descending flag (1); options (1)
//   lists:       for each stored index in the same order, R record numbers (4 each)
//
// Temporary indexes ("$" names) are neither counted nor stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/index/index_header.h"
#include "engine/index/index_list.h"

namespace ll {

struct TIndexFileInfo {
  uint32_t changeCounter = 0;
  std::vector<TIndexHeader> headers;
  bool headersOk = false;   // every header read and valid for the table
  int automaticCount = 0;   // "@" names among the headers that could be read
  int64_t listsOffset = 0;  // where the first record list starts
  bool listsComplete = false;  // the file holds R record numbers for every index
};

// Reads and checks the header and index headers of an index file of a table with `fieldCount`
// fields and `recordCount` records. Never throws for damaged contents.
TIndexFileInfo ReadIndexFile(TAbstractFile& file, int fieldCount, int recordCount);

// Reads the record list of stored index `position`; false when it cannot be read or is not a
// permutation of 0..R-1.
bool ReadIndexList(TAbstractFile& file, const TIndexFileInfo& info, int position, int recordCount,
                   std::vector<int32_t>& list);

// Writes a whole index file (headers of the non-temporary indexes and their lists) and cuts it
// to size.
void WriteIndexFile(TAbstractFile& file, uint32_t changeCounter,
                    const std::vector<const TIndexHeader*>& headers,
                    const std::vector<const TIndexList*>& lists, int recordCount);

}  // namespace ll
