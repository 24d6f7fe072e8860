/*
 * Writes tarnsql results through the engine's relation writer. Its cell formatter prints non-null
 * currency with two to four decimals and leaves every other value to the engine.
 */
#include "tools/tarnsql/result_writer.h"

#include <cstdint>

#include "engine/sql/result_text.h"
#include "framework/core/currency.h"

namespace ll::tarnsql {

namespace {

std::string CurrencyText(double value) {
  int64_t raw = Currency::FromDouble(value).Raw();
  bool negative = raw < 0;
  // Negating in unsigned arithmetic keeps the most negative raw value from overflowing.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  std::string fraction = std::to_string(magnitude % 10000);
  // Pads the fraction to four digits, so raw 5 becomes "0005" and prints as "0.0005".
  fraction.insert(0, 4 - fraction.size(), '0');
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

}  // namespace

std::string ValueText(const ll::sql::TTarnValue& v) {
  if (!v.isNull && ll::sql::ValueKind(v.type) == TFieldType::ftCurrency) return CurrencyText(v.d);
  return ll::sql::CellText(v);
}

void WriteResult(std::ostream& out, const ll::sql::TRelation& r, bool csv) {
  ll::sql::WriteRelation(out, r, csv, ValueText);
}

}  // namespace ll::tarnsql
