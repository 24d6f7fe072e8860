/*
 * Plans SELECT statements and set operations as operator trees. SelectBuilder::Build checks the
 * aliases and builds the FROM tree of joins over table operators. It turns WHERE equalities
 * between the joined inputs into join keys and pushes the other conditions as far down as the join
 * kinds allow. It then binds the select list and wraps the tree in a grouping or table-expression
 * operator; SelectPlan::Run executes that root and then applies DISTINCT, ORDER BY and TOP.
 * TSelectPlanner::Plan recurses through set operations, pairing their columns into TTarnAOUnion,
 * while PlanLive and RunByReference pick out plain single-table selects.
 */
#include "engine/sql/select_planner.h"
#include "framework/core/text_match.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "engine/sql/native_errors.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

// ---- helpers

// Fields used outside aggregates, at this query level.
void CollectPlainFields(TTarnTblExprNode* e, std::vector<TTarnTblExprNodeField*>& out) {
  // Aggregate arguments are skipped, since grouping rules apply only to fields read outside
  // aggregates; Depth 0 leaves out fields of enclosing queries.
  if (e->IsAggregate()) return;
  if (auto* f = dynamic_cast<TTarnTblExprNodeField*>(e)) {
    if (f->Depth() == 0) out.push_back(f);
    return;
  }
  for (auto& c : e->Children()) CollectPlainFields(c.get(), out);
}

// Binds e to `columns`, with the enclosing query levels reachable through `outer` for correlated
// references.
void Bind(TTarnTblExprNode* e, const std::vector<TColumn>* columns, const TBindScope* outer,
          TTarnTblExprNodeSubQuery* owner, TExecEnv* env, TQueryPlanner* planner) {
  TBindScope scope;
  scope.columns = columns;
  scope.parent = outer;
  scope.owner = owner;
  TBindContext bc{&scope, env, planner};
  e->Bind(bc);
}

// An operator with the range of the root's columns it covers.
struct Node {
  TTarnAO* ao;
  size_t begin, end;
};

class SelectPlan : public TQueryPlan {
 public:
  const std::vector<TColumn>& Columns() const override { return root->Columns(); }
  TRelation Run(const TEvalContext* outer) override {
    TRelation r = root->Execute(outer);
    // DISTINCT, ORDER BY and TOP work on the fully materialised output of the root, in that order.
    ApplyCursorOptions(r, distinct, orderColumns, descending, top, topStart, *env->fs);
    return r;
  }

  TExecEnv* env = nullptr;
  std::unique_ptr<TTarnAO> root;
  bool distinct = false;
  std::vector<int> orderColumns;
  std::vector<bool> descending;
  int64_t top = -1, topStart = -1;
};

class TTarnAOUnion : public TQueryPlan {
 public:
  const std::vector<TColumn>& Columns() const override { return columns; }
  TRelation Run(const TEvalContext* outer) override;

  TExecEnv* env = nullptr;
  std::unique_ptr<TQueryPlan> left, right;
  TSetOpKind op = TSetOpKind::soUnion;
  bool all = false;
  // For each output column, the left and right input columns it takes.
  std::vector<std::pair<int, int>> pairs;
  std::vector<TColumn> columns;
  std::vector<int> orderColumns;
  std::vector<bool> descending;
};

