#include "engine/sql/prepared_command.h"

#include <vector>

#include "engine/sql/expr_node.h"
#include "engine/sql/kept_statement.h"
#include "engine/sql/script_processor.h"

namespace ll::sql {

namespace {

struct TKeptCommand : TKeptStatement {
  std::unique_ptr<TTarnSQLCommand> command;
  TTarnSQLRowCommand* row = nullptr;  // the command as bound to its table
  TParameterLiterals parameters;
  TTableLocation location;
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
  std::shared_ptr<ITableSource> table;
  try {
    table = env.catalog->OpenTable(kept->location);
  } catch (...) {
    // Prepared afresh, the text raises what opening the table raises.
    slot.reset();
    return std::nullopt;
  }
  if (table->Opening() != kept->opening) {
    // Opened again since: the command still fits a table with the same fields.
    if (table->Opening() == 0 || !SameFields(table->Fields(), kept->fields)) {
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
