/*
 * Backs a dataset component with a table data manager that several datasets can share.
 * InternalOpen finds or makes the database component, attaches to its database manager and gets
 * the table's data manager from TTarnDataManagers; ReleaseCursor undoes those steps in reverse
 * order. The cursor keeps the visible view: record numbers in the current index's order, narrowed
 * by range, master condition, filter, SQL hooks, distinct fields and window. Navigation moves a
 * position in that list, and edits go to an edit image that InternalPost writes. The current
 * record is tracked by id rather than by number, because a delete gives the last record the
 * deleted one's number, and a changed change counter makes the view rebuild.
 */
#include "engine/dataset/tarn_dataset.h"

#include <algorithm>
#include <cstring>

#include "engine/dataset/field_values.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/search_parser.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_tbl_exception.h"
#include "engine/index/key_compare.h"
#include "engine/table/table_errors.h"
#include "framework/core/exceptions_convert.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

// The variant types CheckedKeys accepts as non-null key values for Locate and Lookup; any other
// type makes it raise, naming the type's number.
bool IsSupportedKeyType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varInt64:
    case varString:
      return true;
    default:
      return false;
  }
}

// A bookmark is 8 bytes: the first 4 hold the record id in host byte order and the rest stay zero.
// InternalBookmarkValid accepts only this size.
TBookmark MakeBookmark(int32_t id) {
  TBookmark b(8, 0);
  std::memcpy(b.data(), &id, 4);
  return b;
}

// Reads the id back from the first 4 bytes; a bookmark shorter than 4 bytes gives 0.
int32_t BookmarkId(const TBookmark& b) {
  int32_t id = 0;
  if (b.size() >= 4) std::memcpy(&id, b.data(), 4);
  return id;
}

}  // namespace

// The cursor is made once and lives as long as the dataset; all state of an open table lives in
// it, and ReleaseCursor resets it for the next open.
TTarnDataset::TTarnDataset(TComponent* owner)
    : TDataSet(owner), cursor_(std::make_unique<TTarnCursor>()) {}

// Closing here releases the data manager and database manager so the shared lists no longer point
// at a destroyed dataset.
TTarnDataset::~TTarnDataset() { CloseWithoutEvents(); }

// These settings, like the others below, may change only while closed, because InternalOpen reads
// them once to choose the database and table.
void TTarnDataset::SetSessionName(const std::string& name) {
  CheckInactive();
  sessionName_ = name;
}
void TTarnDataset::SetDatabaseName(const std::string& name) {
  CheckInactive();
  databaseName_ = name;
}
void TTarnDataset::SetDatabaseFileName(const std::string& name) {
  CheckInactive();
  databaseFileName_ = name;
}
void TTarnDataset::SetInMemory(bool value) {
  CheckInactive();
  inMemory_ = value;
}

// While closed, only the dataset's own read-only setting counts; once open, the cursor's flag also
// folds in the database, its manager, the storage and the data manager.
bool TTarnDataset::CanModify() const {
  if (!Active()) return !DatasetReadOnly();
  return !cursor_->readOnly;
}

// Database is the component the cursor attached to at open (null while closed); Session is looked
// up by name on each call.
TTarnDatabase* TTarnDataset::Database() const { return cursor_->database; }
TTarnSession* TTarnDataset::Session() const { return TTarnSession::Find(sessionName_); }

// --- Opening and closing ---

void TTarnDataset::InternalOpen() {
  // The session lock is held for the whole open, so the database lookup, the manager attach and
  // the table acquire happen as one step; any throw runs ReleaseCursor, which undoes whatever part
  // was reached.
  TTarnCursor& c = *cursor_;
  TTarnSession* session = TTarnSession::Get(sessionName_, true);
  TTarnSessionLock lock(session);
  const std::string& table = CursorTableName();
  const std::string& dbName = CursorDatabaseName();
  const std::string& dbFile = CursorDatabaseFileName();
  bool inMemory = CursorInMemory();
  try {
    // With no database component of that name in the session, a private temporary one is made. An
    // empty name with InMemory or with no file name becomes "MEMORY": name "" and file "" gives
    // "MEMORY", but name "" and file "x" without InMemory keeps "".
    TTarnDatabase* db = session->FindDatabase(dbName);
    if (!db) {
      c.ownDatabase = std::make_unique<TTarnDatabase>(nullptr);
      c.ownDatabase->SetSessionName(sessionName_);
      c.ownDatabase->SetDatabaseName(dbName.empty() && (inMemory || dbFile.empty()) ? "MEMORY"
                                                                                    : dbName);
      c.ownDatabase->SetDatabaseFileName(dbFile);
      c.ownDatabase->SetInMemory(inMemory);
      c.ownDatabase->SetTemporary(true);
      db = c.ownDatabase.get();
    }
    if (!db->Connected()) db->Open();
    c.database = db;
    // The manager is attached before the table is acquired, so a failed acquire still leaves this
    // dataset in the manager's DataSets; ReleaseCursor detaches it.
    c.dbManager = db->Manager();
    if (!c.dbManager)
      throw TarnTblException(tarn_native::kManagerNil, tarn_native::Text(tarn_native::kManagerNil),
                             this);
    c.dbManager->AttachDataSet(this);
    TOpenOptions options;
    // The table opens read-only when any of the database component, its manager or the storage is
    // read-only.
    options.readOnly = db->ReadOnly() || c.dbManager->ReadOnly || StorageReadOnly();
    options.password = TablePassword();
    options.cacheEnabled = CursorCacheEnabled();
    TOpenResult result;
    c.tableName = table;
    // Acquire raises for mixed InMemory, Temporary or Exclusive use; a table that merely cannot be
    // opened returns nullptr, and the result gives the error text.
    c.dm = TTarnDataManagers::Acquire(*c.dbManager, table, this, options, result);
    if (!c.dm) throw Exception(OpenFailureText(result, table));
    // The cursor's flag, checked by every edit and post, also takes in the data manager's own
    // read-only state and the dataset setting.
    c.readOnly = options.readOnly || c.dm->ReadOnly() || DatasetReadOnly();

    // Field defs must exist before the index is chosen and the view is built; pos -1 stands before
    // the first record, so the first gmNext reads position 0.
    FillFieldDefs();
    c.indexNo = 0;
    c.pos = -1;
    c.hasCurrent = false;
    SelectInitialIndex();
    RebuildView();
    // RebuildView may set pos to the current record's place; a fresh open always starts before the
    // first record.
    c.pos = -1;
  } catch (...) {
    ReleaseCursor();
    throw;
  }
}