// Both inputs run in full first. A union joins the two row lists and, unless ALL, removes
// duplicates. The other operations sort both sides on every paired column and merge them, keeping
// a left row when whether it was found in the right agrees with the operation. Errors 38 and 39 go
// to the sort and duplicate helpers.
TRelation TTarnAOUnion::Run(const TEvalContext* outer) {
  TRelation l = left->Run(outer);
  TRelation r = right->Run(outer);
  const TSqlFormatSettings& fs = *env->fs;
  TRelation out;
  out.columns = columns;
  auto project = [&](const TRow& row, bool fromLeft) {
    TRow o;
    o.reserve(pairs.size());
    for (auto [a, b] : pairs) o.push_back(row[fromLeft ? a : b]);
    return o;
  };
  std::vector<int> all(pairs.size());
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  // Every position is ascending.
  std::vector<bool> asc(all.size(), false);
  if (op == TSetOpKind::soUnion) {
    for (const auto& row : l.rows) out.rows.push_back(project(row, true));
    for (const auto& row : r.rows) out.rows.push_back(project(row, false));
    if (!this->all) RemoveDuplicates(out.rows, all, fs, 38, 39);
  } else {
    std::vector<TRow> a, b;
    for (const auto& row : l.rows) a.push_back(project(row, true));
    for (const auto& row : r.rows) b.push_back(project(row, false));
    SortRows(a, all, asc, fs, 38, 39);
    SortRows(b, all, asc, fs, 38, 39);
    size_t j = 0;
    for (const auto& row : a) {
      while (j < b.size()) {
        int c = 0;
        // This compares right against left and stops at the first right row that is not smaller. j
        // never moves back, so the merge passes once over each sorted list.
        for (size_t k = 0; k < all.size() && c == 0; ++k) c = CompareForSort(b[j][k], row[k], fs);
        if (c >= 0) break;
        ++j;
      }
      bool found = false;
      if (j < b.size()) {
        int c = 0;
        for (size_t k = 0; k < all.size() && c == 0; ++k) c = CompareForSort(b[j][k], row[k], fs);
        found = c == 0;
      }
      // Example: left 1, 2, 2, 3 and right 2. An intersect keeps 2 and 2, reduced to one 2 unless
      // ALL; the other operation keeps 1 and 3.
      if ((op == TSetOpKind::soIntersect) == found) out.rows.push_back(row);
    }
    if (!this->all) RemoveDuplicates(out.rows, all, fs, 38, 39);
  }
  // Only the set operation's own ORDER BY is applied here: no DISTINCT pass and no TOP.
  ApplyCursorOptions(out, false, orderColumns, descending, -1, -1, fs);
  return out;
}

// Types allowed as pair columns when the set operation has to sort or compare rows.
bool Orderable(FT t) {
  switch (t) {
    case FT::ftString: case FT::ftSmallint: case FT::ftInteger: case FT::ftWord:
    case FT::ftBoolean: case FT::ftFloat: case FT::ftCurrency: case FT::ftBCD: case FT::ftDate:
    case FT::ftTime: case FT::ftDateTime: case FT::ftWideString: case FT::ftLargeint:
    case FT::ftAutoInc: case FT::ftUnknown:
      return true;
    default:
      return false;
  }
}

// AutoInc counts as an integer, and an unknown type matches any type.
bool SameKind(FT a, FT b) {
  auto norm = [](FT t) { return t == FT::ftAutoInc ? FT::ftInteger : t; };
  return norm(a) == norm(b) || a == FT::ftUnknown || b == FT::ftUnknown;
}

// ---- the planner of one SELECT

class SelectBuilder {
 public:
  SelectBuilder(TExecEnv* env, TQueryPlanner* planner, const TBindScope* outer,
                TTarnTblExprNodeSubQuery* owner)
      : env_(env), planner_(planner), outer_(outer), owner_(owner) {}

  std::unique_ptr<TQueryPlan> Build(const TSelectStatement& s);
  // The live plan of a plain single-table select over a table of `base` columns (see
  // TSelectPlanner::PlanLive).
  bool BuildLive(const TSelectStatement& s, const std::vector<TColumn>& base,
                 TLiveSelectPlan& out);

 private:
  // Binds a WHERE condition to the columns of the FROM clause and checks it is one.
  void BindCondition(TTarnTblExprNode* e, const std::vector<TColumn>& from);
  // The select list over the FROM clause's columns: what each output column takes and the
  // output columns under unique names.
  void SelectList(const TSelectStatement& s, const std::vector<TColumn>& from,
                  std::vector<TOutputItem>& items, std::vector<TColumn>& columns,
                  bool& hasAggregate);
  std::unique_ptr<TTarnAO> BuildRef(const TTarnTblTableReference& ref);
  void CheckAliases(const TTarnTblTableReference& ref, std::vector<std::string>& seen);
  // Registers operator ranges after the tree is complete.
  void Register(TTarnAO* ao, size_t begin);
  void PushDown(TTarnTblExprNode* conjunct, const std::vector<TTarnTblExprNodeField*>& fields);
  void BindHere(TTarnTblExprNode* e, const std::vector<TColumn>& cols) {
    Bind(e, &cols, outer_, owner_, env_, planner_);
  }
  // Key pairs of an equality between two fields on both sides of a join (-1 when none).
  bool KeyPair(TTarnTblExprNode* e, size_t leftCount, size_t total, int& l, int& r);

  TExecEnv* env_;
  TQueryPlanner* planner_;
  const TBindScope* outer_;
  TTarnTblExprNodeSubQuery* owner_;
  std::vector<Node> nodes_;
};

