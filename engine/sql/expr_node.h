// The expression tree: nodes parsed from conditions and values, bound to the columns of their
// query level, then evaluated row by row.
//
// A node has an operator code, child nodes and these operations: evaluate for a row, result type
// (known after binding), whether it is an aggregate, reset and accumulate (aggregates), describe
// as text, and collect the fields it uses. Null handling: comparisons with a null operand give
// UNKNOWN (a null Boolean); AND is false when any operand is false, else UNKNOWN when any is;
// OR is true when any operand is true, else UNKNOWN when any is; IS tests never give UNKNOWN.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/sql/relation.h"

namespace ll::sql {

// Operator codes; their names appear in messages.
enum TOperatorCode : int {
  opEQ = 0, opNE, opGT, opLT, opGE, opLE, opNOT, opAND, opOR, opLIKE, opNOTLIKE, opISNULL,
  opISNOTNULL, opPLUS, opMINUS, opMUL, opDIV, opCONCAT, opUPPER, opLOWER, opTRIM, opLTRIM,
  opRTRIM, opSUM, opAVG, opMIN, opMAX, opCOUNT, opCOUNTSTAR, opUNKNOWN,
};
const char* OperatorName(int op);

struct TSetQuery;  // syntax.h
class TTarnTblExprNode;
using TExprPtr = std::unique_ptr<TTarnTblExprNode>;

// A prepared query that can run many times (once per outer row when correlated).
class TQueryPlan {
 public:
  virtual ~TQueryPlan() = default;
  virtual const std::vector<TColumn>& Columns() const = 0;
  virtual TRelation Run(const TEvalContext* outer) = 0;
};

class TQueryPlanner {
 public:
  virtual ~TQueryPlanner() = default;
  virtual std::unique_ptr<TQueryPlan> Plan(const TSetQuery& query, const TBindScope* outer,
                                           class TTarnTblExprNodeSubQuery* owner) = 0;
};

struct TBindContext {
  const TBindScope* scope = nullptr;
  TExecEnv* env = nullptr;
  TQueryPlanner* planner = nullptr;
};

class TTarnTblExprNode {
 public:
  explicit TTarnTblExprNode(int op = opUNKNOWN) : op_(op) {}
  virtual ~TTarnTblExprNode() = default;

  virtual TTarnValue Evaluate(const TEvalContext& ctx) = 0;
  virtual TFieldType ResultType() const { return type_; }
  virtual bool IsAggregate() const { return false; }
  virtual void Reset() {}
  virtual void Accumulate(const TEvalContext& ctx) {}
  virtual std::string Describe() const = 0;
  virtual void CollectFields(std::vector<class TTarnTblExprNodeField*>& out);
  // Resolves fields and computes the result type; raises type errors.
  virtual void Bind(TBindContext& bc);

  int Op() const { return op_; }
  int ResultSize() const { return size_; }
  std::vector<TExprPtr>& Children() { return children_; }
  void AddChild(TExprPtr child) { children_.push_back(std::move(child)); }
  // Whether an aggregate occurs in this tree (sub-queries excluded).
  bool ContainsAggregate() const;
  // Whether a sub-query occurs in this tree.
  virtual bool ContainsSubQuery() const;
  void SetPosition(int line, int column) {
    line_ = line;
    column_ = column;
  }
  // Where the node's text starts (0 when the parser gave no position).
  int Line() const { return line_; }
  int Column() const { return column_; }
  // Every aggregate node in this tree (sub-queries excluded).
  void CollectAggregates(std::vector<TTarnTblExprNode*>& out);

 protected:
  int op_;
  std::vector<TExprPtr> children_;
  TFieldType type_ = TFieldType::ftUnknown;
  int size_ = 0;
  int line_ = 0, column_ = 0;
};

class TTarnTblExprNodeConst : public TTarnTblExprNode {
 public:
  explicit TTarnTblExprNodeConst(TTarnValue v) : value_(std::move(v)) {
    type_ = value_.type;
    size_ = static_cast<int>(value_.s.size());
  }
  TTarnValue Evaluate(const TEvalContext&) override { return value_; }
  std::string Describe() const override;
  void Bind(TBindContext&) override {}
  const TTarnValue& Value() const { return value_; }
  // Gives the literal another value of the same type (a prepared statement's new parameter
  // value).
  void SetValue(TTarnValue v) {
    value_ = std::move(v);
    size_ = static_cast<int>(value_.s.size());
  }
  std::string blobParameter;  // set when the literal stands for a blob parameter

 private:
  TTarnValue value_;
};

class TTarnTblExprNodeField : public TTarnTblExprNode {
 public:
  TTarnTblExprNodeField(std::string prefix, std::string name)
      : prefix_(std::move(prefix)), name_(std::move(name)) {}
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void CollectFields(std::vector<TTarnTblExprNodeField*>& out) override { out.push_back(this); }
  void Bind(TBindContext& bc) override;
  const std::string& Prefix() const { return prefix_; }
  const std::string& Name() const { return name_; }
  int Depth() const { return depth_; }
  int Index() const { return index_; }

