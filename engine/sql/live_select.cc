#include "engine/sql/live_select.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <variant>

#include "engine/dataset/field_values.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_dataset.h"
#include "engine/dataset/tarn_table_operations.h"
#include "engine/index/key_compare.h"
#include "engine/sql/index_probe.h"
#include "engine/sql/kept_statement.h"
#include "engine/sql/lexer.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/parser.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/select_planner.h"
#include "engine/sql/tarn_catalog.h"
#include "framework/core/currency.h"
#include "framework/core/field_type.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

FT FromEngine(ll::TFieldType t) { return static_cast<FT>(static_cast<int>(t)); }

// A stored value as the SQL layer reads it from a table: the dataset's value of the field,
// turned into an SQL value exactly as a table source reads a field component (so an empty text
// reads as null, a date of day zero as null, currency as its four-place value).
TTarnValue ReadColumn(ll::TTarnDataManager& dm, const uint8_t* img, int rec, int field, FT type) {
  const ll::TRecordLayout& layout = dm.Layout();
  // The common kinds directly (the same values the dataset's variants give, without them).
  if (field >= 0) {
    ll::TFieldType st = layout.Field(field).type;
    switch (st) {
      case ll::TFieldType::ftSmallint: case ll::TFieldType::ftInteger:
      case ll::TFieldType::ftWord: case ll::TFieldType::ftLargeint:
      case ll::TFieldType::ftBoolean: case ll::TFieldType::ftFloat:
      case ll::TFieldType::ftCurrency: case ll::TFieldType::ftString: {
        if (layout.IsNull(img, field)) return TTarnValue::Null(type);
        ll::TFieldValue v = layout.GetValue(img, field);
        if (auto* i = std::get_if<int64_t>(&v)) {
          if (st == ll::TFieldType::ftBoolean) return TTarnValue::Boolean(*i != 0);
          return TTarnValue::Integer(st == ll::TFieldType::ftLargeint ? *i : int64_t(int32_t(*i)),
                                     type);
        }
        if (auto* b = std::get_if<bool>(&v)) {
          if (st == ll::TFieldType::ftBoolean) return TTarnValue::Boolean(*b);
          return TTarnValue::Integer(*b ? 1 : 0, type);
        }
        if (auto* d = std::get_if<double>(&v)) {
          if (st == ll::TFieldType::ftCurrency)
            return TTarnValue::Float(ll::Currency::FromDouble(*d).ToDouble(), type);
          return TTarnValue::Float(*d, type);
        }
        if (auto* text = std::get_if<std::string>(&v)) {
          if (text->empty()) return TTarnValue::Null(type);  // an empty text reads as null
          return TTarnValue::String(std::move(*text), type);
        }
        break;
      }
      default:
        break;
    }
  }
  ll::TVariant v;
  if (field < 0) {
    v = ll::TVariant(static_cast<int>(layout.Id(img)));
  } else {
    ll::TFieldType st = layout.Field(field).type;
    if (ll::IsBlobStoredType(st)) {
      std::vector<uint8_t> bytes = dm.ReadBlob(rec, field);
      if (!bytes.empty()) v = ll::TVariant(std::string(bytes.begin(), bytes.end()));
    } else if (!layout.IsNull(img, field)) {
      v = ll::EngineToVariant(layout.GetValue(img, field), st);
    }
  }
  if (v.IsNullOrEmpty()) return TTarnValue::Null(type);
  switch (ValueKind(type)) {
    case FT::ftString:
    case FT::ftWideString:
      return TTarnValue::String(v.AsString(), type);
    case FT::ftBoolean:
      return TTarnValue::Boolean(v.AsBoolean());
    case FT::ftFloat:
    case FT::ftCurrency:
      return TTarnValue::Float(v.AsFloat(), type);
    case FT::ftDate:
    case FT::ftTime:
    case FT::ftDateTime:
      return TTarnValue::Date(v.AsDateTime(), type);
    case FT::ftBlob:
    case FT::ftGraphic:
    case FT::ftBytes:
      return TTarnValue::String(v.AsString(), type);
    default:
      if (IsIntegerType(type)) return TTarnValue::Integer(v.AsInteger(), type);
      return TTarnValue::String(v.AsString(), type);
  }
}

