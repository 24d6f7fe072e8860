// How tarnsql prints a result: a header line of column names, then one line per row.
//
// Tab-separated output keeps one row per line: a tab, a line break or a backslash inside a
// value is written as \t, \n, \r or \\. CSV output follows RFC 4180 (lines end with CR LF,
// fields holding a comma, a quote or a line break are quoted) and quotes a row that consists
// of one empty field, which readers would otherwise take for no row at all. NULL is an empty
// field; currency values show at least two decimals ("9464.50", "0.1234").
#pragma once

#include <ostream>
#include <string>

#include "engine/sql/relation.h"

namespace ll::tarnsql {

// The text of one value: as the engine prints it, but currency with two to four decimals.
std::string ValueText(const ll::sql::TTarnValue& v);

void WriteResult(std::ostream& out, const ll::sql::TRelation& r, bool csv);

}  // namespace ll::tarnsql
