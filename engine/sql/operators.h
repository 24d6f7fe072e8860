// The relational operators a SELECT becomes. Each operator produces a materialised relation
// and knows its output columns and which input each came from.
//
//   TTarnAOTable      one stored table, with the conditions pushed down onto it
//   TTarnAOJoin       cross, inner, left, right or full join of two inputs: equal join keys
//                     are matched by ordering both inputs (stably) and merging, left rows in key
//                     order each followed by their matches; other ON conditions are checked on
//                     each joined row
//   TTarnAOGroupBy    groups its input by fields and computes the select list with aggregates
//   TTarnAOTableExpr  computes the select list over its input
//   TTarnAOUnion      UNION, EXCEPT and INTERSECT of two queries (see select_planner.h)
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sql/expr_node.h"
#include "engine/sql/row_references.h"
#include "engine/sql/syntax.h"

namespace ll::sql {

class TTarnAO {
 public:
  virtual ~TTarnAO() = default;
  const std::vector<TColumn>& Columns() const { return columns_; }
  virtual TRelation Execute(const TEvalContext* outer) = 0;
  // Conditions evaluated on this operator's rows (not owned).
  void AddFilter(TTarnTblExprNode* condition) { filters_.push_back(condition); }
  bool Filtered() const { return !filters_.empty(); }

 protected:
  bool PassesFilters(const TRow& row, const TEvalContext* outer) const;
  std::vector<TColumn> columns_;
  std::vector<TTarnTblExprNode*> filters_;
  TExecEnv* env_ = nullptr;
};

class TTarnAOTable : public TTarnAO {
 public:
  TTarnAOTable(TExecEnv* env, const TTarnTblTableReference& ref);
  TRelation Execute(const TEvalContext* outer) override;
  const std::string& Alias() const { return alias_; }
  // Limits the columns read into result rows to `needed` (per column; the others are not read
  // and their values mean nothing), for an operator above that reads no others. The conditions
  // on this table still see every column they use.
  void KeepOnly(std::vector<bool> needed) { keep_ = std::move(needed); }
  // Passes each row that meets the conditions to `sink`, in table order. The row is reused for
  // the next one: the sink may move values (or the whole row) out of it.
  void Scan(const TEvalContext* outer, const std::function<void(TRow&)>& sink);
  // The same, with each row's record number.
  void ScanRecords(const TEvalContext* outer, const std::function<void(int64_t, TRow&)>& sink);
  const std::shared_ptr<ITableSource>& Source() const { return source_; }

 private:
  std::shared_ptr<ITableSource> source_;
  std::string alias_;
  std::vector<bool> keep_;  // empty: every column
};

class TTarnAOJoin : public TTarnAO {
 public:
  TTarnAOJoin(TExecEnv* env, std::unique_ptr<TTarnAO> left, std::unique_ptr<TTarnAO> right,
              TJoinKind kind);
  TRelation Execute(const TEvalContext* outer) override;
  void AddKeyPair(int leftColumn, int rightColumn) { keys_.push_back({leftColumn, rightColumn}); }
  void SetResidual(TTarnTblExprNode* condition) { residual_.push_back(condition); }
  // Hides the right copy of a USING / NATURAL column from unqualified names.
  void HideRightColumn(int rightColumn);
  TTarnAO* Left() const { return left_.get(); }
  TTarnAO* Right() const { return right_.get(); }
  TJoinKind Kind() const { return kind_; }

 private:
  friend std::shared_ptr<TRowReferences> ReferenceRows(TTarnAO&, const std::vector<int>&,
                                                       const std::vector<int>&,
                                                       const std::vector<bool>&,
                                                       const TEvalContext*,
                                                       const TSqlFormatSettings&);
  // Which rows of its inputs each joined row is made of (join_operator.cc).
  struct TTuples;
  // Whether the joined rows can be worked out as tuples of input rows: equal keys and no
  // condition to evaluate on a joined row.
  bool TupleJoin() const { return !keys_.empty() && residual_.empty() && filters_.empty(); }
  // The tuples of this join; a left input that joins the same way contributes its own tuples, so
  // a chain of joins builds each result row once.
  void Collect(const TEvalContext* outer, TTuples& t);
  // The joined rows of `t`, whose input rows it uses up.
  TRelation Build(TTuples& t);

