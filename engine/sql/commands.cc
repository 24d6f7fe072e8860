/*
 * Runs parsed SQL statements against tables reached through the environment's catalog. MakeCommand
 * classifies a token list and builds the matching command. For INSERT, UPDATE and DELETE,
 * TTarnSQLRowCommand::Execute opens the bound table and calls Bind, then Run. Bind fills targets_,
 * used_ and narrow_, which Run reads, so Bind must come first. SELECT plans and runs a query and
 * may copy its result into a table, while the DDL commands check names and hand the definitions to
 * the catalog.
 */
#include "engine/sql/commands.h"

#include <algorithm>

#include "engine/sql/native_errors.h"
#include "engine/sql/operators.h"
#include "engine/sql/select_planner.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

// Finds the first field whose name matches, ignoring case, and returns -1 when none does. Callers
// turn -1 into a native error, except ALTER TABLE's index check, which treats it as a broken
// index.
int FieldIndex(const std::vector<TFieldDef>& fields, const std::string& name) {
  for (size_t k = 0; k < fields.size(); ++k)
    if (CompareTextIgnoringCase(fields[k].name, name) == 0) return static_cast<int>(k);
  return -1;
}

// Makes one column per table field, in field order, each qualified by the statement's table name.
// Field references in WHERE and assignments then bind to the same positions as the record row read
// for the statement.
std::vector<TColumn> TableColumns(const ITableSource& t, const std::string& name) {
  std::vector<TColumn> cols;
  cols.reserve(t.Fields().size());
  for (const auto& f : t.Fields()) {
    TColumn& c = cols.emplace_back();
    c.table = name;
    c.tableName = name;
    c.name = f.name;
    c.fieldName = f.name;
    c.type = f.type;
    c.size = f.size;
  }
  return cols;
}

// A value for a field: blob parameters carry their data, everything else is evaluated.
TTarnValue ValueFor(TTarnTblExprNode* e, const TEvalContext& ctx) {
  // Only a constant naming a blob parameter is looked up, by parameter name ignoring case. When no
  // parameter matches, or the environment has no parameter list, the constant is evaluated like
  // any other node.
  if (auto* c = dynamic_cast<TTarnTblExprNodeConst*>(e)) {
    if (!c->blobParameter.empty() && ctx.env->params) {
      for (const auto& p : *ctx.env->params)
        if (CompareTextIgnoringCase(p.name, c->blobParameter) == 0)
          return TTarnValue::String(p.blobData, FT::ftBlob);
    }
  }
  return e->Evaluate(ctx);
}

// Binds with a single scope holding only `cols`. INSERT passes an empty list, so its values have
// no table column to refer to.
void BindTo(TTarnTblExprNode* e, const std::vector<TColumn>& cols, TExecEnv& env,
            TQueryPlanner& planner) {
  TBindScope scope{&cols, nullptr, nullptr};
  TBindContext bc{&scope, &env, &planner};
  e->Bind(bc);
}

// An unknown result type passes, since it is not yet fixed. Any other non-Boolean type raises 47
// with the type's numeric value. An aggregate in a row condition raises 1069.
void CheckCondition(TTarnTblExprNode* e) {
  if (e->ResultType() != FT::ftBoolean && e->ResultType() != FT::ftUnknown)
    RaiseNative(47, {int64_t(e->ResultType())});
  if (e->ContainsAggregate()) RaiseNative(1069, {e->Describe()});
}

// Replaces any table of that name with one built from the result's columns, then appends every row
// with all columns marked given.
void WriteInto(TExecEnv& env, const TTableLocation& into, const TRelation& r) {
  TTableDef def;
  def.name = into.name;
  def.password = into.password;
  for (const auto& c : r.columns) {
    TFieldDef f;
    f.name = c.name;
    // An autoinc column is created as a plain integer, and a column of unknown type becomes a
    // string.
    f.type = c.type == FT::ftAutoInc ? FT::ftInteger : c.type;
    if (f.type == FT::ftUnknown) f.type = FT::ftString;
    f.size = c.size;
    // A text column without a size gets 255 and a bytes column gets 1, so that every field has a
    // size.
    if ((f.type == FT::ftString || f.type == FT::ftWideString) && f.size <= 0) f.size = 255;
    if (f.type == FT::ftBytes && f.size <= 0) f.size = 1;
    def.fields.push_back(f);
  }
  if (env.catalog->TableExists(into)) env.catalog->DropTable(into);
  env.catalog->CreateTable(into, def);
  auto table = env.catalog->OpenTable(into);
  std::vector<bool> given(r.columns.size(), true);
  for (const auto& row : r.rows) table->Append(row, given);
}

