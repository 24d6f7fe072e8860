/*
 * Turns report expression text into a TfrExprNode tree, evaluates such trees against a
 * TfrValueSource, and splits memo lines into literal text and bracketed expressions. The parser
 * reads one token ahead and descends through the precedence levels: OR, AND, NOT, comparison, +
 * and -, * and /, unary minus, then primary values. Aggregate scopes and function argument counts
 * are checked while parsing, so a malformed call fails before any data is read. Evaluate
 * dispatches on node kind, using Arith for number types, CompareValues for ordering and Truthy for
 * conditions. Every failure raises EReportError quoting the expression.
 */
#include "framework/report/report_expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "framework/core/format_settings.h"

namespace ll::report {
namespace {

// Each level of parentheses adds 8 to the depth: ParseOr at d leads to ParsePrimary at d+7 and the
// inner ParseOr at d+8. Inside twelve nested parentheses ParseUnary is at 102, which fails, so
// eleven levels parse. Long runs of NOT or unary minus also count, one per operator.
constexpr int kMaxDepth = 100;

struct Token {
  enum Kind { End, Number, String, QuotedName, Ident, Op } kind = End;
  std::string text;
};

bool IdentChar(char c) {
  // '#' and every byte from 0x80 up are identifier characters, so names holding non-ASCII UTF-8
  // text lex as one identifier.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class Parser {
 public:
  // Reads the first token at once: every parse method assumes tok_ already holds the next
  // unconsumed token.
  explicit Parser(std::string_view text) : text_(text) { Advance(); }

  std::unique_ptr<TfrExprNode> ParseAll() {
    auto n = ParseOr(0);
    // Input left over after a whole expression is an error; for example, "1 2" fails with
    // "unexpected 2".
    if (tok_.kind != Token::End) Fail("unexpected " + tok_.text);
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw EReportError("Expression \"" + std::string(text_) + "\": " + why);
  }

  void Advance() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    tok_ = Token{};
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    // A number is a run of digits and dots; letters glued to it fail, so "12ab" is rejected rather
    // than read as 12 followed by a name. A leading "." is not a number and lexes as an operator.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t s = pos_;
      while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
        ++pos_;
      tok_ = {Token::Number, std::string(text_.substr(s, pos_ - s))};
      if (pos_ < text_.size() && IdentChar(text_[pos_])) Fail("bad number");
      return;
    }
    if (c == '\'' || c == '"') {
      std::string s;
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) Fail("unterminated quote");
        if (text_[pos_] == c) {
          // A doubled quote character inside the quotes stands for one literal quote: 'it''s'
          // gives it's.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
            s += c;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        s += text_[pos_++];
      }
      // Single quotes make a text literal. Double quotes make a quoted name, used for fields and
      // variables whose names are not plain identifiers.
      tok_ = {c == '\'' ? Token::String : Token::QuotedName, s};
      return;
    }
    if (IdentChar(c)) {
      size_t s = pos_;
      while (pos_ < text_.size() && IdentChar(text_[pos_])) ++pos_;
      tok_ = {Token::Ident, std::string(text_.substr(s, pos_ - s))};
      return;
    }
    // Two-character operators are tried first so "<=" is not split into "<" followed by "=".
    static const char* const kTwo[] = {"<>", "<=", ">="};
    for (const char* t : kTwo)
      if (text_.substr(pos_, 2) == t) {
        tok_ = {Token::Op, t};
        pos_ += 2;
        return;
      }
    if (std::string_view("+-*/=<>(),.").find(c) != std::string_view::npos) {
      tok_ = {Token::Op, std::string(1, c)};
      ++pos_;
      return;
    }
    Fail(std::string("unexpected character ") + c);
  }

  bool IsOp(std::string_view op) const { return tok_.kind == Token::Op && std::string_view(tok_.text) == op; }
  // `w` is in capitals. Asked at every level of the grammar for every token, so nothing is copied.
  bool IsWord(const char* w) const {
    if (tok_.kind != Token::Ident) return false;
    size_t i = 0;
    // Compares letter by letter with the token upper-cased. "or" matches "OR", but "ORDER" fails
    // when w ends at its third letter, and "O" fails because w has not ended.
    for (; i < tok_.text.size(); ++i)
      if (w[i] == 0 || std::toupper(static_cast<unsigned char>(tok_.text[i])) != static_cast<unsigned char>(w[i]))
        return false;
    return w[i] == 0;
  }
  void Expect(const char* op) {
    if (!IsOp(op)) Fail(std::string("expected ") + op);
    Advance();
  }
  void Enter(int depth) const {
    if (depth > kMaxDepth) Fail("nested too deeply");
  }

  static std::unique_ptr<TfrExprNode> Bin(std::string op, std::unique_ptr<TfrExprNode> a,
                                          std::unique_ptr<TfrExprNode> b) {
    auto n = std::make_unique<TfrExprNode>();
    n->kind = TfrExprNode::Binary;
    n->op = std::move(op);
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }

  // Operators at one level associate to the left: "a or b or c" builds or(or(a, b), c).
  std::unique_ptr<TfrExprNode> ParseOr(int d) {
    Enter(d);
    auto n = ParseAnd(d + 1);
    while (IsWord("OR")) {
      Advance();
      n = Bin("or", std::move(n), ParseAnd(d + 1));
    }
    return n;
  }
  std::unique_ptr<TfrExprNode> ParseAnd(int d) {
    auto n = ParseNot(d + 1);
    while (IsWord("AND")) {
      Advance();
      n = Bin("and", std::move(n), ParseNot(d + 1));
    }
    return n;
  }
  std::unique_ptr<TfrExprNode> ParseNot(int d) {
    Enter(d);
    if (IsWord("NOT")) {
      Advance();
      auto n = std::make_unique<TfrExprNode>();
      n->kind = TfrExprNode::Unary;
      n->op = "not";
      n->args.push_back(ParseNot(d + 1));
      return n;
    }
    return ParseCompare(d + 1);
  }
  std::unique_ptr<TfrExprNode> ParseCompare(int d) {
    // Only one comparison is taken. In "a = b = c" the second "=" is left over, and ParseAll fails
    // with "unexpected =".
    auto n = ParseAdd(d + 1);
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
      if (IsOp(op)) {
        Advance();
        return Bin(op, std::move(n), ParseAdd(d + 1));
      }
    return n;
  }
  std::unique_ptr<TfrExprNode> ParseAdd(int d) {
    auto n = ParseMul(d + 1);
    while (IsOp("+") || IsOp("-")) {
      std::string op = tok_.text;
      Advance();
      n = Bin(op, std::move(n), ParseMul(d + 1));
    }
    return n;
  }
  std::unique_ptr<TfrExprNode> ParseMul(int d) {
    auto n = ParseUnary(d + 1);
    while (IsOp("*") || IsOp("/")) {
      std::string op = tok_.text;
      Advance();
      n = Bin(op, std::move(n), ParseUnary(d + 1));
    }
    return n;
  }
  std::unique_ptr<TfrExprNode> ParseUnary(int d) {
    Enter(d);
    // Minus here binds tighter than * and /, so "-2*3" is (-2)*3. There is no unary plus.
    if (IsOp("-")) {
      Advance();
      auto n = std::make_unique<TfrExprNode>();
      n->kind = TfrExprNode::Unary;
      n->op = "-";
      n->args.push_back(ParseUnary(d + 1));
      return n;
    }
    return ParsePrimary(d + 1);
  }
  std::unique_ptr<TfrExprNode> ParsePrimary(int d) {
    auto n = std::make_unique<TfrExprNode>();
    switch (tok_.kind) {
      case Token::End:
        // Fail never returns, so no case below falls through into the next.
        Fail("unexpected end");
      case Token::Number: {
        const std::string& t = tok_.text;
        if (std::count(t.begin(), t.end(), '.') > 1) Fail("bad number " + t);
        // A dotless number under 18 characters has at most 17 digits, which always fits in int64.
        // Longer numbers, or any with a dot, become doubles, so an 18-digit integer is read as a
        // double.
        if (t.find('.') == std::string::npos && t.size() < 18) n->value = TVariant(int64_t{std::stoll(t)});
        else n->value = TVariant(std::strtod(t.c_str(), nullptr));
        Advance();
        return n;
      }
      case Token::String:
        n->value = TVariant(tok_.text);
        Advance();
        return n;
      case Token::QuotedName:
        n->kind = TfrExprNode::Variable;
        n->name = tok_.text;
        Advance();
        return n;
      case Token::Op:
        if (IsOp("(")) {
          Advance();
          n = ParseOr(d + 1);
          Expect(")");
          return n;
        }
        Fail("unexpected " + tok_.text);
      case Token::Ident:
        break;
    }
    std::string name = tok_.text;
    Advance();
    // A name followed by "(" is a call, a name followed by "." is a dataset field such as
    // DB_Invoice."Number", TRUE and FALSE are boolean literals, and any other name is a variable
    // looked up at evaluation.
    if (IsOp("(")) {
      Advance();
      std::string up = Upper(name);
      bool aggregate = up == "SUM" || up == "COUNT" || up == "AVG" || up == "MIN" || up == "MAX";
      n->kind = aggregate ? TfrExprNode::Aggregate : TfrExprNode::Call;
      n->name = up;
      if (!IsOp(")")) {
        while (true) {
          // The check runs before each push, so at most 17 arguments are collected; ResolveScope
          // and CheckCall then narrow that to each function's own count.
          if (n->args.size() > 16) Fail("too many arguments");
          n->args.push_back(ParseOr(d + 1));
          if (IsOp(",")) {
            Advance();
            continue;
          }
          break;
        }
      }
      Expect(")");
      if (aggregate) ResolveScope(*n);
      else CheckCall(*n);
      return n;
    }
    if (IsOp(".")) {
      Advance();
      if (tok_.kind != Token::Ident && tok_.kind != Token::QuotedName) Fail("expected a field name after " + name + ".");
      n->kind = TfrExprNode::Field;
      n->name = name;
      n->field = tok_.text;
      Advance();
      return n;
    }
    std::string up = Upper(name);
    if (up == "TRUE" || up == "FALSE") {
      n->value = TVariant(up == "TRUE");
      return n;
    }
    n->kind = TfrExprNode::Variable;
    n->name = name;
    return n;
  }

  void ResolveScope(TfrExprNode& n) {
    // COUNT takes no value argument and the other aggregates take one. A further trailing argument
    // must be a text literal naming the scope, in any case. SUM(x, 'page') ends with args [x] and
    // scope Page; SUM(x, y) fails because y is not a literal.
    size_t valueArgs = n.name == "COUNT" ? 0 : 1;
    if (n.args.size() < valueArgs) Fail(n.name + " needs a value");
    if (n.args.size() > valueArgs + 1) Fail(n.name + " takes at most " + std::to_string(valueArgs + 1) + " arguments");
    if (n.args.size() == valueArgs + 1) {
      const TfrExprNode& s = *n.args.back();
      if (s.kind != TfrExprNode::Literal || s.value.VarType() != varString) Fail("scope must be 'group', 'page' or 'report'");
      std::string scope = Upper(s.value.AsString());
      if (scope == "GROUP") n.scope = TfrAggregateScope::Group;
      else if (scope == "PAGE") n.scope = TfrAggregateScope::Page;
      else if (scope == "REPORT") n.scope = TfrAggregateScope::Report;
      else Fail("scope must be 'group', 'page' or 'report'");
      // The scope literal is removed so args holds only the values to aggregate.
      n.args.pop_back();
    }
  }

  void CheckCall(const TfrExprNode& n) {
    struct Sig {
      const char* name;
      size_t min, max;
    };
    static const Sig kSigs[] = {{"IF", 3, 3},        {"FORMATFLOAT", 2, 2}, {"FORMATDATE", 2, 2},
                                {"FORMATCURR", 1, 1}, {"STR", 1, 1},         {"UPPER", 1, 1},
                                {"LOWER", 1, 1},      {"TRIM", 1, 1},        {"ROUND", 1, 2}};
    for (const Sig& s : kSigs)
      if (n.name == s.name) {
        if (n.args.size() < s.min || n.args.size() > s.max) Fail("wrong number of arguments to " + n.name);
        return;
      }
    // Names not in the table fail here at parse time, so unknown functions are caught before any
    // data is read.
    Fail("unknown function " + n.name);
  }

  std::string_view text_;
  size_t pos_ = 0;
  Token tok_;
};

