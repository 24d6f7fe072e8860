// Field types: the one numbering shared by the dataset contract (field objects and definitions),
// the storage engine (the number in its field headers) and SQL values, and the one set of
// questions asked about a type. Persisted: the values never change.
//
// A memo (and a formatted memo) is a text stored as a blob: it is kept in the table's blob files
// like a binary blob, and it compares, sorts, matches LIKE and folds case like a string. So
// "where is it kept" (IsBlobStoredType) and "how does it behave" (IsTextType, IsBinaryType) are
// separate questions, and every layer asks the one it means.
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
  ftWideString = 24,
  ftLargeint = 25,
};

// Storage: kept in the blob files, not in the record (blob, memo, graphic, formatted memo); read
// and written through blob streams.
constexpr bool IsBlobStoredType(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftMemo || t == TFieldType::ftGraphic ||
         t == TFieldType::ftFmtMemo;
}

// Storage: zero-terminated text of a declared size inside the record (string, wide string).
constexpr bool IsRecordStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftWideString;
}

// Behaviour: text (string, wide string, memo, formatted memo). Compared as text, matched by LIKE
// and filters, folded by case-insensitive indexes and comparisons.
constexpr bool IsTextType(TFieldType t) {
  return IsRecordStringType(t) || t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}

// Behaviour: uninterpreted bytes (blob, graphic, bytes, variable bytes); never compared as text.
constexpr bool IsBinaryType(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftGraphic || t == TFieldType::ftBytes ||
         t == TFieldType::ftVarBytes;
}

// Small integer, integer, word, auto-increment, large integer.
constexpr bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}

// Float, currency, BCD.
constexpr bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}

// Date, time, date-time.
constexpr bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

// Values that convert to and from a number: integers, floats, Boolean, dates and times.
constexpr bool IsNumericType(TFieldType t) {
  return IsIntegerType(t) || IsFloatType(t) || t == TFieldType::ftBoolean || IsDateTimeType(t);
}

// True when `t` may appear in a stored field header (the reader's check of damaged files). An
// auto-increment definition becomes the table's id column, never a stored field.
constexpr bool IsStorableType(TFieldType t) {
  return t != TFieldType::ftAutoInc &&
         (IsTextType(t) || IsIntegerType(t) || IsFloatType(t) || IsDateTimeType(t) ||
          t == TFieldType::ftBoolean || t == TFieldType::ftBytes || t == TFieldType::ftBlob ||
          t == TFieldType::ftGraphic);
}

// "ftString", "ftInteger", ... ("ftUnknown" for numbers without a name).
std::string_view FieldTypeName(TFieldType t);

}  // namespace ll
