/*
 * Turns values into cell text and writes a relation one line at a time: WriteRelation passes the
 * column names and then each row's cell texts to WriteLine, which escapes each field for tab
 * output or quotes it for CSV and picks the line ending to match.
 */
#include "engine/sql/result_text.h"

namespace ll::sql {

std::string CellText(const TTarnValue& v) {
  if (v.isNull) return {};
  TFieldType k = ValueKind(v.type);
  switch (k) {
    case TFieldType::ftDate: return IsoDate(v.d);
    case TFieldType::ftTime: return IsoTime(v.d);
    case TFieldType::ftDateTime: return IsoDateTime(v.d);
    case TFieldType::ftBoolean: return v.i ? "True" : "False";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return FloatText(v.d);
    default: break;
  }
  // Integer kinds print as their 64-bit value, checked only after the date, Boolean and float
  // cases; every other kind falls back to the stored string.
  if (IsIntegerType(k)) return std::to_string(v.i);
  return v.s;
}

namespace {

std::string TabField(const std::string& s) {
  // A value with nothing to escape is returned as it is, without building a copy.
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
    // Each quote inside a quoted field is doubled, so a"b becomes "a""b".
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

void WriteRelation(std::ostream& out, const TRelation& r, bool csv,
                   std::string (*cellText)(const TTarnValue&)) {
  std::vector<std::string> cells;
  for (const auto& c : r.columns) cells.push_back(c.name);
  WriteLine(out, cells, csv);
  for (const auto& row : r.rows) {
    cells.clear();
    for (const auto& v : row) cells.push_back(cellText(v));
    WriteLine(out, cells, csv);
  }
}

}  // namespace ll::sql