// Everything the open cursor needs. The table, catalog and parameters are let go (table first,
// catalog last) when the cursor closes; the parsed statement and what was derived from it may be
// kept on the query for its next opening of the same text (see ReopenLiveSelect).
struct LiveState : TKeptStatement {
  std::shared_ptr<TTarnCatalog> catalog;
  std::shared_ptr<const TTarnParams> params;
  std::shared_ptr<const TSqlFormatSettings> fs;
  TExecEnv env;
  std::unique_ptr<TSelectPlanner> planner;
  std::unique_ptr<TSetQuery> query;
  std::vector<TColumn> columns;               // the base table's columns
  std::vector<TTarnTblExprNode*> conjuncts;   // the WHERE, bound to `columns`
  std::vector<std::vector<int>> used;         // per conjunct, the columns it reads
  std::vector<uint32_t> readFor;              // per column, the probe that last read it
  uint32_t probe = 0;
  std::vector<TIndexProbe> probes;
  std::vector<size_t> probeConjuncts;  // per probe, the conjunct it was made from
  bool probesFromLiterals = false;     // see AnalyseProbes
  // Per conjunct, an equality of a stored integer field (or the id column) and an integer
  // constant the field can hold: it is tested on the stored record, which gives what
  // evaluating it on the row's values gives. Worked out at the first test after the probes.
  struct TIntegerEquality {
    bool on = false;
    int field = -1;
    int64_t value = 0;
  };
  std::vector<TIntegerEquality> equalities;
  bool equalitiesReady = false;
  std::vector<int> orderColumns;              // ORDER BY, as base columns
  std::vector<bool> descending;
  TRow row;
  std::vector<uint8_t> image;
  // Keeps the table (and its indexes) open: for a table of a connected database its data
  // manager acquired directly, with this state as the user it knows; else the table opened for
  // this select alone (TTarnCatalog::OpenUse). A kept statement opened again over a table
  // someone else holds open keeps nothing open itself: the query's cursor holds the table.
  std::unique_ptr<ll::TTarnTableUse> table;
  ll::TTarnDatabaseManager* manager = nullptr;
  ll::TTarnDataManager* dm = nullptr;
  ll::TTarnSession* session = nullptr;

  // For the next opening: what must match (the text with where and how it runs, the tokens'
  // kinds, the table's opening), the literals that parameters became (token number, literal),
  // and the result as described, without its functions.
  TParameterLiterals parameters;
  TTableLocation location;
  uint64_t serial = 0;
  ll::TTarnQueryResult description;
  bool usesNow = true;
  bool inUse = false;

  ~LiveState() { CloseTable(); }

  void CloseTable() {
    try {
      if (manager && dm) {
        ll::TTarnSessionLock lock(session);
        ll::TTarnDataManagers::ReleaseUser(*manager, dm, this);
      }
    } catch (...) {
      // A live SELECT only reads: releasing its table writes nothing of its own.
    }
    table.reset();  // a table opened for this select alone closes with it
    manager = nullptr;
    dm = nullptr;
    session = nullptr;
    params.reset();
    catalog.reset();
  }

  // Opens the table of `where`: directly when it is one of a connected database.
  void OpenTable(const TTableLocation& where) {
    catalog->EnsureDatabaseOf(where);
    TTarnCatalog::TDirectTable direct = catalog->AcquireDirect(where, this);
    if (direct.dm) {
      manager = direct.manager;
      dm = direct.dm;
      session = direct.session;
      return;
    }
    table = catalog->OpenUse(where);
    dm = &table->Dm();
  }

  int Field(ll::TTarnDataManager& dm, int column) const {
    std::optional<int> f = StoredFieldOfColumn(dm, column);
    if (!f) RaiseNative(1070);
    return *f;
  }

