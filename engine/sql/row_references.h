// A query result held as references to stored records instead of copied values: per result row
// the record number of each stored table it is made of, and per result column the table and
// field it shows. A result table is then filled by copying each field's stored bytes once,
// instead of decoding every value into a row and encoding it again.
//
// The references are only meaningful while the tables stay as they were when the query ran:
// whoever asks for them copies the rows before anything else touches those tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/sql/table_source.h"

namespace ll::sql {

struct TRowReferences {
  std::vector<std::shared_ptr<ITableSource>> sources;
  // Per result column: the source and the field (a position in the source's Fields()).
  std::vector<std::pair<int, int>> columns;
  // sources.size() record numbers to a result row, in result order; -1 where the row has no
  // record of that source (the null-supplying side of an outer join): its columns are null.
  std::vector<int64_t> records;

  size_t Width() const { return sources.size(); }
  size_t Count() const { return sources.empty() ? 0 : records.size() / sources.size(); }
};

// The rows the references stand for, each value as the source's ReadRecord gives it and nulls
// typed as the source field (what the operators would have produced).
std::vector<TRow> RealiseRows(const TRowReferences& refs);

}  // namespace ll::sql