bool IsIntegral(const TVariant& v) {
  return v.VarType() == varInteger || v.VarType() == varInt64 || v.VarType() == varSmallint;
}

TVariant Arith(std::string_view op, const TVariant& a, const TVariant& b) {
  // "+" with text on either side joins the two as text instead of adding.
  if (op == "+" && (a.VarType() == varString || b.VarType() == varString))
    return TVariant(a.AsString() + b.AsString());
  // An empty or null operand counts as an integer 0, so it never makes the result floating or
  // currency by itself.
  TVarType ta = a.IsNullOrEmpty() ? varInteger : a.VarType();
  TVarType tb = b.IsNullOrEmpty() ? varInteger : b.VarType();
  bool anyFloat = ta == varDouble || tb == varDouble || ta == varDate || tb == varDate || ta == varSingle || tb == varSingle;
  bool anyCurrency = ta == varCurrency || tb == varCurrency;
  if (op == "/") {
    // The divisor is tested as a float, so a zero of any numeric type, or an empty value, raises
    // rather than dividing.
    if (b.AsFloat() == 0) throw EReportError("Division by zero");
    if (anyCurrency && !anyFloat) return TVariant(a.AsCurrency() / b.AsCurrency());
    return TVariant(a.AsFloat() / b.AsFloat());
  }
  if (!anyFloat && IsIntegral(a.IsNullOrEmpty() ? TVariant(0) : a) && IsIntegral(b.IsNullOrEmpty() ? TVariant(0) : b)) {
    int64_t x = a.AsInteger(), y = b.AsInteger(), r = 0;
    bool overflow = op == "+" ? __builtin_add_overflow(x, y, &r)
                  : op == "-" ? __builtin_sub_overflow(x, y, &r)
                              : __builtin_mul_overflow(x, y, &r);
    // On int64 overflow the operation is redone below in double precision instead of wrapping: the
    // maximum int64 plus 1 gives a double.
    if (!overflow) return TVariant(r);
    anyFloat = true;
  }
  if (anyCurrency && !anyFloat) {
    Currency x = a.AsCurrency(), y = b.AsCurrency();
    if (op == "+") return TVariant(x + y);
    if (op == "-") return TVariant(x - y);
    // Only +, - and * reach here, so anything that is neither + nor - multiplies.
    return TVariant(x * y);
  }
  double x = a.AsFloat(), y = b.AsFloat();
  if (op == "+") return TVariant(x + y);
  if (op == "-") return TVariant(x - y);
  return TVariant(x * y);
}