  void Load(ll::TTarnDataManager& dm, int rec) {
    const uint8_t* p = dm.Record(rec);
    image.assign(p, p + dm.Layout().RecordSize());
  }

  void PrepareEqualities(ll::TTarnDataManager& dm) {
    equalities.assign(conjuncts.size(), TIntegerEquality{});
    for (size_t j = 0; j < probes.size(); ++j) {
      const TIndexProbe& p = probes[j];
      if (p.op != TProbeOp::poEqual || p.value.isNull || !IsIntegerType(ValueKind(p.value.type)))
        continue;
      std::optional<int> f = StoredFieldOfColumn(dm, p.column);
      if (!f) continue;
      int64_t lo = INT32_MIN, hi = INT32_MAX;
      if (*f >= 0) {
        switch (dm.Layout().Field(*f).type) {
          case ll::TFieldType::ftSmallint: lo = INT16_MIN; hi = INT16_MAX; break;
          case ll::TFieldType::ftWord: lo = 0; hi = UINT16_MAX; break;
          case ll::TFieldType::ftInteger: break;
          case ll::TFieldType::ftLargeint: lo = INT64_MIN; hi = INT64_MAX; break;
          default: continue;
        }
      }
      if (p.value.i < lo || p.value.i > hi) continue;
      equalities[probeConjuncts[j]] = TIntegerEquality{true, *f, p.value.i};
    }
    equalitiesReady = true;
  }

  // As ReadColumn reads the field and the comparison compares two integers.
  static bool StoredEqual(const ll::TRecordLayout& layout, const uint8_t* img,
                          const TIntegerEquality& e) {
    if (e.field < 0) return int64_t(layout.Id(img)) == e.value;
    if (layout.IsNull(img, e.field)) return false;
    ll::TFieldValue v = layout.GetValue(img, e.field);
    if (const int64_t* i = std::get_if<int64_t>(&v))
      return (layout.Field(e.field).type == ll::TFieldType::ftLargeint ? *i
                                                                       : int64_t(int32_t(*i))) ==
             e.value;
    if (const bool* b = std::get_if<bool>(&v)) return (*b ? 1 : 0) == e.value;
    return false;
  }

  bool Passes(const ll::TTarnDataset& ds, int rec) {
    ll::TTarnDataManager& dm = *ds.Cursor().dm;
    if (!equalitiesReady) PrepareEqualities(dm);
    // Integer equalities look at the stored record; the other conditions at the row's values,
    // read from a copy of the record once the first of them comes.
    const uint8_t* stored = nullptr;
    bool loaded = false;
    TEvalContext ctx{&row, nullptr, &env};
    // As a table operator applies its conditions: in order, each must be true. A column is read
    // when the first condition that needs it comes to be evaluated.
    for (size_t k = 0; k < conjuncts.size(); ++k) {
      if (equalities[k].on) {
        if (!loaded && !stored) stored = dm.Record(rec);
        if (!StoredEqual(dm.Layout(), loaded ? image.data() : stored, equalities[k]))
          return false;
        continue;
      }
      if (!loaded) {
        Load(dm, rec);  // the image `stored` pointed at may move; the copy is read from now on
        ++probe;
        loaded = true;
      }
      for (int col : used[k]) {
        if (readFor[col] == probe) continue;
        row[col] = ReadColumn(dm, image.data(), rec, Field(dm, col), columns[col].type);
        readFor[col] = probe;
      }
      TTarnValue v = conjuncts[k]->Evaluate(ctx);
      if (!v.isNull && v.type != FT::ftBoolean) RaiseNative(54, {int64_t(v.type)});
      if (!IsTrue(v)) return false;
    }
    return true;
  }

  std::optional<ll::TTarnSqlCandidates> Candidates(const ll::TTarnDataset& ds) {
    std::optional<TCandidateRecords> c = NarrowestCandidates(*ds.Cursor().dm, probes, *fs);
    if (!c) return std::nullopt;
    return ll::TTarnSqlCandidates{std::move(c->records), c->indexNo};
  }