// The field defs still fit the table only while the data manager's Serial is unchanged, they were
// filled unshaped, the FieldDefs version is the one recorded after filling, and the field map has
// one entry per def.
bool TTarnDataset::FieldDefsCurrent(bool shaped) const {
  const TTarnCursor& c = *cursor_;
  return c.dm && c.defsSerial == c.dm->Serial() && c.defsShaped == shaped &&
         c.defsVersion == FieldDefs().Version() &&
         c.fieldMap.size() == static_cast<size_t>(FieldDefs().Count());
}

// The version is recorded after the Add calls in FillTableFieldDefs, since those calls change it.
void TTarnDataset::FillFieldDefs() {
  if (FieldDefsCurrent(false)) return;
  FillTableFieldDefs();
  cursor_->defsVersion = FieldDefs().Version();
}

// fieldMap maps each dataset field to a stored field number; defs past the stored field count map
// to -1, which the field data methods read and write as the record id. Example: 3 stored fields
// and 4 defs give {0,1,2,-1}. defsSerial is zeroed first so that a throw part way leaves
// FieldDefsCurrent false.
void TTarnDataset::FillTableFieldDefs() {
  TTarnCursor& c = *cursor_;
  c.defsSerial = 0;
  FieldDefs().Clear();
  c.fieldMap.clear();
  int stored = c.dm->Layout().FieldCount();
  std::vector<TFieldDef> defs = c.dm->FieldDefs();
  for (size_t i = 0; i < defs.size(); ++i) {
    FieldDefs().Add(defs[i].name, defs[i].type, defs[i].size, defs[i].required);
    c.fieldMap.push_back(static_cast<int>(i) < stored ? static_cast<int>(i) : -1);
  }
  c.defsSerial = c.dm->Serial();
  c.defsShaped = false;
}

// Shared by close and by a failed open. Cursor state is cleared first; then the data manager is
// released, the dataset detached, a database closed when needed and the manager freed if unused.
// An error from Release is kept and raised only at the end, so the remaining steps still run.
void TTarnDataset::ReleaseCursor() {
  TTarnCursor& c = *cursor_;
  c.editing = c.inserting = false;
  c.edit.clear();
  c.blobEdits.clear();
  c.list.clear();
  c.findList.clear();
  c.current.clear();
  c.hasCurrent = false;
  c.pos = -1;
  c.filterTree.reset();
  c.parsedFilter.clear();
  c.rangeActive = false;
  std::string error;
  if (c.dm && c.dbManager) {
    try {
      TTarnDataManagers::Release(*c.dbManager, c.dm, this);
    } catch (const Exception& e) {
      error = e.what();
    }
  }
  c.dm = nullptr;
  if (c.dbManager) {
    c.dbManager->DetachDataSet(this);
    // The manager pointer is kept in m because the cursor's is cleared before the database closes,
    // and ReleaseIfUnused still needs it.
    TTarnDatabaseManager* m = c.dbManager;
    c.dbManager = nullptr;
    // A private database made by InternalOpen is closed always, whatever other datasets it has.
    if (c.ownDatabase) {
      try {
        c.ownDatabase->Close();
      } catch (...) {
        // The dataset itself closed above; its private database component only lets go of
        // the files.
      }
    } else if (c.database && !c.database->KeepConnection() && m->DataSets.empty()) {
      // A database that need not stay connected goes when its last dataset closes.
      try {
        c.database->Close();
      } catch (...) {
        // The last dataset closed above; the database only lets go of the files.
      }
    }
    // Runs after the detach and any close, so a manager with no component, dataset or user left is
    // freed here.
    TTarnDatabaseManager::ReleaseIfUnused(m);
  }
  c.ownDatabase.reset();
  c.database = nullptr;
  // Raised only once everything is let go, so a failed Release leaves the dataset fully closed.
  if (!error.empty()) throw Exception(error);
}

void TTarnDataset::InternalClose() { ReleaseCursor(); }

// The cursor counts as open exactly while it holds a data manager.
bool TTarnDataset::IsCursorOpen() const { return cursor_->dm != nullptr; }

// --- The visible record list ---

void TTarnDataset::SyncWithTable() {
  // The data manager's change counter moves on writes made through it, including writes by other
  // datasets sharing it; a counter different from the one seen at the last build means the view
  // may be stale.
  TTarnCursor& c = *cursor_;
  if (c.dm && !c.building && c.dm->ChangeCounter() != c.seenCounter) RebuildView();
}

