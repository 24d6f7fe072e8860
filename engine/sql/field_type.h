// Field types of SQL values and results, and their names in messages.
//
// The type is the engine's own numbering, the one stored in table field headers
// (engine/table/table_format.h), so values carry the stored number and tables and results agree
// without translation.
#pragma once

#include <string>

#include "engine/table/table_format.h"

namespace ll::sql {

using TFieldType = ll::TFieldType;

// The helpers below are function objects, not functions. The type belongs to namespace ll, so an
// unqualified call with a field type would also find, by argument-dependent lookup, the table
// layer's IsBlobType and IsStringType and the dataset layer's FieldTypeName, which mean other
// things (a memo is a blob there and a string here; "ftString" there and "String" here), and the
// call would be ambiguous. Argument-dependent lookup never joins a name that names an object, so
// calls in the SQL layer reach these. All of them take this form, so that a function of the same
// name added to those layers later cannot take a call over either.

// "String", "SmallInt", ... as messages name them; "unknown" for the rest.
struct TFieldTypeName {
  std::string operator()(TFieldType t) const;
};
inline constexpr TFieldTypeName FieldTypeName{};

// Text kinds: string, wide string, memo, formatted memo.
inline constexpr auto IsStringType = [](TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftWideString ||
         t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
};
inline constexpr auto IsIntegerType = [](TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
};
inline constexpr auto IsDateKind = [](TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
};
inline constexpr auto IsNumericType = [](TFieldType t) {
  return IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency ||
         t == TFieldType::ftBCD || t == TFieldType::ftBoolean || IsDateKind(t);
};
// Binary kinds: blob, graphic, bytes (memos count as text).
inline constexpr auto IsBlobType = [](TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftGraphic || t == TFieldType::ftBytes;
};

}  // namespace ll::sql
