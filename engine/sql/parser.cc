// The parser base and the expression grammar.
#include "engine/sql/parser.h"

#include <charconv>
#include <cmath>

#include "engine/sql/native_errors.h"

namespace ll::sql {

using FT = TFieldType;

// ---- TTarnParser

const TToken& TTarnParser::Cur() const {
  // Past the end, a static default token stands in, so callers can read kind, text or keyword
  // without first checking AtEnd.
  static const TToken kNone;
  return AtEnd() ? kNone : tokens_[pos_];
}

const TToken* TTarnParser::PeekToken(size_t ahead) const {
  return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
}

// The keyword is consumed only when it matches; otherwise the position stays where it was.
bool TTarnParser::AcceptKw(int kw) {
  if (!IsKw(kw)) return false;
  Next();
  return true;
}

// An empty `what` gives an error that names only the token found; otherwise the error names both
// the expected text and the token found.
void TTarnParser::ExpectKw(int kw, int code, const std::string& what) {
  if (AcceptKw(kw)) return;
  if (what.empty()) ErrorFound(code);
  ErrorExpected(code, what);
}

bool TTarnParser::AcceptSym(const char* s) {
  if (!IsSym(s)) return false;
  Next();
  return true;
}

bool TTarnParser::AcceptKind(TTokenKind k) {
  if (!IsKind(k)) return false;
  Next();
  return true;
}

// ExpectKind reports only the token found, while ExpectKindNamed also names what was expected.
void TTarnParser::ExpectKind(TTokenKind k, int code) {
  if (!AcceptKind(k)) ErrorFound(code);
}

void TTarnParser::ExpectKindNamed(TTokenKind k, int code, const std::string& what) {
  if (!AcceptKind(k)) ErrorExpected(code, what);
}

void TTarnParser::ErrorEnd() const {
  int line = tokens_.empty() ? 1 : tokens_.back().line;
  RaiseNative(1008, {int64_t(line)});
}

// At the end there is no token to name, so the end-of-input error is raised instead; otherwise the
// error carries the current token's text, line and column.
void TTarnParser::ErrorFound(int code) const {
  if (AtEnd()) ErrorEnd();
  const TToken& t = Cur();
  RaiseNative(code, {t.text, int64_t(t.line), int64_t(t.column)});
}

// The arguments are the expected text first, then the found token's text, line and column.
void TTarnParser::ErrorExpected(int code, const std::string& what) const {
  if (AtEnd()) ErrorEnd();
  const TToken& t = Cur();
  RaiseNative(code, {what, t.text, int64_t(t.line), int64_t(t.column)});
}

// Each guarded parse level adds one to depth_, so recursion through NOT, factors and primaries is
// bounded by kMaxNestingDepth.
TTarnParser::DepthGuard::DepthGuard(TTarnParser& p) : p_(p) {
  if (++p_.depth_ > kMaxNestingDepth) {
    // Too deeply nested to be a real query: refused where the nesting went too far.
    --p_.depth_;
    p_.ErrorFound(1006);
  }
}

// ---- TTarnTblExpression

bool TTarnTblExpression::StartsQuery() const {
  // This only looks ahead and consumes nothing. It skips any run of opening parentheses and checks
  // whether the next token is SELECT: "((SELECT" gives true, "(1" gives false, and parentheses
  // running to the end give false.
  size_t k = 0;
  while (const TToken* t = PeekToken(k)) {
    if (t->kind == TTokenKind::tkOpenParen) {
      ++k;
      continue;
    }
    return t->Is(kwSELECT);
  }
  return false;
}

// Bracket names always count as names. Quoted strings count only when allowed and not from a
// parameter. Words count unless they begin with an operator character.
bool TTarnTblExpression::IsNameToken(bool allowQuoted) const {
  if (AtEnd()) return false;
  TTokenKind k = Cur().kind;
  if (k == TTokenKind::tkBracketName) return true;
  if (k == TTokenKind::tkString && allowQuoted && !Cur().fromParameter) return true;
  if (k == TTokenKind::tkWord) {
    const std::string& s = Cur().text;
    // Operator symbols are words of their own; names start with another character.
    return !s.empty() && std::string("<>=|+-*/:]").find(s[0]) == std::string::npos;
  }
  return false;
}

// This reads either prefix.name or a bare name. On failure it returns false without consuming
// anything, so the caller can try another form.
bool TTarnTblExpression::TryFieldRef(std::string& prefix, std::string& name, bool allowQuoted) {
  const TToken* next = PeekToken(1);
  bool prefixed = next && next->kind == TTokenKind::tkDot;
  if (prefixed) {
    // A keyword may serve as a prefix, such as a table named like a keyword, even though it is
    // never accepted as a bare name.
    bool prefixOk = IsNameToken(false) || IsKind(TTokenKind::tkKeyword) ||
                    (IsKind(TTokenKind::tkString) && allowQuoted);
    if (!prefixOk) return false;
    const TToken* after = PeekToken(2);
    // With nothing after the dot, the prefix and dot are consumed first, so the end-of-input error
    // reports the last line.
    if (!after) {
      Next();
      Next();
      ErrorEnd();
    }
    if (after->kind == TTokenKind::tkKeyword || after->kind == TTokenKind::tkOpenParen ||
        after->kind == TTokenKind::tkCloseParen || after->kind == TTokenKind::tkComma ||
        after->kind == TTokenKind::tkDot || after->kind == TTokenKind::tkInteger ||
        after->kind == TTokenKind::tkFloat || after->kind == TTokenKind::tkParameter) {
      // The prefix and dot are skipped so that error 1009 points at the unusable token after the
      // dot.
      Next();
      Next();
      ErrorFound(1009);
    }
    // The tokens are consumed in the order prefix, dot, name, and each text is copied before
    // moving on.
    prefix = Cur().text;
    Next();
    Next();
    name = Cur().text;
    Next();
    return true;
  }
  if (!IsNameToken(allowQuoted)) return false;
  // Only a plain word followed by "(" is left for function parsing. A bracket name followed by "("
  // is still taken as a field.
  if (next && next->kind == TTokenKind::tkOpenParen && Cur().kind == TTokenKind::tkWord)
    return false;  // a name followed by "(" is not a field
  prefix.clear();
  name = Cur().text;
  Next();
  return true;
}

// ParseCondition accepts the full boolean grammar. ParseValue accepts only arithmetic, so
// comparison and LIKE/BETWEEN/IN operands cannot hold a bare comparison unless it is
// parenthesised.
TExprPtr TTarnTblExpression::ParseCondition() { return ParseOr(); }

TExprPtr TTarnTblExpression::ParseValue() { return ParseAdditive(); }

// Every OR operand goes into one flat node: "a OR b OR c" becomes a single node with three
// children. A lone operand comes back unwrapped.
TExprPtr TTarnTblExpression::ParseOr() {
  TExprPtr first = ParseAnd();
  if (!IsKw(kwOR)) return first;
  auto node = std::make_unique<TTarnTblExprNodeBoolean>(opOR);
  node->AddChild(std::move(first));
  while (AcceptKw(kwOR)) node->AddChild(ParseAnd());
  return node;
}

// The same flat form is used for AND. AND binds tighter than OR because OR takes its operands from
// here.
TExprPtr TTarnTblExpression::ParseAnd() {
  TExprPtr first = ParseNot();
  if (!IsKw(kwAND)) return first;
  auto node = std::make_unique<TTarnTblExprNodeBoolean>(opAND);
  node->AddChild(std::move(first));
  while (AcceptKw(kwAND)) node->AddChild(ParseNot());
  return node;
}

TExprPtr TTarnTblExpression::ParseNot() {
  // NOT recurses into itself, so "NOT NOT ... x" counts one guard level per NOT.
  DepthGuard guard(*this);
  if (IsKw(kwNOT)) {
    // The next token is peeked before NOT is consumed, so NOT EXISTS can be told apart from NOT
    // applied to an ordinary predicate.
    const TToken* next = PeekToken(1);
    Next();
    if (next && next->Is(kwEXISTS)) {
      Next();
      ExpectOpen(1024);
      auto q = ParseSubQuery();
      ExpectClose(2111);
      // NOT EXISTS becomes one exists node with its negation flag set, rather than a NOT wrapped
      // around it.
      return std::make_unique<TTarnTblExprNodeSubQueryExists>(std::move(q), true);
    }
    // A plain NOT covers the whole predicate after it: "NOT a = b" means NOT (a = b).
    auto node = std::make_unique<TTarnTblExprNodeComparison>(opNOT);
    node->AddChild(ParseNot());
    return node;
  }
  if (AcceptKw(kwEXISTS)) {
    ExpectOpen(1024);
    auto q = ParseSubQuery();
    ExpectClose(2111);
    return std::make_unique<TTarnTblExprNodeSubQueryExists>(std::move(q), false);
  }
  return ParseIs();
}

TExprPtr TTarnTblExpression::ParseIs() {
  TExprPtr e = ParsePredicate();
  // IS chains are parsed in a loop, not by recursion, so they are counted against the depth budget
  // left. For example, with depth_ at kMaxNestingDepth - 2, the third IS is refused with 1006.
  int wraps = 0;
  while (IsKw(kwIS)) {
    if (++wraps + depth_ > kMaxNestingDepth) ErrorFound(1006);
    Next();
    bool neg = AcceptKw(kwNOT);
    if (AcceptKw(kwNULL)) {
      auto n = std::make_unique<TTarnTblExprNodeBoolean>(neg ? opISNOTNULL : opISNULL);
      // Each IS wraps what came before, so "a IS NULL IS FALSE" parses as IsFalse(IsNull(a)).
      n->AddChild(std::move(e));
      e = std::move(n);
      continue;
    }
    TTarnTblExprNodeBoolean::Test test;
    if (IsKw(kwTRUE)) test = TTarnTblExprNodeBoolean::kIsTrue;
    else if (IsKw(kwFALSE)) test = TTarnTblExprNodeBoolean::kIsFalse;
    else if (IsKw(kwUNKNOWN)) test = TTarnTblExprNodeBoolean::kIsUnknown;
    else ErrorExpected(1044, "TRUE, FALSE or UNKNOWN");
    Next();
    // IS [NOT] TRUE/FALSE/UNKNOWN becomes a boolean node carrying the test and the negation flag.
    // Anything else after IS raises 1044.
    auto n = std::make_unique<TTarnTblExprNodeBoolean>(opUNKNOWN, test, neg);
    n->AddChild(std::move(e));
    e = std::move(n);
  }
  return e;
}

TExprPtr TTarnTblExpression::ParsePredicate() {
  TExprPtr left = ParseValue();
  // Each predicate takes at most one comparison operator. Any operator left over is not consumed
  // here.
  if (AtEnd()) return left;
  static const struct {
    const char* sym;
    int op;
  } kOps[] = {{"=", opEQ}, {"<>", opNE}, {">", opGT}, {"<", opLT}, {">=", opGE}, {"<=", opLE}};
  for (const auto& o : kOps) {
    if (AcceptSym(o.sym)) {
      auto n = std::make_unique<TTarnTblExprNodeComparison>(o.op);
      n->AddChild(std::move(left));
      n->AddChild(ParseValue());
      return n;
    }
  }
  bool neg = false;
  // A NOT after a value means negation only before LIKE, BETWEEN or IN. Otherwise the value is
  // returned and the NOT is left unconsumed for the caller.
  if (IsKw(kwNOT)) {
    const TToken* next = PeekToken(1);
    if (next && (next->Is(kwLIKE) || next->Is(kwBETWEEN) || next->Is(kwIN))) {
      neg = true;
      Next();
    } else {
      return left;
    }
  }
  if (AcceptKw(kwLIKE)) {
    auto n = std::make_unique<TTarnTblExprNodeBoolean>(neg ? opNOTLIKE : opLIKE);
    n->AddChild(std::move(left));
    n->AddChild(ParseValue());
    return n;
  }
  if (AcceptKw(kwBETWEEN)) {
    auto n = std::make_unique<TTarnTblExprNodeBoolean>(opUNKNOWN, TTarnTblExprNodeBoolean::kBetween,
                                                       neg);
    n->AddChild(std::move(left));
    n->AddChild(ParseValue());
    // Both bounds are parsed by ParseValue, which never consumes AND. In "x BETWEEN 1 AND 5 AND
    // y", the first AND therefore belongs to BETWEEN and the second to ParseAnd.
    ExpectKw(kwAND, 1024, "AND");
    n->AddChild(ParseValue());
    return n;
  }
  if (AcceptKw(kwIN)) {
    ExpectOpen(1024);
    // ExpectOpen has already taken the first "(", so this checks whether SELECT follows it or any
    // further parentheses. "IN (SELECT ...)" gives a subquery node.
    if (StartsQuery()) {
      auto q = ParseSubQuery();
      ExpectClose(2111);
      return std::make_unique<TTarnTblExprNodeSubQueryIN>(std::move(left), std::move(q), neg);
    }
    auto n = std::make_unique<TTarnTblExprNodeBoolean>(opUNKNOWN, TTarnTblExprNodeBoolean::kInList,
                                                       neg);
    n->AddChild(std::move(left));
    // The list needs at least one value. For "IN ()", ParseValue reaches ParsePrimary, which
    // raises 1090 at the ")".
    n->AddChild(ParseValue());
    while (AcceptKind(TTokenKind::tkComma)) n->AddChild(ParseValue());
    ExpectClose(2111);
    return n;
  }
  return left;
}

TExprPtr TTarnTblExpression::ParseAdditive() {
  TExprPtr e = ParseTerm();
  // "+" and "-" share one n-ary node, with each term tagged by its sign. "||" gets a node of its
  // own. Switching kinds starts a new node whose first term is the result so far, so "a + b || c -
  // d" becomes PLUS(CONCAT(PLUS(a, +b), c), -d).
  TTarnTblExprNodeArithmetic* open = nullptr;  // the n-ary node being extended
  while (!AtEnd()) {
    int op;
    if (IsSym("+")) op = opPLUS;
    else if (IsSym("-")) op = opMINUS;
    else if (IsSym("||")) op = opCONCAT;
    else break;
    Next();
    int nodeOp = op == opCONCAT ? opCONCAT : opPLUS;
    if (!open || open->Op() != nodeOp) {
      auto n = std::make_unique<TTarnTblExprNodeArithmetic>(nodeOp);
      n->AddTerm(opPLUS, std::move(e));
      open = n.get();
      e = std::move(n);
    }
    // Concatenation terms are stored with opPLUS as their tag, since CONCAT has no minus.
    open->AddTerm(op == opCONCAT ? opPLUS : op, ParseTerm());
  }
  return e;
}

TExprPtr TTarnTblExpression::ParseTerm() {
  TExprPtr e = ParseFactor();
  // "*" and "/" share one opMUL node, with each factor tagged by its own op; the first factor is
  // tagged opMUL. "a / b * c" becomes one node with the tags MUL, DIV, MUL.
  TTarnTblExprNodeArithmetic* open = nullptr;
  while (!AtEnd() && (IsSym("*") || IsSym("/"))) {
    int op = IsSym("*") ? opMUL : opDIV;
    Next();
    if (!open) {
      auto n = std::make_unique<TTarnTblExprNodeArithmetic>(opMUL);
      n->AddTerm(opMUL, std::move(e));
      open = n.get();
      e = std::move(n);
    }
    open->AddTerm(op, ParseFactor());
  }
  return e;
}

TExprPtr TTarnTblExpression::ParseFactor() {
  DepthGuard guard(*this);
  // A unary plus is dropped, though each plus still counts one guard level through the recursion.
  if (IsSym("+")) {
    Next();
    return ParseFactor();
  }
  if (IsSym("-")) {
    const TToken* next = PeekToken(1);
    Next();
    if (next && (next->kind == TTokenKind::tkInteger || next->kind == TTokenKind::tkFloat)) {
      // A minus directly before a number is folded into the token text itself. "-2147483648" then
      // parses as one ftInteger constant instead of the negation of the ftLargeint 2147483648.
      // This rewrites tokens_ in place.
      tokens_[pos_].text = "-" + tokens_[pos_].text;
      return ParseNumber();
    }
    // Any other unary minus becomes a one-term arithmetic node tagged opMINUS.
    auto n = std::make_unique<TTarnTblExprNodeArithmetic>(opMINUS);
    n->AddTerm(opMINUS, ParseFactor());
    return n;
  }
  return ParsePrimary();
}

std::optional<TTarnValue> LiteralValue(const TToken& t) {
  // A string token always yields a value: a wide string when wideValue is set, a narrow string
  // otherwise.
  if (t.kind == TTokenKind::tkString)
    return t.wideValue.empty() ? TTarnValue::String(t.text)
                               : TTarnValue::String(t.wideValue, FT::ftWideString);
  if (t.kind != TTokenKind::tkInteger && t.kind != TTokenKind::tkFloat) return std::nullopt;
  const char* end = t.text.data() + t.text.size();
  if (t.kind == TTokenKind::tkInteger) {
    int64_t v = 0;
    auto r = std::from_chars(t.text.data(), end, v);
    // Integers within the int32 range are ftInteger. Larger ones, such as 3000000000, are
    // ftLargeint.
    if (r.ec == std::errc() && r.ptr == end)
      return TTarnValue::Integer(v, (v >= INT32_MIN && v <= INT32_MAX) ? FT::ftInteger
                                                                        : FT::ftLargeint);
  }
  // An integer token that does not fit int64 falls through to this point. "99999999999999999999"
  // becomes the float 1e20. Any partial parse, overflow or non-finite result gives nullopt.
  double d = 0;
  auto r = std::from_chars(t.text.data(), end, d);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d)) return std::nullopt;
  return TTarnValue::Float(d);
}

