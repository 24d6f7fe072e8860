#include "engine/sql/operators.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <numeric>

#include "engine/sql/index_probe.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/operators_internal.h"
#include "engine/sql/row_keys.h"

namespace ll::sql {

using FT = TFieldType;
using internal::SortedOrder;
using internal::WithComparisonCodes;

namespace {

// A condition `field op constant` whose constant converts exactly to the field's own value kind,
// so it can be checked on the field's value without the evaluator's conversions.
struct TNarrowing {
  int field = -1;
  TMatchOp op = TMatchOp::moEqual;
  TTarnValue value, high;
};

// A plain column of the table itself (not of an enclosing query).
int OwnField(TTarnTblExprNode* e) {
  auto* f = dynamic_cast<TTarnTblExprNodeField*>(e);
  if (!f || f->Depth() != 0) return -1;
  return f->Index();
}

const TTarnValue* ConstantOf(TTarnTblExprNode* e) {
  auto* c = dynamic_cast<TTarnTblExprNodeConst*>(e);
  if (!c || !c->blobParameter.empty() || c->Value().isNull) return nullptr;
  return &c->Value();
}

bool FitsIntegerField(FT type, int64_t v) {
  switch (type) {
    case FT::ftSmallint: return v >= -32768 && v <= 32767;
    case FT::ftWord: return v >= 0 && v <= 65535;
    case FT::ftLargeint: return true;
    default: return v >= INT32_MIN && v <= INT32_MAX;
  }
}

// The constant as the comparison sees it against a field of `type`, when the field's own values
// are compared unconverted: the common type is the field's value kind (any integer kind for an
// integer field, with the value in the field's range).
std::optional<TTarnValue> ExactConstant(FT type, const TTarnValue& c, const TSqlFormatSettings& fs) {
  FT kind = ValueKind(type);
  FT common = CommonType(type, c.type);
  if (common == FT::ftUnknown) return std::nullopt;
  bool integers = IsIntegerType(kind) && IsIntegerType(ValueKind(common));
  if (!integers && ValueKind(common) != kind) return std::nullopt;
  try {
    TTarnValue v = ConvertValue(c, integers ? ValueKind(common) : kind, fs);
    if (v.isNull) return std::nullopt;
    if (integers && !FitsIntegerField(type, v.i)) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;  // the scan raises the evaluator's own error, if any row reaches it
  }
}

std::optional<TNarrowing> Recognise(TTarnTblExprNode* e, const std::vector<TFieldDef>& fields,
                                    const TSqlFormatSettings& fs) {
  auto& kids = e->Children();
  auto fieldType = [&](int f) { return fields[size_t(f)].type; };
  auto valid = [&](int f) { return f >= 0 && f < static_cast<int>(fields.size()); };
  if (dynamic_cast<TTarnTblExprNodeComparison*>(e) && kids.size() == 2) {
    static const TMatchOp kOps[] = {TMatchOp::moEqual, TMatchOp::moEqual, TMatchOp::moGreater,
                                    TMatchOp::moLess, TMatchOp::moGreaterEqual,
                                    TMatchOp::moLessEqual};
    static const TMatchOp kMirror[] = {TMatchOp::moEqual, TMatchOp::moEqual, TMatchOp::moLess,
                                       TMatchOp::moGreater, TMatchOp::moLessEqual,
                                       TMatchOp::moGreaterEqual};
    int op = e->Op();
    if (op != opEQ && op != opGT && op != opLT && op != opGE && op != opLE) return std::nullopt;
    int f = OwnField(kids[0].get());
    const TTarnValue* c = ConstantOf(kids[1].get());
    bool mirrored = false;
    if (!valid(f) || !c) {
      f = OwnField(kids[1].get());
      c = ConstantOf(kids[0].get());
      mirrored = true;
    }
    if (!valid(f) || !c) return std::nullopt;
    auto key = ExactConstant(fieldType(f), *c, fs);
    if (!key) return std::nullopt;
    TNarrowing n;
    n.field = f;
    n.op = mirrored ? kMirror[op] : kOps[op];
    n.value = *key;
    return n;
  }
  auto* b = dynamic_cast<TTarnTblExprNodeBoolean*>(e);
  if (!b) return std::nullopt;
  if (b->Op() == opISNULL && kids.size() == 1) {
    int f = OwnField(kids[0].get());
    if (!valid(f)) return std::nullopt;
    // Only kinds whose null is exactly the stored null flag (a stored date of day zero and an
    // empty blob also read as null).
    FT kind = ValueKind(fieldType(f));
    if (!IsIntegerType(kind) && kind != FT::ftBoolean && kind != FT::ftFloat &&
        kind != FT::ftCurrency)
      return std::nullopt;
    TNarrowing n;
    n.field = f;
    n.op = TMatchOp::moIsNull;
    return n;
  }
  if (b->Op() == opUNKNOWN && kids.size() == 3) {
    // BETWEEN, not NOT BETWEEN and not an IN list of two values.
    std::string head = kids[0]->Describe() + " BETWEEN ";
    if (b->Describe().compare(0, head.size(), head) != 0) return std::nullopt;
    int f = OwnField(kids[0].get());
    const TTarnValue* lo = ConstantOf(kids[1].get());
    const TTarnValue* hi = ConstantOf(kids[2].get());
    if (!valid(f) || !lo || !hi) return std::nullopt;
    auto a = ExactConstant(fieldType(f), *lo, fs), z = ExactConstant(fieldType(f), *hi, fs);
    if (!a || !z) return std::nullopt;
    TNarrowing n;
    n.field = f;
    n.op = TMatchOp::moBetween;
    n.value = *a;
    n.high = *z;
    return n;
  }
  return std::nullopt;
}

// Whether a recognised condition holds for the field's value (read in the field's own type, so
// the comparison is the evaluator's without conversions): null never satisfies a comparison.
bool Holds(const TNarrowing& n, const TTarnValue& x) {
  if (n.op == TMatchOp::moIsNull) return x.isNull;
  if (x.isNull) return false;
  auto cmp = [&](const TTarnValue& k) {
    FT kind = ValueKind(x.type);
    if (IsTextType(kind)) return CompareText(x.s, k.s);
    if (IsIntegerType(kind) || kind == FT::ftBoolean) return x.i < k.i ? -1 : (x.i > k.i ? 1 : 0);
    return x.d < k.d ? -1 : (x.d > k.d ? 1 : 0);
  };
  switch (n.op) {
    case TMatchOp::moEqual: return cmp(n.value) == 0;
    case TMatchOp::moLess: return cmp(n.value) < 0;
    case TMatchOp::moLessEqual: return cmp(n.value) <= 0;
    case TMatchOp::moGreater: return cmp(n.value) > 0;
    case TMatchOp::moGreaterEqual: return cmp(n.value) >= 0;
    case TMatchOp::moBetween: return cmp(n.value) >= 0 && cmp(n.high) <= 0;
    default: return false;
  }
}

}  // namespace

std::optional<std::vector<int64_t>> CandidateRecords(
    const ITableSource& source, const std::vector<TTarnTblExprNode*>& conditions, TExecEnv& env) {
  static const TMatchOp kOps[] = {TMatchOp::moEqual,   TMatchOp::moLess,
                                  TMatchOp::moLessEqual, TMatchOp::moGreater,
                                  TMatchOp::moGreaterEqual, TMatchOp::moBetween,
                                  TMatchOp::moIsNull};
  std::vector<TTarnTblExprNode*> parts;
  for (auto* c : conditions) SplitConjuncts(c, parts);
  std::optional<std::vector<int64_t>> best;
  // Past about a quarter of the table, reading candidates out of order costs more than a scan.
  const size_t most = static_cast<size_t>(std::max<int64_t>(64, source.RecordCount() / 4));
  TRow none;
  TEvalContext ctx{&none, nullptr, &env};
  for (auto* p : parts) {
    if (p->ContainsSubQuery()) continue;
    auto probe = AnalyseConjunct(p, ctx);
    if (!probe || probe->column < 0 || probe->column >= static_cast<int>(source.Fields().size()))
      continue;
    size_t limit = best ? best->size() : most;
    if (limit == 0) break;
    auto found = source.FindMatching(probe->column, kOps[static_cast<int>(probe->op)],
                                     probe->value, probe->high, *env.fs, limit);
    if (found && (!best || found->size() < best->size())) best = std::move(found);
  }
  return best;
}

namespace {

// Puts rows into the order of `order` (a permutation of their positions).
void Permute(std::vector<TRow>& rows, const std::vector<size_t>& order) {
  std::vector<TRow> sorted;
  sorted.reserve(rows.size());
  for (size_t k : order) sorted.push_back(std::move(rows[k]));
  rows = std::move(sorted);
}

}  // namespace

void SortRows(std::vector<TRow>& rows, const std::vector<int>& columns,
              const std::vector<bool>& descending, const TSqlFormatSettings& fs, int code25,
              int code28) {
  if (rows.size() < 2) return;
  TRowKeys keys(fs);
  keys.Add(rows, columns);
  keys.Prepare();
  keys.SetDescending(descending);
  std::vector<size_t> order;
  WithComparisonCodes(code25, code28, [&] { order = SortedOrder(keys); });
  Permute(rows, order);
}

void RemoveDuplicates(std::vector<TRow>& rows, const std::vector<int>& columns,
                      const TSqlFormatSettings& fs, int code25, int code28) {
  if (rows.size() < 2) return;
  TRowKeys keys(fs);
  keys.Add(rows, columns);
  keys.Prepare();
  std::vector<size_t> order;
  std::vector<bool> drop(rows.size(), false);
  WithComparisonCodes(code25, code28, [&] {
    order = SortedOrder(keys);
    for (size_t k = 1; k < order.size(); ++k)
      if (keys.Compare(order[k - 1], order[k]) == 0)
        drop[order[k]] = true;  // stable order: the earlier row of equal keys stays
  });
  std::vector<TRow> kept;
  kept.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k)
    if (!drop[k]) kept.push_back(std::move(rows[k]));
  rows = std::move(kept);
}

