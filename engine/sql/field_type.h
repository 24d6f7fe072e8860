// Field-type numbers as stored in table files and carried by SQL values, and their names in
// messages.
#pragma once

#include <string>

namespace ll::sql {

enum class TFieldType : int {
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
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftWideString = 24,
  ftLargeint = 25,
};

// "String", "SmallInt", ... as messages name them; "unknown" for the rest.
std::string FieldTypeName(TFieldType t);

inline bool IsStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftWideString ||
         t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}
inline bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}
inline bool IsDateKind(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}
inline bool IsNumericType(TFieldType t) {
  return IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency ||
         t == TFieldType::ftBCD || t == TFieldType::ftBoolean || IsDateKind(t);
}
inline bool IsBlobType(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftGraphic || t == TFieldType::ftBytes;
}

}  // namespace ll::sql
