#include "framework/db/field_type.h"

namespace ll {

bool IsBlobType(TFieldType t) {
  switch (t) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
      return true;
    default:
      return false;
  }
}

bool IsStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar ||
         t == TFieldType::ftWideString;
}

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}

bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}

bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

std::string_view FieldTypeName(TFieldType t) {
  static const char* const kNames[] = {
      "ftUnknown",  "ftString",     "ftSmallint",   "ftInteger",  "ftWord",       "ftBoolean",
      "ftFloat",    "ftCurrency",   "ftBCD",        "ftDate",     "ftTime",       "ftDateTime",
      "ftBytes",    "ftVarBytes",   "ftAutoInc",    "ftBlob",     "ftMemo",       "ftGraphic",
      "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle",   "ftTypedBinary", "ftCursor",  "ftFixedChar",
      "ftWideString", "ftLargeint"};
  auto n = static_cast<unsigned>(t);
  return n < sizeof kNames / sizeof kNames[0] ? kNames[n] : "ftUnknown";
}

}  // namespace ll
