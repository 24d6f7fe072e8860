#include "engine/sql/operators.h"

#include <algorithm>
#include <numeric>

#include "engine/sql/native_errors.h"

namespace ll::sql {

namespace {

// Compares two rows on key columns, nulls first and equal.
int CompareKeys(const TRow& a, const std::vector<int>& ca, const TRow& b,
                const std::vector<int>& cb, const std::vector<bool>* descending,
                const TSqlFormatSettings& fs) {
  for (size_t k = 0; k < ca.size(); ++k) {
    int c = CompareForSort(a[ca[k]], b[cb[k]], fs);
    if (c != 0) return descending && k < descending->size() && (*descending)[k] ? -c : c;
  }
  return 0;
}

// Runs `fn`, re-raising comparison errors 25 and 28 under the operator's own codes.
template <typename Fn>
void WithComparisonCodes(int code25, int code28, Fn fn) {
  try {
    fn();
  } catch (const TarnTblException& e) {
    if (e.NativeError() == 25 && code25 != 25) RaiseNative(code25, {std::string(), std::string()});
    if (e.NativeError() == 28 && code28 != 28) RaiseNative(code28, {std::string(), std::string()});
    throw;
  }
}

}  // namespace

void SortRows(std::vector<TRow>& rows, const std::vector<int>& columns,
              const std::vector<bool>& descending, const TSqlFormatSettings& fs, int code25,
              int code28) {
  WithComparisonCodes(code25, code28, [&] {
    std::stable_sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
      return CompareKeys(a, columns, b, columns, &descending, fs) < 0;
    });
  });
}

void RemoveDuplicates(std::vector<TRow>& rows, const std::vector<int>& columns,
                      const TSqlFormatSettings& fs, int code25, int code28) {
  if (rows.size() < 2) return;
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  WithComparisonCodes(code25, code28, [&] {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return CompareKeys(rows[a], columns, rows[b], columns, nullptr, fs) < 0;
    });
  });
  std::vector<bool> drop(rows.size(), false);
  for (size_t k = 1; k < order.size(); ++k)
    if (CompareKeys(rows[order[k - 1]], columns, rows[order[k]], columns, nullptr, fs) == 0)
      drop[order[k]] = true;  // stable order: the earlier row of equal keys stays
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
  int64_t n = source_->RecordCount();
  TRow row;
  for (int64_t k = 0; k < n; ++k) {
    source_->ReadRecord(k, row);
    if (PassesFilters(row, outer)) r.rows.push_back(row);
  }
  return r;
}

// ---- join

TTarnAOJoin::TTarnAOJoin(TExecEnv* env, std::unique_ptr<TTarnAO> left,
                         std::unique_ptr<TTarnAO> right, TJoinKind kind)
    : left_(std::move(left)), right_(std::move(right)), kind_(kind) {
  env_ = env;
  columns_ = left_->Columns();
  columns_.insert(columns_.end(), right_->Columns().begin(), right_->Columns().end());
}

void TTarnAOJoin::HideRightColumn(int rightColumn) {
  columns_[left_->Columns().size() + rightColumn].hideUnqualified = true;
}