bool TTarnAO::PassesFilters(const TRow& row, const TEvalContext* outer) const {
  if (filters_.empty()) return true;
  TEvalContext ctx{&row, outer, env_};
  for (auto* f : filters_) {
    TTarnValue v = f->Evaluate(ctx);
    if (!v.isNull && v.type != TFieldType::ftBoolean) RaiseNative(54, {int64_t(v.type)});
    if (!IsTrue(v)) return false;
  }
  return true;
}

// ---- table

TTarnAOTable::TTarnAOTable(TExecEnv* env, const TTarnTblTableReference& ref) {
  env_ = env;
  source_ = env->catalog->OpenTable(ref.location);
  alias_ = ref.alias.empty() ? ref.location.name : ref.alias;
  for (const auto& f : source_->Fields()) {
    TColumn c;
    c.table = alias_;
    c.tableName = ref.location.name;
    c.name = f.name;
    c.fieldName = f.name;
    c.type = f.type;
    c.size = f.size;
    columns_.push_back(c);
  }
}

TRelation TTarnAOTable::Execute(const TEvalContext* outer) {
  TRelation r;
  r.columns = columns_;
  Scan(outer, [&](TRow& row) { r.rows.push_back(std::move(row)); });
  return r;
}

void TTarnAOTable::Scan(const TEvalContext* outer, const std::function<void(TRow&)>& sink) {
  ScanRecords(outer, [&](int64_t, TRow& row) { sink(row); });
}

