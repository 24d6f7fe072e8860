// The commands of the dialect. Each parses its own tokens, then executes against a catalog:
// SELECT and set operations yield a cursor (a materialised result), the others change tables
// and count the rows they affected.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/parser.h"
#include "engine/sql/relation.h"
#include "engine/sql/row_references.h"

namespace ll::sql {

struct TCommandResult {
  bool hasCursor = false;
  TRelation cursor;
  // Set instead of cursor.rows (whose columns stay described) when the statement ran with
  // TExecEnv::rowsByReference and its rows could be given as references to stored records.
  std::shared_ptr<const TRowReferences> references;
  // For a cursor over one stored table (no join, grouping or computed column): that table.
  bool singleTable = false;
  int64_t rowsAffected = 0;
};

class TTarnSQLCommand : public TTarnStatementParser {
 public:
  using TTarnStatementParser::TTarnStatementParser;
  virtual void Parse() = 0;
  // Runs the command; `wantCursor` tells whether the caller asked for one (Open, not ExecSQL).
  virtual TCommandResult Execute(TExecEnv& env, bool wantCursor) = 0;
  virtual bool YieldsCursor() const { return false; }
};

// A command that changes the rows of one table (INSERT, UPDATE, DELETE): it can be bound to that
// table once and run many times. Execute is OpenTable, Bind, then Run.
class TTarnSQLRowCommand : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;
  // The table the command changes; null when it cannot be bound (it then raises on Execute).
  virtual const TTableLocation* BoundTable() const = 0;
  // Resolves the field names and binds the expressions to the fields of `table`, raising what
  // Execute raises for them.
  virtual void Bind(const ITableSource& table, TExecEnv& env) = 0;
  // Evaluates the expressions as they stand (literals may have been given other values of the
  // same type since Bind) and changes the rows of `table`, which must have the fields the
  // command was bound to.
  virtual TCommandResult Run(ITableSource& table, TExecEnv& env) = 0;
  // The command's expressions (none null), for a caller that keeps it bound.
  virtual std::vector<TTarnTblExprNode*> Expressions() const = 0;
};

class TTarnSQLCursorCommand : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  bool YieldsCursor() const override { return true; }
};

class TTarnSQLUnion : public TTarnSQLCursorCommand {
 public:
  using TTarnSQLCursorCommand::TTarnSQLCursorCommand;
  void Parse() override { query_ = ParseQueryStatement(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TSetQuery> query_;
};

class TTarnSQLInsert : public TTarnSQLRowCommand {
 public:
  using TTarnSQLRowCommand::TTarnSQLRowCommand;
  void Parse() override { stmt_ = ParseInsert(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;
  const TTableLocation* BoundTable() const override {
    return stmt_->select ? nullptr : &stmt_->table;
  }
  void Bind(const ITableSource& table, TExecEnv& env) override;
  TCommandResult Run(ITableSource& table, TExecEnv& env) override;
  std::vector<TTarnTblExprNode*> Expressions() const override;

 private:
  std::unique_ptr<TInsertStatement> stmt_;
  std::vector<int> targets_;  // per value, the field it goes into
};

class TTarnSQLUpdate : public TTarnSQLRowCommand {
 public:
  using TTarnSQLRowCommand::TTarnSQLRowCommand;
  void Parse() override { stmt_ = ParseUpdate(); }
  const TTableLocation* BoundTable() const override { return &stmt_->table; }
  void Bind(const ITableSource& table, TExecEnv& env) override;
  TCommandResult Run(ITableSource& table, TExecEnv& env) override;
  std::vector<TTarnTblExprNode*> Expressions() const override;

 private:
  std::unique_ptr<TUpdateStatement> stmt_;
  std::vector<int> targets_;  // per assignment, the field it sets
  std::vector<int> used_;     // the fields the WHERE and the values read
  bool narrow_ = false;       // whether reading `used_` is enough
};

class TTarnSQLDelete : public TTarnSQLRowCommand {
 public:
  using TTarnSQLRowCommand::TTarnSQLRowCommand;
  void Parse() override { stmt_ = ParseDelete(); }
  const TTableLocation* BoundTable() const override { return &stmt_->table; }
  void Bind(const ITableSource& table, TExecEnv& env) override;
  TCommandResult Run(ITableSource& table, TExecEnv& env) override;
  std::vector<TTarnTblExprNode*> Expressions() const override;

 private:
  std::unique_ptr<TDeleteStatement> stmt_;
  std::vector<int> used_;  // the fields the WHERE reads
  bool narrow_ = false;    // whether reading `used_` is enough
};

class TTarnDDLTableManipulation : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
};

class TTarnDDLCreateTable : public TTarnDDLTableManipulation {
 public:
  using TTarnDDLTableManipulation::TTarnDDLTableManipulation;
  void Parse() override { stmt_ = ParseCreateTable(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TCreateTableStatement> stmt_;
};

class TTarnDDLDropTable : public TTarnDDLTableManipulation {
 public:
  using TTarnDDLTableManipulation::TTarnDDLTableManipulation;
  void Parse() override { stmt_ = ParseDropTable(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TDropTableStatement> stmt_;
};

class TTarnDDLAlterTable : public TTarnDDLTableManipulation {
 public:
  using TTarnDDLTableManipulation::TTarnDDLTableManipulation;
  void Parse() override { stmt_ = ParseAlterTable(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TAlterTableStatement> stmt_;
};

class TTarnDDLCreateIndex : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  void Parse() override { stmt_ = ParseCreateIndex(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TCreateIndexStatement> stmt_;
};

class TTarnDDLDropIndex : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  void Parse() override { stmt_ = ParseDropIndex(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TDropIndexStatement> stmt_;
};

// Makes the command for one command's tokens (native errors 1003, 1059, 2001, 2002, ...).
std::unique_ptr<TTarnSQLCommand> MakeCommand(TTokenList tokens);

}  // namespace ll::sql
