// TTarnAOJoin (declared in operators.h): matching by ordered keys, as tuples of input rows when
// no condition needs a joined row, else row by row.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "engine/sql/operators.h"
#include "engine/sql/operators_internal.h"
#include "engine/sql/row_keys.h"

namespace ll::sql {

using internal::SortedOrder;
using internal::WithComparisonCodes;

// Joined rows as tuples: per joined row one input row number for each of the `inputs` relations
// (the tables of a chain of joins, left to right), -1 where the row is null-extended.
//
// By record, every input is a stored table read for the columns `needed` lists only: its rows
// hold those values alone (`places` tells where each column is) and `records` the record number
// of each row.
struct TTarnAOJoin::TTuples {
  std::vector<TRelation> inputs;
  std::vector<size_t> firstColumn;  // of each input among the joined columns
  std::vector<int64_t> rows;        // inputs.size() entries to a joined row
  bool byRecord = false;
  std::vector<std::vector<int>> needed;       // by record: per input, the columns read
  std::vector<std::vector<int>> places;       // by record: per input, column -> place in a row
  std::vector<std::vector<int64_t>> records;  // by record: per input, row -> record number
  size_t Width() const { return inputs.size(); }
  size_t Count() const { return inputs.empty() ? 0 : rows.size() / inputs.size(); }
  // Where column `column` of input `input` is in that input's rows.
  size_t Place(size_t input, size_t column) const {
    return byRecord ? size_t(places[input][column]) : column;
  }
};

namespace {

// The row numbers of `count` rows of one relation, as tuples of width one.
std::vector<int64_t> Identity(size_t count) {
  std::vector<int64_t> rows(count);
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

// Merges two runs of `keys`: the left entries in stable key order, each offered the right entries
// (in stable key order too) with an equal key; a null key matches nothing. `pair(left, right)`
// (positions within each run) says whether the pair holds; `unmatched(left)` follows each left
// entry no pair held for.
template <typename Pair, typename Unmatched>
void MergeEqualKeys(const TRowKeys& keys, size_t leftBase, size_t leftCount, size_t rightBase,
                    size_t rightCount, Pair pair, Unmatched unmatched) {
  WithComparisonCodes(26, 29, [&] {
    const std::vector<size_t> lo = SortedOrder(keys, leftBase, leftCount);
    const std::vector<size_t> ro = SortedOrder(keys, rightBase, rightCount);
    size_t j = 0;
    for (size_t i = 0; i < lo.size(); ++i) {
      bool matched = false;
      if (!keys.HasNull(lo[i])) {
        // Advance to the run of right entries whose keys are not below this left key.
        while (j < ro.size() && keys.Compare(ro[j], lo[i]) < 0) ++j;
        for (size_t m = j; m < ro.size(); ++m) {
          if (keys.Compare(ro[m], lo[i]) != 0) break;
          if (keys.HasNull(ro[m])) continue;
          if (pair(lo[i] - leftBase, ro[m] - rightBase)) matched = true;
        }
      }
      if (!matched) unmatched(lo[i] - leftBase);
    }
  });
}

// The rows of one input: all of them as the operator gives them, or by record the columns
// `needed` of each row of the stored table `ao` (`places` tells where each column went) with its
// record number.
TRelation ReadInput(TTarnAO& ao, const TEvalContext* outer, bool byRecord,
                    const std::vector<int>& needed, std::vector<int>& places,
                    std::vector<int64_t>& records) {
  if (!byRecord) return ao.Execute(outer);
  auto& table = static_cast<TTarnAOTable&>(ao);
  std::vector<bool> keep(table.Columns().size(), false);
  places.assign(table.Columns().size(), -1);
  for (size_t p = 0; p < needed.size(); ++p) {
    keep[size_t(needed[p])] = true;
    places[size_t(needed[p])] = static_cast<int>(p);
  }
  table.KeepOnly(std::move(keep));
  TRelation r;
  table.ScanRecords(outer, [&](int64_t rec, TRow& row) {
    TRow& narrow = r.rows.emplace_back();
    narrow.reserve(needed.size());
    for (int c : needed) narrow.push_back(std::move(row[size_t(c)]));
    records.push_back(rec);
  });
  return r;
}

}  // namespace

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

void TTarnAOJoin::Collect(const TEvalContext* outer, TTuples& t) {
  static const std::vector<int> kNone;
  // The inputs run in the order the row-by-row join runs them: left, then right.
  auto* leftJoin = dynamic_cast<TTarnAOJoin*>(left_.get());
  if (leftJoin && leftJoin->TupleJoin()) {
    leftJoin->Collect(outer, t);
  } else {
    t.places.emplace_back();
    t.records.emplace_back();
    t.inputs.push_back(ReadInput(*left_, outer, t.byRecord, t.byRecord ? t.needed[0] : kNone,
                                 t.places.back(), t.records.back()));
    t.firstColumn.push_back(0);
    t.rows = Identity(t.inputs.back().rows.size());
  }
  const size_t width = t.Width(), leftCount = t.Count();
  t.places.emplace_back();
  t.records.emplace_back();
  TRelation r = ReadInput(*right_, outer, t.byRecord, t.byRecord ? t.needed[width] : kNone,
                          t.places.back(), t.records.back());

  // The key values of each left tuple (a null-extended input gives null keys).
  static const TTarnValue kNull;
  std::vector<const TTarnValue*> leftKeys;
  leftKeys.reserve(leftCount * keys_.size());
  std::vector<std::pair<size_t, size_t>> places;  // input and column of each left key
  for (auto [l, rk] : keys_) {
    size_t input = width - 1;
    while (input > 0 && t.firstColumn[input] > size_t(l)) --input;
    places.push_back({input, t.Place(input, size_t(l) - t.firstColumn[input])});
  }
  for (size_t i = 0; i < leftCount; ++i)
    for (auto [input, column] : places) {
      int64_t row = t.rows[i * width + input];
      leftKeys.push_back(row < 0 ? &kNull : &t.inputs[input].rows[size_t(row)][column]);
    }
  std::vector<int> rk;
  for (auto [l, right] : keys_)
    rk.push_back(t.byRecord ? t.places[width][size_t(right)] : right);

  TRowKeys keys(*env_->fs);
  const size_t leftBase = keys.AddValues(leftKeys, keys_.size());
  const size_t rightBase = keys.Add(r.rows, rk);
  keys.Prepare();
  const bool keepLeft = kind_ == TJoinKind::jkLeft || kind_ == TJoinKind::jkFull;
  const bool keepRight = kind_ == TJoinKind::jkRight || kind_ == TJoinKind::jkFull;
  std::vector<bool> rightMatched(r.rows.size(), false);
  std::vector<int64_t> joined;
  joined.reserve((leftCount + (keepRight ? r.rows.size() : 0)) * (width + 1));
  auto emit = [&](size_t leftTuple, int64_t right) {
    if (leftTuple == SIZE_MAX) joined.insert(joined.end(), width, -1);
    else
      joined.insert(joined.end(), t.rows.begin() + static_cast<std::ptrdiff_t>(leftTuple * width),
                    t.rows.begin() + static_cast<std::ptrdiff_t>((leftTuple + 1) * width));
    joined.push_back(right);
  };
  // Left tuples in key order, each followed by the right rows with an equal key.
  MergeEqualKeys(
      keys, leftBase, leftCount, rightBase, r.rows.size(),
      [&](size_t left, size_t right) {
        emit(left, static_cast<int64_t>(right));
        rightMatched[right] = true;
        return true;
      },
      [&](size_t left) {
        if (keepLeft) emit(left, -1);
      });
  if (keepRight)
    for (size_t j = 0; j < r.rows.size(); ++j)
      if (!rightMatched[j]) emit(SIZE_MAX, static_cast<int64_t>(j));
  t.firstColumn.push_back(left_->Columns().size());
  t.inputs.push_back(std::move(r));
  t.rows = std::move(joined);
}

TRelation TTarnAOJoin::Build(TTuples& t) {
  TRelation out;
  out.columns = columns_;
  const size_t width = t.Width(), count = t.Count();
  // An input row's values are copied into each joined row that uses it but the last, and moved
  // into the last.
  std::vector<std::vector<uint32_t>> uses(width);
  for (size_t k = 0; k < width; ++k) uses[k].assign(t.inputs[k].rows.size(), 0);
  for (size_t i = 0; i < count; ++i)
    for (size_t k = 0; k < width; ++k)
      if (int64_t row = t.rows[i * width + k]; row >= 0) ++uses[k][size_t(row)];
  out.rows.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TRow& joined = out.rows.emplace_back();
    joined.reserve(columns_.size());
    for (size_t k = 0; k < width; ++k) {
      const size_t first = t.firstColumn[k];
      const size_t n = (k + 1 < width ? t.firstColumn[k + 1] : columns_.size()) - first;
      int64_t row = t.rows[i * width + k];
      if (row < 0) {
        for (size_t c = 0; c < n; ++c) joined.push_back(TTarnValue::Null(columns_[first + c].type));
        continue;
      }
      TRow& from = t.inputs[k].rows[size_t(row)];
      if (--uses[k][size_t(row)] == 0) {
        for (size_t c = 0; c < n; ++c) joined.push_back(std::move(from[c]));
        TRow().swap(from);  // its memory serves the next joined rows
      } else
        for (size_t c = 0; c < n; ++c) joined.push_back(from[c]);
    }
  }
  return out;
}

TRelation TTarnAOJoin::Execute(const TEvalContext* outer) {
  if (TupleJoin()) {
    TTuples t;
    Collect(outer, t);
    return Build(t);
  }
  TRelation l = left_->Execute(outer);
  TRelation r = right_->Execute(outer);
  TRelation out;
  out.columns = columns_;
  const TSqlFormatSettings& fs = *env_->fs;
  const size_t nl = left_->Columns().size(), nr = right_->Columns().size();
  bool keepLeft = kind_ == TJoinKind::jkLeft || kind_ == TJoinKind::jkFull;
  bool keepRight = kind_ == TJoinKind::jkRight || kind_ == TJoinKind::jkFull;
  std::vector<bool> rightMatched(r.rows.size(), false);

  // Each joined row is built where it will stay (at the end of the output) and dropped again
  // when it fails, so its values are copied once. A left row not matched is not read again:
  // its values are moved.
  TRow* joinedRow = nullptr;
  auto combine = [&](TRow* a, const TRow* b, bool lastUseOfA) {
    TRow& joined = out.rows.emplace_back();
    joined.reserve(nl + nr);
    for (size_t k = 0; k < nl; ++k) {
      if (!a) joined.push_back(TTarnValue::Null(columns_[k].type));
      else if (lastUseOfA) joined.push_back(std::move((*a)[k]));
      else joined.push_back((*a)[k]);
    }
    for (size_t k = 0; k < nr; ++k)
      joined.push_back(b ? (*b)[k] : TTarnValue::Null(columns_[nl + k].type));
    joinedRow = &joined;
  };
  auto drop = [&]() { out.rows.pop_back(); };
  auto residualHolds = [&]() {
    TEvalContext ctx{joinedRow, outer, env_};
    for (auto* c : residual_)
      if (!IsTrue(c->Evaluate(ctx))) {
        drop();
        return false;
      }
    return true;
  };
  auto emit = [&]() {
    if (!PassesFilters(*joinedRow, outer)) drop();
  };
  // Joins left row `a` with right row j; true when the pair holds the ON condition.
  auto pair = [&](TRow& a, size_t j) {
    combine(&a, &r.rows[j], false);
    if (!residualHolds()) return false;
    rightMatched[j] = true;
    emit();
    return true;
  };

  if (keys_.empty()) {
    for (auto& a : l.rows) {
      bool matched = false;
      for (size_t j = 0; j < r.rows.size(); ++j)
        if (pair(a, j)) matched = true;
      if (!matched && keepLeft) {
        combine(&a, nullptr, true);
        emit();
      }
    }
  } else {
    std::vector<int> lk, rk;
    for (auto [a, b] : keys_) {
      lk.push_back(a);
      rk.push_back(b);
    }
    // Left rows in key order, each matched against the right rows with an equal key.
    TRowKeys keys(fs);
    const size_t leftBase = keys.Add(l.rows, lk);
    const size_t rightBase = keys.Add(r.rows, rk);
    keys.Prepare();
    MergeEqualKeys(
        keys, leftBase, l.rows.size(), rightBase, r.rows.size(),
        [&](size_t left, size_t right) { return pair(l.rows[left], right); },
        [&](size_t left) {
          if (!keepLeft) return;
          combine(&l.rows[left], nullptr, true);
          emit();
        });
  }
  if (keepRight) {
    for (size_t j = 0; j < r.rows.size(); ++j) {
      if (rightMatched[j]) continue;
      combine(nullptr, &r.rows[j], false);
      emit();
    }
  }
  return out;
}

}  // namespace ll::sql