// Builds the visible list: master and filter bitmaps over all record numbers, a walk of the
// current index within the range (or of SQL candidates), the per-record tests, then distinct, SQL
// order and window, and finally the current record's new position.
void TTarnDataset::RebuildView() {
  TTarnCursor& c = *cursor_;
  if (!c.dm || c.building) return;
  TTarnDataManager& dm = *c.dm;
  const TRecordLayout& layout = dm.Layout();
  // While building is set, SyncWithTable and RebuildView return at once, so code run from the
  // filter event during the walk cannot start a nested rebuild.
  c.building = true;
  try {
    int n = dm.RecordCount();
    std::vector<bool> bits;
    bool restricted = false;
    // bits is indexed by record number, not by view position, so the index walk below can test any
    // record it reaches.
    std::string master = MasterCondition();
    if (!master.empty()) {
      auto tree = ParseSearchCondition(master);
      bits = EvaluateSearchCondition(*tree, dm, 0);
      restricted = true;
    }
    if (Filtered() && !Filter().empty()) {
      // The parsed filter is cached and parsed again only when the text or the options change;
      // InView shares the same cache.
      if (!c.filterTree || c.parsedFilter != Filter() || c.parsedOptions != FilterOptions()) {
        c.filterTree = ParseSearchCondition(Filter());
        c.parsedFilter = Filter();
        c.parsedOptions = FilterOptions();
      }
      std::vector<bool> f = EvaluateSearchCondition(*c.filterTree, dm, FilterOptions());
      if (restricted) {
        // With both a master condition and a filter, a record must pass both.
        for (int i = 0; i < n; ++i) bits[i] = bits[i] && f[i];
      } else {
        bits = std::move(f);
        restricted = true;
      }
    }
    const TIndexList& order = dm.IndexList(c.indexNo);
    int lo = 0, hi = static_cast<int>(order.size());
    // Exclusive start takes UpperBound, the first key after the start, and inclusive takes
    // LowerBound; the end is the reverse. Example: index keys 1,2,2,3 with start 2 and end 2, both
    // inclusive, give lo 1 and hi 3, the two 2s.
    if (c.rangeActive) {
      lo = c.startExclusive ? dm.UpperBound(c.indexNo, c.rangeStart.data(), c.rangeStartFields)
                            : dm.LowerBound(c.indexNo, c.rangeStart.data(), c.rangeStartFields);
      hi = c.endExclusive ? dm.LowerBound(c.indexNo, c.rangeEnd.data(), c.rangeEndFields)
                          : dm.UpperBound(c.indexNo, c.rangeEnd.data(), c.rangeEndFields);
    }
    // The records to walk, in the current index's order: all of the index (within the range),
    // or only the candidates an index found for the SQL filter.
    std::optional<TTarnSqlCandidates> candidates;
    if (c.sqlFilter && c.sqlCandidates) candidates = c.sqlCandidates(*this);
    std::vector<int32_t> walk;
    bool walkCandidates = false;
    // Candidates are walked directly only with no range. When found on the current index they are
    // already in order; otherwise they are sorted, but only when few. Example: n 100 allows at
    // most 13, since 13*8 = 104 < 108.
    if (candidates && !c.rangeActive) {
      std::vector<int32_t>& recs = candidates->Records;
      if (candidates->IndexNo == c.indexNo) {
        walk = std::move(recs);
        walkCandidates = true;
      } else if (recs.size() * 8 < static_cast<size_t>(n) + 8) {
        walk = std::move(recs);
        if (walk.size() > 1) dm.SortByIndex(walk, c.indexNo);
        walkCandidates = true;
      }
    }
    std::vector<bool> candidateBits;
    // Candidates not walked directly become a membership mask tested during the full index walk.
    if (candidates && !walkCandidates) {
      candidateBits.assign(static_cast<size_t>(n), false);
      for (int32_t r : candidates->Records)
        if (r >= 0 && r < n) candidateBits[r] = true;
    }
    // Distinct names map to field numbers; a name FieldNo does not find gives whatever number it
    // returns, and KeepDistinct skips negative numbers when checking types.
    std::vector<int> distinct;
    if (!c.distinctFields.empty())
      for (const std::string& name : SplitFieldNames(c.distinctFields))
        distinct.push_back(dm.FieldNo(name));
    bool filterEvent = Filtered() && OnFilterRecord;
    // The window can stop the walk early only when the walk order is final.
    int64_t stopAt = -1;
    // Skip and max count entries after the walk, so the walk may stop once skip-1 plus max records
    // are accepted. Example: windowSkip 3 and windowMax 10 stop after 12. Distinct and SQL order
    // reshape the list afterwards, so they need the full walk.
    if (c.windowMax >= 0 && distinct.empty() && !c.sqlOrder)
      stopAt = static_cast<int64_t>(c.windowMax) + (c.windowSkip > 1 ? c.windowSkip - 1 : 0);
    // The filter event looks at each candidate through the current record buffer.
    std::vector<uint8_t> savedCurrent;
    // The filter event reads each candidate through c.current, so the real current image is saved
    // and restored after the walk.
    if (filterEvent) savedCurrent = c.current;
    std::vector<int32_t> list;
    // A range whose end bound falls before its start gives hi < lo, which is clamped to an empty
    // walk.
    size_t walkCount = walkCandidates ? walk.size() : static_cast<size_t>(std::max(hi - lo, 0));
    for (size_t k = 0; k < walkCount; ++k) {
      int rec = walkCandidates ? walk[k] : order[lo + k];
      if (restricted && !bits[rec]) continue;
      if (!candidateBits.empty() && !candidateBits[rec]) continue;
      if (c.sqlFilter && !c.sqlFilter(*this, rec)) continue;
      if (filterEvent) {
        const uint8_t* img = dm.Record(rec);
        c.current.assign(img, img + layout.RecordSize());
        // probing makes GetFieldData read c.current instead of the edit image and find blobs by
        // the image's id.
        c.probing = true;
        bool ok;
        try {
          ok = FilterRecordAccepted();
        } catch (...) {
          c.probing = false;
          throw;
        }
        c.probing = false;
        if (!ok) continue;
      }
      list.push_back(rec);
      if (stopAt >= 0 && static_cast<int64_t>(list.size()) >= stopAt) break;
    }
    // Order matters: distinct first, then the SQL order, then the window cuts the ordered result.
    if (!distinct.empty()) KeepDistinct(list, distinct);
    if (c.sqlOrder) c.sqlOrder(*this, list);
    // windowSkip counts from 1, so values up to 1 skip nothing. Example: skip 3 and max 2 over 10
    // records keep the 3rd and 4th.
    if (c.windowSkip > 1 || c.windowMax >= 0) {
      size_t skip = c.windowSkip > 1 ? static_cast<size_t>(c.windowSkip - 1) : 0;
      if (skip >= list.size()) {
        list.clear();
      } else {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(skip));
        if (c.windowMax >= 0 && static_cast<size_t>(c.windowMax) < list.size())
          list.resize(static_cast<size_t>(c.windowMax));
      }
    }
    if (filterEvent) c.current = std::move(savedCurrent);
    c.list.Assign(std::move(list));
    // Recording the counter marks the view as current for SyncWithTable and ViewFollowsWrites.
    c.seenCounter = dm.ChangeCounter();
    c.pos = -1;
    // The current record is found again by id, since its number may have changed; if it left the
    // view, pos stays -1.
    if (c.hasCurrent) {
      int rec = dm.FindRecordById(c.currentId);
      if (rec >= 0) {
        size_t at = c.list.Find(rec);
        if (at != c.list.size()) {
          c.pos = static_cast<int>(at);
          const uint8_t* img = dm.Record(rec);
          c.current.assign(img, img + layout.RecordSize());
        }
      }
    }
  } catch (...) {
    // Both flags are reset on a throw, or every later sync and rebuild would return at once.
    c.probing = false;
    c.building = false;
    throw;
  }
  c.building = false;
}

// A post or delete can update the list in place only when the view is current and built only from
// index, range, master condition and filter, each of which InView can test for a single record;
// SQL hooks, window, distinct and the filter event all force a rebuild.
bool TTarnDataset::ViewFollowsWrites() const {
  const TTarnCursor& c = *cursor_;
  return c.dm && !c.building && c.seenCounter == c.dm->ChangeCounter() && !c.sqlFilter &&
         !c.sqlCandidates && !c.sqlOrder && c.windowSkip <= 1 && c.windowMax < 0 &&
         c.distinctFields.empty() && !(Filtered() && OnFilterRecord);
}

