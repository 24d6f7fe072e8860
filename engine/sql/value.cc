/*
 * Builds, converts and compares the SQL evaluator's typed values. The factory functions set the
 * type and the null flag and fill one datum slot, and ValueKind folds stored field types onto the
 * kinds that evaluation uses. CommonType picks the kind two operands meet in from a fixed table.
 * ConvertValue moves a value into a kind by parsing text or casting numbers. CompareValues runs
 * both operands through those two steps before comparing the matching slot. Failures are raised as
 * native errors that carry the two type names.
 */
#include "engine/sql/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/sql/native_errors.h"

namespace ll::sql {

using FT = TFieldType;

// Leaves isNull at its default of true, so only the type is set and the datum slots keep their
// zero defaults.
TTarnValue TTarnValue::Null(TFieldType t) {
  TTarnValue v;
  v.type = t;
  return v;
}
TTarnValue TTarnValue::String(std::string text, TFieldType t) {
  TTarnValue v;
  v.type = t;
  v.isNull = false;
  v.s = std::move(text);
  return v;
}
TTarnValue TTarnValue::Integer(int64_t x, TFieldType t) {
  TTarnValue v;
  v.type = t;
  v.isNull = false;
  v.i = x;
  return v;
}
// The flag lives in the integer slot as 1 or 0, which AsDouble and the integer comparisons read.
TTarnValue TTarnValue::Boolean(bool b) {
  TTarnValue v;
  v.type = FT::ftBoolean;
  v.isNull = false;
  v.i = b ? 1 : 0;
  return v;
}
TTarnValue TTarnValue::Float(double x, TFieldType t) {
  TTarnValue v;
  v.type = t;
  v.isNull = false;
  v.d = x;
  return v;
}
TTarnValue TTarnValue::Date(double x, TFieldType t) { return Float(x, t); }

double TTarnValue::AsDouble() const {
  // Integer kinds and Booleans keep their datum in i; every other kind is read from d.
  if (IsIntegerType(type) || type == FT::ftBoolean) return static_cast<double>(i);
  return d;
}

// Types not listed pass through unchanged, so ftWideString stays apart from ftString and gets its
// own row in the common-type table.
TFieldType ValueKind(TFieldType t) {
  switch (t) {
    case FT::ftMemo:
    case FT::ftFmtMemo:
      return FT::ftString;
    case FT::ftBCD:
      return FT::ftFloat;
    default:
      return t;
  }
}

namespace {

// Row/column order of the common-type table.
int KindIndex(TFieldType t) {
  // A kind outside these 13 returns -1, which CommonType turns into ftUnknown.
  switch (ValueKind(t)) {
    case FT::ftString: return 0;
    case FT::ftSmallint: return 1;
    case FT::ftInteger: return 2;
    case FT::ftWord: return 3;
    case FT::ftBoolean: return 4;
    case FT::ftFloat: return 5;
    case FT::ftCurrency: return 6;
    case FT::ftDate: return 7;
    case FT::ftTime: return 8;
    case FT::ftDateTime: return 9;
    case FT::ftAutoInc: return 10;
    case FT::ftWideString: return 11;
    case FT::ftLargeint: return 12;
    default: return -1;
  }
}

// X marks pairs with no common type, such as Boolean against currency or against a date kind.
constexpr FT S = FT::ftString, SI = FT::ftSmallint, I = FT::ftInteger, W = FT::ftWord,
             B = FT::ftBoolean, F = FT::ftFloat, C = FT::ftCurrency, D = FT::ftDate,
             T = FT::ftTime, DT = FT::ftDateTime, WS = FT::ftWideString, L = FT::ftLargeint,
             X = FT::ftUnknown;

// Columns: S SI I W B F C D T DT AI WS L. A word against a signed integer takes integer (a
// small integer could not hold every word value).
const FT kCommon[13][13] = {
    /* S  */ {S, S, S, S, S, S, S, S, S, S, S, WS, S},
    /* SI */ {S, SI, I, I, SI, F, C, DT, DT, DT, I, WS, L},
    /* I  */ {S, I, I, I, I, F, C, DT, DT, DT, I, WS, L},
    /* W  */ {S, I, I, W, W, F, C, DT, DT, DT, I, WS, L},
    /* B  */ {S, SI, I, W, B, F, X, X, X, X, I, WS, L},
    /* F  */ {S, F, F, F, F, F, C, DT, DT, DT, F, WS, F},
    /* C  */ {S, C, C, C, C, C, C, X, X, X, C, WS, C},
    /* D  */ {S, DT, DT, DT, DT, DT, X, D, DT, DT, DT, WS, DT},
    /* T  */ {S, DT, DT, DT, DT, DT, X, DT, T, DT, DT, WS, DT},
    /* DT */ {S, DT, DT, DT, DT, DT, X, DT, DT, DT, DT, WS, DT},
    /* AI */ {S, I, I, I, I, F, C, DT, DT, DT, I, WS, L},
    /* WS */ {WS, WS, WS, WS, WS, WS, WS, WS, WS, WS, WS, WS, WS},
    /* L  */ {S, L, L, L, L, F, C, DT, DT, DT, L, WS, L},
};

// Memo kinds count as plain strings here because ValueKind folds them first; ftWideString does
// not.
bool IsPlainString(FT t) { return ValueKind(t) == FT::ftString; }

// Strips only spaces and tabs; an all-blank string gives an empty result, which both parsers
// reject.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool ParseInt(const std::string& text, int64_t& out) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars does not accept a leading plus, so it is skipped by hand; a minus is left for
  // from_chars.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  // The whole trimmed text must be consumed, so "12abc" fails, and a value out of range fails
  // through the error code.
  return r.ec == std::errc() && r.ptr == e;
}

bool ParseFloat(const std::string& text, double& out) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  // Rejects text such as "inf" or "nan" that from_chars would read, so text never converts to a
  // non-finite number.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

[[noreturn]] void CannotConvert(int code, FT from, FT to) {
  RaiseNative(code, {FieldTypeName(from), FieldTypeName(to)});
}

}  // namespace

