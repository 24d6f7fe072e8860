// What SQL execution needs of stored tables: a catalog that opens, creates, alters and drops
// tables, and per table a source of records that can be read by record number and written.
//
// The in-memory implementation (memory_catalog.h) serves tests and the MEMORY database; the
// adapter over the engine's data managers implements the same interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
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
  // A result table, filled once right after its statement ran: its records are not kept in a
  // cache beside the memory file that holds them already.
  bool filledOnce = false;
};

// Comparisons an index can narrow: field = v, <, <=, >, >=, BETWEEN v AND high, IS NULL.
enum class TMatchOp { moEqual, moLess, moLessEqual, moGreater, moGreaterEqual, moBetween, moIsNull };

class ITableSource {
 public:
  virtual ~ITableSource() = default;
  virtual std::string Name() const = 0;
  // The visible fields in table order; an AutoInc id column is among them.
  virtual const std::vector<TFieldDef>& Fields() const = 0;
  // Names the table's current opening, during which its fields stay the same; 0 when unknown.
  virtual uint64_t Opening() const { return 0; }
  virtual int64_t RecordCount() const = 0;
  // Reads record `rec` (0-based physical number) into `out`, one value per field.
  virtual void ReadRecord(int64_t rec, TRow& out) const = 0;
  // Records whose field equals `value` (by the field's own comparison), when an index can
  // answer; nullopt makes the caller scan.
  virtual std::optional<std::vector<int64_t>> FindEqual(int field, const TTarnValue& value) const {
    return std::nullopt;
  }
  // The record number at `position` of the table's own order (what a scan walks: position 0 ..
  // RecordCount() - 1). Record numbers are what ReadRecord, Update and Delete take.
  virtual int64_t RecordAt(int64_t position) const { return position; }
  // Reads only the fields listed into `out` (sized to every field; the others are left as they
  // are). The default reads the whole record.
  virtual void ReadFields(int64_t rec, const std::vector<int>& /*fields*/, TRow& out) const {
    ReadRecord(rec, out);
  }
  // Candidate records for one comparison `field op value` (BETWEEN: value .. high, both
  // inclusive; the values as the statement gives them, converted as the comparison converts
  // them with `fs`), found through an index whose first key field is `field`: a superset of the
  // records for which the comparison holds, in table order. nullopt when no index answers or
  // when more than `limit` records would be returned; the caller then scans (or keeps a smaller
  // candidate list it has).
  virtual std::optional<std::vector<int64_t>> FindMatching(int field, TMatchOp op,
                                                           const TTarnValue& value,
                                                           const TTarnValue& /*high*/,
                                                           const TSqlFormatSettings& /*fs*/,
                                                           size_t limit) const {
    if (op != TMatchOp::moEqual) return std::nullopt;
    auto found = FindEqual(field, value);
    if (found && found->size() > limit) return std::nullopt;
    return found;
  }
  // Appends a record; `given[i]` tells whether values[i] was supplied (others stay null, an
  // AutoInc column not given gets the next id). Returns the new record number.
  virtual int64_t Append(const TRow& values, const std::vector<bool>& given) = 0;
  // Appends every row with all its values given, as Append would one by one (a result table's
  // filling). Rows before a failing one stay.
  virtual void AppendRows(const std::vector<TRow>& rows) {
    if (rows.empty()) return;
    std::vector<bool> given(Fields().size(), true);
    for (const TRow& row : rows) Append(row, given);
  }
  // Replaces record `rec` with `values` (all fields).
  virtual void Update(int64_t rec, const TRow& values) = 0;
  // Sets only the listed fields of record `rec` to their entries of `values` (sized to every
  // field; the other entries are not looked at); the record's other fields keep what they hold.
  // The default reads the record and replaces it whole.
  virtual void UpdateFields(int64_t rec, const TRow& values, const std::vector<int>& fields) {
    TRow whole;
    ReadRecord(rec, whole);
    for (int k : fields)
      if (k >= 0 && static_cast<size_t>(k) < whole.size() && static_cast<size_t>(k) < values.size())
        whole[size_t(k)] = values[size_t(k)];
    Update(rec, whole);
  }
  // Deletes record `rec`; the last record moves into its slot.
  virtual void Delete(int64_t rec) = 0;
};

class ICatalog {
 public:
  // `formats`: see Formats (null: the dialect's defaults).
  explicit ICatalog(std::shared_ptr<const TSqlFormatSettings> formats = nullptr)
      : formats_(formats ? std::move(formats) : DefaultSqlFormats()) {}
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
  // Lets go of the tables the catalog kept open between the statements of a script (see
  // TTarnCatalog); called when a script ends. The next statement opens them again.
  virtual void ReleaseTables() {}

  // The date and time settings of whoever runs SQL through this catalog: the tables it opens
  // read dates from text and write them as text with these when they store a value. The
  // dialect's defaults until set; set them before opening tables.
  const TSqlFormatSettings& Formats() const { return *formats_; }
  const std::shared_ptr<const TSqlFormatSettings>& SharedFormats() const { return formats_; }
  void SetFormats(std::shared_ptr<const TSqlFormatSettings> formats) {
    formats_ = formats ? std::move(formats) : DefaultSqlFormats();
  }

 private:
  std::shared_ptr<const TSqlFormatSettings> formats_;
};

}  // namespace ll::sql
