// TTarnDataManager: one open table, shared by every dataset that opens it.
//
// It owns the table's storage (records and blobs, engine/table/table_storage.h) and all of its
// indexes: each index is a sorted array of physical record numbers, kept in memory while the
// table is open, maintained on every append, update and delete, and stored in the ".idx" file
// when the table closes (and at once when an index is added or deleted).
//
// What a dataset uses:
//  - records by physical number 0 .. RecordCount() - 1 (Record(n) returns the image laid out as
//    Layout() says; typed access through TRecordLayout::GetValue/SetValue);
//  - IndexList(i): the record numbers in index order (a visible record list is built by walking
//    it); records with equal keys are ordered by id;
//  - KeySearch / LowerBound / UpperBound: binary search by a key record (an image of this table
//    holding the key values) over the first k key fields, exact or nearest, optionally comparing
//    strings as prefixes of the key (ranges, master-detail, Locate);
//  - MatchingRecords: the records satisfying one comparison, through an index where one fits
//    (filters, master conditions);
//  - InsertRecord / PostRecord: posting with the unique-key checks (EKeyViolation with the
//    key-violation text); AppendRecord / UpdateRecord / DeleteRecord without checks;
//  - ChangeCounter(): increases with every change; a dataset whose last seen value differs
//    rebuilds its view.
//
// Record numbers are not stable across deletions (the last record moves into the freed slot);
// ids are. All operations run under the caller's session lock; the class is not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/index/index_header.h"
#include "engine/index/index_list.h"
#include "engine/table/table_storage.h"

namespace ll {

enum class TSearchMode { smExact, smNearest };

enum class TCompareOp {
  coEqual,
  coNotEqual,
  coLess,
  coLessEqual,
  coGreater,
  coGreaterEqual,
  coIsNull,
  coIsNotNull,
};

struct TCreateTableParams {
  std::vector<TFieldDef> fields;
  std::vector<TIndexDef> indexes;  // names beginning with "@" are skipped
  bool autoIndexes = false;        // "@" + field and, for strings, "@@" + field (case-insensitive)
  TTableCreateOptions options;
};

// Reports index builds: percent done, first and last call of a build.
using TBuildProgress = std::function<void(double percent, bool start, bool finish)>;

class TTarnDataManager {
 public:
  TTarnDataManager(TAbstractPlainFileSystem& fs, std::string tableName);
  ~TTarnDataManager();  // closes the table (errors on the way are swallowed)
  TTarnDataManager(const TTarnDataManager&) = delete;
  TTarnDataManager& operator=(const TTarnDataManager&) = delete;

  // ---- table files ----
  // Creates a table (replacing one of that name): data and blob files, the unique index
  // "@" + id column name, the automatic indexes when asked, then the defined indexes; the table
  // is left closed. Raises ETarnError / ETarnNativeError with the fixed texts.
  static void CreateTable(TAbstractPlainFileSystem& fs, const std::string& tableName,
                          const TCreateTableParams& params);
  static void DeleteTable(TAbstractPlainFileSystem& fs, const std::string& tableName);
  static void RenameTable(TAbstractPlainFileSystem& fs, const std::string& oldName,
                          const std::string& newName);
  static bool TableExists(TAbstractPlainFileSystem& fs, const std::string& tableName);
  // Writes the index file a close would write (every stored index with its record list) as the
  // index file of table `tableName` in `fs`, for a copy of this table's files under that name.
  void WriteIndexFileCopy(TAbstractPlainFileSystem& fs, const std::string& tableName);

  // ---- lifecycle ----
  // Opens the files and loads the indexes. A stale or damaged index file never fails the open:
  // the indexes are rebuilt by sorting (and a delete cut short is completed first).
  TOpenResult OpenTable(const TOpenOptions& options);
  // Writes the index file when it is stale and closes the files.
  void CloseTable();
  bool IsOpen() const { return storage_.IsOpen(); }
  bool ReadOnly() const { return storage_.ReadOnly(); }
  // Names this manager's current opening of the table: no other manager and no other opening
  // in the process has the same. The fields of a table do not change while it is open, so what
  // a dataset derives from them can be kept under this number.
  uint64_t Serial() const { return serial_; }
  void Flush();