TFieldType CommonType(TFieldType left, TFieldType right) {
  FT l = ValueKind(left), r = ValueKind(right);
  // Checked before the table, which maps a string against a date kind to string:
  // CommonType(ftMemo, ftDate) gives ftDate because memo folds to string first.
  if (IsPlainString(l) && IsDateTimeType(r)) return r;
  if (IsPlainString(r) && IsDateTimeType(l)) return l;
  int a = KindIndex(l), b = KindIndex(r);
  if (a < 0 || b < 0) return FT::ftUnknown;
  return kCommon[a][b];
}

std::string FloatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  return s;
}

std::string ValueText(const TTarnValue& v, const TSqlFormatSettings& fs) {
  if (v.isNull) return {};
  FT k = ValueKind(v.type);
  if (IsTextType(k)) return v.s;
  if (k == FT::ftBoolean) return v.i ? "True" : "False";
  if (IsIntegerType(k)) return std::to_string(v.i);
  if (k == FT::ftFloat || k == FT::ftCurrency) return FloatText(v.d);
  if (k == FT::ftDate) return DateToText(v.d, fs);
  if (k == FT::ftTime) return TimeToText(v.d, fs);
  if (k == FT::ftDateTime) return DateTimeToText(v.d, fs);
  return v.s;
}

TTarnValue ConvertValue(const TTarnValue& v, TFieldType target, const TSqlFormatSettings& fs) {
  FT to = ValueKind(target);
  // Null is handled before any kind check, so a null converts to any target, even one with no
  // conversion.
  if (v.isNull) return TTarnValue::Null(target);
  FT from = ValueKind(v.type);
  // Same kind after folding means only the type tag changes: ftMemo to ftString keeps the text,
  // and ftBCD to ftFloat keeps the double.
  if (from == to) {
    TTarnValue r = v;
    r.type = target;
    return r;
  }
  // Every kind converts to text through ValueText, so dates follow the format settings in fs.
  if (IsTextType(to)) return TTarnValue::String(ValueText(v, fs), target);
  if (IsTextType(from)) {
    if (to == FT::ftBoolean) {
      std::string t = Trimmed(v.s);
      // Only the word true in any case, after trimming, gives true; any other text gives false
      // rather than an error.
      bool b = t.size() == 4 && std::tolower(static_cast<unsigned char>(t[0])) == 't' &&
               std::tolower(static_cast<unsigned char>(t[1])) == 'r' &&
               std::tolower(static_cast<unsigned char>(t[2])) == 'u' &&
               std::tolower(static_cast<unsigned char>(t[3])) == 'e';
      return TTarnValue::Boolean(b);
    }
    if (IsIntegerType(to)) {
      int64_t x;
      // Integral text such as "3.0" or "1e3" falls back to the float parse: 3.0 passes the
      // truncation test and becomes 3, while "3.5" raises 2093, as does any magnitude above
      // 9.2e18, the edge of int64.
      if (!ParseInt(v.s, x)) {
        double f;
        if (!ParseFloat(v.s, f) || std::fabs(f) > 9.2e18 || f != std::trunc(f))
          CannotConvert(2093, from, to);
        x = static_cast<int64_t>(f);
      }
      return TTarnValue::Integer(x, target);
    }
    if (to == FT::ftFloat || to == FT::ftCurrency) {
      double f;
      if (!ParseFloat(v.s, f)) CannotConvert(2093, from, to);
      return TTarnValue::Float(f, target);
    }
    if (IsDateTimeType(to)) {
      double d;
      bool ok = to == FT::ftDate   ? TryTextToDate(v.s, fs, d)
                : to == FT::ftTime ? TryTextToTime(v.s, fs, d)
                                   : TryTextToDateTime(v.s, fs, d);
      if (!ok) CannotConvert(2093, from, to);
      return TTarnValue::Date(d, target);
    }
    CannotConvert(2092, from, to);
  }
  bool fromNum = IsNumericType(from);
  if (!fromNum) CannotConvert(2092, from, to);
  // Any non-zero numeric value becomes true, so 0.25 converts to true.
  if (to == FT::ftBoolean) return TTarnValue::Boolean(v.AsDouble() != 0);
  if (IsIntegerType(to)) {
    double f = v.AsDouble();
    // Integer and Boolean sources copy i directly, so no digits above 2^53 are lost through
    // double.
    if (IsIntegerType(from) || from == FT::ftBoolean) return TTarnValue::Integer(v.i, target);
    if (!std::isfinite(f) || std::fabs(f) > 9.2e18) CannotConvert(2093, from, to);
    // Other sources truncate toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN, infinities and
    // magnitudes above 9.2e18 raise 2093 first.
    return TTarnValue::Integer(static_cast<int64_t>(std::trunc(f)), target);
  }
  if (to == FT::ftFloat || to == FT::ftCurrency) {
    double f = v.AsDouble();
    // Currency keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and divides back to
    // 1.2346.
    if (to == FT::ftCurrency) f = std::round(f * 10000.0) / 10000.0;
    return TTarnValue::Float(f, target);
  }
  if (IsDateTimeType(to)) {
    double f = v.AsDouble();
    // A date keeps the whole day and a time keeps the fraction of the day: 45000.75 gives 45000 as
    // a date and 0.75 as a time.
    if (to == FT::ftDate) f = std::floor(f);
    if (to == FT::ftTime) f = f - std::floor(f);
    return TTarnValue::Date(f, target);
  }
  CannotConvert(2092, from, to);
}

