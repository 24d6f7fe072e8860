// Ordering of records by an index.
//
// Key fields are compared in order until one differs: a null sorts before any value; strings
// compare byte by byte (ignoring ASCII and Latin-1 letter case when the field or the index is
// case-insensitive; with a partial key only as many characters as the key has); wide strings by
// code unit; numbers, Booleans (false first), dates, times and date-times by value; the id column
// by its integer value. A descending field reverses its order.
//
// Records with equal keys are ordered by id, so an index's order is always the full sort by
// (key, id): maintained and rebuilt indexes agree, and a record is found by binary search.
#pragma once

#include <cstdint>

#include "engine/index/index_header.h"
#include "engine/table/record_layout.h"

namespace ll {

class TKeyComparer {
 public:
  TKeyComparer(const TRecordLayout& layout, const TIndexHeader& header)
      : layout_(layout), header_(header) {}

  // <0, 0, >0 comparing records a and b over the first `keyFields` key fields (all when < 0).
  // With `partial`, strings of a are compared only over the length of b's string (b is the key).
  int Compare(const uint8_t* a, const uint8_t* b, int keyFields = -1, bool partial = false) const;
  // Compare over all key fields, then by id.
  int CompareFull(const uint8_t* a, const uint8_t* b) const;

 private:
  int CompareField(int i, const uint8_t* a, const uint8_t* b, bool partial) const;
  const TRecordLayout& layout_;
  const TIndexHeader& header_;
};

// A 64-bit summary of one key field of a record, for sorting many records: where two records'
// summaries differ, that key field compares as the summaries do (before the field's direction
// is applied); equal summaries say nothing unless the summary is exact, and the records need the
// full comparison. Nulls summarise to 0, below every value. Position `FieldCount()` is the id
// that ends every full comparison (always ascending). Key fields without a summary (wide
// strings, BCD) give every record the same summary.
class TSortPrefix {
 public:
  TSortPrefix(const TRecordLayout& layout, const TIndexHeader& header, int position);
  // Exact: equal summaries mean the key field compares equal (numbers, dates, Booleans, ids;
  // not text, which is summarised by its first eight bytes, nor large integers).
  bool Exact() const;
  bool Ascending() const { return ascending_; }
  uint64_t Of(const uint8_t* record) const;

 private:
  enum class Kind { kNone, kId, kSigned, kBoolean, kUnsigned16, kLarge, kDouble, kText };
  const TRecordLayout& layout_;
  int field_ = -1;
  int offset_ = 0;
  int size_ = 0;
  int nullByte_ = 0;      // the field's null flag: a bit of the record's null bitmap
  uint8_t nullMask_ = 0;
  bool fold_ = false;
  bool ascending_ = true;
  Kind kind_ = Kind::kNone;
};

// Whether a field type may be a key field.
bool IsIndexableType(TFieldType type);

}  // namespace ll