// Tests one record against the same range, master condition and filter RebuildView applies to all.
// The comparison over the range's key fields is negative when the record sorts before the bound.
bool TTarnDataset::InView(int n) {
  TTarnCursor& c = *cursor_;
  TTarnDataManager& dm = *c.dm;
  if (c.rangeActive) {
    // As RebuildView's bounds: from the first key not before the start (after it when
    // exclusive) to the last key not after the end (before it when exclusive).
    TKeyComparer cmp(dm.Layout(), dm.IndexHeader(c.indexNo));
    const uint8_t* stored = dm.Record(n);
    std::vector<uint8_t> image(stored, stored + dm.Layout().RecordSize());
    int a = cmp.Compare(image.data(), c.rangeStart.data(), c.rangeStartFields, false);
    if (c.startExclusive ? a <= 0 : a < 0) return false;
    int b = cmp.Compare(image.data(), c.rangeEnd.data(), c.rangeEndFields, false);
    if (c.endExclusive ? b >= 0 : b > 0) return false;
  }
  std::string master = MasterCondition();
  if (!master.empty() && !SearchConditionHolds(*ParseSearchCondition(master), dm, 0, n))
    return false;
  if (Filtered() && !Filter().empty()) {
    if (!c.filterTree || c.parsedFilter != Filter() || c.parsedOptions != FilterOptions()) {
      c.filterTree = ParseSearchCondition(Filter());
      c.parsedFilter = Filter();
      c.parsedOptions = FilterOptions();
    }
    if (!SearchConditionHolds(*c.filterTree, dm, FilterOptions(), n)) return false;
  }
  return true;
}

