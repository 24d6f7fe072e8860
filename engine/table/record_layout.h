// The record image: the fields in header order at consecutive offsets (together T bytes), the
// 4-byte id column value at T, the null bitmap of B = ceil(F / 8) bytes at T + 4 (bit i set:
// field i is null), the 13-byte record check of encrypted tables at T + 4 + B, the part from T
// onwards zero-padded to at least 32 bytes: S = T + max(32, B + 17).
//
// Field values are exchanged as `TFieldValue`:
//   string -> std::string (cut to the declared size when stored)
//   small integer, integer, word, large integer -> int64_t
//   Boolean -> bool
//   float, currency -> double
//   date -> TDateValue (day count, 1 January of year 1 is day 1)
//   time -> TTimeValue (milliseconds since midnight)
//   date-time -> TDateTimeValue (day count * 86 400 000 + milliseconds)
//   bytes, BCD -> TBytes (raw)
//   wide string -> std::u16string
// Setting a value of another alternative converts where it is meaningful (integers and floats
// into each other, Booleans from integers) and otherwise raises ETarnError.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/table/field_defs.h"

namespace ll {

using TBytes = std::vector<uint8_t>;
struct TDateValue {
  int32_t days = 0;
  bool operator==(const TDateValue&) const = default;
};
struct TTimeValue {
  int32_t ms = 0;
  bool operator==(const TTimeValue&) const = default;
};
struct TDateTimeValue {
  double ms = 0;
  bool operator==(const TDateTimeValue&) const = default;
};

using TFieldValue = std::variant<std::monostate, int64_t, double, bool, std::string,
                                 std::u16string, TDateValue, TTimeValue, TDateTimeValue, TBytes>;

inline bool IsNullValue(const TFieldValue& v) { return std::holds_alternative<std::monostate>(v); }

class TRecordLayout {
 public:
  TRecordLayout() = default;
  // Computes offsets (written into `fields`), T, B and S.
  explicit TRecordLayout(std::vector<TFieldInfo> fields);

  const std::vector<TFieldInfo>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const TFieldInfo& Field(int i) const { return fields_[i]; }
  int BlobFieldCount() const { return blobCount_; }

  int FieldAreaSize() const { return fieldArea_; }   // T
  int BitmapSize() const { return bitmap_; }         // B
  int RecordSize() const { return recordSize_; }     // S
  int IdOffset() const { return fieldArea_; }
  int NullOffset() const { return fieldArea_ + kIdSize; }
  int CheckOffset() const { return fieldArea_ + kIdSize + bitmap_; }

  // A new record: all zeros, every null bit set, the given id.
  std::vector<uint8_t> NewRecord(int32_t id) const;

  int32_t Id(const uint8_t* rec) const;
  void SetId(uint8_t* rec, int32_t id) const;
  bool IsNull(const uint8_t* rec, int field) const;
  void SetNull(uint8_t* rec, int field, bool null) const;

  // Typed access; field -1 is the id column (an int64_t). Blob fields are not in the record and
  // raise ETarnError here.
  TFieldValue GetValue(const uint8_t* rec, int field) const;
  void SetValue(uint8_t* rec, int field, const TFieldValue& value) const;

  // True when the image (field area in plain form) holds only what SetValue and NewRecord can
  // write: null bits only for existing fields and the fields they mark all zero; strings
  // terminated with zeros after the text; Booleans 0 or 1; dates and times in range with their
  // unused bytes zero; currency values finite, within the currency range and in whole
  // ten-thousandths; date-times finite and in range; `trailerZero` asks that everything after the
  // null bitmap be zero (tables without encryption; encrypted ones keep their record check
  // there). Damage that slipped past the page checks shows up here as a record no writer makes.
  bool Plausible(const uint8_t* rec, bool trailerZero) const;

 private:
  std::vector<TFieldInfo> fields_;
  int fieldArea_ = 0;
  int bitmap_ = 0;
  int recordSize_ = kMinTrailerSize;
  int blobCount_ = 0;
};

}  // namespace ll
