#include "engine/sql/result_table.h"

#include <random>

#include "engine/sql/sql_engine.h"
#include "engine/sql/tarn_catalog.h"
#include "engine/sql/tarn_table_source.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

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

TTableLocation CreateResultTable(ICatalog& catalog, const TCommandResult& r,
                                 std::function<void(ll::TTarnDataManager&)>* deferred) {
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
  try {
    TTableLocation filling = temp;
    filling.filledOnce = true;
    auto table = catalog.OpenTable(filling);
    if (r.references && deferred) *deferred = DeferReferencedRows(*table, r.references);
    if (deferred && *deferred) {
      // Filled when the query opens it.
    } else if (r.references) {
      AppendReferencedRows(*table, *r.references);
    } else {
      table->AppendRows(r.cursor.rows);
    }
  } catch (...) {
    // The result table is nobody's yet: it goes with the failure instead of staying behind.
    try {
      catalog.DropTable(temp);
    } catch (...) {
      // A temporary result table in memory: left behind, it goes with the session.
    }
    throw;
  }
  return temp;
}

void TTarnSqlEngineImpl::Materialise(TTarnCatalog& catalog, const TCommandResult& r,
                                     const std::string& session, ll::TTarnQueryResult& result) {
  std::function<void(ll::TTarnDataManager&)> deferred;
  TTableLocation temp = CreateResultTable(catalog, r, &deferred);
  result.FillOnOpen = std::move(deferred);
  result.TableName = temp.name;
  result.DatabaseName = "MEMORY";
  result.InMemory = false;
  result.Temporary = true;
  result.Live = false;
  result.KeepAlive = std::shared_ptr<void>(nullptr, [session, temp](void*) {
    try {
      TTarnPlace place;
      place.sessionName = session;
      TTarnCatalog(place).DropTable(temp);
    } catch (...) {
      // A temporary result table in memory: left behind, it goes with the session.
    }
  });
}

}  // namespace ll::sql
