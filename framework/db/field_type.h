// Questions about field types. The numbering itself (`TFieldType`) is defined once in
// framework/core/field_type.h, shared with the storage engine's field headers, so field objects,
// definitions and stored headers agree.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/core/field_type.h"

namespace ll {

// Blob kinds (blob, memo, graphic, formatted memo): no data in the record, read and written
// through blob streams.
bool IsBlobFieldType(TFieldType t);
bool IsStringFieldType(TFieldType t);    // string, wide string
bool IsIntegerFieldType(TFieldType t);   // small integer, integer, word, auto-increment, large
bool IsFloatFieldType(TFieldType t);     // float, currency, BCD
bool IsDateTimeFieldType(TFieldType t);  // date, time, date-time
// "ftString", "ftInteger", ... ("ftUnknown" for numbers without a name).
std::string_view FieldTypeName(TFieldType t);

}  // namespace ll
