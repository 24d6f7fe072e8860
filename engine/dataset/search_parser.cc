/*
 * Parses condition text into a TSearchNode tree by recursive descent, then evaluates the tree
 * against a TTarnDataManager. Parse runs Expression, Term and Factor in turn, so not binds tighter
 * than and, and binds tighter than or, and repeated operators nest to the left. Each comparison
 * leaf goes through PrepareCompare, which rewrites empty and trailing-asterisk text values and
 * stores the value in a record image the data manager compares against. EvaluateSearchCondition
 * yields one flag per physical record for the whole tree, while SearchConditionHolds answers for a
 * single record.
 */
#include "engine/dataset/search_parser.h"
#include "framework/core/text_match.h"

#include <cctype>
#include <cstdlib>

#include "engine/dataset/field_values.h"
#include "framework/core/exceptions.h"
#include "framework/core/format_settings.h"
#include "framework/db/field_defs.h"

namespace ll {
namespace {

// Holds the text and a cursor. Each step skips its own leading blanks and moves pos_ only past
// what it accepts.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::unique_ptr<TSearchNode> Parse() {
    SkipBlanks();
    if (pos_ >= text_.size()) throw Exception("TSearchParser.Parse - Expression is blank.");
    auto node = Expression();
    SkipBlanks();
    // Text left after a complete expression raises, so a stray token such as an unmatched ) is not
    // ignored.
    if (pos_ < text_.size())
      throw Exception("End of line expected, but \"" + Rest() + "\" found");
    return node;
  }

