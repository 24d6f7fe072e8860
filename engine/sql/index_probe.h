// Narrowing a condition through an index.
//
// A top-level conjunct of a WHERE of the form `field op constant` (=, <, <=, >, >=, BETWEEN,
// IS NULL; the constant on either side) can be answered by an index whose first key field is
// that field: the constant becomes a key image of the stored field, and a binary search gives
// the run of index positions that can hold matching records.
//
// The index only narrows. The records it returns are a superset of those for which the SQL
// comparison is true (bounds are taken inclusively, and nulls before a "<" bound are included),
// so the caller still evaluates the whole condition on each of them and the dialect's null and
// conversion rules decide. An index is used only where its order agrees with the SQL comparison
// of the field and the constant in their common type:
//   - integer fields (and the id column) against numbers: integral bounds, clamped to the
//     field's range (2.5 probes 2 ..= 3);
//   - float fields against numbers; currency fields against numbers (one ten-thousandth either
//     side, since stored values are read back rounded to four places);
//   - date, time and date-time fields against date texts (converted with the query's date
//     formats, as the comparison converts them) or date values;
//   - Boolean fields against TRUE / FALSE;
//   - string and wide-string fields against values compared as text, for equality only (the
//     dialect orders text by the locale, the index by code, so only equal keys agree);
//   - IS NULL on integer, float, currency and Boolean fields (a date of day zero and an empty
//     string read as null without being stored as null, so those are scanned).
// Anything else answers "no index" and the caller scans.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/sql/expr_node.h"

namespace ll {
class TTarnDataManager;
}

namespace ll::sql {

enum class TProbeOp { poEqual, poLess, poLessEqual, poGreater, poGreaterEqual, poBetween, poIsNull };

// One conjunct as an index can see it.
struct TIndexProbe {
  int column = -1;  // the table's column (FieldDefs order: stored fields, then the id column)
  TProbeOp op = TProbeOp::poEqual;
  TTarnValue value;  // the constant; the lower bound of BETWEEN
  TTarnValue high;   // the upper bound of BETWEEN
  // The literals `value` and `high` were read from, where the constants are plain literals
  // (null otherwise): the same conjunct with new literal values is this probe with their values.
  const TTarnTblExprNodeConst* valueLiteral = nullptr;
  const TTarnTblExprNodeConst* highLiteral = nullptr;
};

// A run of positions [first, last) of index `indexNo`.
struct TProbeRange {
  int indexNo = -1;
  int first = 0;
  int last = 0;
  int Size() const { return last - first; }
};

// `conjunct` (bound to the columns of one table, depth 0) as a probe, or nullopt when it is not
// `field op constant`. NOT BETWEEN, IN and LIKE are not probes. A constant may be any subtree
// without fields, sub-queries or aggregates (a literal, a parameter, -5); it is evaluated in
// `ctx` (the statement's environment), as the condition itself will be.
std::optional<TIndexProbe> AnalyseConjunct(TTarnTblExprNode* conjunct, const TEvalContext& ctx);

// The probes among the top-level conjuncts of `where` (split at its top-level AND).
std::vector<TIndexProbe> AnalyseCondition(TTarnTblExprNode* where, const TEvalContext& ctx);

// The stored field number of table column `column` (-1 for the visible id column), or nullopt
// when the table has no such column.
std::optional<int> StoredFieldOfColumn(const ll::TTarnDataManager& dm, int column);

// The index positions that can hold records of stored field `field` (-1: the id column)
// satisfying `field op value` (BETWEEN: value .. high). nullopt when no index fits or the value
// does not convert exactly for this field; a null constant gives an empty run (no comparison
// with null is true).
std::optional<TProbeRange> ProbeRange(ll::TTarnDataManager& dm, int field, TProbeOp op,
                                      const TTarnValue& value, const TTarnValue& high,
                                      const TSqlFormatSettings& fs);

// The physical record numbers of a run, in the index's order.
std::vector<int32_t> RangeRecords(ll::TTarnDataManager& dm, const TProbeRange& range);

// The candidate records of the narrowest probe that an index can answer, in that index's order,
// with the index number; nullopt when none can.
struct TCandidateRecords {
  std::vector<int32_t> records;
  int indexNo = -1;
};
std::optional<TCandidateRecords> NarrowestCandidates(ll::TTarnDataManager& dm,
                                                     const std::vector<TIndexProbe>& probes,
                                                     const TSqlFormatSettings& fs);

// Equality lookups (joins, point queries): the records whose field may equal `value`, in index
// order; nullopt when an index cannot answer.
std::optional<std::vector<int32_t>> MatchingByIndex(ll::TTarnDataManager& dm, int field,
                                                    const TTarnValue& value,
                                                    const TSqlFormatSettings& fs);

}  // namespace ll::sql