// Every table in FROM, including those inside joins, must have a name that no other has, ignoring
// case: its alias, or else its table name. "FROM a, a" raises 1093, while "FROM a, a x" passes.
void SelectBuilder::CheckAliases(const TTarnTblTableReference& ref,
                                 std::vector<std::string>& seen) {
  if (ref.IsJoin()) {
    CheckAliases(*ref.left, seen);
    CheckAliases(*ref.right, seen);
    return;
  }
  std::string name = ref.alias.empty() ? ref.location.name : ref.alias;
  for (const auto& s : seen)
    if (CompareTextIgnoringCase(s, name) == 0) RaiseNative(1093, {name});
  seen.push_back(name);
}

// Only field = field qualifies, with both fields at this query level and one on each side of
// leftCount. r is a position within the right input: with leftCount 3, fields 1 and 4 give l = 1
// and r = 1.
bool SelectBuilder::KeyPair(TTarnTblExprNode* e, size_t leftCount, size_t total, int& l, int& r) {
  auto* cmp = dynamic_cast<TTarnTblExprNodeComparison*>(e);
  if (!cmp || cmp->Op() != opEQ) return false;
  auto* a = dynamic_cast<TTarnTblExprNodeField*>(cmp->Children()[0].get());
  auto* b = dynamic_cast<TTarnTblExprNodeField*>(cmp->Children()[1].get());
  if (!a || !b || a->Depth() != 0 || b->Depth() != 0) return false;
  size_t ia = a->Index(), ib = b->Index();
  if (ia >= total || ib >= total) return false;
  if (ia < leftCount && ib >= leftCount) {
    l = static_cast<int>(ia);
    r = static_cast<int>(ib - leftCount);
    return true;
  }
  if (ib < leftCount && ia >= leftCount) {
    l = static_cast<int>(ib);
    r = static_cast<int>(ia - leftCount);
    return true;
  }
  if ((ia < leftCount) == (ib < leftCount) && ia != ib && !cmp->ContainsSubQuery()) return false;
  return false;
}

std::unique_ptr<TTarnAO> SelectBuilder::BuildRef(const TTarnTblTableReference& ref) {
  if (!ref.IsJoin()) return std::make_unique<TTarnAOTable>(env_, ref);
  auto left = BuildRef(*ref.left);
  auto right = BuildRef(*ref.right);
  size_t nl = left->Columns().size();
  // A cross join is planned as an inner join that has no key pairs.
  TJoinKind kind = ref.joinKind == TJoinKind::jkCross ? TJoinKind::jkInner : ref.joinKind;
  auto join = std::make_unique<TTarnAOJoin>(env_, std::move(left), std::move(right), kind);
  std::vector<std::string> names = ref.usingFields;
  if (ref.natural) {
    for (const auto& a : join->Left()->Columns())
      for (const auto& b : join->Right()->Columns())
        if (CompareTextIgnoringCase(a.name, b.name) == 0) names.push_back(a.name);
  }
  for (const auto& n : names) {
    int li = -1, ri = -1;
    const auto& lc = join->Left()->Columns();
    const auto& rc = join->Right()->Columns();
    for (size_t k = 0; k < lc.size(); ++k)
      if (!lc[k].hideUnqualified && CompareTextIgnoringCase(lc[k].name, n) == 0) li = static_cast<int>(k);
    for (size_t k = 0; k < rc.size(); ++k)
      if (CompareTextIgnoringCase(rc[k].name, n) == 0) ri = static_cast<int>(k);
    // A USING or NATURAL name missing from either input raises 1052.
    if (li < 0 || ri < 0) RaiseNative(1052, {n});
    join->AddKeyPair(li, ri);
    join->HideRightColumn(ri);
  }
  if (ref.on) {
    // ON is bound to the join's combined columns. Its equalities between the two sides become key
    // pairs, and every other conjunct is passed to SetResidual.
    BindHere(ref.on.get(), join->Columns());
    std::vector<TTarnTblExprNode*> parts;
    SplitConjuncts(ref.on.get(), parts);
    for (auto* p : parts) {
      int l, r;
      if (KeyPair(p, nl, join->Columns().size(), l, r)) join->AddKeyPair(l, r);
      else join->SetResidual(p);
    }
  }
  return join;
}

