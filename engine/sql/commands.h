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

class TTarnSQLInsert : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  void Parse() override { stmt_ = ParseInsert(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TInsertStatement> stmt_;
};

class TTarnSQLUpdate : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  void Parse() override { stmt_ = ParseUpdate(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TUpdateStatement> stmt_;
};

class TTarnSQLDelete : public TTarnSQLCommand {
 public:
  using TTarnSQLCommand::TTarnSQLCommand;
  void Parse() override { stmt_ = ParseDelete(); }
  TCommandResult Execute(TExecEnv& env, bool wantCursor) override;

 private:
  std::unique_ptr<TDeleteStatement> stmt_;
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
