#include "tools/tarnsql/result_writer.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/sql/result_text.h"
#include "framework/core/currency.h"

namespace ll::tarnsql {

namespace {

std::string CurrencyText(double value) {
  int64_t raw = Currency::FromDouble(value).Raw();
  bool negative = raw < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

std::string TabField(const std::string& s) {
  if (s.find_first_of("\t\r\n\\") == std::string::npos) return s;
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void WriteLine(std::ostream& out, const std::vector<std::string>& cells, bool csv) {
  if (csv && cells.size() == 1 && cells[0].empty()) {
    out << "\"\"\r\n";
    return;
  }
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k) out << (csv ? "," : "\t");
    out << (csv ? CsvField(cells[k]) : TabField(cells[k]));
  }
  out << (csv ? "\r\n" : "\n");
}

}  // namespace

std::string ValueText(const ll::sql::TTarnValue& v) {
  if (!v.isNull && ll::sql::ValueKind(v.type) == TFieldType::ftCurrency) return CurrencyText(v.d);
  return ll::sql::CellText(v);
}

void WriteResult(std::ostream& out, const ll::sql::TRelation& r, bool csv) {
  std::vector<std::string> cells;
  for (const auto& c : r.columns) cells.push_back(c.name);
  WriteLine(out, cells, csv);
  for (const auto& row : r.rows) {
    cells.clear();
    for (const auto& v : row) cells.push_back(ValueText(v));
    WriteLine(out, cells, csv);
  }
}

}  // namespace ll::tarnsql
