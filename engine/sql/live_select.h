// A plain single-table SELECT opened as its base table.
//
// "SELECT [DISTINCT] [TOP n [, m]] fields-or-* FROM table [WHERE ...] [ORDER BY ...]" copies no
// rows: the query's cursor is the base table itself (in the query's database, the database the
// reference names, or MEMORY), seen through
//   - the WHERE as its SQL filter, evaluated on each record the cursor considers, after an index
//     has narrowed the records where a conjunct `field op constant` allows (index_probe.h);
//   - the ORDER BY as the index it runs in: an index on exactly those fields and directions, or
//     a temporary "$_IDX_" index built for it that lives until the table closes; where a sort
//     field holds text, the records are then put into the dialect's text order (the locale's,
//     where an index orders by character code), equal keys staying in id order;
//   - DISTINCT as its distinct-field list (the selected fields), TOP as its window;
//   - the select list as its shown fields, in list order under their output names.
// The cursor shows exactly the rows, order, column names and types that materialising the same
// query would give, except that the id column keeps its AutoInc type. With RequestLive it is
// editable and posts go to the base table.
//
// Anything else (expressions, aggregates, grouping, joins, set operations, INTO, sub-queries, a
// field chosen twice, ORDER BY or DISTINCT over fields no index can hold) is materialised. The
// select planner decides which statements run live and binds them as it binds every select
// (TSelectPlanner::PlanLive); this cursor finds the indexes they run in.
#pragma once

#include <memory>
#include <string>

#include "engine/dataset/tarn_sql_engine.h"
#include "engine/sql/syntax.h"
#include "engine/sql/token.h"

namespace ll::sql {

class TTarnCatalog;
struct TTarnPlace;

// Describes the live cursor of `query` in `result` and keeps what it needs (the catalog, the
// parameters, the parsed query) in result.KeepAlive. Returns false, leaving `result` empty, when
// the query must be materialised after all; raises when the table cannot be opened.
//
// With `prepare`, a statement whose parameters all became literals of its WHERE, and that has no
// ORDER BY or DISTINCT, is also kept in *prepare->slot under prepare->key (the text with
// everything else its meaning depends on) with the tokens it was parsed from.
struct TLivePrepare {
  std::shared_ptr<void>* slot = nullptr;
  std::string key;
  const TTokenList* tokens = nullptr;
  const TTokenList* parsed = nullptr;  // the same after parsing (TTarnParser::Tokens)
};
bool OpenLiveSelect(std::unique_ptr<TSetQuery> query, std::shared_ptr<TTarnCatalog> catalog,
                    std::shared_ptr<const TTarnParams> params,
                    std::shared_ptr<const TSqlFormatSettings> fs, ll::TTarnQueryResult& result,
                    const TLivePrepare* prepare = nullptr);

// The key the statement kept in `slot` was kept under, or null when none is kept.
const std::string* KeptStatementKey(const std::shared_ptr<void>& slot);

// Opens the statement kept in `slot` again, without tokenising, parsing or binding it. The
// caller has found its key to be the key of this opening (so the text is the same, and with it
// every token but the parameters' values). It opens when each parameter's token as `lexer`
// makes it now is of the same kind and makes a literal of the same type, the kept statement is
// not open, and the table is still in the same opening (so its fields are the same). The
// literals take the new values and the index probes are worked out afresh. False (the caller
// then opens as usual) otherwise; a kept statement that no longer fits the table is dropped.
bool ReopenLiveSelect(std::shared_ptr<void>& slot, class TTarnLexer& lexer,
                      std::shared_ptr<TTarnCatalog> catalog,
                      std::shared_ptr<const TTarnParams> params,
                      std::shared_ptr<const TSqlFormatSettings> fs,
                      ll::TTarnQueryResult& result);

}  // namespace ll::sql
