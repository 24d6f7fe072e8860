// What SQL execution needs of stored tables: a catalog that opens, creates, alters and drops
// tables, and per table a source of records that can be read by record number and written.
//
// The in-memory implementation (memory_catalog.h) serves tests and the MEMORY database; the
// adapter over the engine's data managers implements the same interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sql/value.h"

namespace ll::sql {

using TRow = std::vector<TTarnValue>;

struct TFieldDef {
  std::string name;
  TFieldType type = TFieldType::ftString;
  int size = 0;  // declared size for strings, wide strings and bytes
  bool required = false;
};

struct TIndexDef {
  std::string name;
  std::vector<std::string> fields;
  std::vector<bool> descending;       // per field
  std::vector<bool> caseInsensitive;  // per field
  bool unique = false;
  bool primary = false;
};

struct TTableDef {
  std::string name;
  std::vector<TFieldDef> fields;
  std::vector<TIndexDef> indexes;
  std::string password;
  int blobCompression = 0;   // 0 none, 1 fastest, 2 default, 3 max
  int blobBlockSize = 512;
  int64_t lastAutoInc = -1;  // -1: not set
  bool autoIndexes = false;
};

// Where a table lives: the database it is named in (empty: the query's own), the in-memory
// database, and the password to open it with.
struct TTableLocation {
  std::string database;
  std::string name;
  std::string password;
  bool memory = false;
};

class ITableSource {
 public:
  virtual ~ITableSource() = default;
  virtual std::string Name() const = 0;
  // The visible fields in table order; an AutoInc id column is among them.
  virtual const std::vector<TFieldDef>& Fields() const = 0;
  virtual int64_t RecordCount() const = 0;
  // Reads record `rec` (0-based physical number) into `out`, one value per field.
  virtual void ReadRecord(int64_t rec, TRow& out) const = 0;
  // Records whose field equals `value` (by the field's own comparison), when an index can
  // answer; nullopt makes the caller scan.
  virtual std::optional<std::vector<int64_t>> FindEqual(int field, const TTarnValue& value) const {
    return std::nullopt;
  }
  // Appends a record; `given[i]` tells whether values[i] was supplied (others stay null, an
  // AutoInc column not given gets the next id). Returns the new record number.
  virtual int64_t Append(const TRow& values, const std::vector<bool>& given) = 0;
  // Replaces record `rec` with `values` (all fields).
  virtual void Update(int64_t rec, const TRow& values) = 0;
  // Deletes record `rec`; the last record moves into its slot.
  virtual void Delete(int64_t rec) = 0;
};

class ICatalog {
 public:
  virtual ~ICatalog() = default;
  // Opens a table; throws ll::Exception with the engine's text when it cannot.
  virtual std::shared_ptr<ITableSource> OpenTable(const TTableLocation& where) = 0;
  virtual bool TableExists(const TTableLocation& where) = 0;
  virtual void CreateTable(const TTableLocation& where, const TTableDef& def) = 0;
  virtual void DropTable(const TTableLocation& where) = 0;
  // Rebuilds a table with new fields: `sourceField[i]` is the old field each new field takes
  // its values from (-1: none).
  virtual void RestructureTable(const TTableLocation& where, const TTableDef& def,
                                const std::vector<int>& sourceField) = 0;
  virtual TTableDef Describe(const TTableLocation& where) = 0;
  virtual void AddIndex(const TTableLocation& where, const TIndexDef& index) = 0;
  virtual void DeleteIndex(const TTableLocation& where, const std::string& name) = 0;
  virtual std::vector<std::string> TableNames() = 0;
  virtual int64_t LastAutoInc(const TTableLocation& where) = 0;
};

}  // namespace ll::sql