TVariant CallFunction(const TfrExprNode& n, TfrValueSource& src) {
  // Names and operators are compared as views: lengths first, without a call per comparison.
  const std::string_view name(n.name);
  if (name == "IF")
    return Truthy(Evaluate(*n.args[0], src)) ? Evaluate(*n.args[1], src) : Evaluate(*n.args[2], src);
  TVariant a = Evaluate(*n.args[0], src);
  if (name == "FORMATFLOAT") return TVariant(FormatFloat(a.AsString(), Evaluate(*n.args[1], src).AsFloat()));
  if (name == "FORMATDATE") {
    TVariant v = Evaluate(*n.args[1], src);
    // An empty date formats as an empty string instead of being converted.
    if (v.IsNullOrEmpty()) return TVariant(std::string());
    return TVariant(FormatDateTime(a.AsString(), v.AsDateTime()));
  }
  if (name == "FORMATCURR") return TVariant(FormatCurrencyText(a.AsFloat()));
  if (name == "STR") return TVariant(a.AsString());
  if (name == "ROUND") {
    int places = n.args.size() > 1 ? static_cast<int>(Evaluate(*n.args[1], src).AsInteger()) : 0;
    if (places < 0 || places > 4) throw EReportError("ROUND takes 0 to 4 places");
    if (a.VarType() == varCurrency) return TVariant(a.AsCurrency().RoundTo(places));
    double m = std::pow(10.0, places);
    // Scales, rounds half away from zero, then scales back: ROUND(1.25, 1) gives 12.5, rounded to
    // 13, then 1.3.
    return TVariant(std::round(a.AsFloat() * m) / m);
  }
  // Only UPPER, LOWER and TRIM can still arrive here, because CheckCall rejected every other name
  // and the rest returned above.
  std::string s = a.AsString();
  if (name == "UPPER") {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (name == "LOWER") {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else if (name == "TRIM") {
    // Trims spaces, tabs, carriage returns and line feeds only; text made of nothing else becomes
    // empty.
    size_t f = s.find_first_not_of(" \t\r\n");
    size_t l = s.find_last_not_of(" \t\r\n");
    s = f == std::string::npos ? std::string() : s.substr(f, l - f + 1);
  }
  return TVariant(s);
}

}  // namespace

// Dates and booleans are not counted here; CompareValues adds them itself when ordering values.
bool IsNumeric(const TVariant& v) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varInt64:
      return true;
    default:
      return false;
  }
}