TExprPtr TTarnTblExpression::ParseNumber() {
  const TToken& t = Cur();
  std::optional<TTarnValue> v = LiteralValue(t);
  // Error 44 reports a numeric literal that cannot be represented, with its text and position.
  if (!v) RaiseNative(44, {t.text, int64_t(t.line), int64_t(t.column)});
  TExprPtr n = std::make_unique<TTarnTblExprNodeConst>(std::move(*v));
  n->SetPosition(t.line, t.column);
  Next();
  return n;
}

void TTarnTblExpression::ExpectOpen(int code) {
  if (AcceptKind(TTokenKind::tkOpenParen)) return;
  // Only these three codes report "(" as the expected text; every other code names just the token
  // found.
  if (code == 1024 || code == 1060 || code == 1033) ErrorExpected(code, "(");
  ErrorFound(code);
}

void TTarnTblExpression::ExpectClose(int code) {
  if (AcceptKind(TTokenKind::tkCloseParen)) return;
  ErrorFound(code);
}

TExprPtr TTarnTblExpression::ParsePrimary() {
  DepthGuard guard(*this);
  if (AtEnd()) ErrorEnd();
  const TToken& t = Cur();
  switch (t.kind) {
    case TTokenKind::tkInteger:
    case TTokenKind::tkFloat:
      return ParseNumber();
    case TTokenKind::tkString: {
      const TToken* next = PeekToken(1);
      // A string token from a parameter is always a constant. Only a literal string followed by a
      // dot is sent on to field parsing as a quoted prefix.
      if (next && next->kind == TTokenKind::tkDot && !t.fromParameter) break;  // "t"."f"
      // LiteralValue never returns nullopt for a string token, so dereferencing the result here
      // cannot fail.
      auto n = std::make_unique<TTarnTblExprNodeConst>(*LiteralValue(t));
      n->blobParameter = t.blobParameter;
      n->SetPosition(t.line, t.column);
      Next();
      return n;
    }
    case TTokenKind::tkOpenParen: {
      if (StartsQuery()) {
        Next();
        auto q = ParseSubQuery();
        ExpectClose(2111);
        return std::make_unique<TTarnTblExprNodeSubQuery>(std::move(q));
      }
      Next();
      // The parentheses hold a full condition, so a comparison or boolean operator is allowed
      // wherever a value is expected, as long as it is parenthesised.
      TExprPtr e = ParseCondition();
      ExpectClose(2111);
      return e;
    }
    case TTokenKind::tkKeyword:
      switch (t.keyword) {
        case kwTRUE:
        case kwFALSE: {
          auto n = std::make_unique<TTarnTblExprNodeConst>(TTarnValue::Boolean(t.keyword == kwTRUE));
          Next();
          return n;
        }
        case kwNULL: {
          Next();
          return std::make_unique<TTarnTblExprNodeConst>(TTarnValue::Null());
        }
        case kwSUM: case kwAVG: case kwMIN: case kwMAX: case kwCOUNT:
          return ParseAggregate();
        case kwCAST:
          return ParseCast();
        default:
          // ParseFunction returns nullptr and consumes nothing for a keyword that is not a
          // function. Such a keyword falls through and may still be read as a prefix.
          if (TExprPtr f = ParseFunction()) return f;
          break;
      }
      break;
    default:
      break;
  }
  std::string prefix, name;
  // The position stored on the field node is that of its first token, which is the prefix when
  // there is one.
  int line = t.line, column = t.column;
  // The first attempt rejects quoted strings. This lets a string reaching this point, always one
  // followed by a dot, get the second attempt below.
  if (TryFieldRef(prefix, name, false)) {
    auto n = std::make_unique<TTarnTblExprNodeField>(prefix, name);
    n->SetPosition(line, column);
    return n;
  }
  if (t.kind == TTokenKind::tkString) {
    // A quoted prefix: "table"."field".
    if (TryFieldRef(prefix, name, true)) {
      auto n = std::make_unique<TTarnTblExprNodeField>(prefix, name);
      n->SetPosition(line, column);
      return n;
    }
  }
  // Error 1090 is the fallback for any token that cannot start a value.
  ErrorFound(1090);
}

