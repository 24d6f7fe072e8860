// Writes query results as text: a header line of column names and one line per row.
// NULL is an empty field, dates yyyy-mm-dd, date-times yyyy-mm-dd hh:nn:ss, times hh:nn:ss,
// Booleans True/False, numbers with "." and the shortest text that reads back exactly.
//
// Tab-separated output keeps one row per line: a tab, a line break or a backslash inside a
// value is written as \t, \n, \r or \\. CSV output follows RFC 4180 (lines end with CR LF,
// fields holding a comma, a quote or a line break are quoted) and quotes a row that consists
// of one empty field, which readers would otherwise take for no row at all.
#pragma once

#include <ostream>
#include <string>

#include "engine/sql/relation.h"

namespace ll::sql {

std::string CellText(const TTarnValue& v);
// `cellText` gives the text of each value; a caller may show some kinds its own way.
void WriteRelation(std::ostream& out, const TRelation& r, bool csv,
                   std::string (*cellText)(const TTarnValue&) = CellText);

}  // namespace ll::sql
