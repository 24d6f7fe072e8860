// The rows of a query result given as references to stored records, turned into the records
// of a result table: which bytes of each source record land where, and a supplier that makes
// the result table's records from the source records when they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/index/data_manager.h"
#include "engine/table/record_supplier.h"
#include "framework/core/currency.h"

namespace ll::sql {

// Currency::FromDouble, without going through the decimal text when the amount is already a
// whole number of ten-thousandths (then it is its own rounding), as stored amounts are.
ll::Currency AmountOfStored(double d);

// How a column of a result table is filled from the stored record of its source: its bytes
// copied (and only what decoding and encoding would change worked out: Booleans stored as 0 or
// 1, amounts rounded to four places, dates of day zero or before null), the source's id, or
// through the values.
enum class TCopyKind { kBytes, kString, kBoolean, kCurrency, kDate, kId, kValue };
struct TCopy {
  size_t to;    // field of the result table
  int from;     // field of the source
  TCopyKind how = TCopyKind::kValue;
  int fromEf = -1, toEf = -1, fromOffset = 0, toOffset = 0, size = 0;
};
// The columns one source of the rows gives.
struct TSourceCopies {
  ll::TTarnDataManager* dm = nullptr;        // null: not one of this engine's tables
  int fromNulls = 0;                         // where its records' null flags start
  std::vector<TCopy> copies;
  bool anyValue = false;                     // whether a copy goes through the values
};

// Copies the columns of `source` that are copied as bytes from its record image `from` into
// the result record `to` (null flags from `toNulls`), clearing their null flags.
void CopyStored(const TSourceCopies& source, const uint8_t* from, uint8_t* to, int toNulls);

// The records of a result table made from the stored records its rows stand for (`width`
// record numbers a row, -1 for none: its columns stay null), each when it is read. It listens
// to the source tables (TTableStorage::AddChangeListener): before any of their records changes
// or one of them closes, the result table's records are written for good, which lets this
// supplier go. Every copy of `sources` must be one of bytes or of the id, and every source's
// data manager open until then.
std::shared_ptr<ll::TRecordSupplier> MakeReferencedRecords(std::vector<TSourceCopies> sources,
                                                           std::vector<int64_t> records,
                                                           size_t width,
                                                           ll::TTarnDataManager& target);

}  // namespace ll::sql
