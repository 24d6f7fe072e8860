/*
 * Runs SQL through one process-wide engine and opens the result table the engine reports as an
 * ordinary dataset. InternalOpen lends unbound parameters the data source's field values, has the
 * engine fill result_, and may prepare a memory copy before the base opening. The base opening
 * then reads the Cursor* location overrides, SelectInitialIndex and FillFieldDefs. FillFieldDefs
 * reshapes the table's fields to the select list, or hides and renames columns. InternalClose
 * clears the SQL hooks the opening put on the cursor and the result, and ParamsLink reopens the
 * query as the data source's dataset activates or moves.
 */
#include "engine/dataset/tarn_query.h"

#include "engine/dataset/tarn_table_operations.h"

#include <algorithm>

#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_sql_engine.h"
#include "engine/dataset/tarn_table_operations.h"
#include "engine/dataset/tarn_tbl_exception.h"

namespace ll {
namespace {
// Null until RegisterSqlEngine runs; InternalOpen and ExecSQL throw while it is null.
TTarnSqlEngine* g_engine = nullptr;
}  // namespace

TTarnSqlEngine* SqlEngine() { return g_engine; }
void RegisterSqlEngine(TTarnSqlEngine* engine) { g_engine = engine; }

TTarnQuery::TTarnQuery(TComponent* owner)
    : TTarnDataset(owner), result_(std::make_unique<TTarnQueryResult>()) {
  // Any edit of the SQL lines closes the query, drops its preparation and reparses the parameters
  // when paramCheck_ is set.
  sql_.OnChange = [this] { SqlChanged(); };
}

TTarnQuery::~TTarnQuery() {
  CloseWithoutEvents();
  dataLink_.SetDataSource(nullptr);
}

// Engine errors without a component name are rethrown under this query's name, keeping their
// native error and text; unnamed queries and already named errors pass unchanged.
void TTarnQuery::RunNamed(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const TarnTblException& e) {
    if (Name().empty() || !e.ComponentName().empty()) throw;
    throw TarnTblException(e.NativeError(), e.Text(), this);
  }
}

std::string TTarnQuery::SQLText() const {
  std::string text;
  for (int i = 0; i < sql_.Count(); ++i) {
    if (i) text += "\r\n";
    text += sql_[i];
  }
  return text;
}

void TTarnQuery::SqlChanged() {
  if (Active()) Close();
  prepared_.reset();
  if (paramCheck_) params_.ParseSQL(SQLText());
}

void TTarnQuery::SetDataSource(TDataSource* source) {
  if (source && source->DataSet() == this)
    throw Exception("TTarnDataSet.SetDataSource - Invalid DataSource");
  dataLink_.SetDataSource(source);
}

void TTarnQuery::BindParamsFromSource() {
  TDataSet* ds = dataLink_.DataSet();
  if (!ds || !ds->Active()) return;
  for (TParam& p : params_) {
    if (p.Bound()) continue;
    if (TField* f = ds->FindField(p.Name)) {
      p.SetValue(f->Value());
      p.DataType = f->DataType();
      // Taken from the source for this opening only; the next opening reads it again.
      TVariant v = p.Value();
      p.Clear();
      p.SetValue(v);
      p.Clear();
      p.SetValue(v);
    }
  }
}

const std::string& TTarnQuery::CursorTableName() const { return result_->TableName; }
const std::string& TTarnQuery::CursorDatabaseName() const {
  if (!copyDatabase_.empty()) return copyDatabase_;
  // Example: a result with an empty DatabaseName that is not in memory opens in the query's own
  // databaseName_; otherwise the result's database is used.
  return result_->DatabaseName.empty() && !result_->InMemory ? databaseName_ : result_->DatabaseName;
}
const std::string& TTarnQuery::CursorDatabaseFileName() const {
  // Static because a reference is returned; a memory copy has no file name.
  static const std::string kNone;
  if (!copyDatabase_.empty()) return kNone;
  return result_->DatabaseName.empty() && !result_->InMemory ? databaseFileName_
                                                              : result_->DatabaseFileName;
}
bool TTarnQuery::CursorInMemory() const { return result_->InMemory || inMemory_; }

bool TTarnQuery::OpensTemporaryTable() const { return result_->Temporary; }

