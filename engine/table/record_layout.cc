/*
 * Lays out the fields of a record image in declaration order, followed by a trailer with room for
 * the null bitmap, the record id and the check bytes. It also reads, writes and checks values in
 * that image. GetValue and SetValue convert between the stored little-endian bytes and the
 * TFieldValue variant, with field -1 standing for the id column. SetNull keeps a null field's
 * bytes zero, which Plausible then demands when it judges whether raw bytes look like a valid
 * record.
 */
#include "engine/table/record_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/table/byte_io.h"
#include "engine/table/table_errors.h"

namespace ll {

using namespace bytes;

TRecordLayout::TRecordLayout(std::vector<TFieldInfo> fields) : fields_(std::move(fields)) {
  int offset = 0;
  for (auto& f : fields_) {
    f.offset = offset;
    // Blob fields get consecutive slots 0, 1, 2 and so on. With a stored size of 0 they share
    // their offset with the next field.
    f.blobSlot = IsBlobStoredType(f.type) ? blobCount_++ : -1;
    offset += f.storedSize;
  }
  fieldArea_ = offset;
  bitmap_ = (FieldCount() + 7) / 8;
  // The trailer takes at least kMinTrailerSize bytes even when the bitmap, id and check need less.
  // For example, 11 fields take a 2-byte bitmap.
  recordSize_ = fieldArea_ + std::max(kMinTrailerSize, bitmap_ + kIdSize + kRecordCheckSize);
}

std::vector<uint8_t> TRecordLayout::NewRecord(int32_t id) const {
  std::vector<uint8_t> rec(recordSize_, 0);
  // Every field's null bit set: whole bytes of the bitmap, then the bits of the last one.
  const int fields = FieldCount();
  uint8_t* nulls = rec.data() + NullOffset();
  std::memset(nulls, 0xFF, size_t(fields / 8));
  // With 11 fields, one byte is set to 0xFF, then the second byte gets (1 << 3) - 1 = 0x07. The
  // unused high bits stay zero, as Plausible requires.
  if (fields % 8) nulls[fields / 8] = uint8_t((1u << (fields % 8)) - 1);
  SetId(rec.data(), id);
  return rec;
}

int32_t TRecordLayout::Id(const uint8_t* rec) const { return GetI32(rec + IdOffset()); }
void TRecordLayout::SetId(uint8_t* rec, int32_t id) const { PutI32(rec + IdOffset(), id); }

bool TRecordLayout::IsNull(const uint8_t* rec, int field) const {
  if (field < 0) return false;
  return (rec[NullOffset() + field / 8] >> (field % 8)) & 1;
}

void TRecordLayout::SetNull(uint8_t* rec, int field, bool null) const {
  // Field bytes are cleared only for real field numbers below FieldCount; the bitmap bit is
  // changed in every case.
  uint8_t& b = rec[NullOffset() + field / 8];
  // A null field holds zeros, as in a new record.
  if (null && field < FieldCount())
    std::memset(rec + fields_[field].offset, 0, size_t(std::max(0, fields_[field].storedSize)));
  if (null)
    b = uint8_t(b | (1 << (field % 8)));
  else
    b = uint8_t(b & ~(1 << (field % 8)));
}

TFieldValue TRecordLayout::GetValue(const uint8_t* rec, int field) const {
  // Field -1 is the id column, which is never null; it is returned as a 64-bit integer.
  if (field < 0) return int64_t{Id(rec)};
  const TFieldInfo& f = fields_.at(field);
  if (IsBlobStoredType(f.type)) throw ETarnError("Field \"" + f.name + "\" is a blob field.");
  if (IsNull(rec, field)) return std::monostate{};
  const uint8_t* p = rec + f.offset;
  switch (f.type) {
    case TFieldType::ftString: {
      const char* c = reinterpret_cast<const char*>(p);
      // Stops at the first zero byte, bounded by the stored size, so an image with no terminator
      // still gives at most storedSize characters.
      return std::string(c, strnlen(c, f.storedSize));
    }
    case TFieldType::ftWideString: {
      std::u16string s;
      for (int i = 0; i + 1 < f.storedSize; i += 2) {
        char16_t ch = char16_t(GetU16(p + i));
        if (ch == 0) break;
        s.push_back(ch);
      }
      return s;
    }
    case TFieldType::ftSmallint: return int64_t{GetI16(p)};
    case TFieldType::ftWord: return int64_t{GetU16(p)};
    case TFieldType::ftInteger: return int64_t{GetI32(p)};
    case TFieldType::ftLargeint: return GetI64(p);
    case TFieldType::ftBoolean: return GetU16(p) != 0;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return GetF64(p);
    case TFieldType::ftDate: return TDateValue{GetI32(p)};
    case TFieldType::ftTime: return TTimeValue{GetI32(p)};
    case TFieldType::ftDateTime: return TDateTimeValue{GetF64(p)};
    default: return TBytes(p, p + f.storedSize);
  }
}

namespace {

bool AsInt(const TFieldValue& v, int64_t& out) {
  if (auto* i = std::get_if<int64_t>(&v)) { out = *i; return true; }
  if (auto* d = std::get_if<double>(&v)) { out = static_cast<int64_t>(*d); return true; }
  if (auto* b = std::get_if<bool>(&v)) { out = *b; return true; }
  return false;
}

bool AsDouble(const TFieldValue& v, double& out) {
  if (auto* d = std::get_if<double>(&v)) { out = *d; return true; }
  if (auto* i = std::get_if<int64_t>(&v)) { out = static_cast<double>(*i); return true; }
  return false;
}

[[noreturn]] void BadValue(const TFieldInfo& f) {
  throw ETarnError("Invalid value for field \"" + f.name + "\".");
}

}  // namespace

void TRecordLayout::SetValue(uint8_t* rec, int field, const TFieldValue& value) const {
  if (field < 0) {
    int64_t id;
    if (!AsInt(value, id)) throw ETarnError("Invalid value for the id column.");
    SetId(rec, static_cast<int32_t>(id));
    return;
  }
  const TFieldInfo& f = fields_.at(field);
  if (IsBlobStoredType(f.type)) throw ETarnError("Field \"" + f.name + "\" is a blob field.");
  uint8_t* p = rec + f.offset;
  // The field is zeroed first, so a shorter value leaves no bytes of the old one behind, and a
  // null value leaves the zeros a null field must hold.
  std::memset(p, 0, f.storedSize);
  if (IsNullValue(value)) {
    SetNull(rec, field, true);
    return;
  }
  int64_t i = 0;
  double d = 0;
  switch (f.type) {
    case TFieldType::ftString: {
      auto* s = std::get_if<std::string>(&value);
      if (!s) BadValue(f);
      // Longer text is cut to the declared size; the last byte stays the terminator.
      size_t n = std::min<size_t>(strnlen(s->data(), s->size()), f.storedSize - 1);
      // Copying also stops at an embedded zero byte. With a declared size of 10 (stored 11), at
      // most 10 bytes are copied.
      std::memcpy(p, s->data(), n);
      break;
    }
    case TFieldType::ftWideString: {
      auto* s = std::get_if<std::u16string>(&value);
      if (!s) BadValue(f);
      // A field stored in 22 bytes (declared 10) holds (22 - 2) / 2 = 10 units; the last two bytes
      // stay the zero terminator.
      size_t n = std::min<size_t>(s->size(), (f.storedSize - 2) / 2);
      for (size_t k = 0; k < n && (*s)[k] != 0; ++k) PutU16(p + 2 * k, uint16_t((*s)[k]));
      break;
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
      if (!AsInt(value, i)) BadValue(f);
      // Only the low 16 bits are kept: 70000 is stored as 4464 and -1 as 0xFFFF. Doubles reach
      // here truncated toward zero by AsInt.
      PutU16(p, uint16_t(i));
      break;
    case TFieldType::ftBoolean: {
      if (!AsInt(value, i)) BadValue(f);
      PutU16(p, i ? 1 : 0);
      break;
    }
    case TFieldType::ftInteger:
      if (!AsInt(value, i)) BadValue(f);
      PutI32(p, int32_t(i));
      break;
    case TFieldType::ftLargeint:
      if (!AsInt(value, i)) BadValue(f);
      PutI64(p, i);
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      if (!AsDouble(value, d)) BadValue(f);
      PutF64(p, d);
      break;
    case TFieldType::ftDate: {
      auto* v = std::get_if<TDateValue>(&value);
      if (!v) BadValue(f);
      PutI32(p, v->days);
      break;
    }
    case TFieldType::ftTime: {
      auto* v = std::get_if<TTimeValue>(&value);
      if (!v) BadValue(f);
      PutI32(p, v->ms);
      break;
    }
    case TFieldType::ftDateTime: {
      auto* v = std::get_if<TDateTimeValue>(&value);
      if (!v) BadValue(f);
      PutF64(p, v->ms);
      break;
    }
    // Covers bytes and any other type. Shorter data leaves the rest of the field zero from the
    // memset above, and longer data is cut to the stored size.
    default: {
      auto* b = std::get_if<TBytes>(&value);
      if (!b) BadValue(f);
      std::memcpy(p, b->data(), std::min<size_t>(b->size(), f.storedSize));
      break;
    }
  }
  // Reached only when a value was stored; every BadValue path throws before the null bit changes.
  SetNull(rec, field, false);
}

namespace {

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

constexpr int32_t kLastDay = 3652059;  // 31 December 9999
constexpr int32_t kDayMs = 86400000;
constexpr double kCurrencyLimit = 922337203685477.5807;

// Currency values are stored rounded to four decimals: 10 000 times the value is a whole number
// (up to the rounding of a double), and a value below a ten-thousandth is zero.
bool PlausibleCurrency(double v) {
  if (!std::isfinite(v) || std::fabs(v) > kCurrencyLimit) return false;
  if (v == 0) return true;
  double scaled = v * 10000.0;
  double whole = std::round(scaled);
  // For example, 1.25 scales to 12500 with no fraction and passes. 0.00001 scales to 0.1 and
  // rounds to 0, so it fails as a nonzero value below a ten-thousandth.
  if (whole == 0) return false;
  // Above 1e12 scaled (values above 1e8), the fraction test is skipped and the range check alone
  // decides.
  return std::fabs(scaled) > 1e12 || std::fabs(scaled - whole) <= 1e-3;
}

}  // namespace

bool TRecordLayout::Plausible(const uint8_t* rec, bool trailerZero) const {
  const int fields = FieldCount();
  const uint8_t* nulls = rec + NullOffset();
  // The unused high bits of the last bitmap byte must be zero: with 11 fields, nulls[1] >> 3 must
  // be 0.
  if (fields % 8 && (nulls[fields / 8] >> (fields % 8)) != 0) return false;
  // With trailerZero, every byte from the check area to the record's end must be zero.
  if (trailerZero && !AllZero(rec + CheckOffset(), size_t(recordSize_ - CheckOffset())))
    return false;
  for (int i = 0; i < fields; ++i) {
    const TFieldInfo& f = fields_[i];
    if (f.storedSize <= 0) continue;
    const uint8_t* p = rec + f.offset;
    if ((nulls[i / 8] >> (i % 8)) & 1) {
      if (!AllZero(p, size_t(f.storedSize))) return false;
      continue;
    }
    switch (f.type) {
      case TFieldType::ftString: {
        size_t n = strnlen(reinterpret_cast<const char*>(p), size_t(f.storedSize));
        // A string needs its terminator inside the field and only zeros after it.
        if (n >= size_t(f.storedSize) || !AllZero(p + n, size_t(f.storedSize) - n)) return false;
        break;
      }
      case TFieldType::ftWideString: {
        int k = 0;
        while (k + 1 < f.storedSize && GetU16(p + k) != 0) k += 2;
        // The scan needs a zero unit whose two bytes lie inside the field, then zeros to the end.
        // A field whose units are all nonzero fails.
        if (k + 2 > f.storedSize || !AllZero(p + k, size_t(f.storedSize - k))) return false;
        break;
      }
      case TFieldType::ftBoolean:
        // Accepts only 0, 1 and 0xFFFF.
        if (GetU16(p) > 1 && GetU16(p) != 0xFFFF) return false;
        break;
      case TFieldType::ftDate: {
        int32_t days = GetI32(p);
        // Day numbers run from 1 to kLastDay, and the upper four of the eight stored bytes must be
        // zero.
        if (days < 1 || days > kLastDay || !AllZero(p + 4, 4)) return false;
        break;
      }
      case TFieldType::ftTime: {
        int32_t ms = GetI32(p);
        // Milliseconds within one day: 0 to 86 399 999.
        if (ms < 0 || ms >= kDayMs || !AllZero(p + 4, 4)) return false;
        break;
      }
      case TFieldType::ftDateTime: {
        double ms = GetF64(p);
        if (!std::isfinite(ms) || ms < 0 || ms > (double(kLastDay) + 1) * kDayMs) return false;
        break;
      }
      case TFieldType::ftCurrency:
        if (!PlausibleCurrency(GetF64(p))) return false;
        break;
      // Integer, float, bytes and other types accept any bits.
      default:
        break;
    }
  }
  return true;
}

}  // namespace ll