int CompareText(const std::string& a, const std::string& b) {
  // The loop below only breaks ties between strings that match ignoring case.
  int c = CompareTextIgnoringCase(a, b);
  if (c != 0) return c;
  // Equal ignoring case: lower case sorts first, as the locale does.
  size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    unsigned char x = a[k], y = b[k];
    // The first differing byte decides: "abc" against "Abc" returns -1 because 'a' is lower case.
    if (x != y) return std::islower(x) ? -1 : 1;
  }
  return 0;
}

int CompareValues(const TTarnValue& a, const TTarnValue& b, const TSqlFormatSettings& fs) {
  // Both operands convert to the common kind before comparing, so an integer against a string
  // compares as text, with 10 becoming "10".
  FT common = CommonType(a.type, b.type);
  if (common == FT::ftUnknown) RaiseNative(25);
  TTarnValue x = ConvertValue(a, common, fs);
  TTarnValue y = ConvertValue(b, common, fs);
  if (IsTextType(common)) return CompareText(x.s, y.s);
  if (IsIntegerType(common) || common == FT::ftBoolean)
    return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
  // Floats, currency and the date kinds all compare on d; NaN against anything returns 0 because
  // neither test holds.
  if (common == FT::ftFloat || common == FT::ftCurrency || IsDateTimeType(common)) {
    if (x.d < y.d) return -1;
    if (x.d > y.d) return 1;
    return 0;
  }
  RaiseNative(28);
}

int CompareForSort(const TTarnValue& a, const TTarnValue& b, const TSqlFormatSettings& fs) {
  // Two nulls compare equal and a null sorts before any value, so CompareValues only ever receives
  // two non-null values from here.
  if (a.isNull || b.isNull) return a.isNull == b.isNull ? 0 : (a.isNull ? -1 : 1);
  return CompareValues(a, b, fs);
}

}  // namespace ll::sql
