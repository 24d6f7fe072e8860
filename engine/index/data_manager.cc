/*
 * Keeps a table's record storage and its indexes in step, where each index is a list of record
 * numbers sorted by its key and stored in a separate index file. An index is in one of four
 * states. It is on disk until first used, and becomes loaded once its list is read and checked, or
 * sorted from the records. It is invalid when its list cannot be trusted and must be rebuilt, and
 * dropped when a temporary index went unread too long. The index file carries the data file's
 * change counter, and opening compares the two: a mismatch, unreadable headers or incomplete lists
 * mean every list is rebuilt. Every write calls BeginWrite first, updates the lists in memory, and
 * marks them all invalid if it fails. WriteIndexFile, run at close and after each stored schema
 * change, brings the file back in line with the counter.
 */
#include "engine/index/data_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <random>

#include "engine/index/index_file.h"
#include "engine/index/index_messages.h"
#include "engine/index/key_compare.h"
#include "engine/table/table_errors.h"
#include "engine/table/table_messages.h"

namespace ll {

namespace {

// What an index file holds: every index but the temporary ones, in order, with its list.
template <class Indexes>
void CollectStoredIndexes(const Indexes& indexes, std::vector<const TIndexHeader*>& headers,
                          std::vector<const TIndexList*>& lists) {
  // The two outputs stay parallel, so headers[k] and lists[k] always belong to the same index. The
  // pointers point into the indexes themselves and stay valid only while the index vector is
  // unchanged.
  for (const auto& index : indexes) {
    if (index->header.IsTemporary()) continue;
    headers.push_back(&index->header);
    lists.push_back(&index->list);
  }
}

// Splits a ';'-separated list, trims blanks around each item and drops empty items: "A; B;;  "
// gives {"A", "B"}. Only spaces are trimmed, and the ';' appended to the text flushes the last
// item.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text + ";") {
    if (c == ';') {
      size_t b = cur.find_first_not_of(' '), e = cur.find_last_not_of(' ');
      if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Names are matched with SameText, the same match FindIndex and FindIndexForFields use.
bool InList(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& s : list)
    if (SameText(s, name)) return true;
  return false;
}

// Process-wide counter: each call returns a value one higher than the last, starting at 1. Relaxed
// ordering is enough because only distinct values are needed.
uint64_t NextSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Gives a decimal number from 0 to 999999999 from one generator seeded once. AddTemporaryIndex
// draws again while the name is taken, so a repeat only costs another draw.
std::string RandomNumberText() {
  static std::mt19937 gen(std::random_device{}());
  return std::to_string(gen() % 1000000000u);
}

}  // namespace

// Takes a serial at construction, and OpenTable takes a fresh one on each open, so two openings of
// the same manager get different serials.
TTarnDataManager::TTarnDataManager(TAbstractPlainFileSystem& fs, std::string tableName)
    : fs_(fs), storage_(fs, std::move(tableName)), serial_(NextSerial()) {}

// Closing may write the index file when it lags the data file (see CloseTable).
TTarnDataManager::~TTarnDataManager() {
  try {
    CloseTable();
  } catch (...) {
    // Owners close explicitly (TTarnDataManagers::Release, TTarnTable::Close, restructure) and
    // get the failure; a destructor's close only follows another failure already on its way.
  }
}

// ---- table files ------------------------------------------------------------------------------

void TTarnDataManager::CreateTable(TAbstractPlainFileSystem& fs, const std::string& tableName,
                                   const TCreateTableParams& params) {
  // Every requested name is checked before any file exists, so a name rejected by CheckIndexName
  // throws without leaving files behind.
  for (const auto& def : params.indexes) {
    CheckIndexName(def.name);
  }
  // Create returns the id column's name, which names and keys the table's first, unique index.
  std::string idName = TTableStorage::Create(fs, tableName, params.fields, params.options);
  // The index file starts empty; the indexes are added to the open table.
  TAbstractFile* idx = fs.OpenFile(tableName + kIndexExt, true, true, false);
  fs.CloseFile(idx);
  // A manager of its own opens the new table. Whatever its LoadIndexes derived from the empty
  // index file is discarded just below, so the indexes added here are the whole definition.
  TTarnDataManager dm(fs, tableName);
  TOpenOptions open;
  open.password = params.options.password;
  TOpenResult r = dm.OpenTable(open);
  if (!r.Ok()) throw ETarnError(r.message);
  dm.indexes_.clear();
  // Adds the index directly, without AddIndex's name check, sort or file write: with no records,
  // the empty list is already in order.
  auto addAuto = [&](TIndexDef def) {
    TIndex* index = new TIndex;
    dm.indexes_.emplace_back(index);
    index->header = dm.MakeHeader(def);
    index->state = TIndex::State::kLoaded;  // the table is empty
  };
  // The unique index on the id column comes first, named "@" followed by the column's name.
  addAuto({"@" + idName, idName, "", "", kIxUnique});
  // With autoIndexes, each field that is neither blob-stored nor bytes gets an "@" index, and each
  // record-string field also gets a case-insensitive "@@" one. A string field CITY thus gives
  // "@CITY" and "@@CITY".
  if (params.autoIndexes) {
    for (const auto& f : dm.Layout().Fields()) {
      if (IsBlobStoredType(f.type) || f.type == TFieldType::ftBytes) continue;
      addAuto({"@" + f.name, f.name, "", "", 0});
      if (IsRecordStringType(f.type)) addAuto({"@@" + f.name, f.name, "", "", kIxCaseInsensitive});
    }
  }
  // Empty names and names starting with '@' are skipped. The rest go through AddIndex, which
  // sorts, checks uniqueness and writes the file each time.
  for (const auto& def : params.indexes) {
    if (def.name.empty() || def.name[0] == '@') continue;
    dm.AddIndex(def);
  }
  // After this write the file's counter equals the data file's, so the CloseTable that follows has
  // nothing more to store.
  dm.WriteIndexFile();
  dm.CloseTable();
}

// These static helpers act on the files alone and need no open manager.
void TTarnDataManager::DeleteTable(TAbstractPlainFileSystem& fs, const std::string& tableName) {
  TTableStorage::DeleteTableFiles(fs, tableName);
}

void TTarnDataManager::RenameTable(TAbstractPlainFileSystem& fs, const std::string& oldName,
                                   const std::string& newName) {
  TTableStorage::RenameTableFiles(fs, oldName, newName);
}

bool TTarnDataManager::TableExists(TAbstractPlainFileSystem& fs, const std::string& tableName) {
  return TTableStorage::TableExists(fs, tableName);
}

// Writes this table's indexes to tableName's index file in another file system, loading every
// maintained list first so that none is missing. Temporary indexes are left out. Neither this
// manager's file nor its counter is touched.
void TTarnDataManager::WriteIndexFileCopy(TAbstractPlainFileSystem& fs,
                                          const std::string& tableName) {
  MaterializeAll();
  std::vector<const TIndexHeader*> headers;
  std::vector<const TIndexList*> lists;
  CollectStoredIndexes(indexes_, headers, lists);
  TAbstractFile* file = fs.OpenFile(tableName + kIndexExt, true, true, false);
  // On failure the file is closed before the error goes on.
  try {
    ll::WriteIndexFile(*file, ChangeCounter(), headers, lists, RecordCount());
    file->Flush();
  } catch (...) {
    fs.CloseFile(file);
    throw;
  }
  fs.CloseFile(file);
}

// ---- lifecycle --------------------------------------------------------------------------------

TOpenResult TTarnDataManager::OpenTable(const TOpenOptions& options) {
  // Opening an open table does nothing and returns a default-constructed result.
  if (IsOpen()) return {};
  serial_ = NextSerial();
  TOpenResult r = storage_.Open(options);
  // A storage failure is returned unchanged, because nothing else has been opened yet.
  if (!r.Ok()) return r;
  try {
    LoadIndexes();
  } catch (const std::exception& e) {
    // A failure while loading the indexes closes everything again, leaving the manager closed. The
    // error comes back as an orOther result carrying the message, not as an exception.
    indexes_.clear();
    if (idx_) fs_.CloseFile(idx_);
    idx_ = nullptr;
    storage_.Close();
    return {TOpenResultCode::orOther, e.what()};
  }
  return r;
}

// Fills the index list from the index file's headers, deciding for each one whether its stored
// list can be used, must be rebuilt, or is not needed.
void TTarnDataManager::LoadIndexes() {
  indexes_.clear();
  std::string idxName = TableName() + kIndexExt;
  // A read-only table never creates the index file. Without one, lists are built in memory and
  // nothing is stored.
  bool readOnly = storage_.ReadOnly();
  try {
    if (fs_.FileExists(idxName))
      idx_ = fs_.OpenFile(idxName, false, true, readOnly);
    else if (!readOnly)
      idx_ = fs_.OpenFile(idxName, true, true, false);
  } catch (const std::exception&) {
    // A file that cannot be opened does not stop the open.
    idx_ = nullptr;  // indexes then live in memory only
  }
  TIndexFileInfo info;
  if (idx_) info = ReadIndexFile(*idx_, Layout().FieldCount(), RecordCount());
  idxFileCounter_ = info.changeCounter;
  listsOffset_ = info.listsOffset;
  listsComplete_ = info.listsComplete;
  // The lists are stale when the headers are unreadable, the lists are cut short, or the stored
  // counter differs from the data file's. An example of the last case is the counter minus one
  // that BeginWrite stores, left there by writes that never reached WriteIndexFile.
  bool stale = !info.headersOk || !info.listsComplete ||
               info.changeCounter != storage_.ChangeCounter();
  // The storage's repair runs only when the file is stale, and before any list is rebuilt from the
  // records.
  if (stale) storage_.RepairInterruptedDelete();

  if (!info.headersOk) {
    // The definitions are lost: the automatic indexes are made again and stored.
    auto add = [&](const TIndexDef& def) {
      auto index = std::make_unique<TIndex>();
      index->header = MakeHeader(def);
      indexes_.push_back(std::move(index));
    };
    add({"@" + IdColumnName(), IdColumnName(), "", "", kIxUnique});
    // Per-field automatic indexes are made again only when the file reports more than one
    // automatic index; otherwise only the id index is recreated.
    if (info.automaticCount > 1) {
      for (const auto& f : Layout().Fields()) {
        if (IsBlobStoredType(f.type) || f.type == TFieldType::ftBytes) continue;
        add({"@" + f.name, f.name, "", "", 0});
        if (IsRecordStringType(f.type)) add({"@@" + f.name, f.name, "", "", kIxCaseInsensitive});
      }
    }
    // Only a writable table with a file rebuilds and stores the new lists here.
    if (!readOnly && idx_) {
      RebuildInvalid();
      WriteIndexFile();
    }
    return;
  }
  // Counts positions in stored order, the order ReadIndexList and RecordAt use to find each list
  // in the file.
  int position = 0;
  for (auto& h : info.headers) {
    auto index = std::make_unique<TIndex>();
    // An automatic index is defined by its name: a stored definition that differs from it was
    // damaged, and is made again from the name with its list rebuilt.
    std::optional<TIndexHeader> implied = AutomaticHeader(h.name);
    bool damaged = implied && !SameDefinition(*implied, h);
    index->header = damaged ? std::move(*implied) : std::move(h);
    index->filePosition = position++;
    index->state = stale || damaged ? TIndex::State::kInvalid : TIndex::State::kOnDisk;
    // An empty table needs nothing from the file: its empty list is already right, even when the
    // file is stale.
    if (RecordCount() == 0) {
      index->state = TIndex::State::kLoaded;
    }
    indexes_.push_back(std::move(index));
  }
  // A file without headers still yields the id index, and DeleteIndex never removes the last
  // index.
  if (indexes_.empty()) {
    auto index = std::make_unique<TIndex>();
    index->header = MakeHeader({"@" + IdColumnName(), IdColumnName(), "", "", kIxUnique});
    indexes_.push_back(std::move(index));
  }
}

// Every step runs even when an earlier one throws. The first failure is rethrown at the end, after
// the index file is closed, the indexes are dropped and the storage is closed.
void TTarnDataManager::CloseTable() {
  if (!IsOpen()) return;
  std::exception_ptr failure;
  try {
    // Ending a bulk load rebuilds the lists it left invalid, so that they can be stored below.
    EndBulkLoad();
    // Supplied records are dropped by the close (they were never written); the index file was
    // marked stale when they were supplied, so the next open rebuilds the lists.
    if (!storage_.Supplied() && !storage_.ReadOnly() && idx_ &&
        idxFileCounter_ != storage_.ChangeCounter()) {
      // The file is rewritten only when it lags the data file's counter, for example after
      // BeginWrite's stale mark. A file that already matches is left untouched.
      MaterializeAll();
      WriteIndexFile();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (idx_) fs_.CloseFile(idx_);
  idx_ = nullptr;
  indexes_.clear();
  try {
    storage_.Close();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// Only the storage is flushed; the index file is written by WriteIndexFile.
void TTarnDataManager::Flush() { storage_.Flush(); }

// Each dataset is kept once, by address; the address is only compared, never followed.
void TTarnDataManager::ConnectDataset(const void* dataset) {
  if (std::find(datasets_.begin(), datasets_.end(), dataset) == datasets_.end())
    datasets_.push_back(dataset);
}

// Removes every copy of the address; an address never connected is ignored.
void TTarnDataManager::DisconnectDataset(const void* dataset) {
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), dataset), datasets_.end());
}

// ---- schema -----------------------------------------------------------------------------------

std::string TTarnDataManager::FieldName(int f) const {
  // Any negative field number stands for the id column, which is not among the layout's fields.
  return f < 0 ? IdColumnName() : Layout().Field(f).name;
}

// Returns the names of the key fields whose ascending bit is clear, ';'-joined in key order. For
// key fields (A, B, C) with only B descending, it gives "B".
std::string TTarnDataManager::DescFields(int i) const {
  const TIndexHeader& h = IndexHeader(i);
  std::string out;
  for (int k = 0; k < h.FieldCount(); ++k) {
    if (h.IsAscending(k)) continue;
    if (!out.empty()) out += ';';
    out += FieldName(h.fields[k]);
  }
  return out;
}

std::string TTarnDataManager::CaseInsFields(int i) const {
  const TIndexHeader& h = IndexHeader(i);
  std::string out;
  for (int k = 0; k < h.FieldCount(); ++k) {
    // Field k's flag is bit k % 8 of byte k / 8, so for k = 9 it is bit 1 of byte 1.
    if (!((h.caseInsensitive[k / 8] >> (k % 8)) & 1)) continue;
    if (!out.empty()) out += ';';
    out += FieldName(h.fields[k]);
  }
  return out;
}

// Turns each header back into a definition: the fields are ';'-joined, Primary is copied from the
// options, and the index-wide and per-field descending and case flags are reported.
std::vector<TIndexDef> TTarnDataManager::IndexDefs() const {
  std::vector<TIndexDef> defs;
  for (int i = 0; i < IndexCount(); ++i) {
    const TIndexHeader& h = IndexHeader(i);
    TIndexDef d;
    d.name = h.name;
    for (int k = 0; k < h.FieldCount(); ++k) {
      if (k) d.fields += ';';
      d.fields += FieldName(h.fields[k]);
    }
    d.options = h.options & kIxPrimary;
    // A one-field index on the id column is reported without kIxUnique while the id column is
    // hidden.
    bool onHiddenId = h.FieldCount() == 1 && h.fields[0] < 0 && !IdColumnVisible();
    if ((h.options & kIxUnique) && !onHiddenId) d.options |= kIxUnique;
    if (h.caseInsensitiveAll) d.options |= kIxCaseInsensitive;
    if (h.descendingAll) d.options |= kIxDescending;
    d.descFields = DescFields(i);
    d.caseInsFields = CaseInsFields(i);
    defs.push_back(d);
  }
  return defs;
}

// Builds a header from a definition. Each listed name resolves to a field number (negative for the
// id column, which is typed as integer), each type is checked as indexable, and the per-field bits
// are set.
TIndexHeader TTarnDataManager::MakeHeader(const TIndexDef& def) const {
  if (def.name.empty()) throw ETarnError(msg::kAddIndexNameEmpty);
  std::vector<std::string> names = SplitList(def.fields);
  if (names.empty()) throw ETarnError(msg::kAddIndexNoFields);
  std::vector<std::string> desc = SplitList(def.descFields);
  std::vector<std::string> ci = SplitList(def.caseInsFields);
  TIndexHeader h;
  h.name = def.name;
  h.options = def.options;
  h.descendingAll = (def.options & kIxDescending) != 0;
  h.caseInsensitiveAll = (def.options & kIxCaseInsensitive) != 0;
  // One bit per key field, rounded up to whole bytes: 9 fields take 2 bytes.
  size_t bits = (names.size() + 7) / 8;
  h.ascending.assign(bits, 0);
  h.caseInsensitive.assign(bits, 0);
  for (size_t k = 0; k < names.size(); ++k) {
    auto f = FindFieldNo(names[k]);
    if (!f)
      throw ETarnNativeError(msg::kNativeFieldNotFoundForIndex,
                             msg::AddIndexFieldNotFound(names[k]));
    TFieldType type = *f < 0 ? TFieldType::ftInteger : Layout().Field(*f).type;
    if (!IsIndexableType(type)) throw ETarnError(msg::kAddIndexUnsupportedType);
    h.fields.push_back(*f);
    // A field is descending when the definition is all-descending or when it is named in
    // descFields.
    bool descending = h.descendingAll || InList(desc, names[k]);
    if (!descending) h.ascending[k / 8] |= uint8_t(1 << (k % 8));
    // Case folding applies only to record-string fields, so case-insensitivity on an integer field
    // sets no bit.
    bool fold = IsRecordStringType(type) && (h.caseInsensitiveAll || InList(ci, names[k]));
    if (fold) h.caseInsensitive[k / 8] |= uint8_t(1 << (k % 8));
  }
  return h;
}

// ---- indexes ----------------------------------------------------------------------------------

int TTarnDataManager::FindIndex(const std::string& name) const {
  // Returns -1 when no index has the name.
  for (int i = 0; i < IndexCount(); ++i)
    if (SameText(indexes_[i]->header.name, name)) return i;
  return -1;
}

// Returns the first index whose only key field is the id column, or -1 when there is none.
int TTarnDataManager::IdIndex() const {
  for (int i = 0; i < IndexCount(); ++i) {
    const TIndexHeader& h = indexes_[i]->header;
    if (h.FieldCount() == 1 && h.fields[0] < 0) return i;
  }
  return -1;
}

// Reading a list through here resets unreadWrites, which keeps a temporary index from being
// dropped by DropUnreadTemporaryIndexes.
const TIndexList& TTarnDataManager::IndexList(int i) {
  indexes_.at(i)->unreadWrites = 0;
  return LoadedList(i);
}

bool TTarnDataManager::IndexMaintained(int i) const { return Maintained(*indexes_.at(i)); }

// Returns the list, reading it from the file if it is still on disk and rebuilding it if it is
// invalid or dropped. It does not reset unreadWrites, so a load by MaterializeAll is not counted
// as a read.
const TIndexList& TTarnDataManager::LoadedList(int i) {
  TIndex& index = *indexes_.at(i);
  if (index.state == TIndex::State::kDropped) index.state = TIndex::State::kInvalid;
  if (index.state == TIndex::State::kOnDisk) {
    TIndexFileInfo info;
    // The file info is put back together from the values kept when the headers were read;
    // headersOk holds because they were read.
    info.headersOk = true;
    info.listsComplete = listsComplete_;
    info.listsOffset = listsOffset_;
    bool ok = false;
    try {
      std::vector<int32_t> read;
      // The list is kept only if it reads fully and is in key order. Both a thrown error and a
      // false result make it invalid, and it is then rebuilt below.
      ok = idx_ && ReadIndexList(*idx_, info, index.filePosition, RecordCount(), read) &&
           KeepIfInSortedOrder(index, std::move(read));
    } catch (const std::exception&) {
      ok = false;
    }
    index.state = ok ? TIndex::State::kLoaded : TIndex::State::kInvalid;
  }
  // RebuildInvalid rebuilds every invalid list at once, not only this one, all from one copy of
  // the records.
  if (index.state == TIndex::State::kInvalid) RebuildInvalid();
  return index.list;
}

// Derives the header an automatic name implies: "@" plus the id column's name gives the unique id
// index, "@F" gives field F's index, and "@@F" gives F's case-insensitive index. Other names,
// unknown fields, fields that cannot have an automatic index, and any error from MakeHeader give
// nothing.
std::optional<TIndexHeader> TTarnDataManager::AutomaticHeader(const std::string& name) const {
  if (name.size() < 2 || name[0] != '@') return std::nullopt;
  bool folded = name[1] == '@';
  std::string field = name.substr(folded ? 2 : 1);
  try {
    // Only the form with one '@' names the id column; any other name that resolves to a negative
    // number gives nothing.
    if (!folded && SameText(field, IdColumnName()))
      return MakeHeader({name, IdColumnName(), "", "", kIxUnique});
    auto f = FindFieldNo(field);
    if (!f || *f < 0) return std::nullopt;
    const TFieldInfo& info = Layout().Field(*f);
    if (IsBlobStoredType(info.type) || info.type == TFieldType::ftBytes) return std::nullopt;
    if (folded && !IsRecordStringType(info.type)) return std::nullopt;
    return MakeHeader({name, info.name, "", "", folded ? kIxCaseInsensitive : uint8_t(0)});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Compares the fields, their bits, the index-wide flags and the options, but not the name.
bool TTarnDataManager::SameDefinition(const TIndexHeader& a, const TIndexHeader& b) {
  return a.fields == b.fields && a.ascending == b.ascending &&
         a.caseInsensitive == b.caseInsensitive && a.caseInsensitiveAll == b.caseInsensitiveAll &&
         a.descendingAll == b.descendingAll && a.options == b.options;
}

// A list read from the index file must hold the records in key order: a damaged index file whose
// pages still check (two pages of record numbers swapped) is rebuilt, not searched. The pass
// that checks the order also takes each record's summary for the list to keep.
bool TTarnDataManager::KeepIfInSortedOrder(TIndex& index, std::vector<int32_t> records) {
  const size_t s = size_t(Layout().RecordSize());
  TKeyComparer cmp(Layout(), index.header);
  TSortPrefix first(Layout(), index.header, 0);
  std::vector<uint64_t> keys(records.size());
  std::vector<uint8_t> previous(s);
  for (size_t i = 0; i < records.size(); ++i) {
    const uint8_t* rec = Record(records[i]);
    // Equal neighbours pass, and only a record ordering after its successor rejects the list. The
    // previous record is compared from a copy because Record may move an image it gave out
    // earlier.
    if (i > 0 && cmp.CompareFull(previous.data(), rec) > 0) return false;
    keys[i] = first.Of(rec);
    std::memcpy(previous.data(), rec, s);
  }
  // The first key field's summary of each record is kept beside the list, so that searches can
  // decide steps without reading records.
  index.list.Assign(std::move(records), keys);
  return true;
}

// Gives the record number at a list position. For a list still on disk, with complete lists in the
// file, it reads the single 4-byte entry instead of loading the whole list.
int TTarnDataManager::RecordAt(int i, int position) {
  TIndex& index = *indexes_.at(i);
  if (index.state == TIndex::State::kOnDisk && idx_ && listsComplete_) {
    uint8_t raw[4];
    // Lists are stored one after another, each holding RecordCount() little-endian 4-byte entries.
    // With 1000 records, position 5 of the list stored second (filePosition 2) is at listsOffset_
    // + (2*1000+5)*4 = listsOffset_ + 8020.
    int64_t at = listsOffset_ + (int64_t(index.filePosition) * RecordCount() + position) * 4;
    idx_->SetPosition(at);
    if (position >= 0 && position < RecordCount() && idx_->Read(raw, 4) == 4) {
      int32_t r = int32_t(uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 |
                          uint32_t(raw[3]) << 24);
      // An entry outside the record range is not used.
      if (r >= 0 && r < RecordCount()) return r;
    }
    // A damaged entry: load (and check, or rebuild) the whole list.
  }
  // at() throws for a position outside the list.
  return IndexList(i).at(size_t(position));
}

// Brings every maintained list into memory, because writes update the lists in memory and need
// each one loaded.
void TTarnDataManager::MaterializeAll() {
  for (int i = 0; i < IndexCount(); ++i)
    if (Maintained(*indexes_[size_t(i)])) LoadedList(i);
}

// A temporary index serves an ORDER BY or a DISTINCT of one result; once that result is gone,
// maintaining it would make every later write of the table pay for an index nobody reads.
void TTarnDataManager::DropUnreadTemporaryIndexes() {
  for (auto& index : indexes_) {
    if (!index->header.IsTemporary() || index->state != TIndex::State::kLoaded) continue;
    // A loaded temporary index survives kTemporaryIndexPatience writes without a read; the next
    // write clears it.
    if (++index->unreadWrites <= kTemporaryIndexPatience) continue;
    index->list.clear();
    index->state = TIndex::State::kDropped;
  }
}

// Before the first change after the index file was written, its stored change counter is set to
// one that the table never reaches again, so that if the writing stops half way the next open
// rebuilds the indexes instead of trusting lists that no longer match the records.
void TTarnDataManager::BeginWrite() {
  // Dropping first keeps MaterializeAll from loading or rebuilding a temporary index that is about
  // to go.
  DropUnreadTemporaryIndexes();
  MaterializeAll();
  // Nothing is written when the file's counter already differs from the data file's, so only the
  // first change after a file write pays for the mark.
  if (!idx_ || ReadOnly() || idxFileCounter_ != storage_.ChangeCounter()) return;
  // The mark is the counter minus one, which wraps as uint32_t: a counter of 500 gives 499.
  uint32_t stale = storage_.ChangeCounter() - 1;
  // The counter's four bytes, least significant first, are written at offset 0 of the file.
  uint8_t raw[4] = {uint8_t(stale), uint8_t(stale >> 8), uint8_t(stale >> 16), uint8_t(stale >> 24)};
  idx_->SetPosition(0);
  idx_->WriteBuffer(raw, 4);
  idxFileCounter_ = stale;
}

// After a failed write the lists may not match the records. Marking them invalid makes their next
// use rebuild them from the records.
void TTarnDataManager::InvalidateAll() {
  for (auto& index : indexes_)
    if (Maintained(*index)) index->state = TIndex::State::kInvalid;
}

void TTarnDataManager::RebuildInvalid() {
  std::vector<TIndex*> todo;
  for (auto& index : indexes_)
    if (index->state == TIndex::State::kInvalid) todo.push_back(index.get());
  if (todo.empty()) return;
  int n = RecordCount();
  size_t s = size_t(Layout().RecordSize());
  // Progress is reported as (0, start), then a percentage after each list is sorted, then (100,
  // finish).
  if (buildProgress_) buildProgress_(0, true, false);
  // One copy of every record serves all the sorts.
  std::vector<uint8_t> all(size_t(n) * s);
  for (int r = 0; r < n; ++r) std::memcpy(all.data() + size_t(r) * s, Record(r), s);
  for (size_t t = 0; t < todo.size(); ++t) {
    TIndex& index = *todo[t];
    TKeyComparer cmp(Layout(), index.header);
    const uint8_t* base = all.data();
    // Sorted by summaries of the first key field and, where that one is exact, of the next key
    // field (or the id after the last); the full comparison decides what they leave tied.
    TSortPrefix first(Layout(), index.header, 0);
    TSortPrefix second(Layout(), index.header, first.Exact() ? 1 : -1);
    struct Entry {
      uint64_t first, second;
      int32_t record;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      const uint8_t* rec = base + size_t(r) * s;
      entries[size_t(r)] = {first.Of(rec), second.Of(rec), r};
    }
    // For a descending field the larger summary sorts first.
    auto before = [](uint64_t a, uint64_t b, bool ascending) { return ascending ? a < b : a > b; };
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (a.first != b.first) return before(a.first, b.first, first.Ascending());
      if (a.second != b.second) return before(a.second, b.second, second.Ascending());
      // Records left tied by both summaries are ordered by CompareFull.
      return cmp.CompareFull(base + size_t(a.record) * s, base + size_t(b.record) * s) < 0;
    });
    std::vector<int32_t> sorted(static_cast<size_t>(n));
    std::vector<uint64_t> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      sorted[size_t(r)] = entries[size_t(r)].record;
      // Only the first summary is kept with the list, the one that Bound, FullBound and
      // InsertEntries compare.
      keys[size_t(r)] = entries[size_t(r)].first;
    }
    index.list.Assign(std::move(sorted), keys);
    index.state = TIndex::State::kLoaded;
    if (buildProgress_) buildProgress_(100.0 * double(t + 1) / double(todo.size()), false, false);
  }
  if (buildProgress_) buildProgress_(100, false, true);
}

void TTarnDataManager::WriteIndexFile() {
  // Without an index file the lists live only in memory, and nothing is stored.
  if (!idx_) return;
  MaterializeAll();
  // The data file's header first: were the index file to carry a counter the header has not
  // reached, the stale mark set before the next change could equal the header's counter.
  storage_.WritePendingHeader();
  std::vector<const TIndexHeader*> headers;
  std::vector<const TIndexList*> lists;
  CollectStoredIndexes(indexes_, headers, lists);
  // The file gets the storage's counter, and idxFileCounter_ follows it so that CloseTable and
  // BeginWrite see the file as current.
  ll::WriteIndexFile(*idx_, storage_.ChangeCounter(), headers, lists, RecordCount());
  idxFileCounter_ = storage_.ChangeCounter();
  // The lists are all in memory now; the file's positions no longer matter.
  int position = 0;
  // Temporary indexes get -1, because they are not written to the file.
  for (auto& index : indexes_)
    index->filePosition = index->header.IsTemporary() ? -1 : position++;
}

void TTarnDataManager::AddIndex(const TIndexDef& def) {
  if (!IsOpen()) throw ETarnError("Error in TTarnDataset.InternalAddIndex - table is not opened.");
  if (def.name.empty()) throw ETarnError(msg::kAddIndexNameEmpty);
  if (SplitList(def.fields).empty()) throw ETarnError(msg::kAddIndexNoFields);
  if (FindIndex(def.name) >= 0) throw ETarnError(msg::AddIndexExists(def.name));
  // A name starting with '$' is temporary: it is allowed on a read-only table, and adding it
  // neither counts as a change nor rewrites the file.
  bool temporary = def.name[0] == '$';
  // Names starting with '@' skip CheckIndexName.
  if (!temporary && def.name[0] != '@') CheckIndexName(def.name);
  if (!temporary && ReadOnly()) throw ETarnError("Error in TTarnDataManager - table is read only.");
  auto index = std::make_unique<TIndex>();
  index->header = MakeHeader(def);
  MaterializeAll();
  indexes_.push_back(std::move(index));
  RebuildInvalid();
  // Duplicate keys sit next to each other in the sorted list, so one pass comparing each record
  // with a copy of the one before finds them. The new index is removed again before the throw.
  if (indexes_.back()->header.IsUnique()) {
    // Records that already share a key leave the table without the index.
    const TIndex& added = *indexes_.back();
    TKeyComparer cmp(Layout(), added.header);
    std::vector<uint8_t> previous;
    for (size_t k = 0; k < added.list.size(); ++k) {
      const uint8_t* record = Record(added.list[k]);
      if (k > 0 && cmp.Compare(previous.data(), record) == 0) {
        indexes_.pop_back();
        throw ETarnError(msg::AddIndexKeyViolation(TableName(), def.name));
      }
      previous.assign(record, record + Layout().RecordSize());
    }
  }
  if (temporary) return;
  // The index file carries the new change counter before the data file does: if the header
  // write is lost the file is merely stale and rebuilt.
  storage_.IncreaseChangeCounter();
  WriteIndexFile();
}

void TTarnDataManager::DeleteIndex(const std::string& name) {
  if (!IsOpen()) throw ETarnError(msg::kDeleteIndexNotOpen);
  if (name.empty()) throw ETarnError(msg::kDeleteIndexNameEmpty);
  int i = FindIndex(name);
  if (i < 0) throw ETarnError(msg::DeleteIndexMissing(name));
  // The last index is never deleted.
  if (IndexCount() == 1) throw ETarnError(msg::kDeleteLastIndex);
  bool temporary = indexes_[i]->header.IsTemporary();
  if (!temporary && ReadOnly()) throw ETarnError("Error in TTarnDataManager - table is read only.");
  MaterializeAll();
  indexes_.erase(indexes_.begin() + i);
  if (temporary) return;
  // Removing a stored index counts as a change and rewrites the file, which also renumbers the
  // file positions.
  storage_.IncreaseChangeCounter();
  WriteIndexFile();
}

std::string TTarnDataManager::AddTemporaryIndex(const std::string& fields,
                                                const std::string& descFields,
                                                const std::string& caseInsFields) {
  std::string name;
  do {
    // The name is "$_IDX_" followed by a random number, drawn again until no index has it.
    name = "$_IDX_" + RandomNumberText();
  } while (FindIndex(name) >= 0);
  AddIndex({name, fields, caseInsFields, descFields, 0});
  return name;
}

// Finds the first index whose leading key fields are the named ones, in order; it may have more.
// Case-insensitivity must match when every named field is a string. Unless descFields is "*", the
// index's descending fields must be the same list in the same order. Returns -1 when none fits.
int TTarnDataManager::FindIndexForFields(const std::string& fields, const std::string& descFields,
                                         bool caseInsensitive) const {
  std::vector<std::string> names = SplitList(fields);
  if (names.empty()) return -1;
  for (int i = 0; i < IndexCount(); ++i) {
    const TIndexHeader& h = IndexHeader(i);
    if (h.FieldCount() < int(names.size())) continue;
    bool match = true, allStrings = true, allFolded = true;
    for (size_t k = 0; k < names.size() && match; ++k) {
      match = SameText(FieldName(h.fields[k]), names[k]);
      bool isString = h.fields[k] >= 0 && IsRecordStringType(Layout().Field(h.fields[k]).type);
      allStrings = allStrings && isString;
      allFolded = allFolded && h.IsCaseInsensitive(int(k));
    }
    if (!match) continue;
    // When any named field is not a string, case is not part of the match. For "ID;NAME" with an
    // integer ID, an index on ID;NAME fits whether or not NAME folds case.
    if (allStrings && allFolded != caseInsensitive) continue;
    if (descFields != "*") {
      std::vector<std::string> want = SplitList(descFields), have = SplitList(DescFields(i));
      if (want.size() != have.size()) continue;
      bool same = true;
      for (size_t k = 0; k < want.size(); ++k) same = same && SameText(want[k], have[k]);
      if (!same) continue;
    }
    return i;
  }
  return -1;
}

// ---- searching --------------------------------------------------------------------------------

int TTarnDataManager::Bound(int i, const uint8_t* key, int keyFields, bool partial, bool upper) {
  indexes_.at(i)->unreadWrites = 0;
  // An invalid or dropped list is rebuilt first. A list still on disk is searched in place through
  // RecordAt.
  if (indexes_[size_t(i)]->state == TIndex::State::kInvalid ||
      indexes_[size_t(i)]->state == TIndex::State::kDropped)
    IndexList(i);
  TKeyComparer cmp(Layout(), IndexHeader(i));
  // The first key field's summary orders most steps without comparing records in full; equal
  // summaries are compared in full unless the summary is exact and it is the only key field.
  // A partial (prefix) search compares texts by their start, which summaries cannot.
  TSortPrefix first(Layout(), IndexHeader(i), 0);
  const bool summaries = !partial && keyFields != 0 && IndexHeader(i).FieldCount() > 0;
  // With an exact summary, equal summaries mean equal keys only when a single field is compared.
  const bool exact = summaries && first.Exact() && (keyFields == 1 || IndexHeader(i).FieldCount() == 1);
  const uint64_t keySummary = summaries ? first.Of(key) : 0;
  // A list in memory is read directly; one still on disk entry by entry.
  const TIndex& index = *indexes_[size_t(i)];
  // A loaded list whose size differs from RecordCount() is searched through RecordAt, like a list
  // on disk.
  const TIndexList* list = index.state == TIndex::State::kLoaded &&
                                   index.list.size() == size_t(RecordCount())
                               ? &index.list
                               : nullptr;
  // A step decided by a record's summary `s`; `recordAt()` gives the record where it does not.
  auto decide = [&](uint64_t s, auto recordAt) {
    int c;
    if (s != keySummary)
      c = (s < keySummary) == first.Ascending() ? -1 : 1;
    else if (exact)
      c = 0;
    else
      c = cmp.Compare(Record(recordAt()), key, keyFields, partial);
    // True means the search goes right: c < 0, or c == 0 for an upper bound. With keys 1, 2, 2, 3
    // and key 2, the lower bound is 1 and the upper bound is 3.
    return c < 0 || (upper && c == 0);
  };
  auto before = [&](int32_t record) {
    return decide(summaries ? first.Of(Record(record)) : 0, [record] { return record; });
  };
  // The summaries a list keeps decide most steps without reading a record.
  if (list && list->Keyed() && summaries) return int(list->KeyedPartitionPoint(decide));
  if (list) return int(list->PartitionPoint(before));
  // On disk, each step reads one entry through RecordAt.
  int lo = 0, hi = RecordCount();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (before(RecordAt(i, mid)))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int TTarnDataManager::LowerBound(int i, const uint8_t* key, int keyFields, bool partial) {
  return Bound(i, key, keyFields, partial, false);
}

int TTarnDataManager::UpperBound(int i, const uint8_t* key, int keyFields, bool partial) {
  return Bound(i, key, keyFields, partial, true);
}

// Sorts the given record numbers into index i's full order by comparing copied images; the index
// list itself is not used.
void TTarnDataManager::SortByIndex(std::vector<int32_t>& records, int i) {
  const size_t size = static_cast<size_t>(Layout().RecordSize());
  // Record images are copied first: the record cache may move an image when another is read.
  std::vector<uint8_t> images(records.size() * size);
  for (size_t k = 0; k < records.size(); ++k)
    std::memcpy(images.data() + k * size, Record(records[k]), size);
  std::vector<size_t> at(records.size());
  std::iota(at.begin(), at.end(), size_t(0));
  TKeyComparer cmp(Layout(), IndexHeader(i));
  std::sort(at.begin(), at.end(), [&](size_t a, size_t b) {
    return cmp.CompareFull(images.data() + a * size, images.data() + b * size) < 0;
  });
  std::vector<int32_t> sorted(records.size());
  for (size_t k = 0; k < at.size(); ++k) sorted[k] = records[at[k]];
  records = std::move(sorted);
}

// smNearest returns the lower bound, which may be RecordCount(). Other modes return the position
// only when the record there compares equal to the key, and -1 otherwise.
int TTarnDataManager::KeySearch(int i, const uint8_t* key, int keyFields, TSearchMode mode,
                                bool partial) {
  int pos = LowerBound(i, key, keyFields, partial);
  if (mode == TSearchMode::smNearest) return pos;
  if (pos >= RecordCount()) return -1;
  TKeyComparer cmp(Layout(), IndexHeader(i));
  return cmp.Compare(Record(RecordAt(i, pos)), key, keyFields, partial) == 0 ? pos : -1;
}

// Without an id index, every record is scanned.
int TTarnDataManager::FindRecordById(int32_t id) {
  int i = IdIndex();
  if (i < 0) {
    for (int r = 0; r < RecordCount(); ++r)
      if (Layout().Id(Record(r)) == id) return r;
    return -1;
  }
  // NewRecord(id) makes an image holding that id, searched as a one-field key.
  std::vector<uint8_t> key = Layout().NewRecord(id);
  int pos = KeySearch(i, key.data(), 1, TSearchMode::smExact);
  return pos < 0 ? -1 : RecordAt(i, pos);
}

// Builds a one-field ascending header for comparing a single field, case-insensitive only when the
// field is a string.
TIndexHeader TTarnDataManager::CompareHeader(int field, bool caseInsensitive) const {
  bool isString = field >= 0 && IsRecordStringType(Layout().Field(field).type);
  TIndexHeader one;
  one.name = "$cmp";
  one.fields = {field};
  one.ascending = {1};
  one.caseInsensitive = {uint8_t(caseInsensitive && isString ? 1 : 0)};
  return one;
}

bool TTarnDataManager::Accepts(TCompareOp op, int c) {
  switch (op) {
    case TCompareOp::coEqual: return c == 0;
    case TCompareOp::coNotEqual: return c != 0;
    case TCompareOp::coLess: return c < 0;
    case TCompareOp::coLessEqual: return c <= 0;
    case TCompareOp::coGreater: return c > 0;
    case TCompareOp::coGreaterEqual: return c >= 0;
    // Operators not listed match nothing. Callers turn coIsNull and coIsNotNull into equality
    // tests against NewRecord(0) before calling.
    default: return false;
  }
}

bool TTarnDataManager::RecordMatches(int n, int field, TCompareOp op, const uint8_t* key,
                                     bool caseInsensitive, bool partial) {
  std::vector<uint8_t> nullKey;
  if (op == TCompareOp::coIsNull || op == TCompareOp::coIsNotNull) {
    nullKey = Layout().NewRecord(0);
    key = nullKey.data();
    op = op == TCompareOp::coIsNull ? TCompareOp::coEqual : TCompareOp::coNotEqual;
  }
  const TIndexHeader one = CompareHeader(field, caseInsensitive);  // the comparer refers to it
  TKeyComparer cmp(Layout(), one);
  return Accepts(op, cmp.Compare(Record(n), key, 1, partial));
}

// Returns record n's position in index i's list, or -1 when it is not found. The list is loaded
// first, and the record is copied because Record may move it.
int TTarnDataManager::IndexPosition(int i, int n) {
  IndexList(i);
  const uint8_t* stored = Record(n);
  std::vector<uint8_t> image(stored, stored + Layout().RecordSize());
  return PositionOf(*indexes_.at(size_t(i)), n, image.data());
}

// Gives one flag per record for "field op key". With allowIndex, the first maintained index whose
// first key field is `field`, with matching case for strings, answers through a binary search for
// the run of equal keys instead of a scan.
std::vector<bool> TTarnDataManager::MatchingRecords(int field, TCompareOp op, const uint8_t* key,
                                                    bool caseInsensitive, bool partial,
                                                    bool allowIndex) {
  int n = RecordCount();
  std::vector<bool> out(size_t(n), false);
  std::vector<uint8_t> nullKey;
  if (op == TCompareOp::coIsNull || op == TCompareOp::coIsNotNull) {
    nullKey = Layout().NewRecord(0);
    key = nullKey.data();
    op = op == TCompareOp::coIsNull ? TCompareOp::coEqual : TCompareOp::coNotEqual;
  }
  bool isString = field >= 0 && IsRecordStringType(Layout().Field(field).type);
  // The single-field comparison that defines the result.
  const TIndexHeader one = CompareHeader(field, caseInsensitive);  // the comparer refers to it
  TKeyComparer cmp(Layout(), one);
  auto accept = [&](int c) { return Accepts(op, c); };
  int chosen = -1;
  if (allowIndex) {
    for (int i = 0; i < IndexCount() && chosen < 0; ++i) {
      const TIndexHeader& h = IndexHeader(i);
      if (h.fields[0] != field) continue;
      // Building a dropped temporary index again would cost more than reading every record.
      if (!Maintained(*indexes_[size_t(i)])) continue;
      if (isString && h.IsCaseInsensitive(0) != caseInsensitive) continue;
      chosen = i;
    }
  }
  if (chosen < 0) {
    for (int r = 0; r < n; ++r) out[size_t(r)] = accept(cmp.Compare(Record(r), key, 1, partial));
    return out;
  }
  const TIndexList& list = IndexList(chosen);
  bool ascending = IndexHeader(chosen).IsAscending(0);
  // The run of positions whose first key equals the value, in index order.
  auto bound = [&](bool upper) {
    int lo = 0, hi = n;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      int c = cmp.Compare(Record(list[size_t(mid)]), key, 1, partial);
      // In a descending index the comparison is negated, so the search sees ascending order.
      if (!ascending) c = -c;
      if (c < 0 || (upper && c == 0))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  // For an ascending list of values 1, 3, 3, 5 and key 3, runStart is 1 and runEnd is 3. coLess
  // then marks position 0 and coGreater marks position 3.
  int runStart = bound(false), runEnd = bound(true);
  auto mark = [&](int from, int to) {
    for (int p = from; p < to; ++p) out[size_t(list[size_t(p)])] = true;
  };
  // Positions before the run hold smaller values in an ascending index, larger in a descending.
  bool beforeIsLess = ascending;
  switch (op) {
    case TCompareOp::coEqual: mark(runStart, runEnd); break;
    case TCompareOp::coNotEqual: mark(0, runStart); mark(runEnd, n); break;
    case TCompareOp::coLess: beforeIsLess ? mark(0, runStart) : mark(runEnd, n); break;
    case TCompareOp::coLessEqual: beforeIsLess ? mark(0, runEnd) : mark(runStart, n); break;
    case TCompareOp::coGreater: beforeIsLess ? mark(runEnd, n) : mark(0, runStart); break;
    case TCompareOp::coGreaterEqual: beforeIsLess ? mark(runStart, n) : mark(0, runEnd); break;
    default: break;
  }
  return out;
}

// ---- writing ----------------------------------------------------------------------------------

int TTarnDataManager::FullBound(const TIndex& index, const uint8_t* image, bool upper) {
  TKeyComparer cmp(Layout(), index.header);
  // The first key field's summary orders most steps without comparing the records in full, as
  // in Bound. Where it is exact and equal, the next key field's summary (the id's after the last
  // key field) orders the step, as when an index is sorted: records sharing a first key (the
  // lines of one invoice) are placed without the full comparison, which is left for equal
  // summaries.
  TSortPrefix first(Layout(), index.header, 0);
  TSortPrefix second(Layout(), index.header, first.Exact() ? 1 : -1);
  const uint64_t imageFirst = first.Of(image);
  const uint64_t imageSecond = second.Of(image);
  auto decide = [&](uint64_t s, auto recordAt) {
    int c;
    if (s != imageFirst) {
      c = (s < imageFirst) == first.Ascending() ? -1 : 1;
    } else {
      // The record is read only when the first summaries are equal.
      const uint8_t* rec = Record(recordAt());
      uint64_t t = second.Of(rec);
      c = t != imageSecond ? ((t < imageSecond) == second.Ascending() ? -1 : 1)
                           : cmp.CompareFull(rec, image);
    }
    return c < 0 || (upper && c == 0);
  };
  if (index.list.Keyed()) return int(index.list.KeyedPartitionPoint(decide));
  return int(index.list.PartitionPoint([&](int32_t record) {
    return decide(first.Of(Record(record)), [record] { return record; });
  }));
}

// The lower bound in the full order (key, then id) lands on the record itself when the list is
// sound.
int TTarnDataManager::PositionOf(TIndex& index, int record, const uint8_t* image) {
  TIndexList& list = index.list;
  int lo = FullBound(index, image, false);
  if (lo < int(list.size()) && list[size_t(lo)] == record) return lo;
  // Equal (key, id) pairs only come from damaged files; fall back to a scan.
  size_t at = list.Find(record);
  return at == list.size() ? -1 : int(at);
}

// When given, onlyChanged holds one flag per index, and unflagged indexes keep their entry. A
// missing entry throws, and callers answer that with InvalidateAll.
void TTarnDataManager::RemoveEntries(int record, const uint8_t* image,
                                     std::vector<bool>* onlyChanged) {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (onlyChanged && !(*onlyChanged)[i]) continue;
    TIndex& index = *indexes_[i];
    if (!Maintained(index)) continue;
    int pos = PositionOf(index, record, image);
    if (pos < 0) throw ETarnError(msg::DeleteRecordPos(record));
    index.list.erase(size_t(pos));
  }
}

void TTarnDataManager::InsertEntries(int record, const uint8_t* image,
                                     const std::vector<bool>* onlyChanged) {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (onlyChanged && !(*onlyChanged)[i]) continue;
    TIndex& index = *indexes_[i];
    if (!Maintained(index)) continue;
    TKeyComparer cmp(Layout(), index.header);
    TIndexList& list = index.list;
    // The summary is needed only for a keyed list.
    const uint64_t key = list.Keyed() ? TSortPrefix(Layout(), index.header, 0).Of(image) : 0;
    // Records usually come in key order (counters, ids): one comparison places them last.
    if (list.empty() || cmp.CompareFull(Record(list.back()), image) <= 0) {
      list.push_back(record, key);
      continue;
    }
    // As an upper bound, the new entry goes after entries that compare equal to it.
    list.insert(size_t(FullBound(index, image, true)), record, key);
  }
}

// During a bulk load, appends skip index upkeep and invalidate every list; EndBulkLoad rebuilds
// them once.
void TTarnDataManager::BeginBulkLoad() {
  BeginWrite();
  bulk_ = true;
  storage_.SetBulkLoad(true);
}

void TTarnDataManager::EndBulkLoad() {
  if (!bulk_) return;
  bulk_ = false;
  storage_.SetBulkLoad(false);
  RebuildInvalid();
}

int TTarnDataManager::AppendRecord(const uint8_t* image, const std::vector<TBlobWrite>& blobs) {
  if (bulk_) {
    int n = storage_.Append(image, blobs);
    InvalidateAll();
    return n;
  }
  // The image may be one the record cache holds, which the append can move: it is copied into
  // a buffer kept for this, so no append allocates.
  appendCopy_.assign(image, image + Layout().RecordSize());
  return AppendOwnImage(appendCopy_.data(), blobs);
}

int TTarnDataManager::AppendOwnImage(const uint8_t* image, const std::vector<TBlobWrite>& blobs) {
  // The list entries are inserted after the storage append; a failure there invalidates every
  // list.
  BeginWrite();
  int n = storage_.Append(image, blobs);
  try {
    InsertEntries(n, image, nullptr);
  } catch (...) {
    InvalidateAll();
    throw;
  }
  return n;
}

void TTarnDataManager::UpdateRecord(int n, const uint8_t* image,
                                    const std::vector<TBlobWrite>& blobs) {
  BeginWrite();
  // The old image is copied because Record may move it, and the new one because it may be a cached
  // record.
  std::vector<uint8_t> before(Record(n), Record(n) + Layout().RecordSize());
  std::vector<uint8_t> after(image, image + Layout().RecordSize());
  std::vector<bool> changed(indexes_.size());
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (!Maintained(*indexes_[i])) continue;
    TKeyComparer cmp(Layout(), indexes_[i]->header);
    // An entry whose kept summary would change is placed again too, so the summary is renewed.
    TSortPrefix first(Layout(), indexes_[i]->header, 0);
    // An index is re-placed when any of three tests finds a difference. The rest keep their
    // entries untouched.
    changed[i] = cmp.CompareFull(before.data(), after.data()) != 0 ||
                 cmp.Compare(before.data(), after.data(), -1, false) != 0 ||
                 first.Of(before.data()) != first.Of(after.data());
  }
  try {
    // The old entries are found by the old image before the storage changes. Any failure
    // invalidates every list.
    RemoveEntries(n, before.data(), &changed);
    storage_.Update(n, after.data(), blobs);
    InsertEntries(n, after.data(), &changed);
  } catch (...) {
    InvalidateAll();
    throw;
  }
}

