// How tarnsql prints a result: as the engine writes results as text (engine/sql/result_text.h),
// with currency values showing at least two decimals ("9464.50", "0.1234").
#pragma once

#include <ostream>
#include <string>

#include "engine/sql/relation.h"

namespace ll::tarnsql {

// The text of one value: as the engine prints it, but currency with two to four decimals.
std::string ValueText(const ll::sql::TTarnValue& v);

void WriteResult(std::ostream& out, const ll::sql::TRelation& r, bool csv);

}  // namespace ll::tarnsql
