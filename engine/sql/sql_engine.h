// The SQL engine behind `TTarnQuery`: runs the query's text in the query's session and database
// and opens the query over the result.
//
// A plain single-table SELECT as the last command opens as its base table (live_select.h):
// read-only, or editable with RequestLive. The result of any other last command is written into
// a temporary table of the memory database ("@TABLE" and a random number), which the query opens
// read-only and which is dropped when the query closes.
#pragma once

#include <memory>

#include "engine/dataset/tarn_sql_engine.h"
#include "engine/sql/commands.h"
#include "engine/sql/token.h"

namespace ll {
class TParams;
}

namespace ll::sql {

class TTarnSqlEngineImpl : public ll::TTarnSqlEngine {
 public:
  void Open(ll::TTarnQuery& query, ll::TTarnQueryResult& result) override;
  int ExecSQL(ll::TTarnQuery& query) override;

 private:
  // Describes the base-table cursor of a plain single-table select; false for anything else.
  static bool OpenLive(const TTokenList& tokens, std::shared_ptr<class TTarnCatalog> catalog,
                       std::shared_ptr<const TTarnParams> params,
                       std::shared_ptr<const TSqlFormatSettings> fs, ll::TTarnQueryResult& result,
                       const struct TLivePrepare* prepare);
  // Copies a command's rows into a temporary memory table that the query opens read-only.
  static void Materialise(class TTarnCatalog& catalog, const TCommandResult& r,
                          const std::string& session, ll::TTarnQueryResult& result);
};

// Registers the engine for every `TTarnQuery` of the process (idempotent).
void InstallSqlEngine();

// The query's parameters as the lexer takes them.
TTarnParams ConvertParams(const ll::TParams& params);

// The program's date and time formats (framework/core) as the SQL layer uses them: what a query
// runs with, taken when it opens or executes.
TSqlFormatSettings CurrentSqlFormats();
// The same, shared: the same object while the program's formats stay the same.
std::shared_ptr<const TSqlFormatSettings> SharedSqlFormats();

}  // namespace ll::sql