// Binary search for the first view position whose record's full key is not less than record n's
// key. A list entry equal to alias is read as n. After a delete the list still holds the moved
// record's old number while its data already sits under n.
int TTarnDataset::ViewInsertPosition(int n, int alias) {
  TTarnCursor& c = *cursor_;
  TTarnDataManager& dm = *c.dm;
  // Record() may move an image when another is read: compare against a copy.
  const uint8_t* stored = dm.Record(n);
  std::vector<uint8_t> image(stored, stored + dm.Layout().RecordSize());
  TKeyComparer cmp(dm.Layout(), dm.IndexHeader(c.indexNo));
  size_t lo = 0, hi = c.list.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int rec = c.list[mid];
    if (rec == alias) rec = n;
    if (cmp.CompareFull(dm.Record(rec), image.data()) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<int>(lo);
}

// wasAt is the edited record's view position before the post, or -1 for an insert. The record is
// taken out and, if it still belongs to the view, put back where its key now sorts and made
// current. A list not holding n at wasAt returns false so the caller rebuilds.
bool TTarnDataset::FollowPost(int n, int wasAt) {
  TTarnCursor& c = *cursor_;
  TTarnDataManager& dm = *c.dm;
  if (wasAt >= 0) {
    if (static_cast<size_t>(wasAt) >= c.list.size() || c.list[size_t(wasAt)] != n) return false;
    c.list.erase(size_t(wasAt));
  }
  c.pos = -1;
  if (InView(n)) {
    int at = ViewInsertPosition(n);
    c.list.insert(size_t(at), n);
    c.pos = at;
    const uint8_t* img = dm.Record(n);
    c.current.assign(img, img + dm.Layout().RecordSize());
  }
  c.seenCounter = dm.ChangeCounter();
  return true;
}

// Removes the deleted record n from wasAt; if the table's last record was moved into number n, its
// list entry is renamed to n at the position its key gives. The neighbour then stands at wasAt
// when it followed the deleted record, else at wasAt-1. Example: [7,3,9] deleting 3 at 1 leaves
// [7,9], with 9 at 1.
bool TTarnDataset::FollowDelete(int n, int wasAt, int moved, bool hasNext, bool nextAfter) {
  TTarnCursor& c = *cursor_;
  TTarnDataManager& dm = *c.dm;
  if (wasAt < 0 || static_cast<size_t>(wasAt) >= c.list.size() || c.list[size_t(wasAt)] != n)
    return false;
  c.list.erase(size_t(wasAt));
  if (moved != n) {
    // The moved record, if the view holds it, stands where its key puts it.
    int at = ViewInsertPosition(n, moved);
    if (static_cast<size_t>(at) < c.list.size() && c.list[size_t(at)] == moved)
      c.list.Set(size_t(at), n);
  }
  c.pos = -1;
  if (hasNext) {
    int at = nextAfter ? wasAt : wasAt - 1;
    if (at < 0 || static_cast<size_t>(at) >= c.list.size()) return false;
    const uint8_t* img = dm.Record(c.list[size_t(at)]);
    // The neighbour found must carry the id InternalDelete saved; otherwise the caller rebuilds.
    if (dm.Layout().Id(img) != c.currentId) return false;
    c.pos = at;
    c.current.assign(img, img + dm.Layout().RecordSize());
  }
  c.seenCounter = dm.ChangeCounter();
  return true;
}

// Needs an index on exactly the distinct fields, ascending and case-sensitive: an existing one, or
// a temporary index added here. A field of a type that cannot be indexed, or a failed add, ends in
// error 32. The chosen index is then walked, skipping records not in `records`.
void TTarnDataset::KeepDistinct(std::vector<int32_t>& records,
                                const std::vector<int>& fields) const {
  TTarnCursor& c = *cursor_;
  TTarnDataManager& dm = *c.dm;
  const TRecordLayout& layout = dm.Layout();
  // The index on exactly the distinct fields (ascending, case-sensitive), found or built.
  int index = -1;
  for (int i = 0; i < dm.IndexCount() && index < 0; ++i) {
    const TIndexHeader& h = dm.IndexHeader(i);
    if (h.FieldCount() != static_cast<int>(fields.size())) continue;
    bool same = true;
    for (int k = 0; k < h.FieldCount() && same; ++k)
      same = h.fields[k] == fields[k] && h.IsAscending(k) && !h.IsCaseInsensitive(k);
    if (same) index = i;
  }
  if (index < 0) {
    try {
      for (int f : fields)
        if (f >= 0 && !IsIndexableType(layout.Field(f).type)) throw Exception("not indexable");
      index = dm.FindIndex(dm.AddTemporaryIndex(c.distinctFields, "", ""));
    } catch (const Exception&) {
      index = -1;
    }
    if (index < 0)
      throw TarnTblException(32, "Distinct index not created. FTableName = '" + c.tableName +
                                     "', FDistinctFields = '" + c.distinctFields + "'.");
  }
  // Of equal keys the first in the index (the lowest id) stays.
  int n = dm.RecordCount();
  std::vector<bool> qualifies(static_cast<size_t>(n), false);
  for (int32_t r : records) qualifies[r] = true;
  TKeyComparer cmp(layout, dm.IndexHeader(index));
  std::vector<bool> keep(static_cast<size_t>(n), false);
  std::vector<uint8_t> previous;
  for (int32_t r : dm.IndexList(index)) {
    if (!qualifies[r]) continue;
    const uint8_t* img = dm.Record(r);
    if (previous.empty() || cmp.Compare(previous.data(), img) != 0) keep[r] = true;
    previous.assign(img, img + layout.RecordSize());
  }
  std::vector<int32_t> kept;
  for (int32_t r : records)
    if (keep[r]) kept.push_back(r);
  records = std::move(kept);
}

// A filter change while closed only waits for the next open's build.
void TTarnDataset::FilterChanged() {
  if (cursor_->dm) RebuildView();
}

void TTarnDataset::InternalRefresh() { RebuildView(); }

// Fast path: the record at pos when its id still matches; otherwise a search by id, because
// deletes renumber records. Returns -1 with no current record.
int TTarnDataset::CurrentRecordNo() const {
  const TTarnCursor& c = *cursor_;
  if (!c.dm || !c.hasCurrent) return -1;
  if (c.pos >= 0 && c.pos < static_cast<int>(c.list.size())) {
    int rec = c.list[c.pos];
    if (rec < c.dm->RecordCount() && c.dm->Layout().Id(c.dm->Record(rec)) == c.currentId) return rec;
  }
  return c.dm->FindRecordById(c.currentId);
}

// --- Navigation ---

void TTarnDataset::InternalFirst() {
  // pos -1 and pos size stand before the first and after the last entry, so the next gmNext or
  // gmPrior reads the first or last record.
  SyncWithTable();
  cursor_->pos = -1;
}

void TTarnDataset::InternalLast() {
  SyncWithTable();
  cursor_->pos = static_cast<int>(cursor_->list.size());
}

// gmCurrent needs pos inside the list; gmNext steps forward; any other mode steps back after
// clamping pos to the size. Example: size 3 and pos 5 give target 2. The record read sets
// currentId.
TGetResult TTarnDataset::GetRecord(TGetMode mode) {
  TTarnCursor& c = *cursor_;
  if (!c.dm) throw Exception("Error in TTarnDataSet.GetRecord - no table was opened.");
  SyncWithTable();
  int size = static_cast<int>(c.list.size());
  int target;
  switch (mode) {
    case gmCurrent:
      if (c.pos < 0 || c.pos >= size) return grError;
      target = c.pos;
      break;
    case gmNext:
      if (c.pos + 1 >= size) return grEOF;
      target = c.pos + 1;
      break;
    default:
      if (c.pos > size) c.pos = size;
      if (c.pos - 1 < 0) return grBOF;
      target = c.pos - 1;
      break;
  }
  c.pos = target;
  const uint8_t* img = c.dm->Record(c.list[target]);
  c.current.assign(img, img + c.dm->Layout().RecordSize());
  c.hasCurrent = true;
  c.currentId = c.dm->Layout().Id(img);
  return grOK;
}

// Position changes go through browse mode, the scroll events and Resync, which reads the record at
// the new pos again.
void TTarnDataset::ScrollTo(int pos) {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  cursor_->pos = pos;
  Resync();
  if (AfterScroll) AfterScroll(this);
}

// Counts visible records, not table records. The sync changes the cursor, hence the const_cast.
int TTarnDataset::RecordCount() const {
  if (!cursor_->dm) throw Exception("Error in TTarnDataSet.GetRecordCount - no table was opened.");
  const_cast<TTarnDataset*>(this)->SyncWithTable();
  return static_cast<int>(cursor_->list.size());
}

// One-based; 0 while inserting or when pos is off the list.
int TTarnDataset::RecNo() const {
  const TTarnCursor& c = *cursor_;
  if (!c.dm) throw Exception("Error in TTarnDataSet.GetRecNo - no table was opened.");
  if (State() == dsInsert || !HasCurrentRecord()) return 0;
  if (c.pos < 0 || c.pos >= static_cast<int>(c.list.size())) return 0;
  return c.pos + 1;
}

// A value outside 1..count is ignored and leaves the position as it is.
void TTarnDataset::SetRecNo(int value) {
  if (!cursor_->dm) throw Exception("Error in TTarnDataSet.SetRecNo - no table was opened.");
  SyncWithTable();
  if (value < 1 || value > static_cast<int>(cursor_->list.size())) return;
  ScrollTo(value - 1);
}

// --- Field data ---

TVariant TTarnDataset::GetFieldData(const TField& field) const {
  const TTarnCursor& c = *cursor_;
  int i = field.FieldNo() - 1;
  if (!c.dm || i < 0 || i >= static_cast<int>(c.fieldMap.size())) return TVariant::Null();
  int ef = c.fieldMap[i];
  bool fromEdit = c.editing && !c.probing;
  const std::vector<uint8_t>& img = fromEdit ? c.edit : c.current;
  if (img.empty()) return TVariant::Null();
  const TRecordLayout& layout = c.dm->Layout();
  if (ef < 0) return TVariant(static_cast<int>(layout.Id(img.data())));
  TFieldType type = layout.Field(ef).type;
  if (IsBlobStoredType(type)) {
    if (fromEdit) {
      auto it = c.blobEdits.find(ef);
      if (it != c.blobEdits.end()) return it->second.empty() ? TVariant::Null() : TVariant(it->second);
      if (c.inserting) return TVariant::Null();
    }
    int rec = c.probing ? c.dm->FindRecordById(layout.Id(img.data())) : CurrentRecordNo();
    if (rec < 0) return TVariant::Null();
    std::vector<uint8_t> bytes = c.dm->ReadBlob(rec, ef);
    if (bytes.empty()) return TVariant::Null();
    return TVariant(std::string(bytes.begin(), bytes.end()));
  }
  if (layout.IsNull(img.data(), ef)) return TVariant::Null();
  return EngineToVariant(layout.GetValue(img.data(), ef), type);
}

// Turns editing off for one read so GetFieldData returns the stored value, then restores the flag,
// also on a throw.
TVariant TTarnDataset::GetOldFieldData(const TField& field) const {
  TTarnCursor& c = *cursor_;
  bool editing = c.editing;
  c.editing = false;
  TVariant v;
  try {
    v = GetFieldData(field);
  } catch (...) {
    c.editing = editing;
    throw;
  }
  c.editing = editing;
  return v;
}

// Only while editing. The id field changes only for a non-null value. Blob values are queued in
// blobEdits and written at post; other values go into the edit image.
void TTarnDataset::SetFieldData(const TField& field, const TVariant& value) {
  TTarnCursor& c = *cursor_;
  int i = field.FieldNo() - 1;
  if (!c.dm || !c.editing || i < 0 || i >= static_cast<int>(c.fieldMap.size()))
    throw TarnTblException(tarn_native::kNotEditing, tarn_native::Text(tarn_native::kNotEditing), this);
  int ef = c.fieldMap[i];
  const TRecordLayout& layout = c.dm->Layout();
  if (ef < 0) {
    if (!value.IsNullOrEmpty()) layout.SetId(c.edit.data(), static_cast<int32_t>(value.AsInteger()));
    return;
  }
  TFieldType type = layout.Field(ef).type;
  if (IsBlobStoredType(type)) {
    c.blobEdits[ef] = value.IsNullOrEmpty() ? std::string() : value.AsString();
    return;
  }
  layout.SetValue(c.edit.data(), ef, VariantToEngine(value, type));
}

std::string TTarnDataset::GetBlobData(const TField& field) const {
  return GetFieldValue(field).AsString();
}

void TTarnDataset::SetBlobData(const TField& field, const std::string& data) {
  SetFieldValue(const_cast<TField&>(field), TVariant(data));
}

std::unique_ptr<TTarnBlobStream> TTarnDataset::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return std::make_unique<TTarnBlobStream>(this, field, mode);
}