  // Datasets attached to this table (opaque identities; the dataset layer frees the manager
  // when the last one leaves).
  void ConnectDataset(const void* dataset);
  void DisconnectDataset(const void* dataset);
  int DatasetCount() const { return static_cast<int>(datasets_.size()); }

  // ---- schema ----
  const std::string& TableName() const { return storage_.TableName(); }
  const TRecordLayout& Layout() const { return storage_.Layout(); }
  std::vector<TFieldDef> FieldDefs() const { return storage_.FieldDefs(); }
  // Index definitions as the dataset reports them (fields joined with ";", the id column by
  // name; options with case-insensitive and descending bits; DescFields, CaseInsFields).
  std::vector<TIndexDef> IndexDefs() const;
  std::optional<int> FindFieldNo(const std::string& name) const { return storage_.FindFieldNo(name); }
  int FieldNo(const std::string& name) const { return storage_.FieldNo(name); }
  // The name of field f (-1: the id column).
  std::string FieldName(int f) const;
  const std::string& IdColumnName() const { return storage_.IdColumnName(); }
  bool IdColumnVisible() const { return storage_.IdColumnVisible(); }
  TTableStorage& Storage() { return storage_; }

  // ---- records ----
  int RecordCount() const { return storage_.RecordCount(); }
  const uint8_t* Record(int n) { return storage_.Record(n); }
  std::vector<uint8_t> NewRecord() const { return storage_.NewRecord(); }
  int32_t LastId() const { return storage_.LastId(); }
  void SetLastId(int32_t value) {
    BeginWrite();
    storage_.SetLastId(value);
  }
  uint32_t ChangeCounter() const { return storage_.ChangeCounter(); }
  // The record number holding `id`, or -1 (through the id column's index when there is one).
  int FindRecordById(int32_t id);

  // Without key checks; every index is maintained. Return/record numbers as in TTableStorage.
  int AppendRecord(const uint8_t* image, const std::vector<TBlobWrite>& blobs = {});
  // A hint that `count` records are about to be appended, so their room is made at once.
  void ReserveRecords(int count) { storage_.ReserveRecords(count); }
  void UpdateRecord(int n, const uint8_t* image, const std::vector<TBlobWrite>& blobs = {});
  void DeleteRecord(int n);
  // Gives an empty table whose every index is on the id column alone `count` records supplied
  // instead of written (TTableStorage::Supply); they stand in id order in every index.
  void SupplyRecords(std::shared_ptr<TRecordSupplier> supplier, int count);
  // Whether every index is on the id column alone.
  bool OnlyIdIndexes() const;

  // Posting an insert: an id that clashes in the id column's index is replaced by the next id
  // (written back into `image`); a clash in any other unique or primary index raises
  // EKeyViolation ("TTarnDataSet.InternalAddRecord - key violation. ..."). Returns the record
  // number.
  int InsertRecord(std::vector<uint8_t>& image, const std::vector<TBlobWrite>& blobs = {});
  // Posting an edit of record n: unique clashes raise EKeyViolation ("TTarnDataSet.InternalPost
  // - key violation. ..."). Only the unique indexes whose key the edit changes are searched: a
  // key the record keeps is, by the index being unique, no other record's.
  void PostRecord(int n, const uint8_t* image, const std::vector<TBlobWrite>& blobs = {});
  // The first unique or primary index in which another record (another id) has the key of
  // `image`, or -1. `skipIdIndex` leaves out unique indexes on the id column alone.
  // With `keptFrom` (the record's stored image), indexes in which `image` has the same key as
  // `keptFrom` are left out.
  int FindKeyViolation(const uint8_t* image, bool skipIdIndex = false,
                       const uint8_t* keptFrom = nullptr);

