// Field types, numbered as the storage engine stores them in its field headers.
#pragma once

#include <cstdint>
#include <string_view>

namespace ll {

enum class TFieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
};

// Blob kinds: no data in the record, read and written through blob streams.
bool IsBlobType(TFieldType t);
bool IsStringType(TFieldType t);   // string, fixed-char, wide string
bool IsIntegerType(TFieldType t);  // small integer, integer, word, auto-increment, large integer
bool IsFloatType(TFieldType t);    // float, currency, BCD
bool IsDateTimeType(TFieldType t);  // date, time, date-time
// "ftString", "ftInteger", ... ("ftUnknown" for numbers without a name).
std::string_view FieldTypeName(TFieldType t);

}  // namespace ll