// The records an UPDATE or DELETE looks at: the index candidates of its WHERE, else all in
// table order.
std::vector<int64_t> RowsToVisit(const ITableSource& table, TTarnTblExprNode* where,
                                 TExecEnv& env) {
  // A WHERE with a sub-query never uses index candidates. When CandidateRecords returns nothing,
  // every record is visited; for example, 3 records give {RecordAt(0), RecordAt(1), RecordAt(2)}.
  if (where && !where->ContainsSubQuery()) {
    if (auto found = CandidateRecords(table, {where}, env)) return std::move(*found);
  }
  std::vector<int64_t> all(static_cast<size_t>(table.RecordCount()));
  for (size_t k = 0; k < all.size(); ++k) all[k] = table.RecordAt(static_cast<int64_t>(k));
  return all;
}

// Adds the columns `e` reads to `cols`; false when it may read more than its own field nodes
// show (a sub-query, which can read the row it is evaluated for through correlated columns).
bool AddUsedColumns(TTarnTblExprNode* e, std::vector<int>& cols) {
  if (!e) return true;
  if (e->ContainsSubQuery()) return false;
  std::vector<TTarnTblExprNodeField*> fields;
  e->CollectFields(fields);
  for (auto* f : fields) {
    // A field of an enclosing query (depth not 0) or an unresolved field (negative index) cannot
    // be served by a narrow read.
    if (f->Depth() != 0 || f->Index() < 0) return false;
    if (std::find(cols.begin(), cols.end(), f->Index()) == cols.end()) cols.push_back(f->Index());
  }
  return true;
}

// Reads what a statement needs of record `rec`: the listed columns when `narrow`, else all.
void ReadForStatement(const ITableSource& table, int64_t rec, bool narrow,
                      const std::vector<int>& used, TRow& row) {
  // The row is sized to every field so that bound column indexes stay valid, but only the `used`
  // positions are read.
  if (narrow) {
    row.resize(table.Fields().size());
    table.ReadFields(rec, used, row);
  } else {
    table.ReadRecord(rec, row);
  }
}

// Covers a plain SELECT over one non-join source with no GROUP BY or HAVING, where every item is *
// or a bare field. The result is reported as singleTable.
bool IsSingleTableQuery(const TSetQuery& q) {
  if (!q.IsSelect()) return false;
  const TSelectStatement& s = *q.select;
  if (s.from.size() != 1 || s.from[0]->IsJoin() || !s.groupBy.empty() || s.having) return false;
  for (const auto& item : s.items) {
    if (item.allColumns) continue;
    if (!dynamic_cast<TTarnTblExprNodeField*>(item.expression.get())) return false;
  }
  return true;
}

}  // namespace

TCommandResult TTarnSQLUnion::Execute(TExecEnv& env, bool wantCursor) {
  TSelectPlanner planner(&env);
  auto plan = planner.Plan(*query_, nullptr, nullptr);
  TCommandResult r;
  const bool into = query_->IsSelect() && query_->select->hasInto;
  // With rows by reference and no INTO, the plan yields record references and the cursor carries
  // only the columns. Otherwise Run materialises the rows, which WriteInto needs to copy.
  if (env.rowsByReference && !into) r.references = RunByReference(*plan, nullptr);
  if (r.references) r.cursor.columns = plan->Columns();
  else r.cursor = plan->Run(nullptr);
  r.hasCursor = true;
  r.singleTable = IsSingleTableQuery(*query_);
  if (query_->IsSelect() && query_->select->hasInto) WriteInto(env, query_->select->into, r.cursor);
  return r;
}

