/*
 * Implements conversions between the variant's stored kinds. The variant keeps a platform type
 * number (type_) next to a std::variant whose indices are 0 monostate, 1 bool, 2 int64, 3 double,
 * 4 Currency and 5 string. The number decides how a value is reported and compared, while the
 * index decides how it converts. Null, empty and any number passed to OfUnsupportedType all store
 * monostate, so they convert alike. A date is a double tagged varDate.
 */
#include "framework/db/variant.h"

#include <cmath>

#include "framework/core/exceptions_convert.h"
#include "framework/core/format_settings.h"
#include "framework/db/field_defs.h"

namespace ll {
namespace {

const char* TypeName(TVarType t) {
  switch (t) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varInteger: return "Integer";
    case varInt64: return "Int64";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varString: return "String";
    default: return "Unknown";
  }
}

// Used where no conversion rule applies; the message names the source kind through TypeName, so a
// number TypeName does not list appears as "Unknown".
[[noreturn]] void CastError(TVarType from, const char* to) {
  throw EConvertError(std::string("Could not convert variant of type (") + TypeName(from) +
                      ") into type (" + to + ")");
}

}  // namespace

TVariant TVariant::Null() {
  TVariant v;
  v.type_ = varNull;
  return v;
}

TVariant TVariant::FromDateTime(TDateTime value) {
  TVariant v(value);
  v.type_ = varDate;
  return v;
}

TVariant TVariant::OfUnsupportedType(uint16_t varType) {
  TVariant v;
  v.type_ = static_cast<TVarType>(varType);
  return v;
}

bool TVariant::AsBoolean() const {
  switch (value_.index()) {
    case 0: return false;
    case 1: return std::get<bool>(value_);
    case 2: return std::get<int64_t>(value_) != 0;
    case 3: return std::get<double>(value_) != 0;
    case 4: return std::get<Currency>(value_).Raw() != 0;
    default: {
      const std::string& s = std::get<std::string>(value_);
      // Text is read as "true" or "false" in any case, then as a number ("0.0" false, "2" true).
      // An empty string is false, and any other text raises EConvertError.
      if (SameText(s, "true")) return true;
      if (SameText(s, "false") || s.empty()) return false;
      double d;
      if (TryStrToFloat(s, d)) return d != 0;
      CastError(type_, "Boolean");
    }
  }
}

int64_t TVariant::AsInteger() const {
  switch (value_.index()) {
    case 0: return 0;
    case 1: return std::get<bool>(value_) ? 1 : 0;
    case 2: return std::get<int64_t>(value_);
    case 3: {
      double d = std::get<double>(value_);
      // The bound keeps the cast below the int64 limit (about 9.22e18); NaN also fails the test,
      // because every comparison with NaN is false.
      if (!(std::fabs(d) < 9.2e18)) CastError(type_, "Int64");
      // nearbyint uses the current rounding mode, which is halves to even by default: 2.5 gives 2
      // and 3.5 gives 4.
      return static_cast<int64_t>(std::nearbyint(d));
    }
    case 4: return std::get<Currency>(value_).RoundTo(0).Raw() / Currency::kScale;
    default: {
      const std::string& s = std::get<std::string>(value_);
      int64_t i;
      // Integer text is tried before float text, so "12" stays exact and "2.5" becomes 2.
      if (TryStrToInt(s, i)) return i;
      double d;
      if (TryStrToFloat(s, d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(std::nearbyint(d));
      throw EConvertError("'" + s + "' is not a valid integer value");
    }
  }
}

double TVariant::AsFloat() const {
  switch (value_.index()) {
    case 0: return 0;
    case 1: return std::get<bool>(value_) ? 1 : 0;
    case 2: return static_cast<double>(std::get<int64_t>(value_));
    case 3: return std::get<double>(value_);
    case 4: return std::get<Currency>(value_).ToDouble();
    default: {
      const std::string& s = std::get<std::string>(value_);
      if (type_ == varString && s.empty()) return 0;
      return StrToFloat(s);
    }
  }
}

Currency TVariant::AsCurrency() const {
  switch (value_.index()) {
    case 0: return Currency();
    case 4: return std::get<Currency>(value_);
    case 5: {
      const std::string& s = std::get<std::string>(value_);
      if (s.empty()) return Currency();
      return Currency::Parse(s);
    }
    // Integers scale exactly into the currency's fixed-point raw value. Booleans and doubles go
    // through AsFloat instead.
    case 2: return Currency::FromRaw(std::get<int64_t>(value_) * Currency::kScale);
    default: return Currency::FromDouble(AsFloat());
  }
}

TDateTime TVariant::AsDateTime() const {
  // Only text is parsed as a date; a varDate value is a double and passes through AsFloat
  // unchanged.
  if (value_.index() == 5) {
    const std::string& s = std::get<std::string>(value_);
    if (s.empty()) return 0;
    return StrToDateTime(s);
  }
  return AsFloat();
}

std::string TVariant::AsString() const {
  switch (value_.index()) {
    case 0: return "";
    case 1: return std::get<bool>(value_) ? "True" : "False";
    case 2: return std::to_string(std::get<int64_t>(value_));
    case 3: {
      double d = std::get<double>(value_);
      if (type_ == varDate) {
        // A date whose time part is zero prints as a date alone, otherwise as date and time.
        if (TimeOf(d) == 0) return DateToStr(d);
        return DateTimeToStr(d);
      }
      return FloatToStr(d);
    }
    case 4: return std::get<Currency>(value_).ToString();
    default: return std::get<std::string>(value_);
  }
}

bool TVariant::operator==(const TVariant& other) const {
  // The type numbers must match as well as the values, so TVariant(3) (varInteger) differs from
  // TVariant(int64_t{3}) (varInt64).
  return type_ == other.type_ && value_ == other.value_;
}

}  // namespace ll
