/*
 * Collects key values for row sets, picks one comparison per key position, then compares or orders
 * key numbers. Add, AddFlat and AddValues append pointers to the caller's values into slots_ in
 * row-major order. Prepare scans each position, chooses its kind and copies integers or floats
 * into the slots, so that Compare and Order read plain numbers. The calls must come in order:
 * every Add, then Prepare, then comparing; SetDescending must come before comparing.
 */
#include "engine/sql/row_keys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <tuple>

namespace ll::sql {

using FT = TFieldType;

size_t TRowKeys::Add(const std::vector<TRow>& rows, const std::vector<int>& columns) {
  // Only the first set fixes the width; each later set reads width_ entries of its own column
  // list.
  if (rows_ == 0) width_ = columns.size();
  size_t first = rows_;
  rows_ += rows.size();
  slots_.reserve(slots_.size() + rows.size() * width_);
  for (const TRow& row : rows)
    for (size_t k = 0; k < width_; ++k) {
      const TTarnValue* v = &row[size_t(columns[k])];
      slots_.push_back({v, 0, 0, v->isNull});
    }
  return first;
}

size_t TRowKeys::AddFlat(const std::vector<TTarnValue>& values, size_t rows, size_t stride,
                         const std::vector<int>& columns) {
  if (rows_ == 0) width_ = columns.size();
  size_t first = rows_;
  rows_ += rows;
  slots_.reserve(slots_.size() + rows * width_);
  for (size_t r = 0; r < rows; ++r)
    for (size_t k = 0; k < width_; ++k) {
      // Row r's values start at r * stride: with stride 5, key column 2 of row 3 is values[17].
      const TTarnValue* v = &values[r * stride + size_t(columns[k])];
      slots_.push_back({v, 0, 0, v->isNull});
    }
  return first;
}

size_t TRowKeys::AddValues(const std::vector<const TTarnValue*>& values, size_t width) {
  if (rows_ == 0) width_ = width;
  size_t first = rows_;
  // Rows are values.size() / width, rounded down; a width of 0 adds no rows.
  rows_ += width ? values.size() / width : 0;
  slots_.reserve(slots_.size() + values.size());
  for (const TTarnValue* v : values) slots_.push_back({v, 0, 0, v->isNull});
  return first;
}

void TRowKeys::Prepare() {
  kinds_.assign(width_, Kind::kGeneral);
  const size_t n = Size();
  for (size_t k = 0; k < width_; ++k) {
    // The kind every non-null value shares, if any.
    bool integers = true, booleans = true, text = true, floats = true;
    FT floatKind = FT::ftUnknown;
    for (size_t r = 0; r < n; ++r) {
      const TTarnValue& v = *slots_[r * width_ + k].value;
      if (v.isNull) continue;
      integers = integers && IsIntegerType(v.type);
      booleans = booleans && v.type == FT::ftBoolean;
      text = text && v.type == FT::ftString;
      if (floats) {
        bool kind = v.type == FT::ftFloat || v.type == FT::ftCurrency || IsDateTimeType(v.type);
        if (floatKind == FT::ftUnknown) floatKind = v.type;
        // Every non-null value must have the same type as the first one: a float and a currency
        // value together fall back to the general comparison.
        floats = kind && v.type == floatKind && !std::isnan(v.d);
      }
      if (!integers && !booleans && !text && !floats) break;
    }
    Kind kind = Kind::kGeneral;
    // Booleans share the integer kind because their value sits in i, just as an integer's does.
    if (integers || booleans) kind = Kind::kInteger;  // all null: any exact kind will do
    else if (floats) kind = Kind::kFloat;
    else if (text) kind = Kind::kText;
    kinds_[k] = kind;
    for (size_t r = 0; r < n; ++r) {
      Slot& s = slots_[r * width_ + k];
      // Text and general positions leave i and d at 0 and compare through the value pointer.
      if (kind == Kind::kInteger) s.i = s.value->i;
      else if (kind == Kind::kFloat) s.d = s.value->d;
    }
  }
}

int TRowKeys::Compare(size_t a, size_t b) const {
  const Slot* x = slots_.data() + a * width_;
  const Slot* y = slots_.data() + b * width_;
  for (size_t k = 0; k < width_; ++k) {
    int c;
    if (x[k].null || y[k].null) {
      c = x[k].null == y[k].null ? 0 : (x[k].null ? -1 : 1);
    } else {
      switch (kinds_[k]) {
        case Kind::kInteger: c = x[k].i < y[k].i ? -1 : (x[k].i > y[k].i ? 1 : 0); break;
        case Kind::kFloat: c = x[k].d < y[k].d ? -1 : (x[k].d > y[k].d ? 1 : 0); break;
        case Kind::kText: c = CompareText(x[k].value->s, y[k].value->s); break;
        default: c = CompareForSort(*x[k].value, *y[k].value, *fs_); break;
      }
    }
    // The sign is flipped for null comparisons too, so a descending position puts nulls after
    // values.
    if (c != 0) return k < descending_.size() && descending_[k] ? -c : c;
  }
  return 0;
}

std::vector<size_t> TRowKeys::Order(size_t first, size_t count) const {
  std::vector<size_t> order(count);
  if (width_ == 1 && kinds_[0] == Kind::kInteger && count > 0) {
    // Integers within a range not much wider than their count (ids, foreign keys): counted into
    // one bucket per value, which keeps equal keys in their order.
    const bool down = !descending_.empty() && descending_[0];
    int64_t low = INT64_MAX, high = INT64_MIN;
    size_t nulls = 0;
    for (size_t k = 0; k < count; ++k) {
      const Slot& s = slots_[first + k];
      if (s.null) {
        ++nulls;
        continue;
      }
      low = std::min(low, s.i);
      high = std::max(high, s.i);
    }
    // The span is taken in unsigned arithmetic, so keys from INT64_MIN to INT64_MAX do not
    // overflow; when every key is null the span is 0.
    const uint64_t span = nulls == count ? 0 : static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    // Counting is used only when the span is below 4 * count + 1024: 1000 keys between 0 and 4000
    // qualify, while 1000 keys between 0 and 10000 go to sorting.
    if (span < 4 * static_cast<uint64_t>(count) + 1024) {
      const size_t buckets = nulls == count ? 0 : static_cast<size_t>(span) + 1;
      // starts[b]: where bucket b begins; nulls come first ascending, last descending.
      std::vector<size_t> starts(buckets + 1, 0);
      auto bucket = [&](const Slot& s) {
        size_t b = static_cast<size_t>(static_cast<uint64_t>(s.i) - static_cast<uint64_t>(low));
        // A descending order reverses the bucket numbers, so larger values land in lower buckets.
        return down ? buckets - 1 - b : b;
      };
      for (size_t k = 0; k < count; ++k)
        if (const Slot& s = slots_[first + k]; !s.null) ++starts[bucket(s) + 1];
      size_t at = down ? 0 : nulls;
      // The counts sit one place ahead, so reading starts[b + 1] before overwriting starts[b]
      // turns them into start offsets in place. Example, ascending with one null and keys 3, 5, 3:
      // the counts are 2, 0, 1 and the starts become 1, 3, 3, 4.
      for (size_t b = 0; b <= buckets; ++b) {
        size_t n = b < buckets ? starts[b + 1] : 0;
        starts[b] = at;
        at += n;
      }
      // Nulls fill positions from 0 when ascending and from count - nulls when descending.
      size_t nullAt = down ? count - nulls : 0;
      for (size_t k = 0; k < count; ++k) {
        const Slot& s = slots_[first + k];
        order[s.null ? nullAt++ : starts[bucket(s)]++] = first + k;
      }
      return order;
    }
  }
  if (width_ == 1 && kinds_[0] != Kind::kText && kinds_[0] != Kind::kGeneral) {
    // One numeric key: sorted as plain (null, number, position) triples, the position keeping
    // equal keys in their order as a stable sort would.
    const bool down = !descending_.empty() && descending_[0];
    const bool floats = kinds_[0] == Kind::kFloat;
    struct Entry {
      int null;  // 0 null, 1 not: nulls first
      int64_t i;
      double d;
      size_t at;
    };
    std::vector<Entry> entries(count);
    for (size_t k = 0; k < count; ++k) {
      const Slot& s = slots_[first + k];
      entries[k] = {s.null ? 0 : 1, s.null ? 0 : s.i, s.null ? 0 : s.d, first + k};
      if (down) entries[k].null = -entries[k].null;  // descending puts nulls last
    }
    auto less = [&](const Entry& a, const Entry& b) {
      if (a.null != b.null) return a.null < b.null;
      if (floats) {
        if (a.d != b.d) return down ? a.d > b.d : a.d < b.d;
      } else if (a.i != b.i) {
        return down ? a.i > b.i : a.i < b.i;
      }
      return a.at < b.at;
    };
    std::sort(entries.begin(), entries.end(), less);
    for (size_t k = 0; k < count; ++k) order[k] = entries[k].at;
    return order;
  }
  // Text keys, general keys and keys of several columns are ordered through Compare under a stable
  // sort.
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return Compare(a, b) < 0; });
  return order;
}

bool TRowKeys::HasNull(size_t a) const {
  const Slot* x = slots_.data() + a * width_;
  for (size_t k = 0; k < width_; ++k)
    if (x[k].null) return true;
  return false;
}

}  // namespace ll::sql
