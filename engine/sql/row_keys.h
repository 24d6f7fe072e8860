// Key values taken out of materialised rows once, so that sorting, merging and grouping compare
// plain numbers or texts instead of working out each value's kind on every comparison.
//
// Rows are added in sets, each set naming its own key columns (the two inputs of a join read
// different columns); key position k of every set is compared the same way for all rows:
//   - integers, when every non-null value at k is of an integer kind, or every one a Boolean;
//   - floating values, when every non-null value at k is of one kind among float, currency and
//     the date kinds, and none is NaN;
//   - text in the dialect's order (CompareText), when every non-null value at k is a plain string;
//   - else the general comparison of values (CompareForSort), which converts to the common type
//     and raises the evaluator's error (25, 28 or a conversion error) for values it cannot
//     compare.
// Each of these gives exactly what CompareForSort gives for the values concerned: nulls first
// and equal to each other. The rows must neither move their values nor change while the keys are
// in use (moving a whole row vector is fine: its values stay where they are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sql/table_source.h"

namespace ll::sql {

class TRowKeys {
 public:
  explicit TRowKeys(const TSqlFormatSettings& fs) : fs_(&fs) {}

  // Adds the key values `columns` of each row; returns the key number of rows[0] (the rows get
  // consecutive key numbers). Every set must name the same count of columns.
  size_t Add(const std::vector<TRow>& rows, const std::vector<int>& columns);
  // The same for `rows` rows stored one after another in `values`, `stride` values to a row.
  size_t AddFlat(const std::vector<TTarnValue>& values, size_t rows, size_t stride,
                 const std::vector<int>& columns);
  // The same for rows given as their key values, `width` to a row (the pointers must stay valid).
  size_t AddValues(const std::vector<const TTarnValue*>& values, size_t width);
  // Chooses each position's comparison; call after the last Add and before comparing.
  void Prepare();
  // Positions whose entry is true compare in reverse (positions past the vector ascend).
  void SetDescending(const std::vector<bool>& descending) { descending_ = descending; }

  size_t Size() const { return rows_; }
  // Compares the keys of key numbers a and b: <0, 0, >0.
  int Compare(size_t a, size_t b) const;
  // Key numbers first .. first + count - 1 in stable key order (equal keys keep their order).
  std::vector<size_t> Order(size_t first, size_t count) const;
  // Whether any key value of key number `a` is null.
  bool HasNull(size_t a) const;

 private:
  enum class Kind : uint8_t { kInteger, kFloat, kText, kGeneral };
  struct Slot {
    const TTarnValue* value = nullptr;
    int64_t i = 0;  // integers and Booleans
    double d = 0;   // floating values
    bool null = true;
  };

  const TSqlFormatSettings* fs_;
  size_t width_ = 0;
  size_t rows_ = 0;
  std::vector<Slot> slots_;  // row-major: key number * width_ + position
  std::vector<Kind> kinds_;
  std::vector<bool> descending_;
};

}  // namespace ll::sql