void TTarnAOTable::ScanRecords(const TEvalContext* outer,
                               const std::function<void(int64_t, TRow&)>& sink) {
  // The conditions are tested on the columns they read; the whole row is read only for rows
  // that pass. A condition with a sub-query may read this row from inside it: read it all.
  std::vector<int> tested;
  bool wholeRow = filters_.empty();
  // Conditions `field op constant` are first checked directly on the field's value, which
  // rejects most rows before the evaluator runs; rows that pass get every condition evaluated.
  std::vector<TNarrowing> quick;
  std::vector<int> quickColumns;
  {
    std::vector<TTarnTblExprNode*> parts;
    for (auto* f : filters_) SplitConjuncts(f, parts);
    std::vector<bool> seen(columns_.size(), false);
    for (auto* p : parts) {
      auto n = Recognise(p, source_->Fields(), *env_->fs);
      if (!n) continue;
      quick.push_back(*n);
      if (!seen[size_t(n->field)]) quickColumns.push_back(n->field);
      seen[size_t(n->field)] = true;
    }
  }
  {
    std::vector<bool> used(columns_.size(), false);
    for (auto* f : filters_) {
      if (f->ContainsSubQuery()) wholeRow = true;
      std::vector<TTarnTblExprNodeField*> fields;
      f->CollectFields(fields);
      for (auto* x : fields)
        if (x->Depth() == 0 && x->Index() >= 0 && x->Index() < static_cast<int>(used.size()))
          used[size_t(x->Index())] = true;
    }
    size_t count = 0;
    for (size_t k = 0; k < used.size(); ++k) {
      if (!used[k]) continue;
      ++count;
      if (std::find(quickColumns.begin(), quickColumns.end(), static_cast<int>(k)) ==
          quickColumns.end())
        tested.push_back(static_cast<int>(k));
    }
    if (count == columns_.size()) wholeRow = true;
  }
  // The columns a result row gets: all, or those kept plus those the conditions read.
  std::vector<int> kept;
  if (keep_.size() == columns_.size()) {
    std::vector<bool> want = keep_;
    for (int c : tested) want[size_t(c)] = true;
    for (int c : quickColumns) want[size_t(c)] = true;
    for (size_t k = 0; k < want.size(); ++k)
      if (want[k]) kept.push_back(static_cast<int>(k));
    if (kept.size() == columns_.size()) kept.clear();
    else if (kept.empty()) kept.push_back(0);  // a row still needs its place
  }
  // The kept columns a row that passed has not been read for yet.
  std::vector<int> rest;
  for (int c : kept)
    if (std::find(tested.begin(), tested.end(), c) == tested.end() &&
        std::find(quickColumns.begin(), quickColumns.end(), c) == quickColumns.end())
      rest.push_back(c);
  auto candidates = filters_.empty() ? std::nullopt : CandidateRecords(*source_, filters_, *env_);
  int64_t n = candidates ? static_cast<int64_t>(candidates->size()) : source_->RecordCount();
  TRow row;
  for (int64_t k = 0; k < n; ++k) {
    int64_t rec = candidates ? (*candidates)[size_t(k)] : source_->RecordAt(k);
    if (!quick.empty()) {
      source_->ReadFields(rec, quickColumns, row);
      bool all = true;
      for (const auto& q : quick)
        if (!Holds(q, row[size_t(q.field)])) {
          all = false;
          break;
        }
      if (!all) continue;
    }
    if (wholeRow) {
      if (kept.empty()) source_->ReadRecord(rec, row);
      else source_->ReadFields(rec, kept, row);
      if (PassesFilters(row, outer)) sink(rec, row);
      continue;
    }
    if (!tested.empty()) source_->ReadFields(rec, tested, row);
    if (!PassesFilters(row, outer)) continue;
    // The columns tested are in the row already (the sink may move values out of a row only
    // after this).
    if (kept.empty()) source_->ReadRecord(rec, row);
    else if (!rest.empty()) source_->ReadFields(rec, rest, row);
    sink(rec, row);
  }
}