  // The probes of the conjuncts, as their constants are now.
  void AnalyseProbes() {
    probes.clear();
    probeConjuncts.clear();
    equalitiesReady = false;
    TRow none;
    TEvalContext constants{&none, nullptr, &env};
    for (size_t k = 0; k < conjuncts.size(); ++k) {
      if (auto p = AnalyseConjunct(conjuncts[k], constants)) {
        probes.push_back(*p);
        probeConjuncts.push_back(k);
      }
    }
    // Where every conjunct is a probe whose constants are plain literals, new values of the
    // literals change nothing but the probes' values.
    probesFromLiterals = probes.size() == conjuncts.size();
    for (const TIndexProbe& p : probes)
      if (p.op != TProbeOp::poIsNull &&
          (!p.valueLiteral || (p.op == TProbeOp::poBetween && !p.highLiteral)))
        probesFromLiterals = false;
  }

  // The probes after the literals took new values (a kept statement opened again).
  void RefreshProbes() {
    if (!probesFromLiterals) {
      AnalyseProbes();
      return;
    }
    equalitiesReady = false;
    for (TIndexProbe& p : probes) {
      if (p.valueLiteral) p.value = p.valueLiteral->Value();
      if (p.highLiteral) p.high = p.highLiteral->Value();
    }
  }

  void Order(const ll::TTarnDataset& ds, std::vector<int32_t>& records) {
    ll::TTarnDataManager& dm = *ds.Cursor().dm;
    std::vector<TRow> keys(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
      Load(dm, records[k]);
      for (int col : orderColumns)
        keys[k].push_back(
            ReadColumn(dm, image.data(), records[k], Field(dm, col), columns[col].type));
    }
    std::vector<size_t> at(records.size());
    std::iota(at.begin(), at.end(), 0);
    std::stable_sort(at.begin(), at.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < orderColumns.size(); ++k) {
        int c = CompareForSort(keys[a][k], keys[b][k], *fs);
        if (c != 0) return descending[k] ? c > 0 : c < 0;
      }
      return false;
    });
    std::vector<int32_t> sorted(records.size());
    for (size_t k = 0; k < at.size(); ++k) sorted[k] = records[at[k]];
    records = std::move(sorted);
  }
};

bool IsTextValueType(FT t) { return IsTextType(ValueKind(t)); }

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ";") + n;
  return out;
}

// The index on exactly `fields` with exactly these directions (text fields compared with case),
// found or built as a temporary index; -1 when none can be had.
int ExactIndex(ll::TTarnDataManager& dm, const std::vector<int>& fields,
               const std::vector<bool>& descending, const std::vector<std::string>& names) {
  for (int i = 0; i < dm.IndexCount(); ++i) {
    const ll::TIndexHeader& h = dm.IndexHeader(i);
    if (h.FieldCount() != static_cast<int>(fields.size())) continue;
    bool same = true;
    for (int k = 0; k < h.FieldCount() && same; ++k)
      same = h.fields[k] == fields[k] && h.IsAscending(k) == !descending[k] &&
             !h.IsCaseInsensitive(k);
    if (same) return i;
  }
  for (int f : fields)
    if (f >= 0 && !ll::IsIndexableType(dm.Layout().Field(f).type)) return -1;
  std::vector<std::string> desc;
  for (size_t k = 0; k < names.size(); ++k)
    if (descending[k]) desc.push_back(names[k]);
  try {
    return dm.FindIndex(dm.AddTemporaryIndex(JoinNames(names), JoinNames(desc), ""));
  } catch (const ll::Exception&) {
    return -1;
  }
}

// Holds an opening of a live cursor: when the query closes, the table goes and the state is
// free for the query's next opening.
struct LiveOpening {
  std::shared_ptr<LiveState> state;
  ~LiveOpening() {
    if (!state) return;
    state->CloseTable();
    state->inUse = false;
  }
};

