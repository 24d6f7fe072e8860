// TTarnTable: one table of a database, opened through one index.
//
// Properties follow the order and defaults the data module declares them with. Setting
// IndexName clears IndexFieldNames and the reverse. With MasterSource and MasterFields the table
// is a detail: it shows only records whose leading current-index fields equal the master's named
// fields (records whose linked field is null when the master's value is null or empty), and a
// record appended to it takes those values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/build_indexes_view.h"
#include "engine/dataset/tarn_dataset.h"
#include "engine/dataset/tarn_table_operations.h"
#include "framework/db/data_source.h"
#include "framework/db/field_defs.h"

namespace ll {

class TTarnTable : public TTarnDataset {
 public:
  explicit TTarnTable(TComponent* owner = nullptr);
  ~TTarnTable() override;

  // Published properties, in order (Filter, FilterOptions and Filtered come from TDataSet).
  bool Exists() const;  // the table's data file exists in its database
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& name);  // only while closed
  TIndexDefs& IndexDefs() { return indexDefs_; }
  const TIndexDefs& IndexDefs() const { return indexDefs_; }
  const std::string& IndexName() const { return indexName_; }
  // Selects an index by name ignoring case; clears IndexFieldNames. Raises
  // "TTarnDataSet.InternalOpen - Invalid index name '<name>'" on an open table.
  void SetIndexName(const std::string& name);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  // Selects the first index whose leading fields are the ";"-separated list (ignoring case);
  // for all-string lists only a case-sensitive index qualifies. Clears IndexName. On an open
  // table a list no index serves raises "Index for fields \"<list>\" does not exist." and leaves
  // no index selected.
  void SetIndexFieldNames(const std::string& names);
  TCompressionLevel BLOBCompression() const { return blobCompression_; }  // default clNone
  void SetBLOBCompression(TCompressionLevel v) { blobCompression_ = v; }
  int BLOBBlockSize() const { return blobBlockSize_; }  // default 512
  void SetBLOBBlockSize(int v) { blobBlockSize_ = v; }
  bool Encrypted() const { return encrypted_; }  // default false
  void SetEncrypted(bool v) { encrypted_ = v; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& p) { password_ = p; }
  bool ReadOnly() const { return readOnly_; }  // default false
  void SetReadOnly(bool v);
  bool StoreDefs() const { return storeDefs_; }  // default false
  void SetStoreDefs(bool v) { storeDefs_ = v; }
  // Default false. While a dataset holds the table open exclusively, other datasets cannot open
  // it ("TTarnDataSet.InternalOpen - Table is opened exclusively, table <name>"); an exclusive
  // open fails while others hold it ("TTarnDataSet.InternalOpen - Table is busy, cannot open it
  // exclusively, table <name>"). Only while closed.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool v);
  bool OpensExclusively() const override { return exclusive_; }
  const std::string& MasterFields() const { return masterFields_; }
  void SetMasterFields(const std::string& names);
  TDataSource* MasterSource() const { return masterLink_.DataSource(); }
  void SetMasterSource(TDataSource* source);
  // InMemory in a folder or container database: the table works on a memory copy of its files
  // (see TTarnMemoryCopies); edits reach the database only through SaveTable. On an open table,
  // switching it off first saves, then reopens from the database; switching it on reopens in
  // memory. Pending edits are posted first; the current record stays current. When the reopen
  // is refused the table reopens as it was and the error propagates.
  void SetInMemory(bool value) override;
  // Whether the open table works on a memory copy of its database's files.
  bool IsMemoryCopy() const { return !copyDatabase_.empty(); }
  // Open table: whether more than one index name begins with "@"; closed: the property.
  bool AutoIndexes() const;
  void SetAutoIndexes(bool v) { autoIndexes_ = v; }
  TBuildIndexesProgressEvent OnBuildIndexesProgress;
  bool CacheEnabled() const { return !cacheDisabled_; }  // default true
  void SetCacheEnabled(bool v) { cacheDisabled_ = !v; }

  // Table operations.
  // Creates the table from FieldDefs and IndexDefs, replacing one of that name.
  void CreateTable();
  void DeleteTable();
  void RenameTable(const std::string& newName);
  // Definitions RestructureTable works from, filled when the table opens.
  TFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
  TIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }
  // Rebuilds the closed table to match RestructureFieldDefs/RestructureIndexDefs, keeping every
  // record and id value.
  void RestructureTable();
  void RestructureTable(bool encrypted, const std::string& password,
                        TCompressionLevel blobCompression, int blobBlockSize);
  // Creates this table from another dataset's structure and copies its records.
  void ImportTable(TDataSet* source, const TIndexDefs* indexDefs = nullptr);
  // Writes a table opened in memory back to its database, as a close would leave it (data,
  // index and blob files), replacing the database's files of the table in one step: the new
  // files are written under a free name first and swapped in by renaming. Needs the table open
  // ("TTarnDataset.InternalSaveTable - table is not opened.") and in memory
  // ("TTarnDataset.InternalSaveTable - table is not in in-memory mode."); a table of a memory
  // database has nothing to write.
  void SaveTable();
  void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = 0,
                const std::string& descFields = "", const std::string& caseInsFields = "");
  void DeleteIndex(const std::string& name);
  // Builds an index named "$_IDX_<n>" (returned), living until the table closes.
  std::string CreateTemporaryIndex(const std::string& fields, const std::string& descFields = "",
                                   const std::string& caseInsFields = "");
  std::vector<std::string> GetIndexNames() const;
  int IndexFieldCount() const;
  TField* IndexFields(int index) const;

  // Ranges over the current index: records whose leading key fields lie between the two key
  // lists (each end inclusive unless told otherwise).
  void SetRange(const std::vector<TVariant>& startValues, const std::vector<TVariant>& endValues,
                bool startExclusive = false, bool endExclusive = false);
  void CancelRange();

 protected:
  const std::string& CursorTableName() const override { return tableName_; }
  const std::string& CursorDatabaseName() const override;
  const std::string& CursorDatabaseFileName() const override;
  bool CursorInMemory() const override;
  void SelectInitialIndex() override;
  std::string MasterCondition() const override;
  void InitNewRecordFromMaster() override;
  bool DatasetReadOnly() const override { return readOnly_; }
  std::string TablePassword() const override { return password_; }
  bool CursorCacheEnabled() const override { return !cacheDisabled_; }
  void InternalOpen() override;
  void InternalClose() override;

 private:
  void MasterChanged();
  TTarnTableAddress Address() const;
  // Before an open in memory: when the database keeps files, points the open at the memory copy
  // of the table, making the copy from the database's files when no copy is open and the last
  // one holds nothing unsaved.
  void PrepareMemoryCopy();
  void DoRestructure(bool encrypted, const std::string& password, TCompressionLevel compression,
                     int blockSize);

  std::string tableName_;
  TIndexDefs indexDefs_;
  std::string indexName_;
  std::string indexFieldNames_;
  TCompressionLevel blobCompression_ = TCompressionLevel::clNone;
  int blobBlockSize_ = 512;
  bool encrypted_ = false;
  std::string password_;
  bool readOnly_ = false;
  bool storeDefs_ = false;
  bool exclusive_ = false;
  std::string masterFields_;
  TMasterDataLink masterLink_;
  bool autoIndexes_ = false;
  bool cacheDisabled_ = false;
  TFieldDefs restructureFieldDefs_;
  TIndexDefs restructureIndexDefs_;
  std::unique_ptr<TBuildIndexesView> buildView_;
  std::string copyDatabase_;  // the memory database of the copy this table has open
};

}  // namespace ll
