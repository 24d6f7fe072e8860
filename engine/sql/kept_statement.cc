#include "engine/sql/kept_statement.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/sql/date_time.h"
#include "engine/sql/expr_node.h"
#include "engine/sql/lexer.h"
#include "engine/sql/parser.h"
#include "engine/sql/value.h"

namespace ll::sql {

namespace {

void CollectLiterals(TTarnTblExprNode* e, std::vector<TTarnTblExprNodeConst*>& out) {
  if (!e) return;
  if (auto* c = dynamic_cast<TTarnTblExprNodeConst*>(e)) out.push_back(c);
  for (auto& child : e->Children()) CollectLiterals(child.get(), out);
}

bool SameValue(const TTarnValue& a, const TTarnValue& b) {
  return a.type == b.type && a.isNull == b.isNull && a.i == b.i &&
         (a.d == b.d || (a.d != a.d && b.d != b.d)) && a.s == b.s;
}

// Whether `b` parses as `a` does but for its value.
bool SameKind(const TToken& a, const TToken& b) {
  return a.kind == b.kind && a.keyword == b.keyword && a.fromParameter == b.fromParameter &&
         a.nullParameter == b.nullParameter && a.blobParameter == b.blobParameter &&
         a.wideValue.empty() == b.wideValue.empty();
}

// The value of the literal the parser makes of the token the lexer makes of `p` (TTarnLexer::
// ParameterToken, then LiteralValue), taken from the value itself rather than from its text;
// null when that token would not be of the same kind as `was`, or would not make a literal.
// The text of a number is its shortest exact form, so reading it back gives the same number,
// but for a negative zero, which the text writes as "0".
std::optional<TTarnValue> ParameterLiteral(const TTarnParam& p, const TToken& was,
                                           const TSqlFormatSettings& fs) {
  if (p.isBlob || p.value.isNull || was.nullParameter || !was.blobParameter.empty())
    return std::nullopt;
  const TTarnValue& v = p.value;
  TFieldType k = ValueKind(v.type);
  if (IsIntegerType(k)) {
    if (was.kind != TTokenKind::tkInteger) return std::nullopt;
    bool narrow = v.i >= INT32_MIN && v.i <= INT32_MAX;
    return TTarnValue::Integer(v.i, narrow ? TFieldType::ftInteger : TFieldType::ftLargeint);
  }
  if (k == TFieldType::ftFloat || k == TFieldType::ftCurrency) {
    if (was.kind != TTokenKind::tkFloat || !std::isfinite(v.d)) return std::nullopt;
    return TTarnValue::Float(v.d == 0 ? 0.0 : v.d);
  }
  if (was.kind != TTokenKind::tkString) return std::nullopt;
  bool wide = k == TFieldType::ftWideString && !v.s.empty();
  if (wide != !was.wideValue.empty()) return std::nullopt;
  if (wide) return TTarnValue::String(v.s, TFieldType::ftWideString);
  if (k == TFieldType::ftBoolean) return TTarnValue::String(v.i ? "True" : "False");
  if (k == TFieldType::ftDate) return TTarnValue::String(DateToText(v.d, fs));
  if (k == TFieldType::ftTime) return TTarnValue::String(TimeToText(v.d, fs));
  if (k == TFieldType::ftDateTime) return TTarnValue::String(DateTimeToText(v.d, fs));
  return TTarnValue::String(v.s);
}

}  // namespace

bool TParameterLiterals::Find(const TTokenList& tokens, const TTokenList& parsed,
                              const std::vector<TTarnTblExprNode*>& trees, bool literalsOnly) {
  tokens_ = tokens;
  entries_.clear();
  std::vector<TTarnTblExprNodeConst*> literals;
  for (TTarnTblExprNode* tree : trees) CollectLiterals(tree, literals);
  for (size_t k = 0; k < tokens.size(); ++k) {
    const TToken& t = tokens[k];
    if (t.kind == TTokenKind::tkParameter) return false;  // a marker without a parameter
    if (!t.fromParameter) continue;
    TEntry entry{k, nullptr, 0};
    // The parser writes a sign into the number token it negates: that literal is not the
    // parameter's value.
    bool asLexed = k < parsed.size() && parsed[k].text == t.text;
    std::optional<TTarnValue> v;
    if (asLexed && !t.nullParameter && t.blobParameter.empty()) v = LiteralValue(t);
    if (v) {
      for (TTarnTblExprNodeConst* c : literals) {
        if (c->Line() != t.line || c->Column() != t.column) continue;
        if (entry.literal || !SameValue(c->Value(), *v)) {
          entry.literal = nullptr;
          break;
        }
        entry.literal = c;
      }
    }
    if (!entry.literal && literalsOnly) return false;
    entries_.push_back(entry);
  }
  return true;
}

bool TParameterLiterals::Take(TTarnLexer& lexer, std::vector<TTarnValue>& values) const {
  values.clear();
  values.reserve(entries_.size());
  for (const TEntry& e : entries_) {
    const TToken& a = tokens_[e.token];
    if (!e.literal) {
      TToken b = lexer.ParameterToken(a.parameterName, a.line, a.column, &e.place);
      if (!SameKind(a, b) || a.text != b.text || a.wideValue != b.wideValue) return false;
      continue;
    }
    const TTarnParam* p = lexer.FindParameter(a.parameterName, &e.place);
    if (!p) return false;
    std::optional<TTarnValue> v = ParameterLiteral(*p, a, lexer.FormatSettings());
    if (!v || v->type != e.literal->Value().type) return false;
    values.push_back(std::move(*v));
  }
  return true;
}

void TParameterLiterals::Apply(std::vector<TTarnValue>& values) {
  size_t k = 0;
  for (const TEntry& e : entries_)
    if (e.literal && k < values.size()) e.literal->SetValue(std::move(values[k++]));
}

bool ReadsClock(TTarnTblExprNode* e) {
  if (!e) return false;
  if (dynamic_cast<TTarnTblExprNodeDateFunction*>(e)) return true;
  for (auto& child : e->Children())
    if (ReadsClock(child.get())) return true;
  return false;
}

}  // namespace ll::sql
