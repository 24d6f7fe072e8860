// Conversion between the values datasets exchange (TVariant) and the typed values of stored
// record images (TFieldValue), per stored field type.
#pragma once

#include "engine/table/record_layout.h"
#include "framework/db/variant.h"

namespace ll {

// A stored value as the dataset reports it: strings as text, integers as integers (large
// integers as 64-bit), floats as floats, currency as Currency, dates and times as date-times
// (a date with a day count of zero or less, or a date-time with day count zero, is null).
TVariant EngineToVariant(const TFieldValue& value, TFieldType type);
// A dataset value for a stored field of `type`; raises EConvertError when it does not convert.
TFieldValue VariantToEngine(const TVariant& value, TFieldType type);

}  // namespace ll