void TTarnDataManager::DeleteRecord(int n) {
  BeginWrite();
  int last = RecordCount() - 1;
  if (n < 0 || n > last) throw ETarnError(msg::DeleteRecordPos(n));
  try {
    std::vector<uint8_t> gone(Record(n), Record(n) + Layout().RecordSize());
    RemoveEntries(n, gone.data(), nullptr);
    // The entries of the last record are renumbered to n before the storage's Delete(n). With 10
    // records, deleting 3 renumbers record 9's entries to 3.
    if (n != last) {
      std::vector<uint8_t> moved(Record(last), Record(last) + Layout().RecordSize());
      for (auto& index : indexes_) {
        if (!Maintained(*index)) continue;
        int pos = PositionOf(*index, last, moved.data());
        if (pos < 0) throw ETarnError(msg::DeleteRecordLast(last));
        index->list.Set(size_t(pos), n);
      }
    }
    storage_.Delete(n);
  } catch (...) {
    InvalidateAll();
    throw;
  }
}

// True when every index's only key field is the id column; also true with no indexes.
bool TTarnDataManager::OnlyIdIndexes() const {
  for (int i = 0; i < IndexCount(); ++i) {
    const TIndexHeader& h = IndexHeader(i);
    if (h.FieldCount() != 1 || h.fields[0] != -1) return false;
  }
  return true;
}

