// What the SQL engine keeps on a query (TTarnQuery::Prepared) from one execution of its text for
// the next: a live single-table SELECT (live_select.h) or a command bound to the table it changes
// (prepared_command.h). Both take the parameters' new values into the literals the parameters
// became, instead of tokenising, parsing and binding the text again.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/token.h"

namespace ll::sql {

class TTarnLexer;
class TTarnTblExprNode;
class TTarnTblExprNodeConst;

struct TKeptStatement {
  virtual ~TKeptStatement() = default;
  // The text with everything else its meaning depends on (where and how it runs, the formats
  // parameter values are written in): a statement is used again only under the same key.
  std::string key;
};

// The statement kept in `slot`, or null.
inline TKeptStatement* KeptStatement(const std::shared_ptr<void>& slot) {
  return static_cast<TKeptStatement*>(slot.get());
}
// The statement kept in `slot` when it is a T, else null.
template <class T>
std::shared_ptr<T> KeptStatementAs(const std::shared_ptr<void>& slot) {
  return std::dynamic_pointer_cast<T>(std::static_pointer_cast<TKeptStatement>(slot));
}
// Keeps `statement` in `slot` (as a TKeptStatement, which is how the slot is read).
inline void KeepStatement(std::shared_ptr<void>& slot, std::shared_ptr<TKeptStatement> statement) {
  slot = std::move(statement);
}

// The literals a statement's parameter values became, so that the statement can take new values.
//
// Same key means same text, so the same tokens but for the parameters' values. A parameter whose
// token the parser made into a literal of exactly its value (at the token's place, not negated)
// takes a new value of the same kind and type; a parameter that went anywhere else (a negated
// number, a NULL, a blob marker) must make exactly the same token again.
class TParameterLiterals {
 public:
  // Finds the literal of each parameter token of `tokens` (the tokens the statement was parsed
  // from; `parsed` the same after parsing, which writes a sign into a number it negates) in
  // `trees`. False when a marker names no parameter, or when `literalsOnly` and some parameter
  // is not a literal.
  bool Find(const TTokenList& tokens, const TTokenList& parsed,
            const std::vector<TTarnTblExprNode*>& trees, bool literalsOnly);
  // The literals' new values, from the tokens `lexer` makes of the parameters now; false when a
  // parameter changed in a way its literal cannot take (the statement is then prepared afresh).
  bool Take(TTarnLexer& lexer, std::vector<TTarnValue>& values) const;
  // Gives the literals the values Take found.
  void Apply(std::vector<TTarnValue>& values);

 private:
  struct TEntry {
    size_t token = 0;
    TTarnTblExprNodeConst* literal = nullptr;  // null: the token must come out the same
    mutable size_t place = 0;                  // where the parameter was last found
  };
  TTokenList tokens_;
  std::vector<TEntry> entries_;
};

// Whether the tree reads the statement's date and time (NOW, CURRENT_DATE, CURRENT_TIME...).
bool ReadsClock(TTarnTblExprNode* e);

}  // namespace ll::sql
