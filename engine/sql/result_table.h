// The temporary table a query's result is written into when the query cannot show a stored
// table itself: one field per result column, in the memory database.
#pragma once

#include <functional>

#include "engine/sql/commands.h"
#include "engine/sql/table_source.h"

namespace ll {
class TTarnDataManager;
}

namespace ll::sql {

// Creates a table of the memory database named "@TABLE" and a random number, with a field per
// column of `r.cursor` (its name, type and size; an id column becomes an integer, a column of
// unknown type a string, strings without a size 255 long, bytes at least one), and appends the
// cursor's rows, or the records `r.references` stands for (see TExecEnv::rowsByReference), in
// order. A table whose filling fails is dropped and the error raised again.
// With `deferred`, references whose rows the table can be given when it is opened (see
// DeferReferencedRows) are not appended: *deferred is set to that fill instead.
TTableLocation CreateResultTable(ICatalog& catalog, const TCommandResult& r,
                                 std::function<void(ll::TTarnDataManager&)>* deferred = nullptr);

}  // namespace ll::sql