// Allowed only on an empty table whose indexes all key on the id column. Each list becomes the
// record numbers 0 to RecordCount()-1 in that order, without sorting or summaries.
void TTarnDataManager::SupplyRecords(std::shared_ptr<TRecordSupplier> supplier, int count) {
  if (RecordCount() != 0 || !OnlyIdIndexes())
    throw ETarnError("Error in TTarnDataManager - records cannot be supplied to table " +
                     TableName());
  BeginWrite();
  storage_.Supply(std::move(supplier), count);
  for (auto& index : indexes_) {
    std::vector<int32_t> ids(static_cast<size_t>(RecordCount()));
    std::iota(ids.begin(), ids.end(), 0);
    index->list.Assign(std::move(ids));
    index->state = TIndex::State::kLoaded;
  }
}

// BeginWrite runs first, so the index file is marked before the blob changes the data file.
void TTarnDataManager::WriteBlob(int n, int field, std::string_view bytes) {
  BeginWrite();
  storage_.WriteBlob(n, field, bytes);
}

// Returns the first unique index where a record with a different id has the same key as image.
// keptFrom, the record's stored image, skips indexes whose key does not change, and skipIdIndex
// skips the id index.
int TTarnDataManager::FindKeyViolation(const uint8_t* image, bool skipIdIndex,
                                       const uint8_t* keptFrom) {
  int32_t id = Layout().Id(image);
  for (int i = 0; i < IndexCount(); ++i) {
    const TIndexHeader& h = IndexHeader(i);
    if (!h.IsUnique()) continue;
    if (skipIdIndex && h.FieldCount() == 1 && h.fields[0] < 0) continue;
    TKeyComparer cmp(Layout(), h);
    if (keptFrom && cmp.Compare(keptFrom, image) == 0) continue;
    const TIndexList& list = IndexList(i);
    // Walks the run of equal keys that starts at the lower bound.
    for (int pos = LowerBound(i, image, -1); pos < int(list.size()); ++pos) {
      const uint8_t* rec = Record(list[size_t(pos)]);
      if (cmp.Compare(rec, image) != 0) break;
      if (Layout().Id(rec) != id) return i;
    }
  }
  return -1;
}

