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

// The type questions (IsTextType, IsIntegerType, IsDateTimeType, IsNumericType, IsBinaryType)
// are the framework's own (framework/core/field_type.h): a memo is text here as everywhere.
//
// The SQL name of a type is a function object, not a function: the type belongs to namespace ll,
// whose FieldTypeName ("ftString") an unqualified call would otherwise also find by
// argument-dependent lookup; that lookup never joins a name that names an object.

// "String", "SmallInt", ... as messages name them; "unknown" for the rest.
struct TFieldTypeName {
  std::string operator()(TFieldType t) const;
};
inline constexpr TFieldTypeName FieldTypeName{};

}  // namespace ll::sql
