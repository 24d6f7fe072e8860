// Money: a 64-bit fixed-point number with four decimal places.
//
// The stored value is the amount in ten-thousandths, so 12.5 is held as 125000. Conversion from
// floating point goes to the nearest ten-thousandth with exact halves going to the even
// neighbour; arithmetic between two amounts is exact except for multiplication and division,
// whose results are rounded the same way.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace ll {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units (Currency(12) is 12.0000).
  constexpr Currency(int units) : value_(int64_t{units} * kScale) {}  // NOLINT: money literals

  // From the raw count of ten-thousandths.
  static constexpr Currency FromRaw(int64_t tenThousandths) {
    Currency c;
    c.value_ = tenThousandths;
    return c;
  }
  // Nearest ten-thousandth, halves to even on the decimal value the double stands for (its
  // shortest round-trip text: 0.00015 -> 0.0002, 0.00025 -> 0.0002). Raises ll::Exception for
  // values out of range or NaN.
  static Currency FromDouble(double value);

  constexpr int64_t Raw() const { return value_; }
  double ToDouble() const { return static_cast<double>(value_) / kScale; }

  // Rounded to `places` decimal places (0..4) with halves to even, on the decimal value.
  Currency RoundTo(int places) const;

  Currency operator-() const { return FromRaw(-value_); }
  Currency operator+(Currency o) const { return FromRaw(value_ + o.value_); }
  Currency operator-(Currency o) const { return FromRaw(value_ - o.value_); }
  Currency operator*(Currency o) const;  // rounded to the nearest ten-thousandth, halves to even
  Currency operator/(Currency o) const;  // likewise; division by zero raises ll::Exception
  Currency operator*(double factor) const { return FromDouble(ToDouble() * factor); }
  Currency& operator+=(Currency o) { value_ += o.value_; return *this; }
  Currency& operator-=(Currency o) { value_ -= o.value_; return *this; }
  constexpr auto operator<=>(const Currency&) const = default;

  // Shortest text with up to four decimals and the process-wide decimal separator
  // ("8.3325", "10", "-0.5").
  std::string ToString() const;
  // Fixed number of decimals (0..4), rounded halves to even ("0.##" style callers use RoundTo).
  std::string ToFixed(int decimals) const;
  // Reads an optional sign, digits and up to four decimals after the process-wide decimal
  // separator (or "."); surrounding blanks are allowed. False on anything else.
  static bool TryParse(std::string_view text, Currency& out);
  // As TryParse; raises ll::EConvertError "'text' is not a valid floating point value".
  static Currency Parse(std::string_view text);

 private:
  // Digits with halves to even beyond the fourth decimal; `separator` or "." as the point.
  static bool ParseRounded(std::string_view text, char separator, Currency& out);
  int64_t value_ = 0;
};

// The two-place rounding of every tax amount: the floating-point amount is brought to Currency
// (nearest ten-thousandth, halves to even), then rounded to two places, halves to even on that
// decimal value, keeping the sign (1.125 -> 1.12, 1.135 -> 1.14, -1.125 -> -1.12).
Currency RoundTaxAmount(double amount);

}  // namespace ll
