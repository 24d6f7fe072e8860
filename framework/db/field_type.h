// Field types, numbered as the storage engine stores them in its field headers.
//
// The one definition of the numbering lives with the table file format
// (engine/table/table_format.h, `enum class TFieldType : uint8_t`); the dataset contract uses the
// same type so field objects, definitions and stored headers agree. Only that header-only enum is
// taken from there.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/table/table_format.h"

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
