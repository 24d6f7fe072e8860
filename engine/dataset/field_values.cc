/*
 * Converts between dataset TVariant values and the TFieldValue alternatives held in record images,
 * picking the representation from the field type. Wide strings cross as UTF-8 through the local
 * FromU16 and ToU16. Booleans are stored as integers, currency as doubles, and dates and times as
 * day or millisecond counts.
 */
#include "engine/dataset/field_values.h"

#include <cmath>

#include "framework/core/date_time.h"
#include "framework/core/exceptions_convert.h"

namespace ll {
namespace {

// Encodes each UTF-16 unit on its own as one to three UTF-8 bytes; for example, U+00E9 becomes
// 0xC3 0xA9.
std::string FromU16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string ToU16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      out += static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      out += static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    } else {
      out += static_cast<char16_t>(c);  // a single-byte character set byte as it stands
      ++i;
    }
  }
  return out;
}

}  // namespace

TVariant EngineToVariant(const TFieldValue& v, TFieldType type) {
  if (IsNullValue(v)) return TVariant::Null();
  if (auto* s = std::get_if<std::string>(&v)) return TVariant(*s);
  if (auto* w = std::get_if<std::u16string>(&v)) return TVariant(FromU16(*w));
  if (auto* i = std::get_if<int64_t>(&v)) {
    // Only ftLargeint stays 64-bit. For ftBoolean any nonzero value is true, and all other types
    // narrow to int.
    if (type == TFieldType::ftLargeint) return TVariant(*i);
    if (type == TFieldType::ftBoolean) return TVariant(*i != 0);
    return TVariant(static_cast<int>(*i));
  }
  if (auto* b = std::get_if<bool>(&v)) return TVariant(*b);
  if (auto* d = std::get_if<double>(&v)) {
    if (type == TFieldType::ftCurrency) return TVariant(Currency::FromDouble(*d));
    return TVariant(*d);
  }
  if (auto* d = std::get_if<TDateValue>(&v)) {
    // Day counts of zero or less read as null instead of being converted.
    if (d->days <= 0) return TVariant::Null();
    return TVariant::FromDateTime(DayCountToDateTime(d->days));
  }
  if (auto* t = std::get_if<TTimeValue>(&v))
    return TVariant::FromDateTime(static_cast<double>(t->ms) / kMSecsPerDay);
  if (auto* dt = std::get_if<TDateTimeValue>(&v)) {
    // Any value whose whole-day count is zero is null, not only an exact zero.
    if (std::floor(dt->ms / kMSecsPerDay) == 0) return TVariant::Null();
    return TVariant::FromDateTime(MSecsToDateTime(dt->ms));
  }
  if (auto* bytes = std::get_if<TBytes>(&v))
    return TVariant(std::string(bytes->begin(), bytes->end()));
  return TVariant::Null();
}

TFieldValue VariantToEngine(const TVariant& v, TFieldType type) {
  if (v.IsNullOrEmpty()) return std::monostate{};
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
      // Booleans reach text fields as the words True or False.
      if (v.VarType() == varBoolean) return std::string(v.AsBoolean() ? "True" : "False");
      return v.AsString();
    case TFieldType::ftWideString:
      return ToU16(v.AsString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      return v.AsInteger();
    case TFieldType::ftBoolean:
      // Stored as a 64-bit 1 or 0, which the integer branch of EngineToVariant reads back through
      // its ftBoolean case.
      return static_cast<int64_t>(v.AsBoolean() ? 1 : 0);
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
      return v.AsFloat();
    case TFieldType::ftCurrency:
      // Currency is kept as a double and rebuilt with Currency::FromDouble when read.
      return v.AsCurrency().ToDouble();
    case TFieldType::ftDate:
      return TDateValue{DateTimeToDayCount(v.AsDateTime())};
    case TFieldType::ftTime:
      return TTimeValue{DateTimeToTimeStamp(v.AsDateTime()).Time};
    case TFieldType::ftDateTime:
      return TDateTimeValue{DateTimeToMSecs(v.AsDateTime())};
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: {
      std::string s = v.AsString();
      return TBytes(s.begin(), s.end());
    }
    default:
      throw EConvertError("Unsupported field type");
  }
}

}  // namespace ll
