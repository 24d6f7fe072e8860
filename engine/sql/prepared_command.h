// An INSERT, UPDATE or DELETE kept on its query between executions of the same text.
//
// The query's ExecSQL with a text of one such command keeps the command parsed and bound to the
// fields of its table (TTarnSQLRowCommand). The next ExecSQL of the same text (same key: see
// kept_statement.h) re-makes only the parameters' tokens, gives the literals they became their
// new values and runs the command against the table as it is opened now, without tokenising,
// parsing, resolving names or binding. The rows to change are looked for afresh each time, so
// an index serves the new values and rows other statements changed are seen.
//
// The kept command is dropped, and the text prepared afresh, when a parameter changed kind or
// type (NULL, a float for an integer...), when the table cannot be opened, or when it no longer
// has the fields the command was bound to (altered, dropped and created again differently). A
// text change drops it with the query's other prepared state; a table closed and opened again
// (the database closed and reopened) is looked at field by field.
//
// Not kept: commands with sub-queries or aggregates, INSERT ... SELECT, and commands over a
// table the catalog cannot name an opening of (see ITableSource::Opening).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/sql/commands.h"

namespace ll::sql {

class TTarnLexer;

// Where and under which key a single command is to be kept.
struct TKeepRequest {
  std::shared_ptr<void>* slot = nullptr;
  std::string key;
  std::shared_ptr<const TSqlFormatSettings> fs;  // the formats `env` runs under, kept with it
};

// Runs one command's tokens as MakeCommand, Parse and Execute (not wanting a cursor) do, and
// keeps it in *request.slot when it can be kept; otherwise empties the slot.
TCommandResult RunKeepingCommand(TTokenList tokens, TExecEnv& env, const TKeepRequest& request);

// The key the command kept in `slot` was kept under, or null when no command is kept there.
const std::string* KeptCommandKey(const std::shared_ptr<void>& slot);

// Runs the command kept in `slot` again in `env` (its catalog and parameters), with the
// parameter values `lexer` makes now. The caller has found the kept key to be the key of this
// execution. nullopt, with the slot emptied and nothing run, when the kept command does not fit
// any more: the caller then runs the text as usual (which raises whatever the text raises).
std::optional<TCommandResult> RerunKeptCommand(std::shared_ptr<void>& slot, TTarnLexer& lexer,
                                               TExecEnv& env);

}  // namespace ll::sql
