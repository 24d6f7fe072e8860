#include "engine/sql/sql_engine.h"

#include <random>

#include "engine/dataset/tarn_query.h"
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

TTarnParams ConvertParams(const ll::TParams& params) {
  TTarnParams out;
  for (int k = 0; k < params.Count(); ++k) {
    const ll::TParam& p = params[k];
    TTarnParam q;
    q.name = p.Name;
    FT type = static_cast<FT>(static_cast<int>(p.DataType));
    q.dataType = type;
    if (p.IsNull()) {
      q.value = TTarnValue::Null(type);
    } else if (IsBlobType(type)) {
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
    out.push_back(std::move(q));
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

std::string TemporaryName(ICatalog& memory) {
  static std::mt19937 rng(std::random_device{}());
  for (;;) {
    TTableLocation where;
    where.memory = true;
    where.name = "@TABLE" + std::to_string(rng() % 1000000000u);
    if (!memory.TableExists(where)) return where.name;
  }
}

}  // namespace

void TTarnSqlEngineImpl::Open(ll::TTarnQuery& query, ll::TTarnQueryResult& result) {
  TTarnCatalog catalog(PlaceOf(query));
  TTarnParams params = ConvertParams(query.Params());
  TSqlFormatSettings fs = CurrentSqlFormats();
  TSQLScriptProcessor processor(catalog, &params, &fs);
  TCommandResult r = processor.Open(query.SQLText());

  TTableLocation temp;
  temp.memory = true;
  temp.name = TemporaryName(catalog);
  TTableDef def;
  def.name = temp.name;
  for (const auto& c : r.cursor.columns) {
    TFieldDef f;
    f.name = c.name;
    f.type = c.type == FT::ftAutoInc ? FT::ftInteger : (c.type == FT::ftUnknown ? FT::ftString : c.type);
    f.size = c.size;
    if ((f.type == FT::ftString || f.type == FT::ftWideString) && f.size <= 0) f.size = 255;
    if (f.type == FT::ftBytes && f.size <= 0) f.size = 1;
    def.fields.push_back(f);
  }
  catalog.CreateTable(temp, def);
  {
    auto table = catalog.OpenTable(temp);
    std::vector<bool> given(def.fields.size(), true);
    for (const auto& row : r.cursor.rows) table->Append(row, given);
  }
  result.TableName = temp.name;
  result.DatabaseName = "MEMORY";
  result.InMemory = false;
  result.Temporary = true;
  result.Live = false;
  auto session = query.SessionName();
  result.KeepAlive = std::shared_ptr<void>(nullptr, [session, temp](void*) {
    try {
      TTarnPlace place;
      place.sessionName = session;
      TTarnCatalog(place).DropTable(temp);
    } catch (...) {
    }
  });
}

int TTarnSqlEngineImpl::ExecSQL(ll::TTarnQuery& query) {
  TTarnCatalog catalog(PlaceOf(query));
  TTarnParams params = ConvertParams(query.Params());
  TSqlFormatSettings fs = CurrentSqlFormats();
  TSQLScriptProcessor processor(catalog, &params, &fs);
  return static_cast<int>(processor.ExecSQL(query.SQLText()).rowsAffected);
}

void InstallSqlEngine() {
  static TTarnSqlEngineImpl engine;
  ll::RegisterSqlEngine(&engine);
}

}  // namespace ll::sql