 private:
  std::string Rest() const { return std::string(text_.substr(pos_)); }

  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  static bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  }

  // A keyword at the position (not followed by a name character).
  bool PeekKeyword(std::string_view word) const {
    if (text_.size() - pos_ < word.size()) return false;
    if (!SameText(text_.substr(pos_, word.size()), word)) return false;
    size_t end = pos_ + word.size();
    // The boundary test applies only to words ending in a name character. So or does not match the
    // start of order, while a symbol such as = needs no boundary.
    return end >= text_.size() || !IsNameChar(text_[end]) || !IsNameChar(word.back());
  }

  bool TakeKeyword(std::string_view word) {
    SkipBlanks();
    if (!PeekKeyword(word)) return false;
    pos_ += word.size();
    return true;
  }

  // Builds left-nested nodes: a or b or c becomes (a or b) or c.
  std::unique_ptr<TSearchNode> Expression() {
    auto left = Term();
    while (TakeKeyword("or")) {
      auto node = std::make_unique<TSearchNode>();
      node->kind = TSearchNode::kOr;
      node->left = std::move(left);
      node->right = Term();
      left = std::move(node);
    }
    return left;
  }

  std::unique_ptr<TSearchNode> Term() {
    auto left = Factor();
    while (TakeKeyword("and")) {
      auto node = std::make_unique<TSearchNode>();
      node->kind = TSearchNode::kAnd;
      node->left = std::move(left);
      node->right = Factor();
      left = std::move(node);
    }
    return left;
  }

  // The not keyword is tried first, so a field called not must be written in brackets. not not x
  // nests two kNot nodes.
  std::unique_ptr<TSearchNode> Factor() {
    SkipBlanks();
    if (TakeKeyword("not")) {
      auto node = std::make_unique<TSearchNode>();
      node->kind = TSearchNode::kNot;
      node->left = Factor();
      return node;
    }
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      auto inner = Expression();
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')')
        throw Exception("Closing bracket \")\" expected, but \"" + Rest() + "\" found");
      ++pos_;
      return inner;
    }
    return Comparison();
  }

  std::unique_ptr<TSearchNode> Comparison() {
    auto node = std::make_unique<TSearchNode>();
    node->kind = TSearchNode::kCompare;
    node->field = FieldName();
    SkipBlanks();
    static const struct {
      const char* text;
      TSearchOp op;
      bool takesValue;
    } kOps[] = {{"=", TSearchOp::kEq, true},          {"<>", TSearchOp::kNe, true},
                {"<=", TSearchOp::kLe, true},         {">=", TSearchOp::kGe, true},
                {"<", TSearchOp::kLt, true},          {">", TSearchOp::kGt, true},
                {"like", TSearchOp::kLike, true},     {"not like", TSearchOp::kNotLike, true},
                {"is null", TSearchOp::kIsNull, false}, {"is not null", TSearchOp::kIsNotNull, false}};
    // Operators are tried in table order, and the cursor is restored after each miss. <= must come
    // before <, or < would take its first character and leave = to be read as a value. is not null
    // is reached after is null fails on its second word.
    for (const auto& op : kOps) {
      size_t save = pos_;
      if (TakeWords(op.text)) {
        node->op = op.op;
        if (op.takesValue) node->value = Value();
        return node;
      }
      pos_ = save;
    }
    throw Exception("Operator expected, but \"" + Rest() + "\"  found");
  }

  // Takes a blank-separated sequence of words or a symbol.
  bool TakeWords(std::string_view words) {
    // Splits on single spaces and lets any run of blanks precede each word. Alphabetic words must
    // match as keywords with a boundary; other words must match exactly.
    size_t start = 0;
    while (start < words.size()) {
      size_t end = words.find(' ', start);
      if (end == std::string_view::npos) end = words.size();
      std::string_view w = words.substr(start, end - start);
      SkipBlanks();
      if (std::isalpha(static_cast<unsigned char>(w[0]))) {
        if (!PeekKeyword(w)) return false;
      } else if (text_.substr(pos_, w.size()) != w) {
        return false;
      }
      pos_ += w.size();
      start = end + 1;
    }
    return true;
  }

  std::string FieldName() {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '[') {
      size_t close = text_.find(']', pos_ + 1);
      if (close == std::string_view::npos)
        throw Exception("Closing square bracket \"]\" expected, but not found in \"" +
                        std::string(text_) + "\"");
      // Bracketed names may hold any character but ], with outer spaces trimmed: [ Last Name ]
      // yields Last Name. A name that is empty or all spaces raises.
      std::string name(text_.substr(pos_ + 1, close - pos_ - 1));
      size_t b = name.find_first_not_of(' ');
      size_t e = name.find_last_not_of(' ');
      name = b == std::string::npos ? "" : name.substr(b, e - b + 1);
      if (name.empty())
        throw Exception("Invalid field name \"" + std::string(text_.substr(pos_, close - pos_ + 1)) +
                        "\"");
      pos_ = close + 1;
      return name;
    }
    size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    // Unbracketed names are runs of letters, digits and underscores; anything else here, such as a
    // quote, raises.
    if (pos_ == start) throw Exception("Invalid field name \"" + Rest() + "\"");
    return std::string(text_.substr(start, pos_ - start));
  }

  TSearchValue Value() {
    SkipBlanks();
    TSearchValue v;
    if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
      char quote = text_[pos_];
      size_t start = pos_;
      ++pos_;
      std::string s;
      for (;;) {
        if (pos_ >= text_.size()) throw Exception("Unterminated string " + std::string(text_.substr(start)));
        char c = text_[pos_++];
        if (c == quote) {
          // A doubled quote stands for one, so 'O''Brien' yields O'Brien; the other quote
          // character needs no doubling.
          if (pos_ < text_.size() && text_[pos_] == quote) {
            s += quote;
            ++pos_;
            continue;
          }
          break;
        }
        s += c;
      }
      v.kind = TSearchValue::kText;
      v.text = s;
      return v;
    }
    if (TakeKeyword("true")) {
      v.kind = TSearchValue::kBool;
      v.boolean = true;
      return v;
    }
    if (TakeKeyword("false")) {
      v.kind = TSearchValue::kBool;
      v.boolean = false;
      return v;
    }
    if (pos_ < text_.size() &&
        (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' ||
         text_[pos_] == '+' || text_[pos_] == '.')) {
      size_t start = pos_;
      // A sign is accepted only at the start or right after e or E. So 1e-3 is one token, while
      // 1-3 stops before its second sign.
      if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
      while (pos_ < text_.size() &&
             (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
              text_[pos_] == 'e' || text_[pos_] == 'E' ||
              ((text_[pos_] == '-' || text_[pos_] == '+') &&
               (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))))
        ++pos_;
      std::string num(text_.substr(start, pos_ - start));
      char* end = nullptr;
      double d = std::strtod(num.c_str(), &end);
      // strtod must consume the whole scanned token, so runs such as 1.2.3, or a lone sign, raise
      // here.
      if (num.empty() || end != num.c_str() + num.size())
        throw Exception("Number expected, but \"" + std::string(text_.substr(start)) + "\"  found");
      v.kind = TSearchValue::kNumber;
      v.number = d;
      v.text = num;
      return v;
    }
    // An unquoted word where a value belongs gets its own message, separate from the number error
    // raised for other characters.
    if (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
      throw Exception("Unexpected meet of \"" + Rest() + "\"  found");
    throw Exception("Number expected, but \"" + Rest() + "\"  found");
  }

  std::string_view text_;
  size_t pos_ = 0;
};

