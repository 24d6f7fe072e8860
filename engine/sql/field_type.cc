/*
 * Turns an engine field type into the name SQL messages print for it, with one fixed string for
 * each type it recognises.
 */
#include "engine/sql/field_type.h"

namespace ll::sql {

std::string TFieldTypeName::operator()(TFieldType t) const {
  switch (t) {
    case TFieldType::ftString: return "String";
    case TFieldType::ftSmallint: return "SmallInt";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftCurrency: return "Currency";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftAutoInc: return "AutoInc";
    case TFieldType::ftWideString: return "WideString";
    case TFieldType::ftLargeint: return "LargeInt";
    // Any type without a case here, including values outside the enumeration, gives "unknown"
    // instead of failing, so callers always get a printable name.
    default: return "unknown";
  }
}

}  // namespace ll::sql
