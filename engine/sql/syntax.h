// The parsed forms of the dialect's statements.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_node.h"
#include "engine/sql/table_source.h"

namespace ll::sql {

struct TTarnTblSelectListItem {
  std::string alias;
  bool allColumns = false;   // "*" or "table.*"
  std::string tableName;     // for "table.*" and plain field references
  std::string fieldName;     // plain field reference
  TExprPtr expression;
  int line = 0, column = 0;
};

enum class TJoinKind { jkNone, jkCross, jkInner, jkLeft, jkRight, jkFull };

struct TTarnTblTableReference {
  // A base table ...
  TTableLocation location;
  std::string alias;
  // ... or a join of two references.
  std::unique_ptr<TTarnTblTableReference> left, right;
  TJoinKind joinKind = TJoinKind::jkNone;
  bool natural = false;
  TExprPtr on;
  std::vector<std::string> usingFields;
  int line = 0, column = 0;

  bool IsJoin() const { return left != nullptr; }
};

struct TTarnTblSortSpecification {
  std::string table;
  std::string column;
  bool descending = false;
};

struct TTarnTblFieldRef {
  std::string table;
  std::string name;
  int line = 0, column = 0;
};
using TTarnTblFields = std::vector<TTarnTblFieldRef>;

struct TSelectStatement {
  bool distinct = false;
  int64_t top = -1, topStart = -1;
  std::vector<TTarnTblSelectListItem> items;
  bool hasInto = false;
  TTableLocation into;
  std::vector<std::unique_ptr<TTarnTblTableReference>> from;
  TExprPtr where;
  TTarnTblFields groupBy;
  TExprPtr having;
  std::vector<TTarnTblSortSpecification> orderBy;
};

enum class TSetOpKind { soUnion, soExcept, soIntersect };

// A select, or a set operation of two queries.
struct TSetQuery {
  std::unique_ptr<TSelectStatement> select;
  TSetOpKind op = TSetOpKind::soUnion;
  bool all = false;
  bool corresponding = false;
  std::vector<std::string> correspondingBy;
  std::unique_ptr<TSetQuery> left, right;
  // ORDER BY written after the last operand of a set operation orders the whole result.
  std::vector<TTarnTblSortSpecification> orderBy;
  bool IsSelect() const { return select != nullptr; }
};

struct TInsertStatement {
  TTableLocation table;
  std::vector<std::string> fields;
  std::vector<TExprPtr> values;
  std::unique_ptr<TSetQuery> select;  // parsed, refused when executed
};

struct TAssignment {
  std::string field;
  TExprPtr value;
};

struct TUpdateStatement {
  TTableLocation table;
  std::vector<TAssignment> assignments;
  TExprPtr where;
};

struct TDeleteStatement {
  TTableLocation table;
  TExprPtr where;
};

struct TCreateTableStatement {
  TTableLocation table;
  TTableDef def;
  bool autoIndexesGiven = false;
};

struct TDropTableStatement {
  TTableLocation table;
};

struct TAlterTableStatement {
  TTableLocation table;
  std::vector<TFieldDef> add;
  std::vector<std::string> drop;
  struct Modify {
    std::string name;
    bool typeGiven = false;
    TFieldDef def;
    int nullability = 0;  // 0 unchanged, 1 NULL, 2 NOT NULL
  };
  std::vector<Modify> modify;
  bool newPassword = false;
  std::string password;
  int blobCompression = -1;
  int blobBlockSize = -1;
  int64_t lastAutoInc = -1;
};

struct TCreateIndexStatement {
  TTableLocation table;
  TIndexDef index;
};

struct TDropIndexStatement {
  TTableLocation table;
  std::string indexName;
};

}  // namespace ll::sql