  // ---- blobs ----
  std::vector<uint8_t> ReadBlob(int n, int field) { return storage_.ReadBlob(n, field); }
  uint32_t BlobLength(int n, int field) const { return storage_.BlobLength(n, field); }
  void WriteBlob(int n, int field, std::string_view bytes);
  void DeleteBlob(int n, int field) { WriteBlob(n, field, {}); }

  // ---- indexes ----
  int IndexCount() const { return static_cast<int>(indexes_.size()); }
  const TIndexHeader& IndexHeader(int i) const { return indexes_.at(i)->header; }
  // Index number by name (case-insensitive), or -1.
  int FindIndex(const std::string& name) const;
  // The record numbers in the order of index i (built or loaded on first use).
  const TIndexList& IndexList(int i);
  // The record number at `position` of index i. Unlike IndexList it does not load a list that is
  // still only in the index file: searches right after opening read just the entries they probe.
  // Such entries are range-checked one by one (an entry out of range makes the whole list load,
  // be checked and, if damaged, rebuilt); a list is checked as a whole when it is loaded, so a
  // damaged list whose entries stay in range may misguide a search until then, never crash it.
  int RecordAt(int i, int position);

  // Adds and builds an index and rewrites the index file. `def.options` kIxDescending makes
  // every field descending (else those in def.descFields); kIxCaseInsensitive makes every string
  // field case-insensitive (else those in def.caseInsFields).
  void AddIndex(const TIndexDef& def);
  void DeleteIndex(const std::string& name);
  // Builds an index "$_IDX_" + a random number not yet used; it lives until the table closes.
  // Returns its name. Writes stop maintaining a temporary index that nobody has read through
  // for kTemporaryIndexPatience writes: its list is dropped, and built again by sorting when it
  // is next read (IndexList, searches), so readers always see it in order.
  std::string AddTemporaryIndex(const std::string& fields, const std::string& descFields,
                                const std::string& caseInsFields);
  // The first index whose leading fields are `fields` (";"-separated, names compared ignoring
  // case, same order); when those are all strings its case-insensitivity must equal
  // `caseInsensitive`; unless `descFields` is "*" the index's descending-field list must equal
  // it. -1 when none (also for an empty list).
  int FindIndexForFields(const std::string& fields, const std::string& descFields,
                         bool caseInsensitive) const;
  // The descending-field and case-insensitive-field lists of index i (";"-separated).
  std::string DescFields(int i) const;
  std::string CaseInsFields(int i) const;

  // Binary search in index i for the key record `key` over its first `keyFields` key fields
  // (all when < 0). Exact: the first position whose key equals, or -1. Nearest: the position at
  // which the key would be inserted (first position not before it).
  int KeySearch(int i, const uint8_t* key, int keyFields, TSearchMode mode, bool partial = false);
  // First position whose key is not before `key` / first position whose key is after it.
  int LowerBound(int i, const uint8_t* key, int keyFields, bool partial = false);
  int UpperBound(int i, const uint8_t* key, int keyFields, bool partial = false);
  // Puts physical records into the order of index i (its key, then id).
  void SortByIndex(std::vector<int32_t>& records, int i);

  // The records satisfying `field op value` (value taken from the key record `key`; ignored for
  // coIsNull/coIsNotNull), as a flag per physical record. Uses the first index whose first key
  // field is `field` and whose case-insensitivity fits; otherwise reads every record. Nulls sort
  // before every value, so "<" and "<=" include records whose field is null.
  std::vector<bool> MatchingRecords(int field, TCompareOp op, const uint8_t* key,
                                    bool caseInsensitive, bool partial,
                                    bool allowIndex = true);
  // Whether record n satisfies the comparison MatchingRecords makes (what its flag for n is).
  bool RecordMatches(int n, int field, TCompareOp op, const uint8_t* key, bool caseInsensitive,
                     bool partial);
  // The position of record n in index i (binary search by its key and id), or -1.
  int IndexPosition(int i, int n);