void SelectBuilder::Register(TTarnAO* ao, size_t begin) {
  // The root registers first, so nodes_[0] is the root. A left child starts where its parent
  // starts, and a right child starts after the left's columns.
  nodes_.push_back({ao, begin, begin + ao->Columns().size()});
  if (auto* j = dynamic_cast<TTarnAOJoin*>(ao)) {
    Register(j->Left(), begin);
    Register(j->Right(), begin + j->Left()->Columns().size());
  }
}

void SelectBuilder::PushDown(TTarnTblExprNode* conjunct,
                             const std::vector<TTarnTblExprNodeField*>& fields) {
  // lo and hi bound the column positions the conjunct reads: fields 2 and 5 give lo 2 and hi 6.
  size_t lo = SIZE_MAX, hi = 0;
  for (auto* f : fields) {
    lo = std::min(lo, static_cast<size_t>(f->Index()));
    hi = std::max(hi, static_cast<size_t>(f->Index()) + 1);
  }
  // Walk down from the root while one child holds every field and may take conditions.
  Node at = nodes_[0];
  for (;;) {
    auto* j = dynamic_cast<TTarnAOJoin*>(at.ao);
    if (!j) break;
    size_t mid = at.begin + j->Left()->Columns().size();
    // A condition goes down only into the preserved side of an outer join. Filtering the
    // null-supplying side before joining would turn rows the WHERE removes into null-extended
    // rows.
    bool toLeft = hi <= mid && (j->Kind() == TJoinKind::jkInner || j->Kind() == TJoinKind::jkLeft);
    bool toRight = lo >= mid && (j->Kind() == TJoinKind::jkInner || j->Kind() == TJoinKind::jkRight);
    if (toLeft) at = {j->Left(), at.begin, mid};
    else if (toRight) at = {j->Right(), mid, at.end};
    else break;
  }
  // A condition pushed below the root is bound again to that input's own columns, so its field
  // indexes become positions in that input.
  if (at.ao != nodes_[0].ao) BindHere(conjunct, at.ao->Columns());
  at.ao->AddFilter(conjunct);
}

void SelectBuilder::BindCondition(TTarnTblExprNode* e, const std::vector<TColumn>& from) {
  try {
    BindHere(e, from);
  } catch (const TarnTblException& ex) {
    // An unknown column in WHERE is reported as 1069 with the condition's text rather than as
    // 1052.
    if (ex.NativeError() == 1052) RaiseNative(1069, {e->Describe()});
    throw;
  }
  // Aggregates in WHERE raise 1069, and a result that is neither Boolean nor unknown raises 47.
  if (e->ContainsAggregate()) RaiseNative(1069, {e->Describe()});
  if (e->ResultType() != FT::ftBoolean && e->ResultType() != FT::ftUnknown)
    RaiseNative(47, {int64_t(e->ResultType())});
}

void SelectBuilder::SelectList(const TSelectStatement& s, const std::vector<TColumn>& from,
                               std::vector<TOutputItem>& items, std::vector<TColumn>& columns,
                               bool& hasAggregate) {
  for (const auto& item : s.items) {
    if (item.allColumns) {
      bool any = false;
      for (size_t k = 0; k < from.size(); ++k) {
        const TColumn& c = from[k];
        // An unqualified * skips hidden USING copies. T.* takes every column whose alias or table
        // name is T, hidden copies included, and raises 1052 if none matches.
        if (item.tableName.empty() ? c.hideUnqualified
                                   : (CompareTextIgnoringCase(c.table, item.tableName) != 0 &&
                                      CompareTextIgnoringCase(c.tableName, item.tableName) != 0))
          continue;
        items.push_back({nullptr, static_cast<int>(k)});
        columns.push_back(c);
        any = true;
      }
      if (!any && !item.tableName.empty()) RaiseNative(1052, {item.tableName + ".*"});
      continue;
    }
    TTarnTblExprNode* e = item.expression.get();
    BindHere(e, from);
    if (e->ContainsAggregate()) hasAggregate = true;
    TColumn c;
    auto* f = dynamic_cast<TTarnTblExprNodeField*>(e);
    // A plain field at this level copies its input column's description and records its source
    // position, and it is shown even if it was a hidden copy. Any other item gets the expression's
    // type, size and a name.
    if (f && f->Depth() == 0) {
      c = from[f->Index()];
      c.hideUnqualified = false;
      items.push_back({e, f->Index()});
    } else {
      c.type = e->ResultType();
      c.size = e->ResultSize();
      // Named by its place in the select list, so a script's headers are the same on every run.
      c.name = f ? f->Name() : "EXPR" + std::to_string(columns.size() + 1);
      items.push_back({e, -1});
    }
    if (!item.alias.empty()) c.name = item.alias;
    columns.push_back(c);
  }
  // Aliases are applied first, so they are made unique too.
  MakeColumnNamesUnique(columns);
}

