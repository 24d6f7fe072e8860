// The SQL engine behind `TTarnQuery`: runs the query's text in the query's session and database
// and opens the query over the result.
//
// The result of the last command is written into a temporary table of the memory database
// ("@TABLE" and a random number), which the query opens read-only and which is dropped when the
// query closes.
#pragma once

#include "engine/dataset/tarn_sql_engine.h"
#include "engine/sql/token.h"

namespace ll {
class TParams;
}

namespace ll::sql {

class TTarnSqlEngineImpl : public ll::TTarnSqlEngine {
 public:
  void Open(ll::TTarnQuery& query, ll::TTarnQueryResult& result) override;
  int ExecSQL(ll::TTarnQuery& query) override;
};

// Registers the engine for every `TTarnQuery` of the process (idempotent).
void InstallSqlEngine();

// The query's parameters as the lexer takes them.
TTarnParams ConvertParams(const ll::TParams& params);

// The process-wide date and time formats as the SQL layer uses them.
TSqlFormatSettings CurrentSqlFormats();

}  // namespace ll::sql