  std::unique_ptr<TTarnAO> left_, right_;
  TJoinKind kind_;
  std::vector<std::pair<int, int>> keys_;
  std::vector<TTarnTblExprNode*> residual_;
};

// One output column of a select list.
struct TOutputItem {
  TTarnTblExprNode* expression = nullptr;  // not owned
  int sourceColumn = -1;                   // plain copy of an input column
};

class TTarnAOTableExpr : public TTarnAO {
 public:
  TTarnAOTableExpr(TExecEnv* env, std::unique_ptr<TTarnAO> input, std::vector<TOutputItem> items,
                   std::vector<TColumn> columns, int64_t rowLimit);
  TRelation Execute(const TEvalContext* outer) override;
  TTarnAO* Input() const { return input_.get(); }
  const std::vector<TOutputItem>& Items() const { return items_; }
  int64_t RowLimit() const { return rowLimit_; }

 private:
  std::unique_ptr<TTarnAO> input_;
  std::vector<TOutputItem> items_;
  int64_t rowLimit_;
};

class TTarnAOGroupBy : public TTarnAO {
 public:
  TTarnAOGroupBy(TExecEnv* env, std::unique_ptr<TTarnAO> input, std::vector<int> groupColumns,
                 std::vector<TOutputItem> items, std::vector<TColumn> columns,
                 TTarnTblExprNode* having, std::vector<TTarnTblExprNode*> aggregates);
  TRelation Execute(const TEvalContext* outer) override;

 private:
  // Adds the output row of a finished group whose rows' values `first` holds (aggregates
  // already accumulated), unless HAVING refuses it.
  void FinishGroup(const TRow& first, const TEvalContext* outer, TRelation& out);
  // Grouping over a stored table that reads only the columns `read` (ascending).
  TRelation GroupNarrow(TTarnAOTable& table, const std::vector<int>& read,
                        const TEvalContext* outer);

  std::unique_ptr<TTarnAO> input_;
  std::vector<int> groupColumns_;
  std::vector<TOutputItem> items_;
  TTarnTblExprNode* having_;
  std::vector<TTarnTblExprNode*> aggregates_;
};

// Runs `tree` for references to its rows instead of the rows (see row_references.h), where it is
// a stored table or a chain of joins on equal keys without conditions on joined rows (see
// TTarnAOJoin) whose inputs are stored tables: of each table only the columns the joins and the
// order need are read. The result has one column per entry of `outputColumns` (columns of the
// tree) and its rows are those Execute gives, ordered by `orderColumns` as SortRows orders them
// (errors 25 and 28 alike). nullptr when the tree has another shape; nothing has run then.
std::shared_ptr<TRowReferences> ReferenceRows(TTarnAO& tree, const std::vector<int>& outputColumns,
                                              const std::vector<int>& orderColumns,
                                              const std::vector<bool>& descending,
                                              const TEvalContext* outer,
                                              const TSqlFormatSettings& fs);

// Candidate records for conditions that must all hold on one stored table's rows (bound to its
// columns, depth 0): among the top-level conditions `field op constant` that an index can
// answer (see index_probe.h), the one that narrows most. The result is a superset of the rows
// for which the conditions hold, in table order: callers still evaluate every condition on each
// candidate, so null and type semantics stay those of the evaluator. nullopt: no condition can
// use an index (or every one would leave more than a quarter of the table); scan.
std::optional<std::vector<int64_t>> CandidateRecords(
    const ITableSource& source, const std::vector<TTarnTblExprNode*>& conditions, TExecEnv& env);

// Appends the top-level AND operands of `e` (e itself when it is no AND) to `out`.
void SplitAnd(TTarnTblExprNode* e, std::vector<TTarnTblExprNode*>& out);

// Sorts rows by key columns (stable), raising native error `code25`/`code28` in place of 25
// and 28 when values cannot be compared.
void SortRows(std::vector<TRow>& rows, const std::vector<int>& columns,
              const std::vector<bool>& descending, const TSqlFormatSettings& fs, int code25,
              int code28);
// Removes rows equal (nulls equal) to an earlier row in the given columns, keeping order.
void RemoveDuplicates(std::vector<TRow>& rows, const std::vector<int>& columns,
                      const TSqlFormatSettings& fs, int code25, int code28);

}  // namespace ll::sql