bool SelectBuilder::BuildLive(const TSelectStatement& s, const std::vector<TColumn>& base,
                              TLiveSelectPlan& out) {
  // The WHERE, as the table operator of the materialised plan would hold it.
  SplitConjuncts(s.where.get(), out.conjuncts);
  for (TTarnTblExprNode* e : out.conjuncts) {
    BindCondition(e, base);
    std::vector<TTarnTblExprNodeField*> fields;
    e->CollectFields(fields);
    std::vector<int>& used = out.used.emplace_back();
    for (auto* f : fields)
      if (std::find(used.begin(), used.end(), f->Index()) == used.end())
        used.push_back(f->Index());
  }
  // The select list: base columns only, each shown once.
  std::vector<TOutputItem> items;
  bool hasAggregate = false;
  SelectList(s, base, items, out.output, hasAggregate);
  // A false return means no live plan: an empty list, an aggregate, a computed item or a stored
  // field shown twice.
  if (items.empty() || hasAggregate) return false;
  for (const TOutputItem& item : items) {
    if (item.sourceColumn < 0) return false;
    for (int earlier : out.source)
      if (earlier == item.sourceColumn) return false;  // one stored field shows once
    out.source.push_back(item.sourceColumn);
  }
  // ORDER BY names output columns; the cursor runs in an index of the base columns they show.
  for (const auto& sort : s.orderBy) {
    // Example: SELECT b, a ORDER BY a over base columns (a, b) gives source {1, 0}; the sort finds
    // output 1, which maps to base column 0.
    out.orderColumns.push_back(out.source[size_t(FindSortColumn(out.output, sort))]);
    out.descending.push_back(sort.descending);
  }
  out.distinct = s.distinct;
  out.top = s.top;
  out.topStart = s.topStart;
  return true;
}

