// A dynamically typed value: what fields, parameters, Locate and Lookup exchange.
//
// Kinds carry the type numbers of the platform's variants (varNull 1, varInteger 3, varDouble 5,
// varCurrency 6, varDate 7, varBoolean 11, varInt64 20, varString 256), which appear in some
// engine messages. Conversions of a null or empty value give 0, "" or false.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "framework/core/currency.h"
#include "framework/core/date_time.h"

namespace ll {

enum TVarType : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varBoolean = 11,
  varInt64 = 20,
  varString = 0x100,
};

class TVariant {
 public:
  TVariant() = default;  // empty (unassigned)
  TVariant(bool v) : type_(varBoolean), value_(v) {}                        // NOLINT
  TVariant(int v) : type_(varInteger), value_(int64_t{v}) {}                // NOLINT
  TVariant(int64_t v) : type_(varInt64), value_(v) {}                       // NOLINT
  TVariant(double v) : type_(varDouble), value_(v) {}                       // NOLINT
  TVariant(Currency v) : type_(varCurrency), value_(v) {}                   // NOLINT
  TVariant(std::string v) : type_(varString), value_(std::move(v)) {}       // NOLINT
  TVariant(const char* v) : type_(varString), value_(std::string(v)) {}    // NOLINT
  static TVariant Null();
  static TVariant FromDateTime(TDateTime v);
  // A value of another type number, for callers that must pass such kinds on (messages).
  static TVariant OfUnsupportedType(uint16_t varType);

  TVarType VarType() const { return type_; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNullOrEmpty() const { return type_ == varNull || type_ == varEmpty; }

  bool AsBoolean() const;
  int64_t AsInteger() const;  // floats are rounded halves to even
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;  // text is read with the process-wide formats
  // Integers decimal, floats in the shortest general form, Booleans "True"/"False", dates and
  // date-times in the process-wide short date (and long time) format.
  std::string AsString() const;

  // Same kind and value (null equals null, empty equals empty).
  bool operator==(const TVariant& other) const;

 private:
  TVarType type_ = varEmpty;
  std::variant<std::monostate, bool, int64_t, double, Currency, std::string> value_;
};

}  // namespace ll