// Adds the cursor's functions to a result described from `st`, and its holder.
void FinishResult(const std::shared_ptr<LiveState>& st, ll::TTarnQueryResult& result) {
  if (!st->conjuncts.empty()) {
    // The functions run only while the cursor is open, which KeepAlive outlives.
    LiveState* p = st.get();
    result.SqlFilter = [p](const ll::TTarnDataset& ds, int rec) { return p->Passes(ds, rec); };
    if (!st->probes.empty())
      result.SqlCandidates = [p](const ll::TTarnDataset& ds) { return p->Candidates(ds); };
  }
  st->inUse = true;
  auto opening = std::make_shared<LiveOpening>();
  opening->state = st;
  result.KeepAlive = std::move(opening);
}

}  // namespace

bool OpenLiveSelect(std::unique_ptr<TSetQuery> query, std::shared_ptr<TTarnCatalog> catalog,
                    std::shared_ptr<const TTarnParams> params,
                    std::shared_ptr<const TSqlFormatSettings> fs, ll::TTarnQueryResult& result,
                    const TLivePrepare* prepare) {
  // The planner's rule, asked before the table is opened (PlanLive asks it again).
  if (!IsPlainSingleTableSelect(*query)) return false;
  auto st = std::make_shared<LiveState>();
  st->catalog = std::move(catalog);
  st->params = std::move(params);
  st->fs = std::move(fs);
  st->env.catalog = st->catalog.get();
  st->env.fs = st->fs.get();
  st->env.now = CurrentDateTime();
  st->env.params = st->params.get();
  st->planner = std::make_unique<TSelectPlanner>(&st->env);
  st->query = std::move(query);
  const TSelectStatement& s = *st->query->select;
  const TTarnTblTableReference& ref = *s.from[0];

  st->OpenTable(ref.location);
  ll::TTarnDataManager& dm = *st->dm;
  const std::string alias = ref.alias.empty() ? ref.location.name : ref.alias;
  // The columns as the table's field definitions report them.
  const std::vector<ll::TFieldDef>& defs = dm.Storage().FieldDefs();
  st->columns.reserve(defs.size());
  for (const ll::TFieldDef& d : defs) {
    TColumn& c = st->columns.emplace_back();
    c.table = alias;
    c.tableName = ref.location.name;
    c.name = d.name;
    c.fieldName = d.name;
    c.type = FromEngine(d.type);
    c.size = d.size;
  }
  st->row.resize(st->columns.size());
  st->readFor.assign(st->columns.size(), 0);

  // The planner decides whether the statement runs live and binds it as it binds any select.
  TLiveSelectPlan plan;
  if (!st->planner->PlanLive(*st->query, st->columns, plan)) return false;
  st->conjuncts = std::move(plan.conjuncts);
  st->used = std::move(plan.used);
  st->AnalyseProbes();
  const std::vector<int>& source = plan.source;
  std::vector<TColumn>& out = plan.output;

  // ORDER BY: the index to run in.
  if (!plan.orderColumns.empty()) {
    std::vector<int> fields;
    std::vector<std::string> names;
    bool text = false;
    for (size_t k = 0; k < plan.orderColumns.size(); ++k) {
      int col = plan.orderColumns[k];
      std::optional<int> f = StoredFieldOfColumn(dm, col);
      if (!f) return false;
      fields.push_back(*f);
      names.push_back(st->columns[col].fieldName);
      st->orderColumns.push_back(col);
      st->descending.push_back(plan.descending[k]);
      text = text || IsTextValueType(st->columns[col].type);
    }
    int index = ExactIndex(dm, fields, st->descending, names);
    if (index < 0) return false;
    result.IndexName = dm.IndexHeader(index).name;
    if (text) result.SqlOrder = [p = st.get()](const ll::TTarnDataset& ds, std::vector<int32_t>& r) {
      p->Order(ds, r);
    };
  }

  // DISTINCT: the selected fields; their index is built now, while the table is surely open.
  if (plan.distinct) {
    std::vector<int> fields;
    std::vector<std::string> names;
    for (int col : source) {
      std::optional<int> f = StoredFieldOfColumn(dm, col);
      if (!f) return false;
      fields.push_back(*f);
      names.push_back(st->columns[col].fieldName);
    }
    if (ExactIndex(dm, fields, std::vector<bool>(fields.size(), false), names) < 0) return false;
    result.DistinctFields = JoinNames(names);
  }

  if (plan.top >= 0 || plan.topStart > 1) {
    result.WindowSkip = plan.topStart > 1 ? static_cast<int>(plan.topStart) : 0;
    result.WindowMax =
        plan.top >= 0 ? static_cast<int>(std::min<int64_t>(plan.top, INT32_MAX)) : -1;
  }
  auto shown = std::make_shared<ll::TTarnQueryResult::TShownFields>();
  shown->reserve(out.size());
  for (size_t k = 0; k < out.size(); ++k)
    shown->emplace_back(st->columns[source[k]].fieldName, std::move(out[k].name));
  result.ShownFields = std::move(shown);

  result.TableName = ref.location.name;
  if (ref.location.memory || CompareTextIgnoringCase(ref.location.database, "MEMORY") == 0)
    result.DatabaseName = "MEMORY";
  else
    result.DatabaseName = ref.location.database;
  result.InMemory = false;
  result.Temporary = false;
  result.Live = true;
  // Kept for the next opening when nothing but parameter values can differ then: the ORDER BY
  // and DISTINCT indexes belong to this opening of the table, so those statements are not.
  if (prepare && prepare->slot && s.orderBy.empty() && !s.distinct &&
      st->parameters.Find(*prepare->tokens, *prepare->parsed, {s.where.get()}, true)) {
    st->key = prepare->key;
    st->usesNow = ReadsClock(s.where.get());
    st->location = ref.location;
    st->serial = dm.Serial();
    st->description = result;
    KeepStatement(*prepare->slot, st);
  }
  FinishResult(st, result);
  return true;
}

