// Base, literal, field, arithmetic, comparison and Boolean nodes.
#include "engine/sql/expr_node.h"
#include "framework/core/text_match.h"

#include <cmath>

#include "engine/sql/native_errors.h"

namespace ll::sql {

using FT = TFieldType;

// Looks up an operator's text by using its code as an index into kNames, whose order follows
// TOperatorCode. Any code below 0 or above opUNKNOWN falls back to "unknown". For example, opPLUS
// (13) gives "+", while -1 or 40 gives "unknown".
const char* OperatorName(int op) {
  static const char* const kNames[] = {
      "=",   "<>",  ">",     "<",     ">=",    "<=",  "NOT", "AND", "OR",    "LIKE",
      "NOT LIKE", "IS NULL", "IS NOT NULL", "+", "-", "*", "/", "||", "UPPER", "LOWER",
      "TRIM", "LTRIM", "RTRIM", "SUM", "AVG", "MIN", "MAX", "COUNT", "COUNT(*)", "unknown"};
  if (op < 0 || op > opUNKNOWN) op = opUNKNOWN;
  return kNames[op];
}

// ---- base

void TTarnTblExprNode::CollectFields(std::vector<TTarnTblExprNodeField*>& out) {
  // Recurses through children_ only. Field nodes override this to append themselves, so the result
  // lists every field reachable through child links.
  for (auto& c : children_) c->CollectFields(out);
}

void TTarnTblExprNode::Bind(TBindContext& bc) {
  for (auto& c : children_) c->Bind(bc);
}

// The search follows children_ only and stops at the first aggregate it finds.
bool TTarnTblExprNode::ContainsAggregate() const {
  if (IsAggregate()) return true;
  for (const auto& c : children_)
    if (c->ContainsAggregate()) return true;
  return false;
}

bool TTarnTblExprNode::ContainsSubQuery() const {
  for (const auto& c : children_)
    if (c->ContainsSubQuery()) return true;
  return false;
}

// An aggregate is appended without visiting its children, so only outermost aggregates are listed;
// an aggregate nested in another's argument is not listed separately.
void TTarnTblExprNode::CollectAggregates(std::vector<TTarnTblExprNode*>& out) {
  if (IsAggregate()) {
    out.push_back(this);
    return;
  }
  for (auto& c : children_) c->CollectAggregates(out);
}

// ---- literal

std::string TTarnTblExprNodeConst::Describe() const {
  if (value_.isNull) return "NULL";
  if (IsTextType(value_.type)) return "'" + value_.s + "'";
  // A literal is a number, a text or a Boolean: no date setting shows in its text.
  return ValueText(value_, *DefaultSqlFormats());
}

// ---- field

void ResolveColumn(const TBindScope* scope, const std::string& prefix, const std::string& name,
                   int& depth, int& index) {
  // d counts every parent link walked, including scopes with no columns, so it matches the number
  // of outer steps Evaluate takes.
  int d = 0;
  for (const TBindScope* s = scope; s; s = s->parent, ++d) {
    if (!s->columns) continue;
    int found = -1;
    int count = 0;
    const auto& cols = *s->columns;
    for (size_t k = 0; k < cols.size(); ++k) {
      const TColumn& c = cols[k];
      // Names of other lengths never compare equal: the length is the cheap test.
      if (c.name.size() != name.size() || CompareTextIgnoringCase(c.name, name) != 0) continue;
      // An unqualified name skips columns marked hideUnqualified; a qualified name must match the
      // column's table (alias) or tableName.
      if (prefix.empty()) {
        if (c.hideUnqualified) continue;
      } else if (CompareTextIgnoringCase(c.table, prefix) != 0 &&
                 CompareTextIgnoringCase(c.tableName, prefix) != 0) {
        continue;
      }
      // Keeps the first match and counts all of them, so ambiguity can be detected after the loop.
      if (found < 0) found = static_cast<int>(k);
      ++count;
    }
    // Example: prefix "T" matches one column whose tableName is "T" and another whose table is
    // "T". The second pass keeps only alias matches, which leaves one column and settles the
    // ambiguity.
    if (count > 1) {
      // A table name that is also qualified by alias may match twice; the alias wins.
      if (!prefix.empty()) {
        int byAlias = -1, aliasCount = 0;
        for (size_t k = 0; k < cols.size(); ++k)
          if (CompareTextIgnoringCase(cols[k].name, name) == 0 &&
              CompareTextIgnoringCase(cols[k].table, prefix) == 0) {
            if (byAlias < 0) byAlias = static_cast<int>(k);
            ++aliasCount;
          }
        if (aliasCount == 1) found = byAlias, count = 1;
      }
      // A column that still matches more than once is reported as 1054, with the qualified name
      // when a prefix was given.
      if (count > 1) RaiseNative(1054, {prefix.empty() ? name : prefix + "." + name});
    }
    // The search stops at the nearest scope that has the column, so an inner column shadows an
    // outer one of the same name.
    if (found >= 0) {
      depth = d;
      index = found;
      // Every query level between here and the column's level reads an outer row.
      const TBindScope* t = scope;
      // With d = 2, the owners of scopes 0 and 1 are marked correlated, so their sub-queries rerun
      // for each outer row instead of being cached.
      for (int k = 0; k < d && t; ++k, t = t->parent)
        if (t->owner) t->owner->MarkCorrelated();
      return;
    }
  }
  // Reached only when no scope in the whole chain has the column.
  RaiseNative(1052, {prefix.empty() ? name : prefix + "." + name});
}

void TTarnTblExprNodeField::Bind(TBindContext& bc) {
  ResolveColumn(bc.scope, prefix_, name_, depth_, index_);
  const TBindScope* s = bc.scope;
  // Walks the same depth_ parents that ResolveColumn counted, so s is the scope where the column
  // was found.
  for (int k = 0; k < depth_; ++k) s = s->parent;
  type_ = (*s->columns)[index_].type;
  size_ = (*s->columns)[index_].size;
}

TTarnValue TTarnTblExprNodeField::Evaluate(const TEvalContext& ctx) {
  const TEvalContext* c = &ctx;
  // Steps out through one enclosing row context per bound depth, mirroring the scope chain used at
  // bind time.
  for (int k = 0; k < depth_ && c; ++k) c = c->outer;
  // A missing context or row, or an index outside the row, raises 1070 instead of reading past the
  // row.
  if (!c || !c->row || index_ < 0 || index_ >= static_cast<int>(c->row->size()))
    RaiseNative(1070);
  return (*c->row)[index_];
}

std::string TTarnTblExprNodeField::Describe() const {
  return prefix_.empty() ? name_ : prefix_ + "." + name_;
}

// ---- arithmetic

namespace {

// Accepts unknown types (so they can be resolved later) and every numeric kind, Boolean included.
bool IsArithmeticType(FT t) {
  FT k = ValueKind(t);
  return k == FT::ftUnknown || (IsNumericType(k) && k != FT::ftBoolean) || k == FT::ftBoolean;
}

// PLUS maps to 2089 and MUL to 2090; every other operator, such as MINUS, maps to 2091.
int ArithmeticErrorCode(int op) {
  switch (op) {
    case opPLUS: return 2089;
    case opMUL: return 2090;
    default: return 2091;
  }
}

}  // namespace

void TTarnTblExprNodeArithmetic::Bind(TBindContext& bc) {
  // Children are bound first so that their ResultType and ResultSize are known below.
  TTarnTblExprNode::Bind(bc);
  // Concatenation is wide-string if any child is, and its size adds each child's size counted as
  // at least 1. For example, sizes 10 and 0 give 11.
  if (op_ == opCONCAT) {
    FT t = FT::ftString;
    size_ = 0;
    for (auto& c : children_) {
      if (ValueKind(c->ResultType()) == FT::ftWideString) t = FT::ftWideString;
      size_ += std::max(c->ResultSize(), 1);
    }
    type_ = t;
    return;
  }
  FT t = FT::ftUnknown;
  for (size_t k = 0; k < children_.size(); ++k) {
    FT ct = children_[k]->ResultType();
    // The error names the term's own operator for sums and products; any other node reports "-".
    int opName = op_ == opPLUS ? ops_[k] : (op_ == opMUL ? ops_[k] : opMINUS);
    if (!IsArithmeticType(ct)) RaiseNative(ArithmeticErrorCode(op_), {std::string(OperatorName(opName))});
    // Unknown child types are skipped and do not decide the result type.
    if (ct == FT::ftUnknown) continue;
    if (t == FT::ftUnknown) {
      t = ValueKind(ct);
    } else {
      // A pair of types with no common type raises 25.
      FT common = CommonType(t, ct);
      if (common == FT::ftUnknown) RaiseNative(25);
      t = common;
    }
  }
  // Auto-increment and Boolean operands are computed as plain integers.
  if (t == FT::ftAutoInc) t = FT::ftInteger;
  if (t == FT::ftBoolean) t = FT::ftInteger;
  // Any division turns a product into a float, so 7 / 2 gives 3.5 even when both factors are
  // integers.
  if (op_ == opMUL) {
    for (int o : ops_)
      if (o == opDIV) t = FT::ftFloat;
  }
  // When every operand type was unknown, the result is a float.
  if (t == FT::ftUnknown) t = FT::ftFloat;
  type_ = t;
}

TTarnValue TTarnTblExprNodeArithmetic::Evaluate(const TEvalContext& ctx) {
  const TSqlFormatSettings& fs = *ctx.env->fs;
  // Concatenation yields null as soon as any part is null; otherwise each part is rendered as text
  // with the session's format settings.
  if (op_ == opCONCAT) {
    std::string out;
    for (auto& c : children_) {
      TTarnValue v = c->Evaluate(ctx);
      if (v.isNull) return TTarnValue::Null(type_);
      out += ValueText(v, fs);
    }
    return TTarnValue::String(std::move(out), type_);
  }
  bool integral = IsIntegerType(type_);
  int64_t iacc = 0;
  double facc = 0;
  for (size_t k = 0; k < children_.size(); ++k) {
    TTarnValue v = children_[k]->Evaluate(ctx);
    if (v.isNull) return TTarnValue::Null(type_);
    // Binding lets unknown types through, so a text value that turns up at run time is rejected
    // here.
    if (IsTextType(ValueKind(v.type)))
      RaiseNative(ArithmeticErrorCode(op_), {std::string(OperatorName(op_ == opMUL ? ops_[k] : op_))});
    // Negation always subtracts; sums and products use each term's own operator.
    int o = op_ == opMINUS ? opMINUS : ops_[k];
    if (integral) {
      int64_t x = v.i;
      // The first term seeds the accumulator. In a sum, a leading minus negates it, so "-a + b"
      // starts from -a and then adds b.
      if (k == 0 && op_ != opMINUS) {
        iacc = (op_ == opPLUS && o == opMINUS) ? -x : x;
        continue;
      }
      int64_t r = 0;
      bool overflow = false;
      switch (o) {
        case opPLUS: overflow = __builtin_add_overflow(iacc, x, &r); break;
        case opMINUS:
          // Negation computes 0 - x; it is never seeded, because op_ is opMINUS.
          overflow = op_ == opMINUS ? __builtin_sub_overflow(int64_t(0), x, &r)
                                    : __builtin_sub_overflow(iacc, x, &r);
          break;
        case opMUL: overflow = __builtin_mul_overflow(iacc, x, &r); break;
        default: break;
      }
      // A checked integer overflow throws instead of wrapping around.
      if (overflow) throw ll::Exception("Integer overflow");
      iacc = r;
    } else {
      double x = v.AsDouble();
      if (k == 0 && op_ != opMINUS) {
        facc = (op_ == opPLUS && o == opMINUS) ? -x : x;
        continue;
      }
      switch (o) {
        case opPLUS: facc += x; break;
        // For negation, the result is -x regardless of the accumulator.
        case opMINUS: facc = op_ == opMINUS ? -x : facc - x; break;
        case opMUL: facc *= x; break;
        case opDIV:
          // Division by zero gives null rather than an infinite or undefined number.
          if (x == 0) return TTarnValue::Null(type_);
          facc /= x;
          break;
        default: break;
      }
    }
  }
  if (integral) return TTarnValue::Integer(iacc, type_);
  // Currency is rounded to four decimals: 1.23456 becomes 12345.6 after scaling, rounds to 12346,
  // and ends as 1.2346.
  if (type_ == FT::ftCurrency) facc = std::round(facc * 10000.0) / 10000.0;
  return TTarnValue::Float(facc, type_);
}

std::string TTarnTblExprNodeArithmetic::Describe() const {
  // A one-child minus is printed as a prefix negation without parentheses.
  if (op_ == opMINUS && children_.size() == 1) return "-" + children_[0]->Describe();
  std::string s = "(";
  for (size_t k = 0; k < children_.size(); ++k) {
    if (op_ == opCONCAT) {
      if (k) s += " || ";
    } else if (k || ops_[k] == opMINUS) {
      s += std::string(" ") + OperatorName(ops_[k]) + " ";
    }
    s += children_[k]->Describe();
  }
  return s + ")";
}

// ---- comparison and NOT

void TTarnTblExprNodeComparison::Bind(TBindContext& bc) {
  // NOT has a single child; every other comparison has two, whose known types must share a common
  // type.
  TTarnTblExprNode::Bind(bc);
  type_ = FT::ftBoolean;
  if (op_ == opNOT) return;
  FT a = children_[0]->ResultType(), b = children_[1]->ResultType();
  if (a != FT::ftUnknown && b != FT::ftUnknown && CommonType(a, b) == FT::ftUnknown)
    RaiseNative(25);
}

TTarnValue TTarnTblExprNodeComparison::Evaluate(const TEvalContext& ctx) {
  if (op_ == opNOT) {
    TTarnValue v = children_[0]->Evaluate(ctx);
    if (v.isNull) return TTarnValue::Null(FT::ftBoolean);
    // NOT is true when the operand's integer is zero; a null operand stays UNKNOWN.
    return TTarnValue::Boolean(v.i == 0);
  }
  TTarnValue a = children_[0]->Evaluate(ctx);
  // The right operand is not evaluated when the left one is null.
  if (a.isNull) return TTarnValue::Null(FT::ftBoolean);
  TTarnValue b = children_[1]->Evaluate(ctx);
  if (b.isNull) return TTarnValue::Null(FT::ftBoolean);
  // The sign of CompareValues' three-way result decides each comparison.
  int c = CompareValues(a, b, *ctx.env->fs);
  bool r = false;
  switch (op_) {
    case opEQ: r = c == 0; break;
    case opNE: r = c != 0; break;
    case opGT: r = c > 0; break;
    case opLT: r = c < 0; break;
    case opGE: r = c >= 0; break;
    case opLE: r = c <= 0; break;
    default: break;
  }
  return TTarnValue::Boolean(r);
}

std::string TTarnTblExprNodeComparison::Describe() const {
  if (op_ == opNOT) return "NOT " + children_[0]->Describe();
  return children_[0]->Describe() + " " + OperatorName(op_) + " " + children_[1]->Describe();
}

// ---- Boolean connectives and tests

void TTarnTblExprNodeBoolean::Bind(TBindContext& bc) {
  TTarnTblExprNode::Bind(bc);
  type_ = FT::ftBoolean;
  if (op_ == opLIKE || op_ == opNOTLIKE) {
    for (auto& c : children_) {
      FT t = c->ResultType();
      // LIKE operands must be text unless their type is still unknown.
      if (t != FT::ftUnknown && !IsTextType(ValueKind(t))) RaiseNative(2114, {std::string("LIKE")});
    }
  }
  // Each later operand of BETWEEN or IN must share a common type with the first operand.
  if (test_ == kBetween || test_ == kInList) {
    FT a = children_[0]->ResultType();
    for (size_t k = 1; k < children_.size(); ++k) {
      FT b = children_[k]->ResultType();
      if (a != FT::ftUnknown && b != FT::ftUnknown && CommonType(a, b) == FT::ftUnknown)
        RaiseNative(25);
    }
  }
}

TTarnValue TTarnTblExprNodeBoolean::Evaluate(const TEvalContext& ctx) {
  const TSqlFormatSettings& fs = *ctx.env->fs;
  auto unknown = [] { return TTarnValue::Null(FT::ftBoolean); };
  if (test_ == kIsTrue || test_ == kIsFalse || test_ == kIsUnknown) {
    TTarnValue v = children_[0]->Evaluate(ctx);
    // IS tests never give UNKNOWN. For example, NULL IS NOT TRUE computes r = false, which is then
    // negated to true.
    bool r = test_ == kIsUnknown ? v.isNull
             : test_ == kIsTrue  ? (!v.isNull && v.i != 0)
                                 : (!v.isNull && v.i == 0);
    return TTarnValue::Boolean(negated_ ? !r : r);
  }
  if (test_ == kBetween) {
    TTarnValue x = children_[0]->Evaluate(ctx);
    TTarnValue lo = children_[1]->Evaluate(ctx);
    TTarnValue hi = children_[2]->Evaluate(ctx);
    // x >= lo AND x <= hi, with UNKNOWN for null operands.
    int geLo = -1, leHi = -1;  // -1 unknown, 0 false, 1 true
    // A false bound beats an unknown one. For x = 5, lo = NULL and hi = 3, leHi is 0, so the
    // result is false, not UNKNOWN.
    if (!x.isNull && !lo.isNull) geLo = CompareValues(x, lo, fs) >= 0;
    if (!x.isNull && !hi.isNull) leHi = CompareValues(x, hi, fs) <= 0;
    int r;
    if (geLo == 0 || leHi == 0) r = 0;
    else if (geLo < 0 || leHi < 0) r = -1;
    else r = 1;
    if (r < 0) return unknown();
    // An UNKNOWN result is returned before negation, so NOT BETWEEN keeps it UNKNOWN.
    return TTarnValue::Boolean(negated_ ? r == 0 : r == 1);
  }
  if (test_ == kInList) {
    TTarnValue x = children_[0]->Evaluate(ctx);
    if (x.isNull) return unknown();
    bool sawNull = false;
    for (size_t k = 1; k < children_.size(); ++k) {
      TTarnValue y = children_[k]->Evaluate(ctx);
      if (y.isNull) {
        sawNull = true;
        continue;
      }
      // The first equal item decides the result at once, and later items are not evaluated.
      if (CompareValues(x, y, fs) == 0) return TTarnValue::Boolean(!negated_);
    }
    // Without a match, a null item makes the result UNKNOWN. For example, 3 IN (1, NULL) is
    // UNKNOWN, while 3 NOT IN (1, 2) is true.
    if (sawNull) return unknown();
    return TTarnValue::Boolean(negated_);
  }
  switch (op_) {
    case opAND: {
      bool sawUnknown = false;
      for (auto& c : children_) {
        TTarnValue v = c->Evaluate(ctx);
        if (v.isNull) sawUnknown = true;
        else if (v.i == 0) return TTarnValue::Boolean(false);
      }
      return sawUnknown ? unknown() : TTarnValue::Boolean(true);
    }
    case opOR: {
      bool sawUnknown = false;
      for (auto& c : children_) {
        TTarnValue v = c->Evaluate(ctx);
        if (v.isNull) sawUnknown = true;
        else if (v.i != 0) return TTarnValue::Boolean(true);
      }
      return sawUnknown ? unknown() : TTarnValue::Boolean(false);
    }
    case opLIKE:
    case opNOTLIKE: {
      TTarnValue a = children_[0]->Evaluate(ctx);
      TTarnValue b = children_[1]->Evaluate(ctx);
      if (a.isNull || b.isNull) return unknown();
      if (!IsTextType(ValueKind(a.type)) || !IsTextType(ValueKind(b.type)))
        RaiseNative(2114, {std::string("LIKE")});
      // The first operand is the value and the second is the pattern.
      bool m = MatchPattern(a.s, b.s, kSqlLikeRules);
      return TTarnValue::Boolean(op_ == opLIKE ? m : !m);
    }
    case opISNULL:
    case opISNOTNULL: {
      TTarnValue a = children_[0]->Evaluate(ctx);
      return TTarnValue::Boolean(op_ == opISNULL ? a.isNull : !a.isNull);
    }
    default:
      // Any operator this node does not handle raises 1053 with its numeric code.
      RaiseNative(1053, {int64_t(op_)});
  }
}

std::string TTarnTblExprNodeBoolean::Describe() const {
  std::string neg = negated_ ? "NOT " : "";
  switch (test_) {
    case kIsTrue: return children_[0]->Describe() + " IS " + neg + "TRUE";
    case kIsFalse: return children_[0]->Describe() + " IS " + neg + "FALSE";
    case kIsUnknown: return children_[0]->Describe() + " IS " + neg + "UNKNOWN";
    case kBetween:
      return children_[0]->Describe() + " " + neg + "BETWEEN " + children_[1]->Describe() +
             " AND " + children_[2]->Describe();
    case kInList: {
      std::string s = children_[0]->Describe() + " " + neg + "IN (";
      for (size_t k = 1; k < children_.size(); ++k)
        s += (k > 1 ? ", " : "") + children_[k]->Describe();
      return s + ")";
    }
    default: break;
  }
  // Reached for nodes without a test, which are described by their operator.
  if (op_ == opISNULL || op_ == opISNOTNULL)
    return children_[0]->Describe() + " " + OperatorName(op_);
  if (op_ == opLIKE || op_ == opNOTLIKE)
    return children_[0]->Describe() + " " + OperatorName(op_) + " " + children_[1]->Describe();
  // AND and OR are printed as a parenthesised list joined by the operator's name.
  std::string s = "(";
  for (size_t k = 0; k < children_.size(); ++k) {
    if (k) s += std::string(" ") + OperatorName(op_) + " ";
    s += children_[k]->Describe();
  }
  return s + ")";
}

void SplitConjuncts(TTarnTblExprNode* condition, std::vector<TTarnTblExprNode*>& out) {
  if (!condition) return;
  auto* b = dynamic_cast<TTarnTblExprNodeBoolean*>(condition);
  // Nested ANDs are flattened, so "a AND (b AND c)" yields a, b and c; OR and other nodes are kept
  // whole.
  if (b && b->Op() == opAND) {
    for (auto& c : b->Children()) SplitConjuncts(c.get(), out);
    return;
  }
  out.push_back(condition);
}

}  // namespace ll::sql
