// Writes query results as text: a header line of column names and one line per row,
// tab-separated or RFC 4180 CSV. NULL is an empty field, dates yyyy-mm-dd, date-times
// yyyy-mm-dd hh:nn:ss, times hh:nn:ss, Booleans True/False, numbers with "." and the shortest
// text that reads back exactly.
#pragma once

#include <ostream>
#include <string>

#include "engine/sql/relation.h"

namespace ll::sql {

std::string CellText(const TTarnValue& v);
void WriteRelation(std::ostream& out, const TRelation& r, bool csv);

}  // namespace ll::sql