TCommandResult TTarnSQLRowCommand::Execute(TExecEnv& env, bool) {
  auto table = env.catalog->OpenTable(*BoundTable());
  Bind(*table, env);
  return Run(*table, env);
}

TCommandResult TTarnSQLInsert::Execute(TExecEnv& env, bool wantCursor) {
  // INSERT ... SELECT is rejected with 2078 before the table is opened.
  if (stmt_->select) RaiseNative(2078);
  return TTarnSQLRowCommand::Execute(env, wantCursor);
}

void TTarnSQLInsert::Bind(const ITableSource& table, TExecEnv& env) {
  const auto& fields = table.Fields();
  targets_.clear();
  // Without a field list, the values fill the first fields in order. Example: 3 values into a
  // 2-field table give targets {0, 1}, and since 2 ≠ 3 the check below raises 23.
  if (stmt_->fields.empty()) {
    for (size_t k = 0; k < stmt_->values.size() && k < fields.size(); ++k)
      targets_.push_back(static_cast<int>(k));
  } else {
    for (const auto& n : stmt_->fields) {
      int k = FieldIndex(fields, n);
      if (k < 0) RaiseNative(2108, {n});
      targets_.push_back(k);
    }
  }
  if (targets_.size() != stmt_->values.size())
    RaiseNative(23, {int64_t(targets_.size()), int64_t(stmt_->values.size())});
  std::vector<TColumn> none;
  TSelectPlanner planner(&env);
  for (auto& v : stmt_->values) BindTo(v.get(), none, env, planner);
}

TCommandResult TTarnSQLInsert::Run(ITableSource& table, TExecEnv& env) {
  const size_t width = table.Fields().size();
  TRow row(width);
  std::vector<bool> given(width, false);
  TRow empty;
  TEvalContext ctx{&empty, nullptr, &env};
  // Fields not named stay empty and not given, leaving their value to the table's Append. A field
  // named twice takes the later value.
  for (size_t k = 0; k < targets_.size(); ++k) {
    row[targets_[k]] = ValueFor(stmt_->values[k].get(), ctx);
    given[targets_[k]] = true;
  }
  table.Append(row, given);
  TCommandResult r;
  r.rowsAffected = 1;
  return r;
}

std::vector<TTarnTblExprNode*> TTarnSQLInsert::Expressions() const {
  std::vector<TTarnTblExprNode*> out;
  for (const auto& v : stmt_->values) out.push_back(v.get());
  return out;
}

void TTarnSQLUpdate::Bind(const ITableSource& table, TExecEnv& env) {
  const auto cols = TableColumns(table, stmt_->table.name);
  TSelectPlanner planner(&env);
  targets_.clear();
  for (auto& a : stmt_->assignments) {
    // An unknown assignment target raises 2048. Each value is bound to the table's columns, so it
    // can read the row being updated.
    int k = FieldIndex(table.Fields(), a.field);
    if (k < 0) RaiseNative(2048, {a.field});
    targets_.push_back(k);
    BindTo(a.value.get(), cols, env, planner);
  }
  if (stmt_->where) {
    BindTo(stmt_->where.get(), cols, env, planner);
    CheckCondition(stmt_->where.get());
  }
  // Only the columns the WHERE and the assignments read are read, and only the assigned ones
  // are written: the record's other fields keep their stored values untouched.
  used_.clear();
  narrow_ = AddUsedColumns(stmt_->where.get(), used_);
  // AddUsedColumns is called before the `&&` test so every expression still adds its columns.
  // narrow_ ends true only when all of them pass.
  for (auto& a : stmt_->assignments) narrow_ = AddUsedColumns(a.value.get(), used_) && narrow_;
}