// --- Editing ---

void TTarnDataset::InternalInsert() {
  TTarnCursor& c = *cursor_;
  if (!c.dm) throw Exception("Error in TTarnDataSet.InternalPost - table is not open.");
  if (c.readOnly) throw Exception("Error in TTarnDataSet.InternalAddRecord - table is read only.");
  c.edit = c.dm->NewRecord();
  c.blobEdits.clear();
  c.editing = true;
  c.inserting = true;
  try {
    InitNewRecordFromMaster();
  } catch (...) {
    c.editing = c.inserting = false;
    throw;
  }
}

// The stored record is read again, and c.current is refreshed too, so Cancel shows the record as
// it was when the edit began.
void TTarnDataset::InternalEdit() {
  TTarnCursor& c = *cursor_;
  if (c.readOnly) throw Exception("Error in TTarnDataSet.InternalPost - table is read only.");
  int rec = CurrentRecordNo();
  if (rec < 0) throw Exception("Error in TTarnDataSet.InternalPost - invalid state.");
  // Edit the stored record as it is now, not a copy another dataset may have changed since.
  const uint8_t* img = c.dm->Record(rec);
  c.current.assign(img, img + c.dm->Layout().RecordSize());
  c.edit = c.current;
  c.blobEdits.clear();
  c.editing = true;
  c.inserting = false;
}

void TTarnDataset::InternalCancel() {
  TTarnCursor& c = *cursor_;
  c.editing = c.inserting = false;
  c.edit.clear();
  c.blobEdits.clear();
}

// Under the session lock, required fields are checked first. A blob counts as null when its edit
// is empty, or when it has no edit and the record is new or its stored length is 0. Inserts never
// reach BlobLength, where rec is -1. A key violation is raised as a database error.
void TTarnDataset::InternalPost() {
  TTarnCursor& c = *cursor_;
  if (!c.dm) throw Exception("Error in TTarnDataSet.InternalPost - table is not open.");
  if (!c.editing) throw Exception("Error in TTarnDataSet.InternalPost - invalid state.");
  if (c.readOnly)
    throw Exception(c.inserting ? "Error in TTarnDataSet.InternalAddRecord - table is read only."
                                : "Error in TTarnDataSet.InternalPost - table is read only.");
  TTarnSessionLock lock(Session());
  TTarnDataManager& dm = *c.dm;
  const TRecordLayout& layout = dm.Layout();
  int rec = -1;
  if (!c.inserting) {
    rec = CurrentRecordNo();
    if (rec < 0) throw Exception("Error in TTarnDataSet.InternalPost - invalid state.");
  }
  for (int f = 0; f < layout.FieldCount(); ++f) {
    const TFieldInfo& info = layout.Field(f);
    if (!info.required) continue;
    bool isNull;
    if (IsBlobStoredType(info.type)) {
      auto it = c.blobEdits.find(f);
      isNull = it != c.blobEdits.end() ? it->second.empty()
                                       : (c.inserting || dm.BlobLength(rec, f) == 0);
    } else {
      isNull = layout.IsNull(c.edit.data(), f);
    }
    if (isNull) throw EDatabaseError("Field '" + info.name + "' must have a value");
  }
  std::vector<TBlobWrite> blobs;
  for (const auto& [field, bytes] : c.blobEdits) blobs.push_back(TBlobWrite{field, bytes});
  // A view in step with the table takes the posted record in place; else it is rebuilt.
  bool follow = ViewFollowsWrites();
  int wasAt = -1;
  if (follow && !c.inserting) {
    follow = c.pos >= 0 && static_cast<size_t>(c.pos) < c.list.size() &&
             c.list[size_t(c.pos)] == rec;
    wasAt = c.pos;
  }
  int posted = rec;
  try {
    if (c.inserting) posted = dm.InsertRecord(c.edit, blobs);
    else dm.PostRecord(rec, c.edit.data(), blobs);
  } catch (const EKeyViolation& e) {
    throw EDatabaseError(e.what());
  }
  // currentId is read from the edit image after the write; it tells RebuildView or later reads
  // which record is current.
  c.currentId = layout.Id(c.edit.data());
  c.hasCurrent = true;
  c.editing = c.inserting = false;
  c.edit.clear();
  c.blobEdits.clear();
  if (!follow || !FollowPost(posted, wasAt)) RebuildView();
}

