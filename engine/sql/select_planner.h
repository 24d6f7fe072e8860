// Turns a parsed query into a tree of relational operators and runs it, or, for a plain
// single-table select, into the plan of a live cursor over its base table (live_select.h).
//
// FROM references become table operators joined from left to right (for a comma list, WHERE
// equalities between the tree so far and the next table become the join keys). WHERE is split at
// its top-level AND and each part is pushed down to the lowest operator holding all its fields,
// never into the null-supplying side of an outer join. Grouping, the select list, DISTINCT,
// ORDER BY (on output columns) and TOP follow; set operations pair the columns of their operands.
#pragma once

#include <memory>

#include "engine/sql/operators.h"

namespace ll::sql {

// A plain single-table select as a live cursor shows it: the WHERE, select list and ORDER BY
// bound and resolved exactly as the materialised plan binds and resolves them, over the base
// table's columns.
struct TLiveSelectPlan {
  std::vector<TTarnTblExprNode*> conjuncts;  // the WHERE's top-level parts, bound
  std::vector<std::vector<int>> used;        // per conjunct, the base columns it reads
  std::vector<int> source;                   // per output column, the base column it shows
  std::vector<TColumn> output;               // the output columns under their unique names
  std::vector<int> orderColumns;             // ORDER BY, as base columns
  std::vector<bool> descending;
  bool distinct = false;
  int64_t top = -1, topStart = -1;
};

// Whether `query` has the shape of a plain single-table select: one table, no join, grouping,
// HAVING, INTO, sub-query or aggregate in the WHERE, and only fields (or *) in the select list.
bool IsPlainSingleTableSelect(const TSetQuery& query);

class TSelectPlanner : public TQueryPlanner {
 public:
  explicit TSelectPlanner(TExecEnv* env) : env_(env) {}
  std::unique_ptr<TQueryPlan> Plan(const TSetQuery& query, const TBindScope* outer,
                                   TTarnTblExprNodeSubQuery* owner) override;
  // The live plan of `query` over its one table, whose columns are `base`: true when it is a
  // plain single-table select whose select list shows each of its fields once. False, or an
  // error raised, leaves it to be materialised (Plan), which raises the errors of a query in
  // error. Which indexes the cursor runs in is the live cursor's to find (live_select.h).
  bool PlanLive(const TSetQuery& query, const std::vector<TColumn>& base, TLiveSelectPlan& out);

 private:
  TExecEnv* env_;
};

// Runs a plan for references to the rows of its result instead of the rows (row_references.h),
// where the query allows: a SELECT of plain columns (or *) over one stored table or a chain of
// joins on equal keys (see ReferenceRows), with or without WHERE conditions on single tables and
// ORDER BY, without grouping, DISTINCT or TOP. nullptr for any other query, which has not run.
std::shared_ptr<TRowReferences> RunByReference(TQueryPlan& plan, const TEvalContext* outer);

// Output column names: the alias, else the field's name, else "EXPR" and a number; a name equal
// (ignoring case) to an earlier one gets "_1", then further counters while it still clashes.
void MakeColumnNamesUnique(std::vector<TColumn>& columns);

// Applies DISTINCT (all columns), ORDER BY and the TOP window to a result.
void ApplyCursorOptions(TRelation& r, bool distinct, const std::vector<int>& orderColumns,
                        const std::vector<bool>& descending, int64_t top, int64_t topStart,
                        const TSqlFormatSettings& fs);

// Finds a sort column among output columns (native error 1051 when it is not there).
int FindSortColumn(const std::vector<TColumn>& columns, const TTarnTblSortSpecification& sort);

}  // namespace ll::sql
