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
struct TTarnAOJoin::TTuples {
  std::vector<TRelation> inputs;
  std::vector<size_t> firstColumn;  // of each input among the joined columns
  std::vector<int64_t> rows;        // inputs.size() entries to a joined row
  size_t Width() const { return inputs.size(); }
  size_t Count() const { return inputs.empty() ? 0 : rows.size() / inputs.size(); }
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
  // The inputs run in the order the row-by-row join runs them: left, then right.
  auto* leftJoin = dynamic_cast<TTarnAOJoin*>(left_.get());
  if (leftJoin && leftJoin->TupleJoin()) {
    leftJoin->Collect(outer, t);
  } else {
    t.inputs.push_back(left_->Execute(outer));
    t.firstColumn.push_back(0);
    t.rows = Identity(t.inputs.back().rows.size());
  }
  TRelation r = right_->Execute(outer);
  const size_t width = t.Width(), leftCount = t.Count();

  // The key values of each left tuple (a null-extended input gives null keys).
  static const TTarnValue kNull;
  std::vector<const TTarnValue*> leftKeys;
  leftKeys.reserve(leftCount * keys_.size());
  std::vector<std::pair<size_t, size_t>> places;  // input and column of each left key
  for (auto [l, rk] : keys_) {
    size_t input = width - 1;
    while (input > 0 && t.firstColumn[input] > size_t(l)) --input;
    places.push_back({input, size_t(l) - t.firstColumn[input]});
  }
  for (size_t i = 0; i < leftCount; ++i)
    for (auto [input, column] : places) {
      int64_t row = t.rows[i * width + input];
      leftKeys.push_back(row < 0 ? &kNull : &t.inputs[input].rows[size_t(row)][column]);
    }
  std::vector<int> rk;
  for (auto [l, right] : keys_) rk.push_back(right);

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