const std::string* KeptStatementKey(const std::shared_ptr<void>& slot) {
  auto* st = dynamic_cast<const LiveState*>(KeptStatement(slot));
  return st ? &st->key : nullptr;
}

bool ReopenLiveSelect(std::shared_ptr<void>& slot, TTarnLexer& lexer,
                      std::shared_ptr<TTarnCatalog> catalog,
                      std::shared_ptr<const TTarnParams> params,
                      std::shared_ptr<const TSqlFormatSettings> fs,
                      ll::TTarnQueryResult& result) {
  std::shared_ptr<LiveState> st = KeptStatementAs<LiveState>(slot);
  if (!st || st->inUse) return false;
  // Each parameter's token is made again, and it must make a literal of the same type.
  std::vector<TTarnValue> values;
  if (!st->parameters.Take(lexer, values)) return false;
  try {
    st->catalog = std::move(catalog);
    st->params = std::move(params);
    st->fs = std::move(fs);
    st->env.catalog = st->catalog.get();
    st->env.fs = st->fs.get();
    // The clock is read only for a WHERE that asks for the date or time.
    st->env.now = st->usesNow ? CurrentDateTime() : 0;
    st->env.params = st->params.get();
    // The table must be in the opening the statement was bound in (closed and opened again
    // since, its fields may have changed). A table of the query's own database is only looked
    // at: it is still in that opening only when someone else holds it, and the cursor that opens
    // next holds it while open. Any other table is opened as it was the first time.
    ll::TTarnDataManager* open = nullptr;
    if (!st->catalog->FindDirect(st->location, open)) {
      st->OpenTable(st->location);
      open = st->dm;
    }
    if (!open || open->Serial() != st->serial) {
      st->CloseTable();
      slot.reset();
      return false;
    }
    st->parameters.Apply(values);
    st->RefreshProbes();
  } catch (...) {
    st->CloseTable();
    slot.reset();
    return false;
  }
  result = st->description;
  FinishResult(st, result);
  return true;
}

}  // namespace ll::sql