// ---- select list

TTarnAOTableExpr::TTarnAOTableExpr(TExecEnv* env, std::unique_ptr<TTarnAO> input,
                                   std::vector<TOutputItem> items, std::vector<TColumn> columns,
                                   int64_t rowLimit)
    : input_(std::move(input)), items_(std::move(items)), rowLimit_(rowLimit) {
  env_ = env;
  columns_ = std::move(columns);
}

TRelation TTarnAOTableExpr::Execute(const TEvalContext* outer) {
  TRelation in = input_->Execute(outer);
  TRelation out;
  out.columns = columns_;
  // A select list that copies every input column in order (SELECT *) takes the rows as they are.
  bool identity = filters_.empty() && items_.size() == in.columns.size();
  for (size_t k = 0; identity && k < items_.size(); ++k)
    identity = items_[k].sourceColumn == static_cast<int>(k);
  if (identity) {
    out.rows = std::move(in.rows);
    if (rowLimit_ >= 0 && static_cast<int64_t>(out.rows.size()) > rowLimit_)
      out.rows.resize(static_cast<size_t>(rowLimit_));
    return out;
  }
  out.rows.reserve(in.rows.size());
  // Input values copied by exactly one item are moved out of the input row, which is not read
  // again, once the computed items (which may read them) have been evaluated.
  std::vector<int> uses(in.columns.size(), 0);
  for (const auto& item : items_)
    if (item.sourceColumn >= 0 && item.sourceColumn < static_cast<int>(uses.size()))
      ++uses[size_t(item.sourceColumn)];
  for (auto& row : in.rows) {
    if (rowLimit_ >= 0 && static_cast<int64_t>(out.rows.size()) >= rowLimit_) break;
    TEvalContext ctx{&row, outer, env_};
    TRow o(items_.size());
    for (size_t k = 0; k < items_.size(); ++k)
      if (items_[k].sourceColumn < 0) o[k] = items_[k].expression->Evaluate(ctx);
    for (size_t k = 0; k < items_.size(); ++k) {
      int c = items_[k].sourceColumn;
      if (c < 0) continue;
      if (c < static_cast<int>(uses.size()) && uses[size_t(c)] == 1)
        o[k] = std::move(row[size_t(c)]);
      else
        o[k] = row[size_t(c)];
    }
    if (PassesFilters(o, outer)) out.rows.push_back(std::move(o));
  }
  return out;
}