// Writable only when RequestLive was asked for and the engine also reported the result live.
bool TTarnQuery::DatasetReadOnly() const { return !(requestLive_ && result_->Live); }

void TTarnQuery::InternalOpen() {
  TTarnSqlEngine* engine = SqlEngine();
  if (!engine) throw Exception("TTarnQuery - SQL engine is not available.");
  // Parameters that were not given a value take the data source's fields for this opening.
  std::vector<std::string> borrowed;
  if (TDataSet* ds = dataLink_.DataSet(); ds && ds->Active()) {
    for (TParam& p : params_) {
      if (p.Bound()) continue;
      if (TField* f = ds->FindField(p.Name)) {
        p.SetValue(f->Value());
        p.DataType = f->DataType();
        borrowed.push_back(p.Name);
      }
    }
  }
  *result_ = TTarnQueryResult{};
  try {
    RunNamed([&] { engine->Open(*this, *result_); });
  } catch (...) {
    for (const std::string& n : borrowed) params_.ParamByName(n).Clear();
    throw;
  }
  for (const std::string& n : borrowed) params_.ParamByName(n).Clear();
  // A live result in memory over a table of a file database reads the table's memory copy, the
  // one the statement ran against.
  copyDatabase_.clear();
  try {
    // Only a live in-memory result over a table without its own result database needs the copy;
    // copyDatabase_ then overrides CursorDatabaseName and empties the file name.
    if (inMemory_ && result_->Live && result_->DatabaseName.empty())
      copyDatabase_ = TTarnTables::PrepareMemoryCopy(
          {SessionName(), databaseName_, databaseFileName_, true, result_->TableName});
    TTarnDataset::InternalOpen();
  } catch (...) {
    copyDatabase_.clear();
    throw;
  }
}

void TTarnQuery::FillFieldDefs() {
  const TTarnQueryResult& r = *result_;
  // Null and empty lists count as equal, so a result without shown fields matches one with an
  // empty list.
  auto sameShown = [](const std::shared_ptr<const TTarnQueryResult::TShownFields>& a,
                      const std::shared_ptr<const TTarnQueryResult::TShownFields>& b) {
    if (a == b) return true;
    bool aEmpty = !a || a->empty(), bEmpty = !b || b->empty();
    if (aEmpty || bEmpty) return aEmpty == bEmpty;
    return *a == *b;
  };
  // Skips refilling when the defs are still the shaped ones and the result asks for the same
  // shape.
  if (FieldDefsCurrent(true) && sameShown(shapedShown_, r.ShownFields) &&
      shapedHidden_ == r.HiddenFields && shapedAliases_ == r.Aliases)
    return;
  FillTableFieldDefs();
  ShowResultFields();
  TTarnCursor& c = Cursor();
  c.defsShaped = true;
  shapedShown_ = r.ShownFields;
  shapedHidden_ = r.HiddenFields;
  shapedAliases_ = r.Aliases;
  // Recorded so FieldDefsCurrent can later tell whether the list was touched since this fill.
  c.defsVersion = FieldDefs().Version();
}

