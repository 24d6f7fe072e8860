// Runs an SQL text of one or more commands separated by ";".
//
// The whole text is tokenised first (so a lexical error stops the script before anything runs);
// then each command is parsed and executed in order, and freed before the next. An empty text
// raises native error 1001 "Blank SQL command".
#pragma once

#include <functional>
#include <string>

#include "engine/sql/commands.h"

namespace ll::sql {

struct TKeepRequest;

// The commands run with the catalog's date and time settings (ICatalog::Formats): parameter
// values become literals, functions read and write dates, and tables store values with them.
class TSQLScriptProcessor {
 public:
  explicit TSQLScriptProcessor(ICatalog& catalog, const TTarnParams* params = nullptr);

  // Runs every command, handing each result to `onResult` (may be empty).
  void Run(const std::string& text, bool wantCursor,
           const std::function<void(const TCommandResult&)>& onResult,
           const TKeepRequest* keep = nullptr);

  // Open: runs the text and returns the last command's cursor (native error 1068 when the last
  // command yields none).
  TCommandResult Open(const std::string& text);

  // ExecSQL: runs the text; returns the last command's result (its rows-affected count). With
  // `keep`, a text of a single command keeps it as prepared_command.h describes (a text of more
  // commands empties the slot).
  TCommandResult ExecSQL(const std::string& text, const TKeepRequest* keep = nullptr);

 private:
  ICatalog& catalog_;
  const TTarnParams* params_;
};

// The current date-time as a day number (local time).
double CurrentDateTime();

}  // namespace ll::sql
