// Materialised rows with their column descriptions: what operators produce and cursors show.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/table_source.h"

namespace ll::sql {

struct TColumn {
  std::string table;      // alias, else table name, of the input the column came from
  std::string tableName;  // the stored table's name ("" for computed columns)
  std::string name;       // output name
  std::string fieldName;  // the field it reads, when it is a plain field
  TFieldType type = TFieldType::ftUnknown;
  int size = 0;
  bool hideUnqualified = false;  // the right-hand copy of a USING / NATURAL join column
};

struct TRelation {
  std::vector<TColumn> columns;
  std::vector<TRow> rows;
};

// The environment a statement runs in.
struct TExecEnv {
  ICatalog* catalog = nullptr;
  const TSqlFormatSettings* fs = nullptr;
  double now = 0;  // date-time the statement started
  const std::vector<struct TTarnParam>* params = nullptr;
  // The caller copies a SELECT's result into a table at once, before anything else runs: the
  // result may then come as references to the stored records (TCommandResult::references).
  bool rowsByReference = false;
};

// The row an expression is evaluated for, and the rows of enclosing queries (correlated
// sub-queries read those through `outer`).
struct TEvalContext {
  const TRow* row = nullptr;
  const TEvalContext* outer = nullptr;
  TExecEnv* env = nullptr;
};

// Columns visible to the expressions of one query level.
struct TBindScope {
  const std::vector<TColumn>* columns = nullptr;
  const TBindScope* parent = nullptr;
  class TTarnTblExprNodeSubQuery* owner = nullptr;  // the sub-query this level belongs to
};

}  // namespace ll::sql