void TTarnQuery::ShowResultFields() {
  TTarnCursor& c = Cursor();
  const TTarnQueryResult& r = *result_;
  const TFieldDefs& defs = FieldDefs();
  struct Shown {
    const db::TFieldDef* def;
    const std::string* name;
    int stored;
  };
  std::vector<Shown> shown;
  if (r.ShownFields && !r.ShownFields->empty()) {
    // A live result shows the select list: its fields in its order under its names. The k-th
    // item usually names the k-th field; with unique names that one is tried before the search.
    bool unique = defs.NamesUnique();
    int count = defs.Count();
    int hint = 0;
    shown.reserve(r.ShownFields->size());
    for (const auto& item : *r.ShownFields) {
      // Example: defs A,B,C and select list B,C: for B the hint 0 names A, so IndexOf gives 1 and
      // hint becomes 2; C then matches at 2 without a search.
      int i = unique && hint < count && SameText(defs[hint].Name, item.first)
                  ? hint
                  : defs.IndexOf(item.first);
      // Select items with no stored field of that name are left out.
      if (i < 0) continue;
      shown.push_back({&defs[i], &item.second, c.fieldMap[i]});
      hint = i + 1;
    }
  } else {
    // Hidden columns leave the field list; aliased ones show under their alias (renamed all at
    // once, so an alias that is another column's name renames only its own column).
    for (int i = 0; i < defs.Count(); ++i) {
      const db::TFieldDef& def = defs[i];
      bool hidden = std::any_of(r.HiddenFields.begin(), r.HiddenFields.end(),
                                [&](const std::string& h) { return SameText(h, def.Name); });
      if (hidden) continue;
      const std::string* name = &def.Name;
      for (const auto& [field, alias] : r.Aliases)
        if (SameText(field, def.Name)) name = &alias;
      shown.push_back({&def, name, c.fieldMap[i]});
    }
  }
  TFieldDefs result;
  std::vector<int> map;
  map.reserve(shown.size());
  for (const Shown& s : shown) {
    result.Add(*s.name, s.def->DataType, s.def->Size, s.def->Required);
    map.push_back(s.stored);
  }
  // fieldMap stays aligned with the new list: entry k is the stored field number of def k.
  FieldDefs() = std::move(result);
  c.fieldMap = std::move(map);
}

void TTarnQuery::SelectInitialIndex() {
  TTarnCursor& c = Cursor();
  // A result table whose filling the engine left to this opening is filled before its view is
  // built (the first thing after the table opened).
  if (result_->FillOnOpen) {
    // Moved out and nulled first so the fill runs once, even if it throws.
    std::function<void(TTarnDataManager&)> fill = std::move(result_->FillOnOpen);
    result_->FillOnOpen = nullptr;
    fill(*c.dm);
  }
  if (!result_->IndexName.empty()) {
    int i = c.dm->FindIndex(result_->IndexName);
    // An index name the table lacks keeps the index already selected.
    if (i >= 0) c.indexNo = i;
  }
  c.sqlFilter = result_->SqlFilter;
  c.sqlCandidates = result_->SqlCandidates;
  c.sqlOrder = result_->SqlOrder;
  c.windowSkip = result_->WindowSkip;
  c.windowMax = result_->WindowMax;
  c.distinctFields = result_->DistinctFields;
}

void TTarnQuery::InternalClose() {
  TTarnCursor& c = Cursor();
  // The hooks are cleared before the base close so none outlives the cursor's opening, even if
  // that close throws.
  c.sqlFilter = nullptr;
  c.sqlCandidates = nullptr;
  c.sqlOrder = nullptr;
  c.windowSkip = 0;
  c.windowMax = -1;
  c.distinctFields.clear();
  try {
    TTarnDataset::InternalClose();
  } catch (...) {
    copyDatabase_.clear();
    throw;
  }
  copyDatabase_.clear();
  // Dropping these callbacks and KeepAlive lets whatever they hold be released once the query is
  // closed.
  result_->FillOnOpen = nullptr;
  result_->SqlFilter = nullptr;
  result_->SqlCandidates = nullptr;
  result_->SqlOrder = nullptr;
  result_->KeepAlive.reset();
}

void TTarnQuery::ExecSQL() {
  TTarnSqlEngine* engine = SqlEngine();
  if (!engine) throw Exception("TTarnQuery - SQL engine is not available.");
  // Closed first because executing a statement does not keep an open result.
  if (Active()) Close();
  RunNamed([&] { rowsAffected_ = engine->ExecSQL(*this); });
}

void TTarnQuery::Reopen() {
  // The flag stops re-entry while Close and Open run; a closed query is not opened by link events.
  if (reopening_ || !Active()) return;
  reopening_ = true;
  try {
    Close();
    Open();
  } catch (...) {
    reopening_ = false;
    throw;
  }
  reopening_ = false;
}

void TTarnQuery::ParamsLink::ActiveChanged() {
  if (Active()) query_->Reopen();
}
void TTarnQuery::ParamsLink::RecordChanged(TField* field) {
  // A null field means the whole source record changed, so parameters may take new values.
  if (field == nullptr) query_->Reopen();
}
// Each scroll of the source moves to another record, so the query is reopened for it.
void TTarnQuery::ParamsLink::DataSetScrolled(int) { query_->Reopen(); }

}  // namespace ll