namespace ll::sql {

std::shared_ptr<TRowReferences> ReferenceRows(TTarnAO& tree, const std::vector<int>& outputColumns,
                                              const std::vector<int>& orderColumns,
                                              const std::vector<bool>& descending,
                                              const TEvalContext* outer,
                                              const TSqlFormatSettings& fs) {
  // The stored tables of the chain, left to right, and its joins, innermost first: the join of
  // tables[0] and tables[1] comes first.
  std::vector<TTarnAOTable*> tables;
  std::vector<TTarnAOJoin*> joins;
  TTarnAO* at = &tree;
  while (auto* j = dynamic_cast<TTarnAOJoin*>(at)) {
    auto* right = dynamic_cast<TTarnAOTable*>(j->Right());
    if (!j->TupleJoin() || !right) return nullptr;
    joins.push_back(j);
    tables.push_back(right);
    at = j->Left();
  }
  auto* leftmost = dynamic_cast<TTarnAOTable*>(at);
  if (!leftmost) return nullptr;
  tables.push_back(leftmost);
  std::reverse(tables.begin(), tables.end());
  std::reverse(joins.begin(), joins.end());

  const size_t width = tables.size();
  std::vector<size_t> first(width, 0);
  for (size_t k = 1; k < width; ++k) first[k] = first[k - 1] + tables[k - 1]->Columns().size();
  const size_t total = first.back() + tables.back()->Columns().size();
  auto inputOf = [&](size_t column) {
    size_t k = width - 1;
    while (k > 0 && first[k] > column) --k;
    return k;
  };
  for (int c : outputColumns)
    if (c < 0 || size_t(c) >= total) return nullptr;
  for (int c : orderColumns)
    if (c < 0 || size_t(c) >= total) return nullptr;

  // Each table is read for the columns its joins and the order compare.
  std::vector<std::vector<bool>> wanted(width);
  for (size_t k = 0; k < width; ++k) wanted[k].assign(tables[k]->Columns().size(), false);
  auto want = [&](size_t column) { wanted[inputOf(column)][column - first[inputOf(column)]] = true; };
  for (size_t n = 0; n < joins.size(); ++n)
    for (auto [l, r] : joins[n]->keys_) {
      want(size_t(l));
      want(first[n + 1] + size_t(r));
    }
  for (int c : orderColumns) want(size_t(c));

  TTarnAOJoin::TTuples t;
  t.byRecord = true;
  t.needed.resize(width);
  for (size_t k = 0; k < width; ++k)
    for (size_t c = 0; c < wanted[k].size(); ++c)
      if (wanted[k][c]) t.needed[k].push_back(static_cast<int>(c));
  if (joins.empty()) {
    t.places.emplace_back();
    t.records.emplace_back();
    t.inputs.push_back(
        ReadInput(*leftmost, outer, true, t.needed[0], t.places.back(), t.records.back()));
    t.firstColumn.push_back(0);
    t.rows = Identity(t.inputs.back().rows.size());
  } else {
    joins.back()->Collect(outer, t);
  }

  const size_t count = t.Count();
  std::vector<size_t> order;
  if (!orderColumns.empty() && count >= 2) {
    static const TTarnValue kNull;
    std::vector<std::pair<size_t, size_t>> keyAt;  // input and place of each order column
    for (int c : orderColumns) {
      size_t k = inputOf(size_t(c));
      keyAt.push_back({k, t.Place(k, size_t(c) - first[k])});
    }
    std::vector<const TTarnValue*> values;
    values.reserve(count * keyAt.size());
    for (size_t i = 0; i < count; ++i)
      for (auto [k, place] : keyAt) {
        int64_t row = t.rows[i * width + k];
        values.push_back(row < 0 ? &kNull : &t.inputs[k].rows[size_t(row)][place]);
      }
    TRowKeys keys(fs);
    keys.AddValues(values, keyAt.size());
    keys.Prepare();
    keys.SetDescending(descending);
    WithComparisonCodes(25, 28, [&] { order = SortedOrder(keys); });
  } else {
    order.resize(count);
    std::iota(order.begin(), order.end(), size_t(0));
  }

  auto refs = std::make_shared<TRowReferences>();
  for (auto* table : tables) refs->sources.push_back(table->Source());
  for (int c : outputColumns) {
    size_t k = inputOf(size_t(c));
    refs->columns.push_back({static_cast<int>(k), static_cast<int>(size_t(c) - first[k])});
  }
  refs->records.reserve(count * width);
  for (size_t i : order)
    for (size_t k = 0; k < width; ++k) {
      int64_t row = t.rows[i * width + k];
      refs->records.push_back(row < 0 ? -1 : t.records[k][size_t(row)]);
    }
  return refs;
}

}  // namespace ll::sql
