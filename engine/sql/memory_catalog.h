// Tables kept in memory behind the table-source interfaces: the MEMORY database, and the
// store the SQL layer runs on in tests and in `tarnsql MEMORY`.
//
// Like stored tables, an AutoInc field is the table's id column and is listed last; unique and
// primary indexes are enforced on every write with the engine's key-violation text; required
// fields refuse nulls ("Field 'X' must have a value"); deleting moves the last record into the
// freed slot.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/table_source.h"

namespace ll::sql {

class TMemoryTable : public ITableSource {
 public:
  explicit TMemoryTable(const TTableDef& def);

  std::string Name() const override { return def_.name; }
  const std::vector<TFieldDef>& Fields() const override { return fields_; }
  int64_t RecordCount() const override { return static_cast<int64_t>(rows_.size()); }
  void ReadRecord(int64_t rec, TRow& out) const override;
  std::optional<std::vector<int64_t>> FindEqual(int field, const TTarnValue& v) const override;
  int64_t Append(const TRow& values, const std::vector<bool>& given) override;
  void Update(int64_t rec, const TRow& values) override;
  void Delete(int64_t rec) override;

  const TTableDef& Definition() const { return def_; }
  TTableDef& MutableDefinition() { return def_; }
  int64_t LastId() const { return lastId_; }
  void SetLastId(int64_t v) { lastId_ = v; }
  int IdField() const { return idField_; }
  // The settings stored values are converted with (the catalog's, set as it hands the table out).
  void SetFormats(std::shared_ptr<const TSqlFormatSettings> formats) {
    formats_ = std::move(formats);
  }

 private:
  TRow Normalize(const TRow& values) const;
  void CheckRow(const TRow& row, int64_t self, bool inserting) const;

  TTableDef def_;
  std::vector<TFieldDef> fields_;
  int idField_ = -1;
  std::vector<TRow> rows_;
  int64_t lastId_ = 0;
  std::shared_ptr<const TSqlFormatSettings> formats_ = DefaultSqlFormats();
};

class TMemoryCatalog : public ICatalog {
 public:
  std::shared_ptr<ITableSource> OpenTable(const TTableLocation& where) override;
  bool TableExists(const TTableLocation& where) override;
  void CreateTable(const TTableLocation& where, const TTableDef& def) override;
  void DropTable(const TTableLocation& where) override;
  void RestructureTable(const TTableLocation& where, const TTableDef& def,
                        const std::vector<int>& sourceField) override;
  TTableDef Describe(const TTableLocation& where) override;
  void AddIndex(const TTableLocation& where, const TIndexDef& index) override;
  void DeleteIndex(const TTableLocation& where, const std::string& name) override;
  std::vector<std::string> TableNames() override;
  int64_t LastAutoInc(const TTableLocation& where) override;

  std::shared_ptr<TMemoryTable> Table(const TTableLocation& where);

 private:
  std::map<std::string, std::shared_ptr<TMemoryTable>>& Space(const TTableLocation& where);
  std::map<std::string, std::shared_ptr<TMemoryTable>> tables_, memoryTables_;
};

}  // namespace ll::sql
