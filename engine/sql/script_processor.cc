#include "engine/sql/script_processor.h"

#include <ctime>

#include "engine/sql/lexer.h"
#include "engine/sql/native_errors.h"

namespace ll::sql {

double CurrentDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

TSQLScriptProcessor::TSQLScriptProcessor(ICatalog& catalog, const TTarnParams* params,
                                         const TSqlFormatSettings* fs)
    : catalog_(catalog), params_(params), fs_(fs ? *fs : SqlFormatSettings()) {}

void TSQLScriptProcessor::Run(const std::string& text, bool wantCursor,
                              const std::function<void(const TCommandResult&)>& onResult) {
  TTarnLexer lexer(params_, fs_);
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
  size_t count = lexer.ForEachCommand(text, [&](TTokenList&& tokens) {
    TExecEnv env;
    env.catalog = &catalog_;
    env.fs = &fs_;
    env.now = CurrentDateTime();
    env.params = params_;
    std::unique_ptr<TTarnSQLCommand> cmd = MakeCommand(std::move(tokens));
    cmd->Parse();
    TCommandResult r = cmd->Execute(env, wantCursor);
    if (onResult) onResult(r);
  });
  if (count == 0) RaiseNative(1001);
}

TCommandResult TSQLScriptProcessor::Open(const std::string& text) {
  TCommandResult last;
  Run(text, true, [&](const TCommandResult& r) { last = r; });
  if (!last.hasCursor) RaiseNative(1068);
  return last;
}

TCommandResult TSQLScriptProcessor::ExecSQL(const std::string& text) {
  TCommandResult last;
  Run(text, false, [&](const TCommandResult& r) { last = r; });
  return last;
}

}  // namespace ll::sql