std::unique_ptr<TQueryPlan> SelectBuilder::Build(const TSelectStatement& s) {
  std::vector<std::string> aliases;
  for (const auto& ref : s.from) CheckAliases(*ref, aliases);

  std::vector<TTarnTblExprNode*> conjuncts;
  SplitConjuncts(s.where.get(), conjuncts);
  std::vector<bool> consumed(conjuncts.size(), false);

  // FROM items after the first are joined left-deep as inner joins: FROM a, b, c becomes (a join
  // b) join c.
  std::unique_ptr<TTarnAO> tree = BuildRef(*s.from[0]);
  for (size_t k = 1; k < s.from.size(); ++k) {
    auto next = BuildRef(*s.from[k]);
    size_t nl = tree->Columns().size();
    auto join = std::make_unique<TTarnAOJoin>(env_, std::move(tree), std::move(next),
                                              TJoinKind::jkInner);
    for (size_t c = 0; c < conjuncts.size(); ++c) {
      // A WHERE equality without sub-queries becomes a key of the first comma join at which it
      // binds and has one field on each side.
      if (consumed[c] || conjuncts[c]->ContainsSubQuery()) continue;
      try {
        // A conjunct that fails to bind here is skipped; BindCondition later binds it again to the
        // full FROM columns.
        BindHere(conjuncts[c], join->Columns());
      } catch (const TarnTblException&) {
        continue;  // names a table that joins later
      }
      int l, r;
      if (KeyPair(conjuncts[c], nl, join->Columns().size(), l, r)) {
        join->AddKeyPair(l, r);
        consumed[c] = true;
      }
    }
    tree = std::move(join);
  }
  Register(tree.get(), 0);
  const std::vector<TColumn> fromColumns = tree->Columns();

  for (size_t c = 0; c < conjuncts.size(); ++c) {
    if (consumed[c]) continue;
    TTarnTblExprNode* e = conjuncts[c];
    BindCondition(e, fromColumns);
    std::vector<TTarnTblExprNodeField*> fields;
    CollectPlainFields(e, fields);
    // A condition that reads no field of this level, or that holds a sub-query, stays at the root
    // and filters after every join.
    if (fields.empty() || e->ContainsSubQuery()) {
      nodes_[0].ao->AddFilter(e);
      continue;
    }
    PushDown(e, fields);
  }

  // The select list.
  std::vector<TOutputItem> items;
  std::vector<TColumn> columns;
  bool hasAggregate = false;
  SelectList(s, fromColumns, items, columns, hasAggregate);

  // A query is grouped when it has GROUP BY, an aggregate in the select list, or HAVING.
  bool grouped = !s.groupBy.empty() || hasAggregate || s.having;
  auto plan = std::make_unique<SelectPlan>();
  plan->env = env_;
  plan->distinct = s.distinct;
  plan->top = s.top;
  plan->topStart = s.topStart;
  if (grouped) {
    TBindScope scope{&fromColumns, outer_, owner_};
    std::vector<int> groupColumns;
    for (const auto& g : s.groupBy) {
      int depth, index;
      // GROUP BY names resolve through the scopes, and a name that resolves to an enclosing query
      // raises 1052.
      ResolveColumn(&scope, g.table, g.name, depth, index);
      if (depth != 0) RaiseNative(1052, {g.name});
      groupColumns.push_back(index);
    }
    auto isGrouped = [&](int index) {
      for (int g : groupColumns)
        if (g == index) return true;
      return false;
    };
    std::vector<TTarnTblExprNode*> aggregates;
    for (size_t k = 0; k < items.size(); ++k) {
      std::vector<TTarnTblExprNodeField*> plain;
      if (items[k].expression) {
        CollectPlainFields(items[k].expression, plain);
        items[k].expression->CollectAggregates(aggregates);
        // Fields read outside aggregates must be grouping columns (49). Items from * have no
        // expression and are checked by their source column (53).
        for (auto* f : plain)
          if (!isGrouped(f->Index()))
            RaiseNative(49, {fromColumns[f->Index()].tableName, f->Name(), int64_t(f->Index()),
                             fromColumns[f->Index()].name});
      } else if (!isGrouped(items[k].sourceColumn)) {
        const TColumn& c = fromColumns[items[k].sourceColumn];
        RaiseNative(53, {c.name, int64_t(items[k].sourceColumn)});
      }
    }
    // HAVING is bound to the FROM columns and keeps the same grouping rule. It adds its aggregates
    // to those of the select list and must be Boolean or unknown (47).
    TTarnTblExprNode* having = s.having.get();
    if (having) {
      BindHere(having, fromColumns);
      std::vector<TTarnTblExprNodeField*> plain;
      CollectPlainFields(having, plain);
      for (auto* f : plain)
        if (!isGrouped(f->Index()))
          RaiseNative(49, {fromColumns[f->Index()].tableName, f->Name(), int64_t(f->Index()),
                           fromColumns[f->Index()].name});
      having->CollectAggregates(aggregates);
      if (having->ResultType() != FT::ftBoolean && having->ResultType() != FT::ftUnknown)
        RaiseNative(47, {int64_t(having->ResultType())});
    }
    plan->root = std::make_unique<TTarnAOGroupBy>(env_, std::move(tree), groupColumns,
                                                  std::move(items), columns, having, aggregates);
  } else {
    int64_t limit = -1;
    // Without ORDER BY or DISTINCT the operator can stop early after the rows TOP skips and keeps.
    // TOP 10 starting at 5 gives a limit of 14, and TOP 10 alone gives 10.
    if (s.top >= 0 && s.orderBy.empty() && !s.distinct)
      limit = s.top + std::max<int64_t>(s.topStart, 1) - 1;
    plan->root = std::make_unique<TTarnAOTableExpr>(env_, std::move(tree), std::move(items),
                                                    columns, limit);
  }
  for (const auto& sort : s.orderBy) {
    // ORDER BY resolves against the root's output columns, so aliases and output names apply.
    plan->orderColumns.push_back(FindSortColumn(plan->root->Columns(), sort));
    plan->descending.push_back(sort.descending);
  }
  return plan;
}

}  // namespace