// The neighbour to land on is picked before deleting: the next visible record, else the previous.
// Its id is kept because numbers change. Example: with 5 records, deleting number 1 moves record 4
// to number 1. With no neighbour hasCurrent goes false.
void TTarnDataset::InternalDelete() {
  TTarnCursor& c = *cursor_;
  if (!c.dm) throw Exception("Error in TTarnDataSet.InternalDelete - table is not open.");
  if (c.readOnly) throw Exception("Error in TTarnDataSet.InternalDelete - table is read only.");
  TTarnSessionLock lock(Session());
  SyncWithTable();
  int rec = CurrentRecordNo();
  if (c.list.empty() || rec < 0)
    throw Exception("Error in TTarnDataSet.InternalDelete - no records in table.");
  const TRecordLayout& layout = c.dm->Layout();
  int size = static_cast<int>(c.list.size());
  bool hasNext = false;
  int32_t nextId = 0;
  bool nextAfter = false;
  if (c.pos + 1 < size && c.pos >= 0) {
    nextId = layout.Id(c.dm->Record(c.list[c.pos + 1]));
    hasNext = nextAfter = true;
  } else if (c.pos - 1 >= 0 && c.pos - 1 < size) {
    nextId = layout.Id(c.dm->Record(c.list[c.pos - 1]));
    hasNext = true;
  }
  bool follow = ViewFollowsWrites() && c.pos >= 0 && c.pos < size && c.list[size_t(c.pos)] == rec;
  int wasAt = c.pos;
  int moved = c.dm->RecordCount() - 1;  // the last record takes the deleted one's number
  c.dm->DeleteRecord(rec);
  c.hasCurrent = hasNext;
  c.currentId = nextId;
  if (!follow || !FollowDelete(rec, wasAt, moved, hasNext, nextAfter)) RebuildView();
}

// --- Bookmarks ---

TBookmark TTarnDataset::InternalGetBookmark() const { return MakeBookmark(cursor_->currentId); }

// Bookmark id, then record number, then view position; false when the record is gone or hidden by
// the view.
bool TTarnDataset::InternalGotoBookmark(const TBookmark& bookmark) {
  TTarnCursor& c = *cursor_;
  if (!c.dm) return false;
  SyncWithTable();
  int rec = c.dm->FindRecordById(BookmarkId(bookmark));
  if (rec < 0) return false;
  size_t at = c.list.Find(rec);
  if (at == c.list.size()) return false;
  c.pos = static_cast<int>(at);
  return true;
}

// Only 8-byte bookmarks count; the record must also be in the current view.
bool TTarnDataset::InternalBookmarkValid(const TBookmark& bookmark) const {
  const TTarnCursor& c = *cursor_;
  if (!c.dm || bookmark.size() != 8) return false;
  int rec = c.dm->FindRecordById(BookmarkId(bookmark));
  return rec >= 0 && std::find(c.list.begin(), c.list.end(), rec) != c.list.end();
}

// Orders by view position, where records outside the view take -1 and sort before all visible
// ones; equal positions, including two hidden records, fall back to comparing ids.
int TTarnDataset::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  const TTarnCursor& c = *cursor_;
  auto position = [&](const TBookmark& bm) -> long {
    int rec = c.dm ? c.dm->FindRecordById(BookmarkId(bm)) : -1;
    auto it = std::find(c.list.begin(), c.list.end(), rec);
    return it == c.list.end() ? -1 : static_cast<long>(it - c.list.begin());
  };
  long pa = position(a), pb = position(b);
  if (pa != pb) return pa < pb ? -1 : 1;
  int32_t ia = BookmarkId(a), ib = BookmarkId(b);
  return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// --- Searching ---

int TTarnDataset::FindKeyPosition(const std::vector<std::string>& names,
                                  const std::vector<TVariant>& values, TLocateOptions options) {
  // Each key field yields a bitmap of records whose value equals the key, built from a probe
  // image; the bitmaps are ANDed, and the first view position holding a match wins.
  // Case-insensitive and partial matching apply only to string fields; booleans become "true" or
  // "false" there. A non-data field or an unparseable date gives -1.
  TTarnCursor& c = *cursor_;
  SyncWithTable();
  TTarnDataManager& dm = *c.dm;
  const TRecordLayout& layout = dm.Layout();
  int n = dm.RecordCount();
  std::vector<bool> bits(n, true);
  for (size_t i = 0; i < names.size(); ++i) {
    TField* field = FieldByName(names[i]);
    int def = field->FieldNo() - 1;
    if (field->FieldKind() != fkData || def < 0) return -1;
    int ef = c.fieldMap[def];
    TFieldType type = ef < 0 ? TFieldType::ftInteger : layout.Field(ef).type;
    bool isString = type == TFieldType::ftString || type == TFieldType::ftWideString;
    TVariant key = values[i];
    if (isString) {
      key = key.VarType() == varBoolean ? TVariant(key.AsBoolean() ? "true" : "false")
                                        : TVariant(key.AsString());
    } else if (IsDateTimeType(type) && key.VarType() == varString) {
      TDateTime dt;
      if (!TryStrToDateTime(key.AsString(), dt)) return -1;
      key = TVariant::FromDateTime(dt);
    }
    std::vector<uint8_t> image = dm.NewRecord();
    try {
      layout.SetValue(image.data(), ef, VariantToEngine(key, type));
    } catch (const Exception&) {
      return -1;  // a key that cannot be a value of the field matches nothing
    }
    std::vector<bool> m =
        dm.MatchingRecords(ef, TCompareOp::coEqual, image.data(),
                           isString && (options & loCaseInsensitive), isString && (options & loPartialKey));
    for (int r = 0; r < n; ++r) bits[r] = bits[r] && m[r];
  }
  for (size_t p = 0; p < c.list.size(); ++p)
    if (bits[c.list[p]]) return static_cast<int>(p);
  return -1;
}

// Missing values count as null and set hasNull; a non-null value of an unsupported type raises.
static std::vector<TVariant> CheckedKeys(std::string_view keyFields,
                                         const std::vector<TVariant>& keyValues,
                                         std::vector<std::string>& names, bool& hasNull) {
  names = SplitFieldNames(keyFields);
  hasNull = false;
  std::vector<TVariant> values;
  for (size_t i = 0; i < names.size(); ++i) {
    TVariant v = i < keyValues.size() ? keyValues[i] : TVariant::Null();
    if (v.IsNullOrEmpty()) {
      hasNull = true;
    } else if (!IsSupportedKeyType(v.VarType())) {
      throw Exception("TTarnDataset.PrepareAndLocate - Unsupported variant type " +
                      std::to_string(static_cast<int>(v.VarType())));
    }
    values.push_back(v);
  }
  return values;
}

