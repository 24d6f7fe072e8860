// TTarnDataset: the engine's implementation of the dataset contract, shared by TTarnTable and
// TTarnQuery.
//
// A dataset keeps only a cursor: the data manager of its table (shared by every dataset of the
// same table and database), the current index, and the visible record list, an array of physical
// record numbers in index order narrowed by the master link, range, filter and OnFilterRecord.
// RecNo is the position in that list plus one, RecordCount its length. The list is rebuilt
// whenever the table's change counter moves, so datasets on one table see each other's posts.
// Bookmarks are 8 bytes: the record's id value and a flag.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dataset/tarn_blob_stream.h"
#include "engine/dataset/tarn_types.h"
#include "framework/db/dataset.h"

namespace ll {

class TTarnDatabase;
class TTarnSession;
struct TTarnCursor;

class TTarnDataset : public TDataSet {
 public:
  explicit TTarnDataset(TComponent* owner = nullptr);
  ~TTarnDataset() override;

  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseFileName() const { return databaseFileName_; }
  void SetDatabaseFileName(const std::string& name);
  bool InMemory() const { return inMemory_; }
  virtual void SetInMemory(bool value);
  // When true, FindFirst and friends ignore Filter while Filtered is false.
  bool BDELikeFilter() const { return bdeLikeFilter_; }
  void SetBDELikeFilter(bool v) { bdeLikeFilter_ = v; }
  // Always "6.03 "; writing changes nothing.
  std::string CurrentVersion() const { return kTarnCurrentVersion; }
  void SetCurrentVersion(const std::string&) {}
  bool CanModify() const override;
  TUpdateRecordEvent OnUpdateRecord;
  TzqProgressEvent OnProgress;

  // The database component found (or made) when the dataset opened; nullptr while closed.
  TTarnDatabase* Database() const;
  TTarnSession* Session() const;

  bool Locate(std::string_view keyFields, const std::vector<TVariant>& keyValues,
              TLocateOptions options) override;
  using TDataSet::Locate;
  TVariant Lookup(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                  std::string_view resultField) override;
  using TDataSet::Lookup;
  bool FindFirst() override;
  bool FindNext() override;
  bool FindPrior() override;
  bool FindLast() override;
  int RecordCount() const override;
  int RecNo() const override;
  void SetRecNo(int value) override;

  std::unique_ptr<TTarnBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // Blob contents of a field of the current record (the edit copy while editing).
  std::string GetBlobData(const TField& field) const;
  void SetBlobData(const TField& field, const std::string& data);

  // Internal: the cursor (used by the engine's own code and by engine/sql).
  TTarnCursor& Cursor() const { return *cursor_; }
  // Internal, for the shared data managers: whether this dataset opens a query's temporary
  // result table, and whether it holds its table exclusively.
  virtual bool OpensTemporaryTable() const { return false; }
  virtual bool OpensExclusively() const { return false; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TGetMode mode) override;
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  TVariant GetFieldData(const TField& field) const override;
  TVariant GetOldFieldData(const TField& field) const override;
  void SetFieldData(const TField& field, const TVariant& value) override;
  TBookmark InternalGetBookmark() const override;
  bool InternalGotoBookmark(const TBookmark& bookmark) override;
  bool InternalBookmarkValid(const TBookmark& bookmark) const override;
  int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
  void FilterChanged() override;

  // The table this dataset opens (a table's TableName, a query's result table).
  virtual const std::string& CursorTableName() const = 0;
  // Selects the index after the table opened (a table's IndexName / IndexFieldNames).
  virtual void SelectInitialIndex() {}
  // Fills the master condition of the visible list (a table's master link); empty for none.
  virtual std::string MasterCondition() const { return {}; }
  // Sets the linked detail fields of a new record from the master (a table's master link).
  virtual void InitNewRecordFromMaster() {}
  virtual bool DatasetReadOnly() const { return false; }
  // Whether the table's storage is opened read-only when this dataset opens it first (the
  // storage is shared by every dataset of the table).
  virtual bool StorageReadOnly() const { return DatasetReadOnly(); }
  // Where the cursor's table lives (a query takes these from its result).
  virtual const std::string& CursorDatabaseName() const { return databaseName_; }
  virtual const std::string& CursorDatabaseFileName() const { return databaseFileName_; }
  virtual bool CursorInMemory() const { return inMemory_; }
  virtual std::string TablePassword() const { return {}; }
  virtual bool CursorCacheEnabled() const { return true; }
  // Fills FieldDefs and the cursor's field map for the open table, unless they already hold
  // what this fill would put there (same table opening, list untouched since).
  virtual void FillFieldDefs();
  // Fills them from the table's stored fields, unconditionally.
  void FillTableFieldDefs();
  // Whether FieldDefs and the field map are still those filled from the open table, reshaped
  // (by a query) or not.
  bool FieldDefsCurrent(bool shaped) const;
  // Rebuilds the visible record list (after index, master, range or filter changes).
  void RebuildView();
  // Rebuilds when another dataset changed the table since the last rebuild.
  void SyncWithTable();
  // Whether the view can follow this dataset's next write record by record instead of being
  // rebuilt over the whole table: it is in step with the table and is the current index's order
  // cut by a range, a master condition or a filter (no query shaping, distinct values, window
  // or filter event).
  bool ViewFollowsWrites() const;
  // Whether record n belongs in the view by its range, master condition and filter.
  bool InView(int n);
  // The position in the view before which record n goes (by the current index). An entry
  // `alias` in the view stands for record n (a moved record not yet renamed).
  int ViewInsertPosition(int n, int alias = -1);
  // After this dataset posted record n (insert: wasAt -1; edit: n was at view position wasAt):
  // n leaves its place and is put where it belongs now, and becomes current. False when the
  // view is not as expected (the caller then rebuilds it).
  bool FollowPost(int n, int wasAt);
  // After this dataset deleted record n from view position wasAt, the last record `moved`
  // taking its number: the view loses the position and renames the moved record; the current
  // record becomes the one `nextAfter` (true: after, false: before) the deleted one, if any.
  bool FollowDelete(int n, int wasAt, int moved, bool hasNext, bool nextAfter);
  // Moves to position `pos` of the visible list with the scroll events.
  void ScrollTo(int pos);
  // The physical number of the current record (found again by id), or -1.
  int CurrentRecordNo() const;
  // Detaches from the data manager and the database (after a failed open, or on close).
  void ReleaseCursor();
  // The position in the visible list of the first record matching the keys, or -1.
  int FindKeyPosition(const std::vector<std::string>& names, const std::vector<TVariant>& values,
                      TLocateOptions options);
  void BuildFindList();
  // Keeps the first record (in the order of an index on exactly `fields`) of every run of equal
  // distinct keys; `records` keeps its order. Native error 32 when no such index can be had.
  void KeepDistinct(std::vector<int32_t>& records, const std::vector<int>& fields) const;

  std::string sessionName_;
  std::string databaseName_;
  std::string databaseFileName_;
  bool inMemory_ = false;
  bool bdeLikeFilter_ = false;
  std::unique_ptr<TTarnCursor> cursor_;
};

}  // namespace ll