TExprPtr TTarnTblExpression::ParseFunction() {
  const TToken& t = Cur();
  int kw = t.keyword;
  // The lambda copies the function name and its position before consuming it, so error 2105 for
  // empty parentheses can point at the name.
  auto stringFn = [&](TTarnTblExprNodeStringFunction::Kind kind) -> TExprPtr {
    std::string name = t.text;
    int line = t.line, column = t.column;
    Next();
    ExpectOpen(2104);
    if (IsKind(TTokenKind::tkCloseParen)) RaiseNative(2105, {name, int64_t(line), int64_t(column)});
    auto n = std::make_unique<TTarnTblExprNodeStringFunction>(kind);
    n->AddChild(ParseValue());
    if (kind == TTarnTblExprNodeStringFunction::kSubstring) {
      // Keywords and commas are interchangeable here, so "SUBSTRING(s, 2 FOR 3)" is accepted. The
      // length argument is optional.
      if (!AcceptKw(kwFROM) && !AcceptKind(TTokenKind::tkComma))
        ErrorExpected(2128, "FROM");
      n->AddChild(ParseValue());
      if (AcceptKw(kwFOR) || AcceptKind(TTokenKind::tkComma)) n->AddChild(ParseValue());
    } else if (kind == TTarnTblExprNodeStringFunction::kPos) {
      // POS and POSITION take either "x IN s" or "x, s".
      if (!AcceptKw(kwIN) && !AcceptKind(TTokenKind::tkComma)) ErrorExpected(2130, "IN");
      n->AddChild(ParseValue());
    }
    ExpectClose(2103);
    return n;
  };
  switch (kw) {
    case kwUPPER: return stringFn(TTarnTblExprNodeStringFunction::kUpper);
    case kwLOWER: return stringFn(TTarnTblExprNodeStringFunction::kLower);
    case kwTRIM: return stringFn(TTarnTblExprNodeStringFunction::kTrim);
    case kwLTRIM: return stringFn(TTarnTblExprNodeStringFunction::kLTrim);
    case kwRTRIM: return stringFn(TTarnTblExprNodeStringFunction::kRTrim);
    case kwSUBSTRING: return stringFn(TTarnTblExprNodeStringFunction::kSubstring);
    case kwLENGTH: return stringFn(TTarnTblExprNodeStringFunction::kLength);
    case kwPOS:
    case kwPOSITION: return stringFn(TTarnTblExprNodeStringFunction::kPos);
    case kwSYSDATE:
    case kwNOW:
    case kwCURRENT_TIMESTAMP:
      // These date functions take no argument list; only the keyword itself is consumed.
      Next();
      return std::make_unique<TTarnTblExprNodeDateFunction>(TTarnTblExprNodeDateFunction::kNow);
    case kwCURRENT_DATE:
      Next();
      return std::make_unique<TTarnTblExprNodeDateFunction>(
          TTarnTblExprNodeDateFunction::kCurrentDate);
    case kwCURRENT_TIME:
      Next();
      return std::make_unique<TTarnTblExprNodeDateFunction>(
          TTarnTblExprNodeDateFunction::kCurrentTime);
    case kwTODATE:
    case kwTOSTRING: {
      std::string name = t.text;
      int line = t.line, column = t.column;
      Next();
      ExpectOpen(2137);
      if (IsKind(TTokenKind::tkCloseParen)) RaiseNative(2138, {name, int64_t(line), int64_t(column)});
      TExprPtr value = ParseValue();
      if (!AcceptKind(TTokenKind::tkComma)) ErrorFound(2139);
      // The format must be a string token. Its text is fixed at parse time rather than parsed as
      // an expression.
      if (!IsKind(TTokenKind::tkString)) ErrorFound(2144);
      std::string format = Cur().text;
      Next();
      ExpectClose(2145);
      auto n = std::make_unique<TTarnTblExprNodeDateFunction>(
          kw == kwTODATE ? TTarnTblExprNodeDateFunction::kToDate
                         : TTarnTblExprNodeDateFunction::kToString,
          format);
      n->AddChild(std::move(value));
      return n;
    }
    case kwLASTAUTOINC: {
      std::string name = t.text;
      int line = t.line, column = t.column;
      Next();
      ExpectOpen(2147);
      if (IsKind(TTokenKind::tkCloseParen)) RaiseNative(2148, {name, int64_t(line), int64_t(column)});
      TTableLocation where;
      // The form is [MEMORY] [database.]table [PASSWORD 'text'], and quoted names are allowed.
      // With a dot, the first name read becomes the database.
      if (AcceptKw(kwMEMORY)) where.memory = true;
      if (!IsNameToken(true)) ErrorFound(2150);
      where.name = Cur().text;
      Next();
      if (AcceptKind(TTokenKind::tkDot)) {
        if (!IsNameToken(true)) ErrorFound(2151);
        where.database = where.name;
        where.name = Cur().text;
        Next();
      }
      if (AcceptKw(kwPASSWORD)) {
        if (!IsKind(TTokenKind::tkString)) ErrorFound(2153);
        where.password = Cur().text;
        Next();
      }
      ExpectClose(2154);
      return std::make_unique<TTarnTblExprNodeSystem>(where);
    }
    default:
      return nullptr;
  }
}