// No field names or any null key gives false without searching or moving.
bool TTarnDataset::Locate(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                          TLocateOptions options) {
  CheckBrowseMode();
  std::vector<std::string> names;
  bool hasNull;
  std::vector<TVariant> values = CheckedKeys(keyFields, keyValues, names, hasNull);
  if (names.empty() || hasNull) return false;
  TTarnSessionLock lock(Session());
  int pos = FindKeyPosition(names, values, options);
  if (pos < 0) return false;
  ScrollTo(pos);
  return true;
}

// Searches like Locate without moving the cursor, using exact matching. The image is copied before
// blobs are read. Several result fields are joined with ';'. Example: fields A and B with values 1
// and x give "1;x".
TVariant TTarnDataset::Lookup(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                              std::string_view resultField) {
  CheckActive();
  std::vector<std::string> names;
  bool hasNull;
  std::vector<TVariant> values = CheckedKeys(keyFields, keyValues, names, hasNull);
  if (names.empty() || hasNull) return TVariant::Null();
  TTarnSessionLock lock(Session());
  int pos = FindKeyPosition(names, values, 0);
  if (pos < 0) return TVariant::Null();
  TTarnCursor& c = *cursor_;
  const TRecordLayout& layout = c.dm->Layout();
  int rec = c.list[pos];
  std::vector<uint8_t> img;
  {
    const uint8_t* p = c.dm->Record(rec);
    img.assign(p, p + layout.RecordSize());
  }
  std::vector<TVariant> results;
  for (const std::string& name : SplitFieldNames(resultField)) {
    TField* f = FieldByName(name);
    int def = f->FieldNo() - 1;
    if (f->FieldKind() != fkData || def < 0) {
      results.push_back(TVariant::Null());
      continue;
    }
    int ef = c.fieldMap[def];
    if (ef < 0) {
      results.push_back(TVariant(static_cast<int>(layout.Id(img.data()))));
    } else if (IsBlobStoredType(layout.Field(ef).type)) {
      std::vector<uint8_t> bytes = c.dm->ReadBlob(rec, ef);
      results.push_back(bytes.empty() ? TVariant::Null()
                                      : TVariant(std::string(bytes.begin(), bytes.end())));
    } else if (layout.IsNull(img.data(), ef)) {
      results.push_back(TVariant::Null());
    } else {
      results.push_back(EngineToVariant(layout.GetValue(img.data(), ef), layout.Field(ef).type));
    }
  }
  if (results.size() == 1) return results[0];
  std::string joined;
  for (size_t i = 0; i < results.size(); ++i) joined += (i ? ";" : "") + results[i].AsString();
  return TVariant(joined);
}

// Collects the visible records matching the filter text, in view order. Partial comparison is
// switched off unless the text has at least 2 characters and its next-to-last one is '*'.
void TTarnDataset::BuildFindList() {
  TTarnCursor& c = *cursor_;
  SyncWithTable();
  std::string text = Filter();
  TFilterOptions options = FilterOptions();
  if (text.size() < 2 || text[text.size() - 2] != '*') options |= foNoPartialCompare;
  auto tree = ParseSearchCondition(text);
  std::vector<bool> bits = EvaluateSearchCondition(*tree, *c.dm, options);
  c.findList.clear();
  for (int32_t rec : c.list)
    if (bits[rec]) c.findList.push_back(rec);
}

// The Find methods use the filter text unless it is empty, or BDELikeFilter is set while Filtered
// is off; then the base class handles them.
static bool UseFilterForFind(const TTarnDataset& ds) {
  return !(ds.Filter().empty() || (ds.BDELikeFilter() && !ds.Filtered()));
}

// findList is a subset of the view in view order, so its first entry is always found in the list.
bool TTarnDataset::FindFirst() {
  if (!UseFilterForFind(*this)) return TDataSet::FindFirst();
  CheckBrowseMode();
  BuildFindList();
  TTarnCursor& c = *cursor_;
  if (c.findList.empty()) {
    SetFound(false);
    return false;
  }
  auto it = std::find(c.list.begin(), c.list.end(), c.findList.front());
  ScrollTo(static_cast<int>(it - c.list.begin()));
  SetFound(true);
  return true;
}

bool TTarnDataset::FindLast() {
  if (!UseFilterForFind(*this)) return TDataSet::FindLast();
  CheckBrowseMode();
  BuildFindList();
  TTarnCursor& c = *cursor_;
  if (c.findList.empty()) {
    SetFound(false);
    return false;
  }
  auto it = std::find(c.list.begin(), c.list.end(), c.findList.back());
  ScrollTo(static_cast<int>(it - c.list.begin()));
  SetFound(true);
  return true;
}

// The list from an earlier FindFirst or FindLast is reused and built only when empty. The scan
// starts after pos, so pos -1 starts at position 0.
bool TTarnDataset::FindNext() {
  if (!UseFilterForFind(*this)) return TDataSet::FindNext();
  CheckBrowseMode();
  TTarnCursor& c = *cursor_;
  SyncWithTable();
  if (c.findList.empty()) BuildFindList();
  int current = CurrentRecordNo();
  // The next match after the current record in visible order.
  int curPos = c.pos;
  for (size_t p = curPos + 1; p < c.list.size(); ++p) {
    if (std::find(c.findList.begin(), c.findList.end(), c.list[p]) != c.findList.end()) {
      ScrollTo(static_cast<int>(p));
      SetFound(true);
      return true;
    }
  }
  (void)current;
  SetFound(false);
  return false;
}

// The scan runs backwards from just before pos; pos 0 or -1 finds nothing.
bool TTarnDataset::FindPrior() {
  if (!UseFilterForFind(*this)) return TDataSet::FindPrior();
  CheckBrowseMode();
  TTarnCursor& c = *cursor_;
  SyncWithTable();
  if (c.findList.empty()) BuildFindList();
  for (int p = c.pos - 1; p >= 0; --p) {
    if (std::find(c.findList.begin(), c.findList.end(), c.list[p]) != c.findList.end()) {
      ScrollTo(p);
      SetFound(true);
      return true;
    }
  }
  SetFound(false);
  return false;
}

}  // namespace ll
