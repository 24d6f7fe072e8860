// The parser of the dialect: `TTarnParser` holds one command's tokens and the current token;
// `TTarnTblExpression` parses conditions and values into expression nodes;
// `TTarnStatementParser` parses whole statements.
//
// Every parse error is a native error naming the offending token with its line and column; at
// the end of the command the error is "Unexpected end of SQL command found at line %d".
// Nesting (parentheses, NOT, unary signs, sub-queries) is limited to kMaxNestingDepth levels so
// that hostile texts end with an error instead of exhausting the stack.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/sql/syntax.h"
#include "engine/sql/token.h"

namespace ll::sql {

constexpr int kMaxNestingDepth = 64;

// The value of a literal token as the parser makes it a constant: an integer (Integer, or
// Largeint beyond 32 bits; a number too large for 64 bits becomes a float), a float, or a
// quoted text (wide when it stands for a wide-string parameter). nullopt for other tokens and
// for a number that does not read back.
std::optional<TTarnValue> LiteralValue(const TToken& t);

class TTarnParser {
 public:
  explicit TTarnParser(TTokenList tokens) : tokens_(std::move(tokens)) {}
  virtual ~TTarnParser() = default;

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  const TToken& Cur() const;
  // The tokens as parsing left them (a negated number carries its sign).
  const TTokenList& Tokens() const { return tokens_; }
  const TToken* PeekToken(size_t ahead) const;

 protected:
  void Next() { ++pos_; }
  bool IsKw(int kw) const { return !AtEnd() && Cur().Is(kw); }
  bool AcceptKw(int kw);
  void ExpectKw(int kw, int code, const std::string& what);
  bool IsSym(const char* s) const { return !AtEnd() && Cur().IsSymbol(s); }
  bool AcceptSym(const char* s);
  bool IsKind(TTokenKind k) const { return !AtEnd() && Cur().kind == k; }
  bool AcceptKind(TTokenKind k);
  void ExpectKind(TTokenKind k, int code);
  void ExpectKindNamed(TTokenKind k, int code, const std::string& what);

  // "<X> expected, but '<token>' found at line, column" (or the end-of-command error).
  [[noreturn]] void ErrorFound(int code) const;
  // "Token '<what>' expected, but '<token>' found at line, column".
  [[noreturn]] void ErrorExpected(int code, const std::string& what) const;
  [[noreturn]] void ErrorEnd() const;

  // Nesting guard.
  struct DepthGuard {
    explicit DepthGuard(TTarnParser& p);
    ~DepthGuard() { --p_.depth_; }
    TTarnParser& p_;
  };

  TTokenList tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
};

class TTarnTblExpression : public TTarnParser {
 public:
  using TTarnParser::TTarnParser;
  TExprPtr ParseCondition();
  TExprPtr ParseValue();

 protected:
  // Implemented by the statement parser: a query in parentheses of a sub-query.
  virtual std::unique_ptr<TSetQuery> ParseSubQuery() = 0;
  // Whether the tokens from the current one on start a query ("SELECT" after any "(").
  bool StartsQuery() const;
  // A name token: word, bracketed name or (when allowQuoted) quoted string.
  bool IsNameToken(bool allowQuoted) const;
  // A field reference [table .] name.
  bool TryFieldRef(std::string& prefix, std::string& name, bool allowQuoted);
  // A type name of CREATE / ALTER / CAST; returns false when the current token is none.
  bool ParseTypeName(TFieldType& type, int& size, bool& sized, int unknownCode);

 private:
  TExprPtr ParseOr();
  TExprPtr ParseAnd();
  TExprPtr ParseNot();
  TExprPtr ParseIs();
  TExprPtr ParsePredicate();
  TExprPtr ParseAdditive();
  TExprPtr ParseTerm();
  TExprPtr ParseFactor();
  TExprPtr ParsePrimary();
  TExprPtr ParseNumber();
  TExprPtr ParseFunction();
  TExprPtr ParseAggregate();
  TExprPtr ParseCast();
  void ExpectOpen(int code);
  void ExpectClose(int code);
};

// Kinds of commands, decided by the first tokens.
enum class TCommandKind {
  ckSelect, ckInsert, ckUpdate, ckDelete, ckCreateTable, ckDropTable, ckAlterTable,
  ckCreateIndex, ckDropIndex
};

class TTarnStatementParser : public TTarnTblExpression {
 public:
  using TTarnTblExpression::TTarnTblExpression;

  // Decides the command kind (native errors 1003, 1059, 2001, 2002, 2035, 2036).
  TCommandKind Classify() const;

  std::unique_ptr<TSetQuery> ParseQueryStatement();
  std::unique_ptr<TInsertStatement> ParseInsert();
  std::unique_ptr<TUpdateStatement> ParseUpdate();
  std::unique_ptr<TDeleteStatement> ParseDelete();
  std::unique_ptr<TCreateTableStatement> ParseCreateTable();
  std::unique_ptr<TDropTableStatement> ParseDropTable();
  std::unique_ptr<TAlterTableStatement> ParseAlterTable();
  std::unique_ptr<TCreateIndexStatement> ParseCreateIndex();
  std::unique_ptr<TDropIndexStatement> ParseDropIndex();

  // Raises native error 1006 when tokens are left.
  void ExpectEnd() const;

 protected:
  std::unique_ptr<TSetQuery> ParseSubQuery() override;

 private:
  std::unique_ptr<TSetQuery> ParseQuery();
  std::unique_ptr<TSetQuery> ParseQueryTerm();
  std::unique_ptr<TSetQuery> ParseQueryOperand();
  void ParseSetOptions(TSetQuery& q);
  std::unique_ptr<TSelectStatement> ParseSelect();
  void ParseSelectList(TSelectStatement& s);
  std::unique_ptr<TTarnTblTableReference> ParseTableReference();
  std::unique_ptr<TTarnTblTableReference> ParseTablePrimary();
  // [MEMORY] [database .] name; raises `code` when no name follows.
  TTableLocation ParseTableName(int code);
  void ParseOptionalPassword(TTableLocation& where, int code);
  std::string ParseAlias();
  TTarnTblFieldRef ParseFieldName(int code);
  std::vector<std::string> ParseParenFieldList(int openCode, int fieldCode, int closeCode);
  TFieldDef ParseFieldDefinition();
  bool ParseTableOption(TTableDef& def, bool& autoIndexesGiven, int64_t& lastAutoInc);
};

}  // namespace ll::sql
