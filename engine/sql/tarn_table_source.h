// A statement's view of one of the engine's own tables (ITableSource): rows read from and
// written to the table's records through its data manager, with the field conversions, key
// violations, required fields and id values of any dataset over the table.
#pragma once

#include <functional>
#include <memory>

#include "engine/sql/table_source.h"
#include "engine/sql/tarn_catalog.h"

namespace ll {
class TTarnDatabaseManager;
class TTarnDataManager;
class TTarnSession;
class TTarnTableUse;
}

namespace ll::sql {

struct TRowReferences;

// Over a table opened for this statement that no connected database component holds (a memory
// copy of a file database's table, a result table read once, a database the session lacks);
// the table closes with the source. Stored values are converted with `formats` (the catalog's).
std::shared_ptr<ITableSource> MakeTableSource(std::string name,
                                              std::unique_ptr<ll::TTarnTableUse> table,
                                              std::shared_ptr<const TSqlFormatSettings> formats);

// Over the table `where` of `catalog`, acquired straight from its database's data managers
// (TTarnCatalog::AcquireDirect) with the source itself as the user they know it by, as a table
// component's open would but without making one; released under the session's lock when the
// source goes. `direct` tells what was acquired. Null, holding nothing, when the table cannot be
// acquired directly: open it with TTarnCatalog::OpenUse then.
std::shared_ptr<ITableSource> OpenDirectTableSource(const TTarnCatalog& catalog,
                                                    const TTableLocation& where,
                                                    std::shared_ptr<const TSqlFormatSettings> formats,
                                                    TTarnCatalog::TDirectTable& direct);

// A statement kept between executions (prepared_command.h) keeps its table's source and lets
// the table go in between, as a statement that ends does.
// Releases the data manager a source acquired directly holds, keeping the fields it shows;
// false, doing nothing, for a source over a table component.
bool ReleaseTableSource(ITableSource& source);
// Acquires the table of a released source again through `catalog` (which must name the same
// table for `where`), reading its fields again when the table has been opened anew since.
// False, leaving the source released, when the table cannot be acquired directly now.
bool ReacquireTableSource(ITableSource& source, const class TTarnCatalog& catalog,
                          const TTableLocation& where);

// Appends the rows `refs` stands for to `target` as target.AppendRows(RealiseRows(refs)) would
// (values, nulls and errors alike), copying the stored bytes of fields stored alike in the
// source and in a table of this engine. For a result table being filled right after its
// statement ran (see TExecEnv::rowsByReference).
void AppendReferencedRows(ITableSource& target, const TRowReferences& refs);

// The fill of a result table left to its opening, when every column of `refs` is a field of one
// of this engine's tables whose stored bytes `target` (an empty result table, just made, whose
// fields have no required flag, blob or encryption) takes as they are: called with the data
// manager the query opened the table through, it gives the table its rows as records supplied
// from the source records when read (TTarnDataManager::SupplyRecords) and lets the sources go.
// Those records are written for good before any source record changes and before a source
// table closes, so the result stays what the statement selected. Empty when a column needs
// more than its bytes copied: the caller then appends the rows (AppendReferencedRows).
std::function<void(ll::TTarnDataManager& opened)> DeferReferencedRows(
    ITableSource& target, std::shared_ptr<const TRowReferences> refs);

}  // namespace ll::sql
