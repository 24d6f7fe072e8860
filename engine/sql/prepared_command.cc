#include "engine/sql/prepared_command.h"

#include <vector>

#include "engine/sql/expr_node.h"
#include "engine/sql/kept_statement.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/tarn_catalog.h"
#include "engine/sql/tarn_table_source.h"

namespace ll::sql {

namespace {

struct TKeptCommand : TKeptStatement {
  std::unique_ptr<TTarnSQLCommand> command;
  TTarnSQLRowCommand* row = nullptr;  // the command as bound to its table
  TParameterLiterals parameters;
  TTableLocation location;
  // The table's source, let go between executions and acquired again for the next (null when
  // the table is opened afresh each time).
  std::shared_ptr<ITableSource> table;
  std::vector<TFieldDef> fields;  // the fields it was bound to
  uint64_t opening = 0;           // the table's opening they were read from
  std::shared_ptr<const TSqlFormatSettings> fs;
  bool usesNow = false;
  bool running = false;
};

bool SameFields(const std::vector<TFieldDef>& a, const std::vector<TFieldDef>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].name != b[k].name || a[k].type != b[k].type || a[k].size != b[k].size ||
        a[k].required != b[k].required)
      return false;
  return true;
}

// Whether a bound command can run again without binding: nothing in it plans a query or holds
// what it read.
bool Rerunnable(const std::vector<TTarnTblExprNode*>& trees) {
  for (TTarnTblExprNode* e : trees)
    if (e->ContainsSubQuery() || e->ContainsAggregate()) return false;
  return true;
}

// Lets the table go when an execution ends, keeping its source for the next when it can be
// acquired again.
struct TLetGo {
  TKeptCommand* kept;
  std::shared_ptr<ITableSource> table;
  ~TLetGo() {
    if (!kept || !table) return;
    try {
      kept->table = ReleaseTableSource(*table) ? table : nullptr;
    } catch (...) {
      // Closing writes the index file; one left stale is rebuilt from the records at the next
      // open. The source is not kept.
      kept->table = nullptr;
    }
  }
};

}  // namespace

TCommandResult RunKeepingCommand(TTokenList tokens, TExecEnv& env, const TKeepRequest& request) {
  request.slot->reset();
  TTokenList lexed = tokens;
  std::unique_ptr<TTarnSQLCommand> cmd = MakeCommand(std::move(tokens));
  cmd->Parse();
  auto* row = dynamic_cast<TTarnSQLRowCommand*>(cmd.get());
  const TTableLocation* where = row ? row->BoundTable() : nullptr;
  if (!where) return cmd->Execute(env, false);
  std::shared_ptr<ITableSource> table = env.catalog->OpenTable(*where);
  row->Bind(*table, env);
  std::vector<TTarnTblExprNode*> trees = row->Expressions();
  auto kept = std::make_shared<TKeptCommand>();
  if (table->Opening() != 0 && Rerunnable(trees) &&
      kept->parameters.Find(lexed, cmd->Tokens(), trees, false)) {
    kept->key = request.key;
    kept->location = *where;
    kept->fields = table->Fields();
    kept->opening = table->Opening();
    kept->fs = request.fs;
    for (TTarnTblExprNode* e : trees) kept->usesNow = kept->usesNow || ReadsClock(e);
    kept->row = row;
    kept->command = std::move(cmd);
    KeepStatement(*request.slot, kept);
    TLetGo letGo{kept.get(), table};
    return row->Run(*table, env);
  }
  return row->Run(*table, env);
}

const std::string* KeptCommandKey(const std::shared_ptr<void>& slot) {
  auto* kept = dynamic_cast<TKeptCommand*>(KeptStatement(slot));
  return kept ? &kept->key : nullptr;
}

std::optional<TCommandResult> RerunKeptCommand(std::shared_ptr<void>& slot, TTarnLexer& lexer,
                                               TExecEnv& env) {
  std::shared_ptr<TKeptCommand> kept = KeptStatementAs<TKeptCommand>(slot);
  if (!kept || kept->running) return std::nullopt;
  std::vector<TTarnValue> values;
  if (!kept->parameters.Take(lexer, values)) {
    slot.reset();
    return std::nullopt;
  }
  // The kept source when the table can be acquired again, else the table opened as usual.
  std::shared_ptr<ITableSource> table = std::move(kept->table);
  if (table) {
    auto* catalog = dynamic_cast<TTarnCatalog*>(env.catalog);
    bool again = false;
    try {
      again = catalog && ReacquireTableSource(*table, *catalog, kept->location);
    } catch (...) {
      // Opened as usual below, the table raises the error with its text.
    }
    if (!again) table.reset();
  }
  if (!table) {
    try {
      table = env.catalog->OpenTable(kept->location);
    } catch (...) {
      // Prepared afresh, the text raises what opening the table raises.
      slot.reset();
      return std::nullopt;
    }
  }
  TLetGo letGo{kept.get(), table};
  if (table->Opening() != kept->opening) {
    // Opened again since: the command still fits a table with the same fields.
    if (table->Opening() == 0 || !SameFields(table->Fields(), kept->fields)) {
      letGo.kept = nullptr;
      table.reset();
      slot.reset();
      return std::nullopt;
    }
    kept->opening = table->Opening();
  }
  kept->parameters.Apply(values);
  env.fs = kept->fs.get();
  env.now = kept->usesNow ? CurrentDateTime() : 0;
  struct TRunning {
    bool& flag;
    explicit TRunning(bool& f) : flag(f) { flag = true; }
    ~TRunning() { flag = false; }
  } running{kept->running};
  return kept->row->Run(*table, env);
}

}  // namespace ll::sql
