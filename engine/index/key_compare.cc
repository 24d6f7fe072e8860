/*
 * Compares records by the key of one index and summarizes them for sorting. TKeyComparer compares
 * two stored records field by field in key order. Null comes first, text compares by bytes (folded
 * for case when asked), numbers compare by value, and descending fields flip the sign. CompareFull
 * breaks ties by record id. TSortPrefix reads one key position once at construction and maps each
 * record to a 64-bit summary whose unsigned order follows the field's ascending order, with 0 for
 * null. Where Exact is true, equal summaries mean equal values; otherwise a tie needs a full
 * comparison.
 */
#include "engine/index/key_compare.h"

#include <cstring>

#include "engine/table/byte_io.h"

namespace ll {

using namespace bytes;

// ftBCD is accepted here, but it has no case in CompareField, so it compares by raw memcmp, and
// TSortPrefix gives it no summary.
bool IsIndexableType(TFieldType type) {
  switch (type) {
    case TFieldType::ftString: case TFieldType::ftSmallint: case TFieldType::ftInteger:
    case TFieldType::ftWord: case TFieldType::ftBoolean: case TFieldType::ftFloat:
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftDate:
    case TFieldType::ftTime: case TFieldType::ftDateTime: case TFieldType::ftWideString:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

namespace {

// Lower-cases ASCII letters and the Latin-1 capitals 0xC0..0xDE, skipping 0xD7, which is not a
// letter. 'A' (0x41) becomes 'a' (0x61), and every other byte stays as it is.
inline unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
  return c;
}

template <typename T>
int Cmp(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareText(const char* a, size_t an, const char* b, size_t bn, bool fold, bool partial) {
  // With partial, a is cut to b's length, so b acts as a prefix: "Smithson" against "Smith" gives
  // 0, while "Smi" against "Smith" still gives -1.
  if (partial && an > bn) an = bn;
  size_t n = an < bn ? an : bn;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (fold) {
      x = Fold(x);
      y = Fold(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  // After a common prefix, the shorter text sorts first.
  return Cmp(an, bn);
}

}  // namespace

int TKeyComparer::CompareField(int i, const uint8_t* a, const uint8_t* b, bool partial) const {
  int f = header_.fields[i];
  // Field -1 compares record ids.
  if (f < 0) return Cmp(layout_.Id(a), layout_.Id(b));
  bool na = layout_.IsNull(a, f), nb = layout_.IsNull(b, f);
  // Null sorts before any value, and two nulls are equal.
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  const TFieldInfo& fi = layout_.Field(f);
  const uint8_t* pa = a + fi.offset;
  const uint8_t* pb = b + fi.offset;
  switch (fi.type) {
    case TFieldType::ftString: {
      auto ca = reinterpret_cast<const char*>(pa);
      auto cb = reinterpret_cast<const char*>(pb);
      // strnlen stops at the first zero byte or at the stored size, so a text that fills its whole
      // field needs no terminator.
      return CompareText(ca, strnlen(ca, fi.storedSize), cb, strnlen(cb, fi.storedSize),
                         header_.IsCaseInsensitive(i), partial);
    }
    case TFieldType::ftWideString: {
      // Lengths are counted in 16-bit units up to the first zero unit. Folding touches only units
      // below 256, using the same rule as single-byte text.
      size_t la = 0, lb = 0, max = size_t(fi.storedSize / 2);
      while (la < max && GetU16(pa + 2 * la)) ++la;
      while (lb < max && GetU16(pb + 2 * lb)) ++lb;
      if (partial && la > lb) la = lb;
      bool fold = header_.IsCaseInsensitive(i);
      for (size_t k = 0; k < la && k < lb; ++k) {
        uint16_t x = GetU16(pa + 2 * k), y = GetU16(pb + 2 * k);
        if (fold && x < 256) x = Fold(uint8_t(x));
        if (fold && y < 256) y = Fold(uint8_t(y));
        if (x != y) return x < y ? -1 : 1;
      }
      return Cmp(la, lb);
    }
    case TFieldType::ftSmallint: return Cmp(GetI16(pa), GetI16(pb));
    case TFieldType::ftWord: return Cmp(GetU16(pa), GetU16(pb));
    // false sorts before true, and any nonzero stored value counts as true.
    case TFieldType::ftBoolean: return Cmp(GetU16(pa) != 0, GetU16(pb) != 0);
    case TFieldType::ftInteger:
    case TFieldType::ftDate:
    case TFieldType::ftTime: return Cmp(GetI32(pa), GetI32(pb));
    case TFieldType::ftLargeint: return Cmp(GetI64(pa), GetI64(pb));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime: {
      double x = GetF64(pa), y = GetF64(pb);
      // NaNs (only from damaged files) sort after every number and equal each other.
      bool xn = x != x, yn = y != y;
      if (xn || yn) return xn == yn ? 0 : (xn ? 1 : -1);
      return Cmp(x, y);
    }
    // Other types compare their raw stored bytes.
    default: return std::memcmp(pa, pb, size_t(fi.storedSize));
  }
}

int TKeyComparer::Compare(const uint8_t* a, const uint8_t* b, int keyFields, bool partial) const {
  int n = header_.FieldCount();
  // A negative keyFields, or one at or above the field count, compares every key field. 0 compares
  // none and returns 0.
  if (keyFields >= 0 && keyFields < n) n = keyFields;
  for (int i = 0; i < n; ++i) {
    int c = CompareField(i, a, b, partial);
    // descendingAll makes IsAscending false for every field, so the whole key is reversed.
    if (c != 0) return header_.IsAscending(i) ? c : -c;
  }
  return 0;
}

int TKeyComparer::CompareFull(const uint8_t* a, const uint8_t* b) const {
  int c = Compare(a, b);
  if (c != 0) return c;
  // Records with equal keys are ordered by ascending id, whatever the direction of the index.
  return Cmp(layout_.Id(a), layout_.Id(b));
}

TSortPrefix::TSortPrefix(const TRecordLayout& layout, const TIndexHeader& header, int position)
    : layout_(layout) {
  // An out-of-range position returns with the members at their declared defaults.
  if (position < 0 || position > header.FieldCount()) return;
  // The position just past the last key field is the id tie-break that CompareFull applies.
  if (position == header.FieldCount()) {
    kind_ = Kind::kId;
    return;
  }
  ascending_ = header.IsAscending(position);
  field_ = header.fields[size_t(position)];
  if (field_ < 0) {
    kind_ = Kind::kId;
    return;
  }
  const TFieldInfo& fi = layout.Field(field_);
  // Read here as TRecordLayout::IsNull reads it, without a call on every record.
  nullByte_ = layout.NullOffset() + field_ / 8;
  nullMask_ = uint8_t(1u << (field_ % 8));
  offset_ = fi.offset;
  size_ = fi.storedSize;
  fold_ = header.IsCaseInsensitive(position);
  switch (fi.type) {
    case TFieldType::ftString: kind_ = Kind::kText; break;
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftDate:
    case TFieldType::ftTime: kind_ = Kind::kSigned; break;
    case TFieldType::ftWord: kind_ = Kind::kUnsigned16; break;
    case TFieldType::ftBoolean: kind_ = Kind::kBoolean; break;
    case TFieldType::ftLargeint: kind_ = Kind::kLarge; break;
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftDateTime:
      kind_ = Kind::kDouble;
      break;
    default: kind_ = Kind::kNone; break;
  }
}

// kLarge drops the lowest bit of the value and kText keeps only eight bytes, so equal summaries of
// those kinds do not prove equal values.
bool TSortPrefix::Exact() const {
  switch (kind_) {
    case Kind::kId: case Kind::kSigned: case Kind::kBoolean: case Kind::kUnsigned16:
    case Kind::kDouble:
      return true;
    default:
      return false;
  }
}

uint64_t TSortPrefix::Of(const uint8_t* record) const {
  constexpr uint64_t kSign = uint64_t(1) << 63;
  // Values of up to 32 bits map to 1 and above, keeping their order; 0 is the null's.
  auto from32 = [](int64_t v) { return uint64_t(v + (int64_t(1) << 32)) + 1; };
  if (kind_ == Kind::kNone) return 0;
  if (kind_ == Kind::kId) return from32(layout_.Id(record));
  if (record[nullByte_] & nullMask_) return 0;
  const uint8_t* p = record + offset_;
  switch (kind_) {
    case Kind::kSigned: return from32(size_ == 2 ? int64_t(GetI16(p)) : int64_t(GetI32(p)));
    // Unsigned 16-bit values move up by one, past the null's 0. Booleans give 1 for false and 2
    // for true.
    case Kind::kUnsigned16: return uint64_t(GetU16(p)) + 1;
    case Kind::kBoolean: return GetU16(p) != 0 ? 2 : 1;
    // 64 bits of value leave no room for the null: neighbouring values share a summary.
    case Kind::kLarge: return ((uint64_t(GetI64(p)) ^ kSign) >> 1) + 1;
    case Kind::kDouble: {
      double x = GetF64(p);
      if (x != x) return ~uint64_t(0);  // NaNs after every number, equal to each other
      // Without this, -0 and 0 would get different summaries even though they compare equal.
      if (x == 0) x = 0;                // -0 equals 0
      uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      // Ordered bits; the smallest number, -infinity, maps far above 0.
      return (bits & kSign) ? ~bits : (bits | kSign);
    }
    case Kind::kText: {
      // The first eight bytes, big-endian: text compares byte by byte, then by length, and a
      // stored string holds no zero byte, so a shorter string's zero padding sorts first.
      // The empty string shares 0 with null, which only means "compare in full".
      auto c = reinterpret_cast<const char*>(p);
      size_t n = strnlen(c, size_t(size_));
      uint64_t v = 0;
      for (size_t i = 0; i < 8; ++i) {
        unsigned char b = i < n ? static_cast<unsigned char>(c[i]) : 0;
        if (fold_) b = Fold(b);
        // Example: "ab" gives 0x6162000000000000, and with folding "AB" gives the same value.
        v = (v << 8) | b;
      }
      return v;
    }
    default: return 0;
  }
}

}  // namespace ll
