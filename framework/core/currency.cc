/*
 * Fixed-point money on a 64-bit count of ten-thousandths (four decimals, as ToFixed's padding
 * shows). Products and quotients are formed in 128 bits and rounded half to even back to a count.
 * Doubles and text both go through ParseRounded, which rounds at the fifth decimal the same way.
 * Results out of range throw Exception; bad text in Parse throws EConvertError. Text uses the
 * process-wide decimal separator.
 */
#include "framework/core/currency.h"

#include <cmath>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "framework/core/exceptions_convert.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

// Divides with the quotient rounded to the nearest integer, exact halves to even.
int64_t DivideRoundingHalfEven(__int128 numerator, __int128 denominator) {
  // Moving the sign to the numerator lets the rounding below work with a positive divisor only.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  bool negative = numerator < 0;
  __int128 magnitude = negative ? -numerator : numerator;
  __int128 q = magnitude / denominator;
  __int128 r = magnitude % denominator;
  // Half to even: 25/10 gives q 2, r 5; 2r equals 10 and q is even, so 2 stays. 35/10 gives q 3,
  // which is odd, so it becomes 4.
  if (2 * r > denominator || (2 * r == denominator && (q & 1) != 0)) ++q;
  if (q > std::numeric_limits<int64_t>::max()) throw Exception("Currency overflow");
  return static_cast<int64_t>(negative ? -q : q);
}

constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000};

}  // namespace

Currency Currency::FromDouble(double value) {
  if (std::isnan(value)) throw Exception("Invalid floating point operation");
  // The bound is the largest count divided by 10000; the negated test also throws for infinity.
  if (!(std::fabs(value) < 922337203685477.5807)) throw Exception("Floating point overflow");
  // Rounding works on the shortest decimal text that reads back as the same double, so a value
  // such as 0.00015 (stored a shade below) is treated as the half it was written as and goes to
  // the even neighbour, 0.0002, rather than by the accident of its binary representation.
  char buf[400];  // room for the longest fixed text of a tiny double
  // Fixed format with no precision gives the shortest text that reads back as the same double.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  Currency c;
  if (ec != std::errc() || !ParseRounded(std::string_view(buf, end - buf), '.', c))
    throw Exception("Floating point overflow");
  return c;
}

Currency Currency::RoundTo(int places) const {
  if (places >= 4) return *this;
  // Negative places round to whole units. RoundTo(2) on raw 12345 (1.2345): step 100, quotient 123
  // remainder 45, result 12300 (1.23). On raw 12350 the remainder is exactly half and 123 is odd,
  // so the result is 1.24.
  if (places < 0) places = 0;
  int64_t step = kPow10[4 - places];
  return FromRaw(DivideRoundingHalfEven(value_, step) * step);
}

Currency Currency::operator*(Currency o) const {
  // The product of two counts carries the scale twice, so one division by kScale restores it: 1.5
  // × 2.5 is 15000 × 25000 / 10000 = 37500, that is 3.75.
  return FromRaw(DivideRoundingHalfEven(static_cast<__int128>(value_) * o.value_, kScale));
}

Currency Currency::operator/(Currency o) const {
  if (o.value_ == 0) throw Exception("Division by zero");
  // The dividend is scaled up first so the quotient stays in counts: 1 / 3 is 10000 × 10000 /
  // 30000, rounded to 3333, that is 0.3333.
  return FromRaw(DivideRoundingHalfEven(static_cast<__int128>(value_) * kScale, o.value_));
}

std::string Currency::ToFixed(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  int64_t rounded = RoundTo(decimals).value_;
  bool negative = rounded < 0;
  // Negating as unsigned keeps the most negative count from overflowing.
  uint64_t magnitude = negative ? -static_cast<uint64_t>(rounded) : static_cast<uint64_t>(rounded);
  std::string text = std::to_string(magnitude / kScale);
  if (decimals > 0) {
    std::string frac = std::to_string(magnitude % kScale);
    // The fraction is padded to four digits before cutting: raw 10500 gives "500", then "0500",
    // and two decimals give "1.05".
    frac.insert(0, 4 - frac.size(), '0');
    text += Formats().DecimalSeparator;
    text += frac.substr(0, decimals);
  }
  return negative ? "-" + text : text;
}

std::string Currency::ToString() const {
  int decimals = 4;
  int64_t v = value_;
  // Trailing zero decimals are dropped: raw 12500 prints "1.25", and zero prints "0".
  while (decimals > 0 && v % 10 == 0) {
    v /= 10;
    --decimals;
  }
  return ToFixed(decimals);
}

bool Currency::ParseRounded(std::string_view text, char separator, Currency& out) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) return false;
  bool negative = false;
  if (text[b] == '-' || text[b] == '+') {
    negative = text[b] == '-';
    ++b;
  }
  __int128 whole = 0;
  int digits = 0;
  while (b < e && text[b] >= '0' && text[b] <= '9') {
    whole = whole * 10 + (text[b] - '0');
    // Checking the whole part as it grows keeps the 128-bit sum from overflowing on long digit
    // strings; the exact range test comes after rounding.
    if (whole > static_cast<__int128>(std::numeric_limits<int64_t>::max() / kScale) + 1) return false;
    ++b;
    ++digits;
  }
  __int128 fraction = 0;  // in 1e-4 units, then rounding digits
  int fracDigits = 0;
  bool sticky = false;  // a non-zero digit beyond the fifth decimal
  int fifth = -1;
  // The given separator and '.' are both accepted.
  if (b < e && (text[b] == separator || text[b] == '.')) {
    ++b;
    while (b < e && text[b] >= '0' && text[b] <= '9') {
      int d = text[b] - '0';
      if (fracDigits < 4) fraction = fraction * 10 + d;
      else if (fracDigits == 4) fifth = d;
      else if (d != 0) sticky = true;
      ++fracDigits;
      ++digits;
      ++b;
    }
  }
  // Trailing text fails, and so does text with no digits, such as "." or "-".
  if (b != e || digits == 0) return false;
  for (int i = fracDigits; i < 4; ++i) fraction *= 10;
  __int128 raw = whole * kScale + fraction;
  // "0.00015" gives raw 1 with fifth digit 5 and nothing after it; raw is odd, so it becomes 2
  // (0.0002). "0.00025" stays at 2, and "0.000251" becomes 3 because a later digit is non-zero.
  if (fifth > 5 || (fifth == 5 && (sticky || (raw & 1) != 0))) ++raw;
  if (raw > std::numeric_limits<int64_t>::max()) return false;
  out = FromRaw(static_cast<int64_t>(negative ? -raw : raw));
  return true;
}

bool Currency::TryParse(std::string_view text, Currency& out) {
  return ParseRounded(text, Formats().DecimalSeparator, out);
}

Currency Currency::Parse(std::string_view text) {
  Currency c;
  if (!TryParse(text, c))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return c;
}

// The amount is rounded to two decimals, half to even, from its shortest text: 1.125 becomes 1.12.
Currency RoundTaxAmount(double amount) { return Currency::FromDouble(amount).RoundTo(2); }

}  // namespace ll
