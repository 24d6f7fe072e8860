#include "engine/sql/sql_engine.h"

#include <array>
#include <string_view>

#include "engine/dataset/tarn_query.h"
#include "engine/sql/lexer.h"
#include "engine/sql/live_select.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/prepared_command.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/tarn_catalog.h"
#include "framework/core/format_settings.h"
#include "framework/db/params.h"

namespace ll::sql {

using FT = TFieldType;

TSqlFormatSettings CurrentSqlFormats() {
  TSqlFormatSettings fs;
  const ll::FormatSettings& f = ll::Formats();
  fs.shortDateFormat = f.ShortDateFormat;
  fs.longTimeFormat = f.LongTimeFormat;
  fs.timeAMString = f.TimeAMString;
  fs.timePMString = f.TimePMString;
  return fs;
}

std::shared_ptr<const TSqlFormatSettings> SharedSqlFormats() {
  // Kept per thread: the formats seldom change, and an open then neither copies nor allocates.
  static thread_local std::shared_ptr<const TSqlFormatSettings> last;
  const ll::FormatSettings& f = ll::Formats();
  if (!last || last->shortDateFormat != f.ShortDateFormat ||
      last->longTimeFormat != f.LongTimeFormat || last->timeAMString != f.TimeAMString ||
      last->timePMString != f.TimePMString)
    last = std::make_shared<const TSqlFormatSettings>(CurrentSqlFormats());
  return last;
}

TTarnParams ConvertParams(const ll::TParams& params) {
  TTarnParams out;
  out.reserve(static_cast<size_t>(params.Count()));
  for (int k = 0; k < params.Count(); ++k) {
    const ll::TParam& p = params[k];
    TTarnParam& q = out.emplace_back();
    q.name = p.Name;
    FT type = static_cast<FT>(static_cast<int>(p.DataType));
    q.dataType = type;
    if (p.IsNull()) {
      q.value = TTarnValue::Null(type);
    } else if (IsBinaryType(type)) {
      q.isBlob = true;
      q.blobData = p.AsString();
    } else {
      switch (ValueKind(type)) {
        case FT::ftBoolean: q.value = TTarnValue::Boolean(p.AsBoolean()); break;
        case FT::ftFloat: q.value = TTarnValue::Float(p.AsFloat()); break;
        case FT::ftCurrency:
          q.value = TTarnValue::Float(p.AsCurrency().ToDouble(), FT::ftCurrency);
          break;
        case FT::ftDate:
        case FT::ftTime:
        case FT::ftDateTime: q.value = TTarnValue::Date(p.AsDateTime(), type); break;
        case FT::ftWideString: q.value = TTarnValue::String(p.AsString(), FT::ftWideString); break;
        default:
          if (IsIntegerType(type)) q.value = TTarnValue::Integer(p.Value().AsInteger(), type);
          else q.value = TTarnValue::String(p.AsString());
          break;
      }
    }
  }
  return out;
}

namespace {

TTarnPlace PlaceOf(const ll::TTarnQuery& q) {
  TTarnPlace place;
  place.sessionName = q.SessionName();
  place.databaseName = q.DatabaseName();
  place.databaseFileName = q.DatabaseFileName();
  place.inMemory = q.InMemory();
  return place;
}

// Besides the text, what the meaning of a query's tokens depends on: where it runs and the
// formats that turn parameter values into literals (the in-memory flag follows them).
std::array<std::string_view, 7> KeySettings(const ll::TTarnQuery& q, const TSqlFormatSettings& fs) {
  return {q.SessionName(),    q.DatabaseName(), q.DatabaseFileName(), fs.shortDateFormat,
          fs.longTimeFormat, fs.timeAMString,  fs.timePMString};
}
char ModeMark(const ll::TTarnQuery& q) { return q.InMemory() ? 'm' : 'd'; }

// The key a statement is kept under: the text, then each setting and the in-memory flag, each
// after a NUL.
std::string PreparedKey(const std::string& text, const ll::TTarnQuery& q,
                        const TSqlFormatSettings& fs) {
  std::string key = text;
  for (std::string_view part : KeySettings(q, fs)) {
    key += '\0';
    key += part;
  }
  key += '\0';
  key += ModeMark(q);
  return key;
}

// Whether `key` is PreparedKey(q.SQLText(), q, fs), found without building either.
bool IsPreparedKey(std::string_view key, const ll::TTarnQuery& q, const TSqlFormatSettings& fs) {
  size_t at = 0;
  auto take = [&](std::string_view part) {
    if (key.size() - at < part.size() || key.compare(at, part.size(), part) != 0) return false;
    at += part.size();
    return true;
  };
  const ll::TStrings& lines = q.SQL();
  for (int i = 0; i < lines.Count(); ++i)
    if ((i && !take("\r\n")) || !take(lines[i])) return false;
  for (std::string_view part : KeySettings(q, fs))
    if (!take(std::string_view("\0", 1)) || !take(part)) return false;
  const char mode[] = {'\0', ModeMark(q)};
  return take(std::string_view(mode, 2)) && at == key.size();
}

}  // namespace

void TTarnSqlEngineImpl::Open(ll::TTarnQuery& query, ll::TTarnQueryResult& result) {
  std::shared_ptr<const TSqlFormatSettings> fs = SharedSqlFormats();
  auto catalog = std::make_shared<TTarnCatalog>(PlaceOf(query), fs);
  // The tables the statements kept open are let go when the open ends; a live result holds its
  // own table.
  struct TRelease {
    TTarnCatalog& catalog;
    ~TRelease() {
      try {
        catalog.ReleaseTables();
      } catch (const std::exception&) {
        // A failed close leaves the index file stale; the next open rebuilds it.
      }
    }
  } release{*catalog};
  auto params = std::make_shared<const TTarnParams>(ConvertParams(query.Params()));
  // As the script processor runs a text: all of it tokenised first, then command by command.
  TTarnLexer lexer(params.get(), *fs);
  // A statement kept on the query from its last open (live_select.h) opens without tokenising.
  const std::string* kept = KeptStatementKey(query.Prepared());
  if (kept && IsPreparedKey(*kept, query, *fs) &&
      ReopenLiveSelect(query.Prepared(), lexer, catalog, params, fs, result))
    return;
  const std::string text = query.SQLText();
  std::vector<TTokenList> commands = lexer.Tokenize(text);
  if (commands.empty()) RaiseNative(1001);
  auto run = [&](TTokenList tokens, bool copiedAtOnce) {
    TExecEnv env;
    env.rowsByReference = copiedAtOnce;
    env.catalog = catalog.get();
    env.fs = fs.get();
    env.now = CurrentDateTime();
    env.params = params.get();
    std::unique_ptr<TTarnSQLCommand> cmd = MakeCommand(std::move(tokens));
    cmd->Parse();
    return cmd->Execute(env, true);
  };
  // A single statement may be kept for the next open.
  TLivePrepare prepare;
  if (commands.size() == 1) {
    prepare.slot = &query.Prepared();
    prepare.key = PreparedKey(text, query, *fs);
  } else {
    query.Prepared().reset();
  }
  for (size_t k = 0; k + 1 < commands.size(); ++k) run(std::move(commands[k]), false);
  TTokenList last = std::move(commands.back());
  prepare.tokens = &last;
  if (OpenLive(last, catalog, params, fs, result, prepare.slot ? &prepare : nullptr)) return;

  // The last statement's rows go into the result table before anything else runs.
  TCommandResult r = run(std::move(last), true);
  if (!r.hasCursor) RaiseNative(1068);
  Materialise(*catalog, r, query.SessionName(), result);
}

bool TTarnSqlEngineImpl::OpenLive(const TTokenList& tokens, std::shared_ptr<TTarnCatalog> catalog,
                                  std::shared_ptr<const TTarnParams> params,
                                  std::shared_ptr<const TSqlFormatSettings> fs,
                                  ll::TTarnQueryResult& result, const TLivePrepare* prepare) {
  // Whatever keeps the query from opening live (another statement, a parse or bind error, a
  // shape that needs materialising) leaves it to the materialised path, which then runs it or
  // raises its error exactly as before.
  try {
    TTarnStatementParser parser(tokens);
    if (parser.Classify() != TCommandKind::ckSelect) return false;
    std::unique_ptr<TSetQuery> q = parser.ParseQueryStatement();
    TLivePrepare parsed;
    if (prepare) {
      parsed = *prepare;
      parsed.parsed = &parser.Tokens();
    }
    if (OpenLiveSelect(std::move(q), std::move(catalog), std::move(params), std::move(fs), result,
                       prepare ? &parsed : nullptr))
      return true;
  } catch (...) {
    // Nothing is lost: the materialised path runs the same statement and raises its error.
  }
  result = ll::TTarnQueryResult{};
  return false;
}

int TTarnSqlEngineImpl::ExecSQL(ll::TTarnQuery& query) {
  std::shared_ptr<const TSqlFormatSettings> fs = SharedSqlFormats();
  TTarnCatalog catalog(PlaceOf(query), fs);
  TTarnParams params = ConvertParams(query.Params());
  // A command kept from the last execution of the same text runs again with the new values.
  std::shared_ptr<void>& slot = query.Prepared();
  const std::string* kept = KeptCommandKey(slot);
  if (kept && IsPreparedKey(*kept, query, *fs)) {
    TTarnLexer lexer(&params, *fs);
    TExecEnv env;
    env.catalog = &catalog;
    env.fs = fs.get();
    env.params = &params;
    if (std::optional<TCommandResult> r = RerunKeptCommand(slot, lexer, env))
      return static_cast<int>(r->rowsAffected);
  }
  const std::string text = query.SQLText();
  TKeepRequest keep{&slot, PreparedKey(text, query, *fs), fs};
  TSQLScriptProcessor processor(catalog, &params);
  return static_cast<int>(processor.ExecSQL(text, &keep).rowsAffected);
}

void InstallSqlEngine() {
  static TTarnSqlEngineImpl engine;
  ll::RegisterSqlEngine(&engine);
}

}  // namespace ll::sql
