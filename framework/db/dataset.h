// The dataset contract: a cursor over records with fields, states, events and data links.
//
// TDataSet runs the state machine and raises the events; a concrete dataset (the storage
// engine's tables and queries, test doubles) supplies the cursor through the protected
// Internal* members. The order of events follows the framework data-aware code expects:
//
//   Open:    BeforeOpen, (open), AfterOpen, AfterScroll (when not empty)
//   Close:   BeforeClose, (close; pending edits are dropped), AfterClose
//   Scroll:  BeforeScroll, (move), AfterScroll            (First, Last, Next, Prior, MoveBy,
//                                                           GotoBookmark, Locate)
//   Insert:  BeforeInsert, BeforeScroll, (new record), OnNewRecord, AfterInsert, AfterScroll
//   Edit:    BeforeEdit, (edit), AfterEdit      (Edit on an empty dataset appends instead)
//   Post:    BeforePost, (post; OnPostError on EDatabaseError), AfterPost
//   Cancel:  BeforeCancel, (cancel), AfterCancel
//   Delete:  BeforeDelete, BeforeScroll, (delete; OnDeleteError), AfterDelete, AfterScroll
//   Refresh: BeforeRefresh, (refresh), AfterRefresh
//
// Every navigation first posts a pending edit (or cancels it when nothing was changed). An error
// event answers daFail (the error propagates), daAbort (the silent ll::EAbort propagates instead)
// or daRetry (the operation runs again). An exception in a Before* event stops the operation
// with nothing changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/db/component.h"
#include "framework/db/database_error.h"
#include "framework/db/field.h"
#include "framework/db/field_defs.h"
#include "framework/db/variant.h"

namespace ll {

class TDataSource;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

enum TDataAction { daFail, daAbort, daRetry };

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

// Opaque record position; a dataset decides its size (the storage engine's are 8 bytes).
using TBookmark = std::vector<uint8_t>;

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet* dataSet, EDatabaseError& error, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;
  // The default fields' component names follow the dataset's name from the next open.
  void SetName(const std::string& name) override {
    TComponent::SetName(name);
    ++nameSerial_;
  }

  // --- State ---
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const;
  // True once a field of the record being edited or inserted has been written.
  bool Modified() const { return modified_; }
  virtual bool CanModify() const { return true; }

  // --- Navigation ---
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  virtual int RecordCount() const;
  virtual int RecNo() const;  // 1-based; 0 when unknown or empty
  virtual void SetRecNo(int value);

  // --- Editing ---
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void Refresh();
  // Posts a pending edit when something changed, else cancels it; raises when inactive.
  void CheckBrowseMode();
  // Asks the data links to put their pending control text into the fields.
  void UpdateRecord();
  // Sets every data field of the record being edited to null.
  void ClearFields();

  // --- Fields ---
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const { return fields_.at(index); }
  // The field of that name ignoring case; raises EDatabaseError "<name>: Field 'X' not found".
  TField* FieldByName(std::string_view name) const;
  TField* FindField(std::string_view name) const;
  TVariant FieldValues(std::string_view name) const { return FieldByName(name)->Value(); }
  void SetFieldValues(std::string_view name, const TVariant& v) { FieldByName(name)->SetValue(v); }
  // The fields named in a ";"-separated list, in its order; raises for unknown names.
  std::vector<TField*> GetFieldList(std::string_view names) const;