TCommandResult TTarnSQLUpdate::Run(ITableSource& table, TExecEnv& env) {
  // The rows to look at are fixed before the first change: through an index when the WHERE
  // allows, else every row in table order. Each is tested again as it stands when reached.
  std::vector<int64_t> recs = RowsToVisit(table, stmt_->where.get(), env);
  TCommandResult r;
  TRow row;
  for (int64_t rec : recs) {
    ReadForStatement(table, rec, narrow_, used_, row);
    TEvalContext ctx{&row, nullptr, &env};
    if (stmt_->where && !IsTrue(stmt_->where->Evaluate(ctx))) continue;
    // Assignments apply in order to the row being edited, so later ones see earlier ones.
    for (size_t k = 0; k < targets_.size(); ++k)
      row[targets_[k]] = ValueFor(stmt_->assignments[k].value.get(), ctx);
    // Only the assigned fields are written, so columns the narrow read left unread are never
    // stored back.
    table.UpdateFields(rec, row, targets_);
    ++r.rowsAffected;
  }
  return r;
}

std::vector<TTarnTblExprNode*> TTarnSQLUpdate::Expressions() const {
  std::vector<TTarnTblExprNode*> out;
  for (const auto& a : stmt_->assignments) out.push_back(a.value.get());
  if (stmt_->where) out.push_back(stmt_->where.get());
  return out;
}

void TTarnSQLDelete::Bind(const ITableSource& table, TExecEnv& env) {
  const auto cols = TableColumns(table, stmt_->table.name);
  TSelectPlanner planner(&env);
  if (stmt_->where) {
    BindTo(stmt_->where.get(), cols, env, planner);
    CheckCondition(stmt_->where.get());
  }
  used_.clear();
  narrow_ = AddUsedColumns(stmt_->where.get(), used_);
}

TCommandResult TTarnSQLDelete::Run(ITableSource& table, TExecEnv& env) {
  // Every match is collected before any deletion, because deleting moves records between slots.
  std::vector<int64_t> doomed;
  TRow row;
  for (int64_t rec : RowsToVisit(table, stmt_->where.get(), env)) {
    if (stmt_->where) {
      ReadForStatement(table, rec, narrow_, used_, row);
      TEvalContext ctx{&row, nullptr, &env};
      if (!IsTrue(stmt_->where->Evaluate(ctx))) continue;
    }
    doomed.push_back(rec);
  }
  // From the highest record number down: the last record, which moves into a freed slot, is
  // then never one still to be deleted.
  std::sort(doomed.begin(), doomed.end());
  TCommandResult r;
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    table.Delete(*it);
    ++r.rowsAffected;
  }
  return r;
}

std::vector<TTarnTblExprNode*> TTarnSQLDelete::Expressions() const {
  if (!stmt_->where) return {};
  return {stmt_->where.get()};
}

TCommandResult TTarnDDLCreateTable::Execute(TExecEnv& env, bool) {
  // Raises 2117 when the table exists. Every index field must name one of the new fields, compared
  // ignoring case, or 1067 is raised.
  if (env.catalog->TableExists(stmt_->table)) RaiseNative(2117, {stmt_->table.name});
  TTableDef def = stmt_->def;
  for (auto& idx : def.indexes) {
    for (const auto& f : idx.fields)
      if (FieldIndex(def.fields, f) < 0) RaiseNative(1067, {f});
  }
  env.catalog->CreateTable(stmt_->table, def);
  return {};
}

TCommandResult TTarnDDLDropTable::Execute(TExecEnv& env, bool) {
  if (!env.catalog->TableExists(stmt_->table)) RaiseNative(2033, {stmt_->table.name});
  env.catalog->DropTable(stmt_->table);
  return {};
}

