// Expressions of report templates: what a memo writes between brackets, a group condition, a
// bar code's or check box's value.
//
//   DB_Invoice."Number"      a field of a report dataset (DB_Invoice.Number when the name is
//                            one word)
//   "Grand Total", PAGE#     a variable: the value-request callback, then the global
//                            variables, then the engine's own (PAGE#, TOTALPAGES, LINE#, DATE)
//   1.5  'text'              literals
//   + - * /  = <> < > <= >=  and or not   arithmetic (amounts stay exact), comparison, logic
//   SUM(e [, 'group'|'page'|'report'])  COUNT()  AVG(e)  MIN(e)  MAX(e)   aggregates over the
//                            master data records printed so far in that scope
//   IF(c, a, b)  FORMATFLOAT('0.00', v)  FORMATDATE('dd/mm/yyyy', v)  FORMATCURR(v)  STR(v)
//   UPPER(s)  LOWER(s)  TRIM(s)
//
// A bracket whose whole content is a variable's name ([0 Days]) reads that variable, so names
// with blanks need no quotes there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/db/variant.h"

namespace ll::report {

// A name or syntax the report cannot evaluate; the text names what is missing.
class EReportError : public Exception {
 public:
  explicit EReportError(const std::string& message) : Exception(message) {}
};

enum class TfrAggregateScope { Default, Group, Page, Report };

struct TfrExprNode {
  enum Kind { Literal, Field, Variable, Unary, Binary, Call, Aggregate } kind = Literal;
  TVariant value;            // Literal
  std::string name;          // Field: dataset; Variable: name; Call/Aggregate: upper-case name
  std::string field;         // Field: field name
  std::string op;            // Unary and Binary operators
  std::vector<std::unique_ptr<TfrExprNode>> args;
  TfrAggregateScope scope = TfrAggregateScope::Default;
  int aggregateId = -1;      // assigned by the engine
  int fieldSlot = -1;        // Field: the engine's resolved dataset and column, when it has one
};

// What evaluation asks of the report.
class TfrValueSource {
 public:
  virtual ~TfrValueSource() = default;
  virtual TVariant FieldValue(const std::string& dataSet, const std::string& field) = 0;
  // A field node; a source that resolved the node's dataset and field beforehand answers
  // without looking them up by name.
  virtual TVariant FieldValue(const TfrExprNode& node) { return FieldValue(node.name, node.field); }
  // False when no such variable exists.
  virtual bool VariableValue(const std::string& name, TVariant& value) = 0;
  virtual TVariant AggregateValue(const TfrExprNode& node) = 0;
};

// Parses an expression; raises EReportError naming the expression and the fault.
std::unique_ptr<TfrExprNode> ParseExpression(std::string_view text);
TVariant Evaluate(const TfrExprNode& node, TfrValueSource& source);

// Visits every node, parents first.
template <typename F>
void VisitNodes(TfrExprNode& node, F&& f) {
  f(node);
  for (auto& a : node.args) VisitNodes(*a, f);
}

// Memo text split into literal runs and bracketed expressions.
struct TfrMemoPart {
  bool isExpression = false;
  std::string text;                   // the literal, or the bracket's content
  std::unique_ptr<TfrExprNode> expr;  // parsed on first use; null while a variable name
  bool parsed = false;
};

// Splits a memo line; an unmatched "[" is literal text.
std::vector<TfrMemoPart> SplitMemoLine(std::string_view line);

// Arithmetic shared with the aggregates.
TVariant AddValues(const TVariant& a, const TVariant& b);
int CompareValues(const TVariant& a, const TVariant& b);
bool IsNumeric(const TVariant& v);
bool Truthy(const TVariant& v);

}  // namespace ll::report
