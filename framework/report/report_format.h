// Display formats of memo values:
//   ""                 amounts with two decimals, other numbers in their shortest form, dates
//                      in the short date format, Booleans as True/False, null as nothing
//   "currency"         the currency text of the process formats ("$1,234.50")
//   "date"             dates in the short date format; "date:PATTERN" a date pattern
//                      ("date:dd MMM yyyy"); other values as with ""
//   "text"             the value's plain text
//   any other text     a number pattern ("#,##0.00", "0.##"); for a date value, a date pattern
#pragma once

#include <string>

#include "framework/db/variant.h"

namespace ll::report {

std::string FormatValue(const TVariant& value, const std::string& format, bool hideZero);

}  // namespace ll::report