// ---- grouping

TTarnAOGroupBy::TTarnAOGroupBy(TExecEnv* env, std::unique_ptr<TTarnAO> input,
                               std::vector<int> groupColumns, std::vector<TOutputItem> items,
                               std::vector<TColumn> columns, TTarnTblExprNode* having,
                               std::vector<TTarnTblExprNode*> aggregates)
    : input_(std::move(input)),
      groupColumns_(std::move(groupColumns)),
      items_(std::move(items)),
      having_(having),
      aggregates_(std::move(aggregates)) {
  env_ = env;
  columns_ = std::move(columns);
}

TRelation TTarnAOGroupBy::Execute(const TEvalContext* outer) {
  // Over a stored table, only the columns the groups and the select list read are fetched.
  if (auto* table = dynamic_cast<TTarnAOTable*>(input_.get())) {
    std::vector<bool> needed(table->Columns().size(), false);
    bool all = false;
    auto mark = [&](int c) {
      if (c >= 0 && c < static_cast<int>(needed.size())) needed[size_t(c)] = true;
      else all = true;
    };
    auto markTree = [&](TTarnTblExprNode* e) {
      if (!e) return;
      if (e->ContainsSubQuery()) all = true;  // it may read this row from inside
      std::vector<TTarnTblExprNodeField*> fields;
      e->CollectFields(fields);
      for (auto* f : fields)
        if (f->Depth() == 0) mark(f->Index());
    };
    for (int c : groupColumns_) mark(c);
    for (const auto& item : items_) {
      if (item.sourceColumn >= 0) mark(item.sourceColumn);
      markTree(item.expression);
    }
    markTree(having_);
    for (auto* a : aggregates_) markTree(a);
    if (!all) {
      std::vector<int> read;
      for (size_t k = 0; k < needed.size(); ++k)
        if (needed[k]) read.push_back(static_cast<int>(k));
      table->KeepOnly(std::move(needed));
      return GroupNarrow(*table, read, outer);
    }
  }
  TRelation in = input_->Execute(outer);
  const TSqlFormatSettings& fs = *env_->fs;
  // Groups are the runs of equal keys in stable key order, so they come out in key order and a
  // group's first row is its first in input order.
  TRowKeys keys(fs);
  keys.Add(in.rows, groupColumns_);
  keys.Prepare();
  std::vector<size_t> order;
  WithComparisonCodes(51, 52, [&] { order = SortedOrder(keys); });
  TRelation out;
  out.columns = columns_;
  TRow nullRow;
  for (const auto& c : input_->Columns()) nullRow.push_back(TTarnValue::Null(c.type));

  auto finishGroup = [&](const TRow& first) { FinishGroup(first, outer, out); };

  if (in.rows.empty()) {
    if (groupColumns_.empty()) {
      // Without GROUP BY an aggregate query yields exactly one row, also over no rows.
      for (auto* a : aggregates_) a->Reset();
      finishGroup(nullRow);
    }
    return out;
  }
  size_t start = 0;
  while (start < order.size()) {
    size_t end = start + 1;
    while (end < order.size() && keys.Compare(order[start], order[end]) == 0) ++end;
    for (auto* a : aggregates_) a->Reset();
    for (size_t k = start; k < end; ++k) {
      TEvalContext ctx{&in.rows[order[k]], outer, env_};
      for (auto* a : aggregates_) a->Accumulate(ctx);
    }
    finishGroup(in.rows[order[start]]);
    start = end;
  }
  return out;
}