TExprPtr TTarnTblExpression::ParseAggregate() {
  const TToken& t = Cur();
  int kw = t.keyword;
  std::string name = t.text;
  int line = t.line, column = t.column;
  Next();
  ExpectOpen(2126);
  if (IsKind(TTokenKind::tkCloseParen)) RaiseNative(2127, {name, int64_t(line), int64_t(column)});
  int op = kw == kwSUM ? opSUM : kw == kwAVG ? opAVG : kw == kwMIN ? opMIN : kw == kwMAX ? opMAX
                                                                                         : opCOUNT;
  // COUNT(*) is checked right after the parenthesis, so "COUNT(DISTINCT *)" does not take this
  // path.
  if (op == opCOUNT && IsSym("*")) {
    Next();
    ExpectClose(2131);
    return std::make_unique<TTarnTblExprNodeAggregated>(opCOUNTSTAR, false);
  }
  bool distinct = AcceptKw(kwDISTINCT);
  // ALL is accepted and then ignored; it parses the same as no quantifier.
  if (!distinct) AcceptKw(kwALL);
  auto n = std::make_unique<TTarnTblExprNodeAggregated>(op, distinct);
  n->AddChild(ParseValue());
  ExpectClose(2131);
  return n;
}

// When the token is not a word or keyword, this returns false and consumes nothing. An unknown
// name raises unknownCode instead. Size is always 0 here: `sized` only tells the caller whether a
// length may follow.
bool TTarnTblExpression::ParseTypeName(TFieldType& type, int& size, bool& sized, int unknownCode) {
  if (AtEnd()) ErrorEnd();
  if (!IsKind(TTokenKind::tkWord) && !IsKind(TTokenKind::tkKeyword)) return false;
  std::string n = Cur().text;
  // The unsigned char cast keeps toupper defined for bytes above 127. The uppercasing makes
  // matching case-insensitive.
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const struct {
    const char* name;
    FT type;
    bool sized;
  } kTypes[] = {
      {"AUTOINC", FT::ftAutoInc, false},   {"INTEGER", FT::ftInteger, false},
      {"STRING", FT::ftString, true},      {"CHAR", FT::ftString, true},
      {"VARCHAR", FT::ftString, true},     {"VARCHAR2", FT::ftString, true},
      {"WIDESTRING", FT::ftWideString, true}, {"DATE", FT::ftDate, false},
      {"TIME", FT::ftTime, false},         {"DATETIME", FT::ftDateTime, false},
      {"CURRENCY", FT::ftCurrency, false}, {"LOGICAL", FT::ftBoolean, false},
      {"BOOLEAN", FT::ftBoolean, false},   {"MEMO", FT::ftMemo, false},
      {"FMTMEMO", FT::ftFmtMemo, false},   {"GRAPHIC", FT::ftGraphic, false},
      {"BLOB", FT::ftBlob, false},         {"SMALLINT", FT::ftSmallint, false},
      {"WORD", FT::ftWord, false},         {"FLOAT", FT::ftFloat, false},
      {"BCD", FT::ftBCD, false},           {"BYTES", FT::ftBytes, true},
      {"LARGEINT", FT::ftLargeint, false},
  };
  for (const auto& k : kTypes) {
    if (n == k.name) {
      type = k.type;
      sized = k.sized;
      size = 0;
      Next();
      return true;
    }
  }
  RaiseNative(unknownCode, {Cur().text, int64_t(Cur().line), int64_t(Cur().column)});
}