  // --- Bookmarks ---
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark) const;
  // <0, 0, >0 by position; an empty bookmark sorts first.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // --- Reading records other than the current one (grids, lists) ---
  // Calls `read` for each record at the visible positions first .. first+count-1 (1-based, as
  // RecNo), in order, with that record loaded as the one the fields show, then brings the
  // current record back. Nothing is posted, no event is raised and no data link hears of it;
  // a record being edited or inserted keeps its pending values (meanwhile the fields show the
  // stored record at each position). The walk starts from the nearest of the first record,
  // the last record and the current one, so reading a screenful costs about the distance to it.
  // Returns the number of records read: fewer at the end, none when the dataset has no record
  // numbers or a read is already running. An exception from `read` ends the read (the current
  // record still comes back) and propagates.
  int ReadRecords(int first, int count, const std::function<void(int recNo)>& read);
  // Whether ReadRecords is running (its `read` sees another record than the current one).
  bool ReadingRecords() const { return reading_; }

  // --- Controls ---
  // While disabled (counted), data links hear nothing; enabling again tells them the dataset
  // changed.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // --- Searching ---
  // Moves to the first record whose key fields (";"-separated) equal the values; false leaves
  // the cursor where it was. A null value finds nothing. This default scans the records.
  virtual bool Locate(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                      TLocateOptions options);
  bool Locate(std::string_view keyFields, const TVariant& keyValue, TLocateOptions options) {
    return Locate(keyFields, std::vector<TVariant>{keyValue}, options);
  }
  // The result fields' values (one value for one field, else a list joined in order) of the
  // first record matching, without moving; null when none matches.
  virtual TVariant Lookup(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                          std::string_view resultField);
  TVariant Lookup(std::string_view keyFields, const TVariant& keyValue,
                  std::string_view resultField) {
    return Lookup(keyFields, std::vector<TVariant>{keyValue}, resultField);
  }
  virtual bool FindFirst();
  virtual bool FindNext();
  virtual bool FindPrior();
  virtual bool FindLast();
  bool Found() const { return found_; }

  // --- Filtering ---
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& text);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions options);
  bool AutoCalcFields() const { return autoCalcFields_; }
  void SetAutoCalcFields(bool v) { autoCalcFields_ = v; }

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields;
  TDataSetErrorEvent OnDeleteError, OnEditError;
  TFilterRecordEvent OnFilterRecord;
  TDataSetNotifyEvent OnNewRecord;
  TDataSetErrorEvent OnPostError;

  // --- Data sources (used by TDataSource) ---
  void AttachDataSource(TDataSource* source);
  void DetachDataSource(TDataSource* source);
  // Tells every data source (unless controls are disabled).
  void DataEvent(TDataEvent event, intptr_t info = 0);

  // --- Used by fields ---
  TVariant GetFieldValue(const TField& field) const;
  TVariant GetOldFieldValue(const TField& field) const;
  void SetFieldValue(TField& field, const TVariant& value);
  void AddField(TField* field);
  void RemoveField(TField* field);
  // A field's kind changed (data, calculated, lookup).
  void FieldKindChanged() { hasCalcFields_ = -1; }

 protected:
  // --- What a concrete dataset supplies ---
  virtual void InternalOpen() = 0;   // open the cursor and fill FieldDefs
  virtual void InternalClose() = 0;  // close the cursor
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalFirst() = 0;  // position before the first record
  virtual void InternalLast() = 0;   // position after the last record
  // Makes the current, next or prior record the current one and loads it. At either end returns
  // grBOF/grEOF and keeps the current record; on an empty cursor gmCurrent returns grError.
  virtual TGetResult GetRecord(TGetMode mode) = 0;
  // Starts a new record buffer (all fields null); the current record stays where it was.
  virtual void InternalInsert() = 0;
  virtual void InternalEdit() {}
  virtual void InternalPost() = 0;  // stores the edit buffer and makes it the current record
  virtual void InternalCancel() {}  // drops the edit buffer
  virtual void InternalDelete() = 0;  // deletes the current record; the next becomes current
  virtual void InternalRefresh() {}
  // Data field value of the current record (the edit buffer while editing or inserting).
  virtual TVariant GetFieldData(const TField& field) const = 0;
  virtual TVariant GetOldFieldData(const TField& field) const { return GetFieldData(field); }
  virtual void SetFieldData(const TField& field, const TVariant& value) = 0;
  virtual TBookmark InternalGetBookmark() const = 0;
  virtual bool InternalGotoBookmark(const TBookmark& bookmark) = 0;  // false: not found
  virtual bool InternalBookmarkValid(const TBookmark& bookmark) const = 0;
  virtual int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const;
  // Called when Filter, Filtered or FilterOptions change while open.
  virtual void FilterChanged() {}

  // --- Helpers for concrete datasets ---
  // Runs OnFilterRecord on the loaded record (state dsFilter while it runs); true when accepted
  // or when not filtered.
  bool FilterRecordAccepted();
  // Recomputes lookup and calculated fields of the loaded record.
  void CalculateFields();
  // Reloads the current record after the cursor changed underneath (rebuilt views).
  void Resync();
  void SetState(TDataSetState state);
  void SetBofEof(bool bof, bool eof) { bof_ = bof; eof_ = eof; }
  bool HasCalcFields() const;
  // Creates a field object for every field definition that has none (the default fields).
  // Default fields set aside at the last close are taken again where their kinds fit, each
  // reset to what a new field would be; when they were made for the same definitions (the same
  // version) under the same dataset name and nothing was set on them, they are that already
  // and come back as they are.
  virtual void CreateFields();
  void BindFields();
  // Frees the default fields, those in use and those set aside.
  void DestroyDefaultFields();
  // Runs `op` under the post/edit/delete error protocol.
  void CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError);
  void CheckActive() const;
  void CheckInactive() const;
  void SetFound(bool found) { found_ = found; }
  // For destructors of concrete datasets: closes without raising events.
  void CloseWithoutEvents();
  void Loaded() override;
  // Whether a record is loaded as the current one.
  bool HasCurrentRecord() const { return hasRecord_; }

 private:
  void OpenCursor();
  void CloseCursor();
  // Takes the default fields out of the field list (and of the owned components) at close,
  // keeping them for the next open instead of freeing and making them again.
  void SetAsideDefaultFields();
  void BeginInsertAppend(bool append);
  void ResetCalcValues();
  void LoadFirst();
  void LoadLast();
  void Fire(const TDataSetNotifyEvent& e) { if (e) e(this); }
  bool ScanFor(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
               TLocateOptions options);

  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool found_ = false;
  int disableCount_ = 0;
  bool autoCalcFields_ = true;
  bool calculating_ = false;
  std::string filter_;
  bool filtered_ = false;
  TFilterOptions filterOptions_ = 0;
  TFieldDefs fieldDefs_;
  std::vector<TField*> fields_;
  std::vector<TField*> spareFields_;  // default fields set aside at close, in their order
  bool defaultsInDefOrder_ = false;   // CreateFields made one field per definition, in order
  // The default fields (in use or set aside) were made for exactly the definitions of this
  // version, one per definition in order, under the name of this serial; 0 when not so. Those
  // of them still as made then serve the same definitions again as they are.
  uint64_t defaultsVersion_ = 0;
  uint64_t defaultsNameSerial_ = 0;
  uint64_t nameSerial_ = 0;
  bool defaultsBound_ = false;  // CreateFields took back fields bound to these definitions
  std::vector<TDataSource*> dataSources_;
  std::map<const TField*, TVariant> calcValues_;
  bool destroying_ = false;
  // Whether a field is calculated or a lookup field: -1 when not known since the fields or
  // their kinds last changed.
  mutable int hasCalcFields_ = -1;
  bool wantActive_ = false;
  bool hasRecord_ = false;
  bool reading_ = false;  // ReadRecords is walking
};

}  // namespace ll