 private:
  std::string prefix_, name_;
  int depth_ = 0, index_ = -1;
};

// Finds a column in a scope chain: depth 0 is the scope itself. Raises native error 1052
// (not found) or 1054 (ambiguous).
void ResolveColumn(const TBindScope* scope, const std::string& prefix, const std::string& name,
                   int& depth, int& index);

class TTarnTblExprNodeArithmetic : public TTarnTblExprNode {
 public:
  // opPLUS: signed terms (ops_ holds opPLUS / opMINUS per child); opMUL: factors (opMUL /
  // opDIV per child); opMINUS with one child: negation; opCONCAT: concatenation.
  explicit TTarnTblExprNodeArithmetic(int op) : TTarnTblExprNode(op) {}
  void AddTerm(int termOp, TExprPtr child) {
    ops_.push_back(termOp);
    AddChild(std::move(child));
  }
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  std::vector<int> ops_;
};

class TTarnTblExprNodeComparison : public TTarnTblExprNode {
 public:
  explicit TTarnTblExprNodeComparison(int op) : TTarnTblExprNode(op) {}
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;
};

class TTarnTblExprNodeBoolean : public TTarnTblExprNode {
 public:
  enum Test { kNone, kIsTrue, kIsFalse, kIsUnknown, kBetween, kInList };
  explicit TTarnTblExprNodeBoolean(int op, Test test = kNone, bool negated = false)
      : TTarnTblExprNode(op), test_(test), negated_(negated) {}
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  Test test_;
  bool negated_;
};

class TTarnTblExprNodeStringFunction : public TTarnTblExprNode {
 public:
  enum Kind { kUpper, kLower, kTrim, kLTrim, kRTrim, kSubstring, kLength, kPos };
  explicit TTarnTblExprNodeStringFunction(Kind kind);
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  Kind kind_;
};

// One element of a TODATE / TOSTRING format: an element number into the element table, or
// literal text (element -1).
struct TDateFormatElement {
  int element = -1;
  std::string literal;
};
std::vector<TDateFormatElement> ParseDateFormat(const std::string& format);
std::string FormatWithElements(const std::vector<TDateFormatElement>& elements, double dateTime,
                               const TSqlFormatSettings& fs);
double ReadWithElements(const std::vector<TDateFormatElement>& elements, const std::string& text);
int ElementsWidth(const std::vector<TDateFormatElement>& elements);

class TTarnTblExprNodeDateFunction : public TTarnTblExprNode {
 public:
  enum Kind { kNow, kCurrentDate, kCurrentTime, kToDate, kToString };
  TTarnTblExprNodeDateFunction(Kind kind, std::string format = {});
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  Kind kind_;
  std::string format_;
  std::vector<TDateFormatElement> elements_;
};

class TTarnTblExprNodeSystem : public TTarnTblExprNode {
 public:
  explicit TTarnTblExprNodeSystem(TTableLocation table) : table_(std::move(table)) {}
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  TTableLocation table_;
};

class TTarnTblExprNodeCast : public TTarnTblExprNode {
 public:
  TTarnTblExprNodeCast(TFieldType target, int size) : target_(target), targetSize_(size) {}
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  TFieldType target_;
  int targetSize_;
};

class TTarnTblExprNodeAggregated : public TTarnTblExprNode {
 public:
  TTarnTblExprNodeAggregated(int op, bool distinct) : TTarnTblExprNode(op), distinct_(distinct) {}
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  bool IsAggregate() const override { return true; }
  void Reset() override;
  void Accumulate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  bool distinct_;
  const TSqlFormatSettings* fs_ = nullptr;
  int64_t count_ = 0;
  int64_t intSum_ = 0;
  double floatSum_ = 0;
  bool intOverflow_ = false;
  TTarnValue best_;
  std::vector<TTarnValue> seen_;  // sorted, for DISTINCT
};

// A scalar sub-query; IN and EXISTS derive from it.
class TTarnTblExprNodeSubQuery : public TTarnTblExprNode {
 public:
  explicit TTarnTblExprNodeSubQuery(std::unique_ptr<TSetQuery> query);
  ~TTarnTblExprNodeSubQuery() override;
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;
  bool ContainsSubQuery() const override { return true; }
  void CollectFields(std::vector<TTarnTblExprNodeField*>& out) override;
  void MarkCorrelated() { correlated_ = true; }

 protected:
  // Runs the query for the current row (once when it is not correlated).
  const TRelation& Rows(const TEvalContext& ctx);
  std::unique_ptr<TSetQuery> query_;
  std::unique_ptr<TQueryPlan> plan_;
  bool correlated_ = false;
  bool cached_ = false;
  TRelation cache_;
};

class TTarnTblExprNodeSubQueryIN : public TTarnTblExprNodeSubQuery {
 public:
  TTarnTblExprNodeSubQueryIN(TExprPtr value, std::unique_ptr<TSetQuery> query, bool negated);
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;
  void CollectFields(std::vector<TTarnTblExprNodeField*>& out) override;

 private:
  bool negated_;
};

class TTarnTblExprNodeSubQueryExists : public TTarnTblExprNodeSubQuery {
 public:
  TTarnTblExprNodeSubQueryExists(std::unique_ptr<TSetQuery> query, bool negated);
  TTarnValue Evaluate(const TEvalContext& ctx) override;
  std::string Describe() const override;
  void Bind(TBindContext& bc) override;

 private:
  bool negated_;
};

// True when a condition's value keeps a row (true, not false or UNKNOWN).
inline bool IsTrue(const TTarnValue& v) { return !v.isNull && v.i != 0; }

// Appends the terms of a condition's top-level AND (the condition itself when it is no AND;
// nothing for null) to `out`.
void SplitConjuncts(TTarnTblExprNode* condition, std::vector<TTarnTblExprNode*>& out);

}  // namespace ll::sql