TCommandResult TTarnDDLAlterTable::Execute(TExecEnv& env, bool) {
  TTableDef old = env.catalog->Describe(stmt_->table);
  TTableDef def = old;
  // source[k] is the old position of new field k, and added fields get -1. Example: old A, B, C
  // with DROP B and ADD D gives fields A, C, D and source {0, 2, -1}.
  std::vector<int> source(old.fields.size());
  for (size_t k = 0; k < source.size(); ++k) source[k] = static_cast<int>(k);
  std::string missing;
  // Unknown names are gathered, for example "X, Y", and reported together in one 2047 after the
  // loop.
  for (const auto& name : stmt_->drop) {
    int k = FieldIndex(def.fields, name);
    if (k < 0) {
      missing += (missing.empty() ? "" : ", ") + name;
      continue;
    }
    def.fields.erase(def.fields.begin() + k);
    source.erase(source.begin() + k);
  }
  if (!missing.empty()) RaiseNative(2047, {missing});
  // An index naming any field no longer present is removed whole, not shortened.
  for (auto& idx : def.indexes) {
    bool broken = false;
    for (const auto& f : idx.fields) broken = broken || FieldIndex(def.fields, f) < 0;
    if (broken) idx.fields.clear();
  }
  def.indexes.erase(std::remove_if(def.indexes.begin(), def.indexes.end(),
                                   [](const TIndexDef& i) { return i.fields.empty(); }),
                    def.indexes.end());
  for (const auto& m : stmt_->modify) {
    int k = FieldIndex(def.fields, m.name);
    if (k < 0) RaiseNative(2048, {m.name});
    if (m.typeGiven) {
      def.fields[k].type = m.def.type;
      def.fields[k].size = m.def.size;
    }
    // nullability 2 makes the field required, any other nonzero value makes it optional, and 0
    // leaves it as it was.
    if (m.nullability) def.fields[k].required = m.nullability == 2;
  }
  for (const auto& f : stmt_->add) {
    // Adding a name that already exists raises 2014, with the table's name as the argument.
    if (FieldIndex(def.fields, f.name) >= 0) RaiseNative(2014, {stmt_->table.name});
    def.fields.push_back(f);
    source.push_back(-1);
  }
  if (stmt_->newPassword) def.password = stmt_->password;
  if (stmt_->blobCompression >= 0) def.blobCompression = stmt_->blobCompression;
  if (stmt_->blobBlockSize > 0) def.blobBlockSize = stmt_->blobBlockSize;
  // A negative lastAutoInc from the statement becomes -1 in the definition.
  def.lastAutoInc = stmt_->lastAutoInc >= 0 ? stmt_->lastAutoInc : -1;
  // Dropping every field raises 2047 with the table's name.
  if (def.fields.empty()) RaiseNative(2047, {stmt_->table.name});
  env.catalog->RestructureTable(stmt_->table, def, source);
  return {};
}

TCommandResult TTarnDDLCreateIndex::Execute(TExecEnv& env, bool) {
  env.catalog->AddIndex(stmt_->table, stmt_->index);
  return {};
}

TCommandResult TTarnDDLDropIndex::Execute(TExecEnv& env, bool) {
  env.catalog->DeleteIndex(stmt_->table, stmt_->indexName);
  return {};
}

std::unique_ptr<TTarnSQLCommand> MakeCommand(TTokenList tokens) {
  // The probe only classifies the statement; the tokens are moved into the chosen command
  // afterward. A kind not listed gives nullptr.
  TTarnStatementParser probe(tokens);
  switch (probe.Classify()) {
    case TCommandKind::ckSelect: return std::make_unique<TTarnSQLUnion>(std::move(tokens));
    case TCommandKind::ckInsert: return std::make_unique<TTarnSQLInsert>(std::move(tokens));
    case TCommandKind::ckUpdate: return std::make_unique<TTarnSQLUpdate>(std::move(tokens));
    case TCommandKind::ckDelete: return std::make_unique<TTarnSQLDelete>(std::move(tokens));
    case TCommandKind::ckCreateTable: return std::make_unique<TTarnDDLCreateTable>(std::move(tokens));
    case TCommandKind::ckDropTable: return std::make_unique<TTarnDDLDropTable>(std::move(tokens));
    case TCommandKind::ckAlterTable: return std::make_unique<TTarnDDLAlterTable>(std::move(tokens));
    case TCommandKind::ckCreateIndex: return std::make_unique<TTarnDDLCreateIndex>(std::move(tokens));
    case TCommandKind::ckDropIndex: return std::make_unique<TTarnDDLDropIndex>(std::move(tokens));
  }
  return nullptr;
}

}  // namespace ll::sql