int FindSortColumn(const std::vector<TColumn>& columns, const TTarnTblSortSpecification& sort) {
  // The search runs in two passes: first output names, then the stored field name of plain field
  // columns, so a field can still be named after it has been aliased. A qualifier must match the
  // column's alias or table name, and a name not found raises 1051.
  auto tableMatches = [&](const TColumn& c) {
    return sort.table.empty() || CompareTextIgnoringCase(c.table, sort.table) == 0 ||
           CompareTextIgnoringCase(c.tableName, sort.table) == 0;
  };
  for (size_t k = 0; k < columns.size(); ++k)
    if (tableMatches(columns[k]) && CompareTextIgnoringCase(columns[k].name, sort.column) == 0)
      return static_cast<int>(k);
  for (size_t k = 0; k < columns.size(); ++k)
    if (tableMatches(columns[k]) && !columns[k].fieldName.empty() &&
        CompareTextIgnoringCase(columns[k].fieldName, sort.column) == 0)
      return static_cast<int>(k);
  RaiseNative(1051, {sort.column});
}

void MakeColumnNamesUnique(std::vector<TColumn>& columns) {
  // Mostly every name is already unique: find that out without building folded copies.
  bool clash = false;
  // The pairwise check runs only for up to 64 columns; longer lists always go through the set.
  if (columns.size() <= 64) {
    for (size_t i = 0; i < columns.size() && !clash; ++i)
      for (size_t j = 0; j < i && !clash; ++j) clash = SameText(columns[i].name, columns[j].name);
    if (!clash) return;
  }
  // The names taken so far, folded as CompareTextIgnoringCase folds them: two names are equal ignoring
  // case exactly when their folded forms are equal.
  auto fold = [](const std::string& name) { return FoldedText(name); };
  std::unordered_set<std::string> taken;
  taken.reserve(columns.size() * 2);
  for (auto& column : columns) {
    if (taken.insert(fold(column.name)).second) continue;
    // The first use keeps its name and a clash gets "_1": a second "A" becomes "A_1", or "A_12"
    // and then "A_123" while those are taken.
    std::string name = column.name + "_1";
    int counter = 2;
    while (taken.count(fold(name))) name += std::to_string(counter++);
    taken.insert(fold(name));
    column.name = std::move(name);
  }
}

void ApplyCursorOptions(TRelation& r, bool distinct, const std::vector<int>& orderColumns,
                        const std::vector<bool>& descending, int64_t top, int64_t topStart,
                        const TSqlFormatSettings& fs) {
  // DISTINCT compares all columns and runs before ORDER BY and TOP, raising errors 25 and 28.
  if (distinct) {
    std::vector<int> all(r.columns.size());
    for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
    RemoveDuplicates(r.rows, all, fs, 25, 28);
  }
  if (!orderColumns.empty()) SortRows(r.rows, orderColumns, descending, fs, 25, 28);
  if (top >= 0 || topStart > 1) {
    // topStart counts from 1, and a negative top means no limit. With 10 rows, TOP 4 starting at 3
    // keeps rows 3 to 6.
    size_t skip = topStart > 1 ? static_cast<size_t>(topStart - 1) : 0;
    if (skip >= r.rows.size()) {
      r.rows.clear();
    } else {
      r.rows.erase(r.rows.begin(), r.rows.begin() + static_cast<std::ptrdiff_t>(skip));
      if (top >= 0 && static_cast<size_t>(top) < r.rows.size())
        r.rows.resize(static_cast<size_t>(top));
    }
  }
}

std::shared_ptr<TRowReferences> RunByReference(TQueryPlan& plan, const TEvalContext* outer) {
  auto* select = dynamic_cast<SelectPlan*>(&plan);
  // References are produced only for a table-expression root with no DISTINCT, TOP, filter, row
  // limit or computed item; otherwise null is returned.
  if (!select || select->distinct || select->top >= 0 || select->topStart > 1) return nullptr;
  auto* expr = dynamic_cast<TTarnAOTableExpr*>(select->root.get());
  if (!expr || expr->Filtered() || expr->RowLimit() >= 0 || !expr->Input()) return nullptr;
  std::vector<int> outputColumns;
  for (const auto& item : expr->Items()) {
    if (item.sourceColumn < 0) return nullptr;
    outputColumns.push_back(item.sourceColumn);
  }
  // ORDER BY names output columns; the references sort by the input columns they copy.
  std::vector<int> orderColumns;
  for (int c : select->orderColumns) {
    // Each sort position maps from an output column to the input column it copies; a position out
    // of range gives up.
    if (c < 0 || size_t(c) >= outputColumns.size()) return nullptr;
    orderColumns.push_back(outputColumns[size_t(c)]);
  }
  return ReferenceRows(*expr->Input(), outputColumns, orderColumns, select->descending, outer,
                       *select->env->fs);
}