TExprPtr TTarnTblExpression::ParseCast() {
  Next();
  ExpectOpen(2155);
  TExprPtr value = ParseValue();
  if (!AcceptKw(kwAS) && !AcceptKind(TTokenKind::tkComma)) ErrorExpected(2149, "AS");
  if (AtEnd()) ErrorEnd();
  // The type text is copied before ParseTypeName consumes the token, so 2115 can name it.
  std::string typeText = Cur().text;
  FT type;
  int size = 0;
  bool sized = false;
  if (!ParseTypeName(type, size, sized, 2115)) RaiseNative(2115, {typeText});
  // Only these types can be cast targets. A recognised type such as BLOB, MEMO or BYTES is still
  // refused with 2115.
  switch (type) {
    case FT::ftString: case FT::ftSmallint: case FT::ftInteger: case FT::ftWord:
    case FT::ftBoolean: case FT::ftFloat: case FT::ftCurrency: case FT::ftDate: case FT::ftTime:
    case FT::ftDateTime: case FT::ftWideString: case FT::ftLargeint:
      break;
    default:
      RaiseNative(2115, {typeText});
  }
  // A length is read only for sized types, and its ")" is checked first, before the CAST's own
  // close. For unsized types, "CAST(x AS INTEGER(4))" hits the ExpectClose below and raises 2116
  // at the "(". Without a length, size stays 0.
  if (sized && AcceptKind(TTokenKind::tkOpenParen)) {
    if (!IsKind(TTokenKind::tkInteger)) ErrorFound(2009);
    size = std::atoi(Cur().text.c_str());
    Next();
    ExpectClose(2116);
  }
  ExpectClose(2116);
  auto n = std::make_unique<TTarnTblExprNodeCast>(type, size);
  n->AddChild(std::move(value));
  return n;
}

}  // namespace ll::sql
