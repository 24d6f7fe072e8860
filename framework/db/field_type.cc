/*
 * Sorts field types into families (blob, string, integer, float, date-time) and gives each type
 * its enumerator spelling. Each family test compares against a fixed set of TFieldType values, so
 * a type in none of them, such as ftBoolean or ftBytes, answers false to all five.
 */
#include "framework/db/field_type.h"

namespace ll {

bool IsBlobFieldType(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftMemo || t == TFieldType::ftGraphic ||
         t == TFieldType::ftFmtMemo;
}

bool IsStringFieldType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftWideString;
}

bool IsIntegerFieldType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}

bool IsFloatFieldType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}

bool IsDateTimeFieldType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

std::string_view FieldTypeName(TFieldType t) {
  // The table is indexed by the type's number, so its order has to follow TFieldType's numbering
  // exactly; ftString must sit at index 1, and so on.
  static const char* const kNames[] = {
      "ftUnknown",  "ftString",     "ftSmallint",   "ftInteger",  "ftWord",       "ftBoolean",
      "ftFloat",    "ftCurrency",   "ftBCD",        "ftDate",     "ftTime",       "ftDateTime",
      "ftBytes",    "ftVarBytes",   "ftAutoInc",    "ftBlob",     "ftMemo",       "ftGraphic",
      "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle",   "ftTypedBinary", "ftCursor",  "ftFixedChar",
      "ftWideString", "ftLargeint"};
  auto n = static_cast<unsigned>(t);
  // Numbers past the end of the table, for example a value read from a damaged header, give
  // "ftUnknown" instead of reading out of bounds.
  return n < sizeof kNames / sizeof kNames[0] ? kNames[n] : "ftUnknown";
}

}  // namespace ll