// Accepts one table, with no join, GROUP BY, HAVING or INTO, select items that are only * or
// fields, and a WHERE without sub-queries or aggregates; BuildLive checks the rest.
bool IsPlainSingleTableSelect(const TSetQuery& query) {
  if (!query.IsSelect()) return false;
  const TSelectStatement& s = *query.select;
  if (s.from.size() != 1 || s.from[0]->IsJoin() || !s.groupBy.empty() || s.having || s.hasInto)
    return false;
  for (const auto& item : s.items) {
    if (item.allColumns) continue;
    if (!dynamic_cast<TTarnTblExprNodeField*>(item.expression.get())) return false;
  }
  if (s.where && (s.where->ContainsSubQuery() || s.where->ContainsAggregate())) return false;
  return true;
}

bool TSelectPlanner::PlanLive(const TSetQuery& query, const std::vector<TColumn>& base,
                              TLiveSelectPlan& out) {
  // out is reset first so nothing from a previous plan stays in it.
  out = TLiveSelectPlan{};
  if (!IsPlainSingleTableSelect(query)) return false;
  SelectBuilder b(env_, this, nullptr, nullptr);
  return b.BuildLive(*query.select, base, out);
}

std::unique_ptr<TQueryPlan> TSelectPlanner::Plan(const TSetQuery& query, const TBindScope* outer,
                                                 TTarnTblExprNodeSubQuery* owner) {
  if (query.IsSelect()) {
    SelectBuilder b(env_, this, outer, owner);
    return b.Build(*query.select);
  }
  auto u = std::make_unique<TTarnAOUnion>();
  u->env = env_;
  u->left = Plan(*query.left, outer, owner);
  u->right = Plan(*query.right, outer, owner);
  u->op = query.op;
  u->all = query.all;
  const auto& lc = u->left->Columns();
  const auto& rc = u->right->Columns();
  // Only UNION ALL neither sorts nor compares rows, so only it may pair columns that cannot be
  // ordered.
  bool needsOrder = query.op != TSetOpKind::soUnion || !query.all;
  auto keep = [&](int a, int b) {
    if (!SameKind(lc[a].type, rc[b].type)) return false;
    if (needsOrder && !Orderable(lc[a].type)) return false;
    return true;
  };
  // CORRESPONDING BY pairs the listed names, taking the first match on each side. CORRESPONDING
  // pairs each left column with the first right column of the same name, and plain set operations
  // pair by position up to the shorter side. In every mode a pair of mismatched kinds, or of an
  // unorderable type when ordering is needed, is dropped.
  if (query.corresponding && !query.correspondingBy.empty()) {
    for (const auto& n : query.correspondingBy) {
      int a = -1, b = -1;
      for (size_t k = 0; k < lc.size(); ++k)
        if (a < 0 && CompareTextIgnoringCase(lc[k].name, n) == 0) a = static_cast<int>(k);
      for (size_t k = 0; k < rc.size(); ++k)
        if (b < 0 && CompareTextIgnoringCase(rc[k].name, n) == 0) b = static_cast<int>(k);
      if (a >= 0 && b >= 0 && keep(a, b)) u->pairs.push_back({a, b});
    }
  } else if (query.corresponding) {
    for (size_t a = 0; a < lc.size(); ++a)
      for (size_t b = 0; b < rc.size(); ++b)
        if (CompareTextIgnoringCase(lc[a].name, rc[b].name) == 0 &&
            keep(static_cast<int>(a), static_cast<int>(b))) {
          u->pairs.push_back({static_cast<int>(a), static_cast<int>(b)});
          break;
        }
  } else {
    for (size_t k = 0; k < std::min(lc.size(), rc.size()); ++k)
      if (keep(static_cast<int>(k), static_cast<int>(k)))
        u->pairs.push_back({static_cast<int>(k), static_cast<int>(k)});
  }
  // If no pair is left, CORRESPONDING BY raises 37 and the other forms raise 36.
  if (u->pairs.empty()) RaiseNative(query.corresponding && !query.correspondingBy.empty() ? 37 : 36,
                                    {int64_t(0)});
  // The output columns take the left input's descriptions.
  for (auto [a, b] : u->pairs) u->columns.push_back(lc[a]);
  for (const auto& sort : query.orderBy) {
    u->orderColumns.push_back(FindSortColumn(u->columns, sort));
    u->descending.push_back(sort.descending);
  }
  return u;
}

}  // namespace ll::sql