TVariant SearchValueToVariant(const TSearchValue& v) {
  switch (v.kind) {
    case TSearchValue::kText: return TVariant(v.text);
    case TSearchValue::kNumber: return TVariant(v.number);
    case TSearchValue::kBool: return TVariant(v.boolean);
    default: return TVariant::Null();
  }
}

TFieldType FieldTypeOf(TTarnDataManager& dm, int field) {
  // A negative field number is given the integer type without a layout lookup.
  return field < 0 ? TFieldType::ftInteger : dm.Layout().Field(field).type;
}

// One comparison of a condition, made ready to test records with.
struct TPreparedCompare {
  int field = 0;
  TFieldType type = TFieldType::ftUnknown;
  bool like = false, notLike = false;
  std::string pattern;
  bool caseInsensitive = false;  // asked for and the field is a string field
  bool likeFolded = false;       // LIKE ignores case
  TCompareOp op = TCompareOp::coEqual;
  // A fresh record image holding the comparison value in the compared field, which the data
  // manager's matchers read.
  std::vector<uint8_t> key;
  // Set when a trailing * was removed; the key then holds only the prefix.
  bool partial = false;
};

TPreparedCompare PrepareCompare(const TSearchNode& node, TTarnDataManager& dm,
                                TFilterOptions options) {
  TPreparedCompare p;
  p.field = dm.FieldNo(node.field);
  p.type = FieldTypeOf(dm, p.field);
  bool stringField = p.type == TFieldType::ftString || p.type == TFieldType::ftWideString;
  bool caseInsensitive = (options & foCaseInsensitive) != 0;
  bool partialAllowed = (options & foNoPartialCompare) == 0;
  TSearchOp op = node.op;
  TSearchValue value = node.value;
  // Only = and <> with text values are rewritten, and only when partial comparison is allowed. On
  // any field type, = '' becomes is null and <> '' becomes is not null. On a string field, 'Sm*'
  // compares as the prefix Sm, and a lone '*' with = matches every non-null value, while with <>
  // it matches only nulls.
  if (value.kind == TSearchValue::kText && partialAllowed && (op == TSearchOp::kEq || op == TSearchOp::kNe)) {
    if (value.text.empty()) {
      op = op == TSearchOp::kEq ? TSearchOp::kIsNull : TSearchOp::kIsNotNull;
    } else if (value.text.back() == '*' && stringField) {
      value.text.pop_back();
      p.partial = true;
      if (value.text.empty()) op = op == TSearchOp::kEq ? TSearchOp::kIsNotNull : TSearchOp::kIsNull;
    }
  }
  // LIKE returns early with no key built. The pattern is the value's variant string form, so a
  // number becomes its string form.
  if (op == TSearchOp::kLike || op == TSearchOp::kNotLike) {
    p.like = op == TSearchOp::kLike;
    p.notLike = !p.like;
    p.likeFolded = caseInsensitive;
    p.pattern = SearchValueToVariant(value).AsString();
    return p;
  }
  switch (op) {
    case TSearchOp::kEq: p.op = TCompareOp::coEqual; break;
    case TSearchOp::kNe: p.op = TCompareOp::coNotEqual; break;
    case TSearchOp::kLe: p.op = TCompareOp::coLessEqual; break;
    case TSearchOp::kGe: p.op = TCompareOp::coGreaterEqual; break;
    case TSearchOp::kLt: p.op = TCompareOp::coLess; break;
    case TSearchOp::kGt: p.op = TCompareOp::coGreater; break;
    case TSearchOp::kIsNull: p.op = TCompareOp::coIsNull; break;
    case TSearchOp::kIsNotNull: p.op = TCompareOp::coIsNotNull; break;
    default: break;
  }
  // Case folding outside LIKE is requested only for string fields, whatever foCaseInsensitive
  // says.
  p.caseInsensitive = caseInsensitive && stringField;
  p.key = dm.NewRecord();
  if (p.op != TCompareOp::coIsNull && p.op != TCompareOp::coIsNotNull) {
    TVariant v = SearchValueToVariant(value);
    // A quoted value compared with a date or time field is parsed with TryStrToDateTime and raises
    // when it is not a valid date.
    if (p.field >= 0 && IsDateTimeType(p.type) && v.VarType() == varString) {
      TDateTime dt;
      if (!TryStrToDateTime(v.AsString(), dt)) throw Exception("'" + v.AsString() + "' is not a valid date");
      v = TVariant::FromDateTime(dt);
    }
    // VariantToEngine may raise EConvertError here, for example when the field type is
    // unsupported.
    dm.Layout().SetValue(p.key.data(), p.field, VariantToEngine(v, p.type));
  }
  return p;
}