TRelation TTarnAOJoin::Execute(const TEvalContext* outer) {
  TRelation l = left_->Execute(outer);
  TRelation r = right_->Execute(outer);
  TRelation out;
  out.columns = columns_;
  const TSqlFormatSettings& fs = *env_->fs;
  const size_t nl = left_->Columns().size(), nr = right_->Columns().size();
  bool keepLeft = kind_ == TJoinKind::jkLeft || kind_ == TJoinKind::jkFull;
  bool keepRight = kind_ == TJoinKind::jkRight || kind_ == TJoinKind::jkFull;
  std::vector<bool> rightMatched(r.rows.size(), false);

  TRow joined(nl + nr);
  auto combine = [&](const TRow* a, const TRow* b) {
    for (size_t k = 0; k < nl; ++k) joined[k] = a ? (*a)[k] : TTarnValue::Null(columns_[k].type);
    for (size_t k = 0; k < nr; ++k)
      joined[nl + k] = b ? (*b)[k] : TTarnValue::Null(columns_[nl + k].type);
  };
  auto residualHolds = [&]() {
    TEvalContext ctx{&joined, outer, env_};
    for (auto* c : residual_)
      if (!IsTrue(c->Evaluate(ctx))) return false;
    return true;
  };
  auto emit = [&]() {
    if (PassesFilters(joined, outer)) out.rows.push_back(joined);
  };

  if (keys_.empty()) {
    for (const auto& a : l.rows) {
      bool matched = false;
      for (size_t j = 0; j < r.rows.size(); ++j) {
        combine(&a, &r.rows[j]);
        if (!residualHolds()) continue;
        matched = true;
        rightMatched[j] = true;
        emit();
      }
      if (!matched && keepLeft) {
        combine(&a, nullptr);
        emit();
      }
    }
  } else {
    std::vector<int> lk, rk;
    for (auto [a, b] : keys_) {
      lk.push_back(a);
      rk.push_back(b);
    }
    std::vector<size_t> lo(l.rows.size()), ro(r.rows.size());
    std::iota(lo.begin(), lo.end(), 0);
    std::iota(ro.begin(), ro.end(), 0);
    WithComparisonCodes(26, 29, [&] {
      std::stable_sort(lo.begin(), lo.end(), [&](size_t a, size_t b) {
        return CompareKeys(l.rows[a], lk, l.rows[b], lk, nullptr, fs) < 0;
      });
      std::stable_sort(ro.begin(), ro.end(), [&](size_t a, size_t b) {
        return CompareKeys(r.rows[a], rk, r.rows[b], rk, nullptr, fs) < 0;
      });
      auto hasNull = [](const TRow& row, const std::vector<int>& cols) {
        for (int c : cols)
          if (row[c].isNull) return true;
        return false;
      };
      size_t j = 0;
      for (size_t i = 0; i < lo.size(); ++i) {
        const TRow& a = l.rows[lo[i]];
        bool matched = false;
        if (!hasNull(a, lk)) {
          // Advance to the run of right rows whose keys are not below this left key.
          while (j < ro.size() && CompareKeys(r.rows[ro[j]], rk, a, lk, nullptr, fs) < 0) ++j;
          for (size_t m = j; m < ro.size(); ++m) {
            const TRow& b = r.rows[ro[m]];
            if (CompareKeys(b, rk, a, lk, nullptr, fs) != 0) break;
            if (hasNull(b, rk)) continue;
            combine(&a, &b);
            if (!residualHolds()) continue;
            matched = true;
            rightMatched[ro[m]] = true;
            emit();
          }
        }
        if (!matched && keepLeft) {
          combine(&a, nullptr);
          emit();
        }
      }
    });
  }
  if (keepRight) {
    for (size_t j = 0; j < r.rows.size(); ++j) {
      if (rightMatched[j]) continue;
      combine(nullptr, &r.rows[j]);
      emit();
    }
  }
  return out;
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
  out.rows.reserve(in.rows.size());
  for (const auto& row : in.rows) {
    if (rowLimit_ >= 0 && static_cast<int64_t>(out.rows.size()) >= rowLimit_) break;
    TEvalContext ctx{&row, outer, env_};
    TRow o(items_.size());
    for (size_t k = 0; k < items_.size(); ++k)
      o[k] = items_[k].sourceColumn >= 0 ? row[items_[k].sourceColumn]
                                         : items_[k].expression->Evaluate(ctx);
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
  TRelation in = input_->Execute(outer);
  const TSqlFormatSettings& fs = *env_->fs;
  std::vector<bool> asc(groupColumns_.size(), false);
  SortRows(in.rows, groupColumns_, asc, fs, 51, 52);
  TRelation out;
  out.columns = columns_;
  TRow nullRow;
  for (const auto& c : input_->Columns()) nullRow.push_back(TTarnValue::Null(c.type));

  auto finishGroup = [&](const TRow& first) {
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
  };

  if (in.rows.empty()) {
    if (groupColumns_.empty()) {
      // Without GROUP BY an aggregate query yields exactly one row, also over no rows.
      for (auto* a : aggregates_) a->Reset();
      finishGroup(nullRow);
    }
    return out;
  }
  size_t start = 0;
  while (start < in.rows.size()) {
    size_t end = start + 1;
    while (end < in.rows.size() &&
           CompareKeys(in.rows[start], groupColumns_, in.rows[end], groupColumns_, nullptr, fs) == 0)
      ++end;
    for (auto* a : aggregates_) a->Reset();
    for (size_t k = start; k < end; ++k) {
      TEvalContext ctx{&in.rows[k], outer, env_};
      for (auto* a : aggregates_) a->Accumulate(ctx);
    }
    finishGroup(in.rows[start]);
    start = end;
  }
  return out;
}

}  // namespace ll::sql