  // Bulk loading of a table nobody else uses yet (restructuring, imports): appends skip index
  // maintenance and the per-record file bookkeeping; EndBulkLoad writes what is pending and
  // sorts every index once. The files are consistent only after EndBulkLoad.
  void BeginBulkLoad();
  void EndBulkLoad();

  void SetBuildProgress(TBuildProgress progress) { buildProgress_ = std::move(progress); }

  // Writes a temporary index is maintained through without being read before its list is
  // dropped. Maintaining costs a search and a move per write; building again costs a sort of the
  // table, so a reader that comes back within this many writes keeps it maintained.
  static constexpr int kTemporaryIndexPatience = 16;
  // Whether index i's list is held and maintained (false for a temporary index whose list was
  // dropped for want of readers; it is built again when read).
  bool IndexMaintained(int i) const;

 private:
  struct TIndex {
    TIndexHeader header;
    TIndexList list;
    // kDropped: a temporary index nobody read for a while; no list is kept or maintained.
    enum class State { kLoaded, kOnDisk, kInvalid, kDropped } state = State::kInvalid;
    int filePosition = -1;  // position among the lists of the index file
    int unreadWrites = 0;   // writes since a reader last used a temporary index
  };

  TIndexHeader MakeHeader(const TIndexDef& def) const;
  // The single-field comparison of MatchingRecords: `key` replaced by a null key for the null
  // tests (kept in `nullKey`), which become equal / not equal.
  TIndexHeader CompareHeader(int field, bool caseInsensitive) const;
  static bool Accepts(TCompareOp op, int c);
  void LoadIndexes();
  // Index i's list, loaded or built, without counting as a read of it.
  const TIndexList& LoadedList(int i);
  void MaterializeAll();
  // Drops the list of every temporary index that went unread for too many writes.
  void DropUnreadTemporaryIndexes();
  // Whether writes maintain index `index` (its list is not dropped).
  static bool Maintained(const TIndex& index) { return index.state != TIndex::State::kDropped; }
  void BeginWrite();
  void RebuildInvalid();
  // Gives the index `records` read from the index file, each with the summary of its first key
  // field (so searches read records only where summaries tie), if they are in key order.
  bool KeepIfInSortedOrder(TIndex& index, std::vector<int32_t> records);
  // The definition an automatic index ("@" + column, "@@" + string field) has by its name.
  std::optional<TIndexHeader> AutomaticHeader(const std::string& name) const;
  static bool SameDefinition(const TIndexHeader& a, const TIndexHeader& b);
  void InvalidateAll();
  void WriteIndexFile();
  // Binary search of index's list by (key, id) for `image`: the first position not before it,
  // or with `upper` the first after it.
  int FullBound(const TIndex& index, const uint8_t* image, bool upper);
  int PositionOf(TIndex& index, int record, const uint8_t* image);
  void RemoveEntries(int record, const uint8_t* image, std::vector<bool>* onlyChanged);
  void InsertEntries(int record, const uint8_t* image, const std::vector<bool>* onlyChanged);
  int Bound(int i, const uint8_t* key, int keyFields, bool partial, bool upper);
  // AppendRecord outside a bulk load for an image that no record read can move.
  int AppendOwnImage(const uint8_t* image, const std::vector<TBlobWrite>& blobs);
  int IdIndex() const;
  // Whether `id` is above the id of every record (false when no index on the id tells).
  bool IdAboveAll(int32_t id);

  TAbstractPlainFileSystem& fs_;
  TTableStorage storage_;
  TAbstractFile* idx_ = nullptr;
  std::vector<std::unique_ptr<TIndex>> indexes_;
  std::vector<const void*> datasets_;
  uint32_t idxFileCounter_ = 0;
  int64_t listsOffset_ = 0;
  bool listsComplete_ = false;
  TBuildProgress buildProgress_;
  bool bulk_ = false;
  uint64_t serial_ = 0;
  std::vector<uint8_t> appendCopy_;  // AppendRecord's copy of the image
};

}  // namespace ll
