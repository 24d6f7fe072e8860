#include "engine/sql/script_processor.h"

#include <ctime>
#include <optional>

#include "engine/sql/lexer.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/prepared_command.h"

namespace ll::sql {

double CurrentDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

TSQLScriptProcessor::TSQLScriptProcessor(ICatalog& catalog, const TTarnParams* params)
    : catalog_(catalog), params_(params) {}

void TSQLScriptProcessor::Run(const std::string& text, bool wantCursor,
                              const std::function<void(const TCommandResult&)>& onResult,
                              const TKeepRequest* keep) {
  // The settings stay alive and the same for the whole text, whatever a caller sets meanwhile.
  const std::shared_ptr<const TSqlFormatSettings> fs = catalog_.SharedFormats();
  TTarnLexer lexer(params_, *fs);
  // Tables stay open from one command to the next and are let go when the script ends.
  struct TRelease {
    ICatalog& catalog;
    ~TRelease() {
      try {
        catalog.ReleaseTables();
      } catch (const std::exception&) {
        // Closing a table writes its index file; a failure there leaves the file stale, and
        // the next open rebuilds the indexes from the records, so nothing is lost.
      }
    }
  } release{catalog_};
  auto run = [&](TTokenList&& tokens, bool single) {
    TExecEnv env;
    env.catalog = &catalog_;
    env.fs = fs.get();
    env.now = CurrentDateTime();
    env.params = params_;
    TCommandResult r;
    if (single) {
      r = RunKeepingCommand(std::move(tokens), env, *keep);
    } else {
      std::unique_ptr<TTarnSQLCommand> cmd = MakeCommand(std::move(tokens));
      cmd->Parse();
      r = cmd->Execute(env, wantCursor);
    }
    if (onResult) onResult(r);
  };
  size_t count = 0;
  if (keep) {
    // Each command runs once the next has been cut (or the text has ended), so a text of a
    // single command is known as one before it runs.
    std::optional<TTokenList> waiting;
    count = lexer.ForEachCommand(text, [&](TTokenList&& tokens) {
      if (waiting) {
        keep->slot->reset();
        run(std::move(*waiting), false);
      }
      waiting = std::move(tokens);
    });
    if (waiting) run(std::move(*waiting), count == 1);
  } else {
    count = lexer.ForEachCommand(text, [&](TTokenList&& tokens) { run(std::move(tokens), false); });
  }
  if (count == 0) RaiseNative(1001);
}

TCommandResult TSQLScriptProcessor::Open(const std::string& text) {
  TCommandResult last;
  Run(text, true, [&](const TCommandResult& r) { last = r; });
  if (!last.hasCursor) RaiseNative(1068);
  return last;
}

TCommandResult TSQLScriptProcessor::ExecSQL(const std::string& text, const TKeepRequest* keep) {
  TCommandResult last;
  Run(text, false, [&](const TCommandResult& r) { last = r; }, keep);
  return last;
}

}  // namespace ll::sql