bool Truthy(const TVariant& v) {
  if (v.IsNullOrEmpty()) return false;
  if (v.VarType() == varBoolean) return v.AsBoolean();
  if (v.VarType() == varString) {
    std::string s = v.AsString();
    // Empty text, "False", "false" and "0" are false, and any other text is true. Non-text values
    // are true when nonzero as a float.
    return !s.empty() && s != "False" && s != "false" && s != "0";
  }
  return v.AsFloat() != 0;
}

TVariant AddValues(const TVariant& a, const TVariant& b) {
  // An empty side is skipped and the other value is returned unchanged, so adding two empties
  // stays empty.
  if (a.IsNullOrEmpty()) return b;
  if (b.IsNullOrEmpty()) return a;
  return Arith("+", a, b);
}

int CompareValues(const TVariant& a, const TVariant& b) {
  // An empty field compares as 0 against a number and as '' against a text, so a template can
  // test an amount that was never entered with "<> 0".
  if (a.IsNullOrEmpty() && b.IsNullOrEmpty()) return 0;
  // Empty on the left is handled by swapping the operands and negating the result.
  if (a.IsNullOrEmpty()) return -CompareValues(b, a);
  if (b.IsNullOrEmpty()) {
    if (IsNumeric(a)) return CompareValues(a, TVariant(0));
    if (a.VarType() == varString) return a.AsString().empty() ? 0 : 1;
    return 1;
  }
  bool na = IsNumeric(a) || a.VarType() == varDate || a.VarType() == varBoolean;
  bool nb = IsNumeric(b) || b.VarType() == varDate || b.VarType() == varBoolean;
  // Numbers, dates and booleans order as floats, except that two currencies compare exactly. Any
  // other mix is ordered by the values' text, byte by byte.
  if (na && nb) {
    if (a.VarType() == varCurrency && b.VarType() == varCurrency) {
      auto c = a.AsCurrency() <=> b.AsCurrency();
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    double x = a.AsFloat(), y = b.AsFloat();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  std::string x = a.AsString(), y = b.AsString();
  return x < y ? -1 : x > y ? 1 : 0;
}

std::unique_ptr<TfrExprNode> ParseExpression(std::string_view text) {
  return Parser(text).ParseAll();
}

TVariant Evaluate(const TfrExprNode& n, TfrValueSource& src) {
  const std::string_view op(n.op);
  switch (n.kind) {
    case TfrExprNode::Literal:
      return n.value;
    case TfrExprNode::Field:
      return src.FieldValue(n);
    case TfrExprNode::Variable: {
      TVariant v;
      // A name the source cannot resolve is an error during evaluation, not at parse time.
      if (!src.VariableValue(n.name, v)) throw EReportError("Unknown variable \"" + n.name + "\"");
      return v;
    }
    case TfrExprNode::Aggregate:
      return src.AggregateValue(n);
    case TfrExprNode::Call:
      return CallFunction(n, src);
    case TfrExprNode::Unary: {
      TVariant v = Evaluate(*n.args[0], src);
      if (op == "not") return TVariant(!Truthy(v));
      if (v.VarType() == varCurrency) return TVariant(-v.AsCurrency());
      // INT64_MIN has no int64 negation, so it, like every non-integral value, is negated as a
      // float.
      if (IsIntegral(v) && v.AsInteger() != INT64_MIN) return TVariant(-v.AsInteger());
      return TVariant(-v.AsFloat());
    }
    case TfrExprNode::Binary: {
      // && and || stop early, so the right operand is not evaluated once the left decides the
      // result.
      if (op == "and") return TVariant(Truthy(Evaluate(*n.args[0], src)) && Truthy(Evaluate(*n.args[1], src)));
      if (op == "or") return TVariant(Truthy(Evaluate(*n.args[0], src)) || Truthy(Evaluate(*n.args[1], src)));
      TVariant a = Evaluate(*n.args[0], src), b = Evaluate(*n.args[1], src);
      if (op == "+" || op == "-" || op == "*" || op == "/") return Arith(op, a, b);
      int c = CompareValues(a, b);
      if (op == "=") return TVariant(c == 0);
      if (op == "<>") return TVariant(c != 0);
      if (op == "<") return TVariant(c < 0);
      if (op == ">") return TVariant(c > 0);
      if (op == "<=") return TVariant(c <= 0);
      return TVariant(c >= 0);
    }
  }
  return TVariant();
}

// Literal text is gathered until a "[" that has a matching "]". The text between them becomes an
// expression part, stored unparsed and without the brackets. "Invoice [DB_Invoice.\"Number\"]"
// yields the literal "Invoice " and the expression DB_Invoice."Number".
std::vector<TfrMemoPart> SplitMemoLine(std::string_view line) {
  std::vector<TfrMemoPart> parts;
  std::string literal;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '[') {
      literal += line[i++];
      continue;
    }
    // Find the matching "]" outside quotes.
    size_t j = i + 1;
    char quote = 0;
    for (; j < line.size(); ++j) {
      char c = line[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == ']') {
        // The first "]" outside quotes closes the part. Brackets do not nest: "[a[b]c]" gives the
        // expression "a[b" and the literal "c]".
        break;
      }
    }
    if (j >= line.size()) {
      // A "[" that is never closed is kept as text along with the rest of the line: "Total [x"
      // stays one literal.
      literal += line.substr(i);
      break;
    }
    if (!literal.empty()) {
      parts.push_back({false, std::move(literal), nullptr, false});
      literal.clear();
    }
    TfrMemoPart p;
    p.isExpression = true;
    p.text = std::string(line.substr(i + 1, j - i - 1));
    parts.push_back(std::move(p));
    i = j + 1;
  }
  if (!literal.empty()) parts.push_back({false, std::move(literal), nullptr, false});
  return parts;
}

}  // namespace ll::report