void TTarnAOGroupBy::FinishGroup(const TRow& first, const TEvalContext* outer, TRelation& out) {
  TEvalContext ctx{&first, outer, env_};
  if (having_) {
    TTarnValue h = having_->Evaluate(ctx);
    if (!h.isNull && h.type != TFieldType::ftBoolean) RaiseNative(54, {int64_t(h.type)});
    if (!IsTrue(h)) return;
  }
  TRow o(items_.size());
  for (size_t k = 0; k < items_.size(); ++k)
    o[k] = items_[k].sourceColumn >= 0 ? first[items_[k].sourceColumn]
                                       : items_[k].expression->Evaluate(ctx);
  out.rows.push_back(std::move(o));
}

TRelation TTarnAOGroupBy::GroupNarrow(TTarnAOTable& table, const std::vector<int>& read,
                                      const TEvalContext* outer) {
  // Only the values read are kept, `width` to a row, instead of whole-width rows; a scratch row
  // of the input's width is filled from them for the expressions, which read by column.
  const size_t width = read.size();
  std::vector<TTarnValue> values;
  size_t count = 0;
  table.Scan(outer, [&](TRow& row) {
    for (int c : read) values.push_back(std::move(row[size_t(c)]));
    ++count;
  });
  TRow scratch;
  for (const auto& c : input_->Columns()) scratch.push_back(TTarnValue::Null(c.type));
  TRelation out;
  out.columns = columns_;
  auto finishGroup = [&]() { FinishGroup(scratch, outer, out); };
  if (count == 0) {
    if (groupColumns_.empty()) {
      // Without GROUP BY an aggregate query yields exactly one row, also over no rows.
      for (auto* a : aggregates_) a->Reset();
      finishGroup();
    }
    return out;
  }
  auto load = [&](size_t row) {
    for (size_t p = 0; p < width; ++p) scratch[size_t(read[p])] = values[row * width + p];
  };
  // The group columns as places within a kept row.
  std::vector<int> places;
  for (int g : groupColumns_)
    places.push_back(static_cast<int>(std::find(read.begin(), read.end(), g) - read.begin()));
  TRowKeys keys(*env_->fs);
  keys.AddFlat(values, count, width, places);
  keys.Prepare();
  std::vector<size_t> order;
  WithComparisonCodes(51, 52, [&] { order = SortedOrder(keys); });
  size_t start = 0;
  while (start < order.size()) {
    size_t end = start + 1;
    while (end < order.size() && keys.Compare(order[start], order[end]) == 0) ++end;
    for (auto* a : aggregates_) a->Reset();
    for (size_t k = start; k < end; ++k) {
      load(order[k]);
      TEvalContext ctx{&scratch, outer, env_};
      for (auto* a : aggregates_) a->Accumulate(ctx);
    }
    load(order[start]);
    finishGroup();
    start = end;
  }
  return out;
}

}  // namespace ll::sql