// A LIKE or NOT LIKE comparison on record r; a null field satisfies neither.
bool LikeHolds(const TPreparedCompare& p, TTarnDataManager& dm, int r) {
  const uint8_t* rec = dm.Record(r);
  if (p.field >= 0 && dm.Layout().IsNull(rec, p.field)) return false;
  std::string text = EngineToVariant(dm.Layout().GetValue(rec, p.field), p.type).AsString();
  bool m = MatchPattern(text, p.pattern, p.likeFolded ? kFilterLikeNoCaseRules : kFilterLikeRules);
  return p.like ? m : !m;
}

std::vector<bool> Compare(const TSearchNode& node, TTarnDataManager& dm, TFilterOptions options) {
  TPreparedCompare p = PrepareCompare(node, dm, options);
  int n = dm.RecordCount();
  if (p.like || p.notLike) {
    // LIKE is tested record by record through LikeHolds, while other operators go to the data
    // manager's MatchingRecords.
    std::vector<bool> bits(n, false);
    for (int r = 0; r < n; ++r) bits[r] = LikeHolds(p, dm, r);
    return bits;
  }
  return dm.MatchingRecords(p.field, p.op, p.key.data(), p.caseInsensitive, p.partial);
}

}  // namespace

std::unique_ptr<TSearchNode> ParseSearchCondition(std::string_view text) {
  return Parser(text).Parse();
}

std::vector<bool> EvaluateSearchCondition(const TSearchNode& node, TTarnDataManager& dm,
                                          TFilterOptions options) {
  switch (node.kind) {
    case TSearchNode::kAnd: {
      // Both sides are always evaluated, with no short-circuit, because each yields flags for the
      // whole table. The results are then combined element by element.
      std::vector<bool> a = EvaluateSearchCondition(*node.left, dm, options);
      std::vector<bool> b = EvaluateSearchCondition(*node.right, dm, options);
      for (size_t i = 0; i < a.size(); ++i) a[i] = a[i] && b[i];
      return a;
    }
    case TSearchNode::kOr: {
      std::vector<bool> a = EvaluateSearchCondition(*node.left, dm, options);
      std::vector<bool> b = EvaluateSearchCondition(*node.right, dm, options);
      for (size_t i = 0; i < a.size(); ++i) a[i] = a[i] || b[i];
      return a;
    }
    case TSearchNode::kNot: {
      std::vector<bool> a = EvaluateSearchCondition(*node.left, dm, options);
      // Flipping turns false into true for every record, including those a LIKE rejected for a
      // null field. So not (x like 'a%') holds where x is null.
      a.flip();
      return a;
    }
    default:
      return Compare(node, dm, options);
  }
}

bool SearchConditionHolds(const TSearchNode& node, TTarnDataManager& dm, TFilterOptions options,
                          int record) {
  // Unlike EvaluateSearchCondition, and and or short-circuit here. Each comparison is prepared
  // again on every call, rebuilding its key and reparsing dates.
  switch (node.kind) {
    case TSearchNode::kAnd:
      return SearchConditionHolds(*node.left, dm, options, record) &&
             SearchConditionHolds(*node.right, dm, options, record);
    case TSearchNode::kOr:
      return SearchConditionHolds(*node.left, dm, options, record) ||
             SearchConditionHolds(*node.right, dm, options, record);
    case TSearchNode::kNot:
      return !SearchConditionHolds(*node.left, dm, options, record);
    default: {
      TPreparedCompare p = PrepareCompare(node, dm, options);
      if (p.like || p.notLike) return LikeHolds(p, dm, record);
      return dm.RecordMatches(record, p.field, p.op, p.key.data(), p.caseInsensitive, p.partial);
    }
  }
}

}  // namespace ll
