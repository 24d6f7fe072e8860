// The evaluator's typed value: a field-type code, a null flag and the datum.
//
// Integer kinds and Booleans use `i`, float, currency and the date kinds use `d` (dates as day
// numbers, see date_time.h), string kinds use `s` (UTF-8). Conversions and comparisons follow
// the dialect's common-type rules.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sql/date_time.h"
#include "engine/sql/field_type.h"
#include "framework/core/text_match.h"

namespace ll::sql {

struct TTarnValue {
  TFieldType type = TFieldType::ftUnknown;
  bool isNull = true;
  int64_t i = 0;
  double d = 0;
  std::string s;

  static TTarnValue Null(TFieldType t = TFieldType::ftUnknown);
  static TTarnValue String(std::string text, TFieldType t = TFieldType::ftString);
  static TTarnValue Integer(int64_t v, TFieldType t = TFieldType::ftInteger);
  static TTarnValue Boolean(bool v);
  static TTarnValue Float(double v, TFieldType t = TFieldType::ftFloat);
  static TTarnValue Date(double dateTime, TFieldType t = TFieldType::ftDate);

  bool AsBool() const { return i != 0; }
  // The numeric value of a numeric kind (integers, Boolean, float, currency, dates).
  double AsDouble() const;
};

// The common type of two operand kinds, ftUnknown when they have none (native error 25).
// A string against a date kind takes the date kind.
TFieldType CommonType(TFieldType left, TFieldType right);

// The value kind used for evaluation of a stored field type (memo → string, BCD → float...).
TFieldType ValueKind(TFieldType t);

// Converts to `target` (native error 2093 when the text does not convert, 2092 when there is
// no conversion between the kinds). Null stays null with the new type.
TTarnValue ConvertValue(const TTarnValue& v, TFieldType target, const TSqlFormatSettings& fs);

// The value as text, as conversion to string gives it (dates by the short date format).
std::string ValueText(const TTarnValue& v, const TSqlFormatSettings& fs);

// Compares two non-null values in their common type: <0, 0, >0. Raises native error 25 when
// there is no common type, 28 when the kind cannot be compared.
int CompareValues(const TTarnValue& a, const TTarnValue& b, const TSqlFormatSettings& fs);

// Comparison for sorting: nulls first and equal to each other, then CompareValues.
int CompareForSort(const TTarnValue& a, const TTarnValue& b, const TSqlFormatSettings& fs);

// Locale-style string order: letters compare ignoring case first, then lower case before
// upper case; other characters by code.
// CompareTextIgnoringCase (framework/core/text_match.h) is the NOCASE order.
int CompareText(const std::string& a, const std::string& b);

// Shortest text that reads back to exactly the same double, with "." as decimal separator.
std::string FloatText(double v);

}  // namespace ll::sql