// The highest id is at the list's end for an ascending id index and at its start for a descending
// one. The result is true for an empty table and false without an id index.
bool TTarnDataManager::IdAboveAll(int32_t id) {
  int i = IdIndex();
  if (i < 0) return false;
  const TIndexList& list = LoadedList(i);
  if (list.empty()) return true;
  int32_t highest = Layout().Id(Record(IndexHeader(i).IsAscending(0) ? list.back() : list[0]));
  return id > highest;
}

int TTarnDataManager::InsertRecord(std::vector<uint8_t>& image,
                                   const std::vector<TBlobWrite>& blobs) {
  // A new id is usually above every id held (counters only grow): the id index's end tells so
  // without a search.
  const int32_t id = Layout().Id(image.data());
  // A taken id is replaced by one above both LastId() and the given id: LastId 41 with id 7 taken
  // gives 42.
  if (!IdAboveAll(id) && FindRecordById(id) >= 0)
    Layout().SetId(image.data(), std::max(LastId(), Layout().Id(image.data())) + 1);
  int bad = FindKeyViolation(image.data(), true);
  if (bad >= 0)
    throw EKeyViolation(msg::KeyViolation(true, TableName(), IndexHeader(bad).name),
                        IndexHeader(bad).name);
  // During a bulk load, AppendRecord copies the image and only invalidates the lists.
  if (bulk_) return AppendRecord(image.data(), blobs);
  // The caller's image is no cached record: it is appended without a copy.
  return AppendOwnImage(image.data(), blobs);
}

void TTarnDataManager::PostRecord(int n, const uint8_t* image,
                                  const std::vector<TBlobWrite>& blobs) {
  // A number outside the table gives no stored image, so every unique index is checked.
  const uint8_t* stored = n >= 0 && n < RecordCount() ? Record(n) : nullptr;
  std::vector<uint8_t> kept;
  if (stored) kept.assign(stored, stored + Layout().RecordSize());  // Record() may move it
  int bad = FindKeyViolation(image, false, kept.empty() ? nullptr : kept.data());
  if (bad >= 0)
    throw EKeyViolation(msg::KeyViolation(false, TableName(), IndexHeader(bad).name),
                        IndexHeader(bad).name);
  UpdateRecord(n, image, blobs);
}

}  // namespace ll
