/*
 * Keeps the engine's process-wide registries: one database manager per store key and mode, one
 * table data manager per database manager and table, and memory-copy stores that track which
 * tables copied into memory changed since they were copied or saved. Datasets and other users
 * attach through Acquire and leave through Release; the last one leaving a table closes it and
 * reports its change counter to the copy state. Locks are taken in a fixed order: the database
 * manager list, then the data manager list, with the copies lock last. Opening a table refuses
 * mixed temporary, exclusive or in-memory and on-disk use of the same table.
 */
#include "engine/dataset/tarn_database_manager.h"
#include "framework/core/text_match.h"

#include <algorithm>
#include <map>

#include "engine/container/pfs_manager.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_sql_engine.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/exceptions.h"
#include "framework/db/field_defs.h"

namespace ll {
namespace {

// Allocated once and never destroyed, so the list stays usable during program exit.
std::vector<std::unique_ptr<TTarnDatabaseManager>>& Managers() {
  static auto* list = new std::vector<std::unique_ptr<TTarnDatabaseManager>>();
  return *list;
}

// One table opened in one database: the data manager is shared by every dataset using that table,
// and exclusive holds the one dataset that may use it alone.
struct DataManagerEntry {
  TTarnDatabaseManager* db;
  std::string table;  // lower-cased
  std::unique_ptr<TTarnDataManager> dm;
  bool temporary = false;                    // opened by temporary (query result) datasets
  const void* exclusive = nullptr;           // the dataset holding it exclusively
};

std::vector<DataManagerEntry>& DataManagerList() {
  static auto* list = new std::vector<DataManagerEntry>();
  return *list;
}

std::string Lower(const std::string& s) { return FoldedText(s); }

// The entry of `table` (any case): an entry's name is folded, so it equals the folded `table`
// exactly when the two are the same text ignoring case. Statements look their tables up every
// time they run; no folded copy is made for it.
DataManagerEntry* FindEntry(TTarnDatabaseManager& db, std::string_view table) {
  // Linear search over every open table of every database; the database pointer must match
  // exactly.
  for (auto& e : DataManagerList())
    if (e.db == &db && SameText(e.table, table)) return &e;
  return nullptr;
}

// A null pointer counts as neither temporary nor exclusive.
bool IsTemporaryDataset(const TTarnDataset* dataset) {
  return dataset && dataset->OpensTemporaryTable();
}

bool IsExclusiveDataset(const TTarnDataset* dataset) {
  return dataset && dataset->OpensExclusively();
}


// ---- memory copies ----

struct CopyState {
  bool known = false;    // `saved` holds the counter of the copy as last made or saved
  bool fresh = false;    // just made from the database's files, not opened yet
  bool unsaved = false;  // changed since made or saved (known when its last dataset left)
  uint32_t saved = 0;
};

// One memory database made from a folder or container: key and mode name the source, name is the
// generated memory database name, and tables holds per-table copy state.
struct CopyStore {
  std::string key;  // lower-cased
  TStoreMode mode;
  std::string name;
  std::map<std::string, CopyState> tables;  // by lower-cased table name
};

// Taken last, after every other engine lock; nothing is called out while it is held.
std::recursive_mutex& CopiesLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

std::vector<CopyStore>& CopyStores() {
  static auto* list = new std::vector<CopyStore>();
  return *list;
}

CopyStore* FindStoreByName(const std::string& name) {
  for (auto& s : CopyStores())
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

// operator[] adds a blank state for a table not seen yet, so the result is null only when no store
// has this name.
CopyState* FindState(const std::string& name, const std::string& table) {
  CopyStore* store = FindStoreByName(name);
  return store ? &store->tables[Lower(table)] : nullptr;
}

}  // namespace

bool TTarnMemoryCopies::AnyCopies() {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  return !CopyStores().empty();
}

// The key is folded before comparing; stored keys are folded when the store is made. Empty when no
// store matches.
std::string TTarnMemoryCopies::FindDatabaseName(const std::string& key, TStoreMode mode) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  std::string lower = Lower(key);
  for (auto& s : CopyStores())
    if (s.mode == mode && s.key == lower) return s.name;
  return {};
}

// Finds or makes the store for a source. Names are numbered by store count: with two stores, the
// next is "@InMemoryCopy3". The recursive lock allows the nested lock in FindDatabaseName.
std::string TTarnMemoryCopies::DatabaseName(const std::string& key, TStoreMode mode) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  std::string name = FindDatabaseName(key, mode);
  if (!name.empty()) return name;
  // A memory database name: no path characters, and none a database component would take.
  name = "@InMemoryCopy" + std::to_string(CopyStores().size() + 1);
  CopyStores().push_back(CopyStore{Lower(key), mode, name, {}});
  return name;
}

// Reverse of DatabaseName: gives the folded source key and mode of a memory copy name.
bool TTarnMemoryCopies::Source(const std::string& name, std::string& key, TStoreMode& mode) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  CopyStore* store = FindStoreByName(name);
  if (!store) return false;
  key = store->key;
  mode = store->mode;
  return true;
}

bool TTarnMemoryCopies::Unsaved(const std::string& name, const std::string& table) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  CopyState* state = FindState(name, table);
  return state && state->unsaved;
}

// A fresh copy has no baseline yet; the next Opened records the counter it starts from.
void TTarnMemoryCopies::Copied(const std::string& name, const std::string& table) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  if (CopyState* state = FindState(name, table)) *state = CopyState{false, true, false, 0};
}

void TTarnMemoryCopies::Saved(const std::string& name, const std::string& table,
                              uint32_t counter) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  if (CopyState* state = FindState(name, table)) *state = CopyState{true, false, false, counter};
}

void TTarnMemoryCopies::Forget(const std::string& name, const std::string& table) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  if (CopyStore* store = FindStoreByName(name)) store->tables.erase(Lower(table));
}

// Only the first open after a copy, or of a state not known yet, records the baseline. Example:
// Copied, Opened at counter 10, Closed at 12 sets unsaved; a later Opened at 12 returns early, so
// unsaved stays true.
void TTarnMemoryCopies::Opened(const std::string& name, const std::string& table,
                               uint32_t counter) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  CopyState* state = FindState(name, table);
  if (!state || (state->known && !state->fresh)) return;
  *state = CopyState{true, false, false, counter};
}

void TTarnMemoryCopies::Closed(const std::string& name, const std::string& table,
                               uint32_t counter) {
  std::lock_guard<std::recursive_mutex> g(CopiesLock());
  CopyState* state = FindState(name, table);
  // unsaved never clears here; only Saved or Copied reset it.
  if (state && state->known) state->unsaved = state->unsaved || counter != state->saved;
}

std::recursive_mutex& TTarnDatabaseManager::ListLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

// The key matches ignoring case within the mode. With a databaseName, a manager of another mode
// than folder or single file also matches when any attached component has that name.
TTarnDatabaseManager* TTarnDatabaseManager::Find(const std::string& key, TStoreMode mode,
                                                 const std::string& databaseName) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  for (auto& m : Managers()) {
    if (m->StoreMode != mode) continue;
    if (SameText(m->Key, key)) return m.get();
    if (!databaseName.empty())
      for (TTarnDatabase* db : m->Databases)
        if (SameText(db->DatabaseName(), databaseName) && mode != TStoreMode::smFolder &&
            mode != TStoreMode::smSingleFile)
          return m.get();
  }
  return nullptr;
}

// A new manager has only key and mode; DoOpen fills its other settings on the first attach.
TTarnDatabaseManager* TTarnDatabaseManager::Acquire(const std::string& key, TStoreMode mode) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  if (TTarnDatabaseManager* m = Find(key, mode)) return m;
  auto m = std::make_unique<TTarnDatabaseManager>();
  m->Key = key;
  m->StoreMode = mode;
  Managers().push_back(std::move(m));
  return Managers().back().get();
}

// A pointer not in the list is ignored. Folder and on-disk container handles are released; memory
// stores and in-memory containers keep theirs, so their contents remain for later opens.
void TTarnDatabaseManager::ReleaseIfUnused(TTarnDatabaseManager* manager) {
  if (!manager) return;
  std::lock_guard<std::recursive_mutex> g(ListLock());
  // Closing the last database component may already have released the manager, so a caller's
  // pointer is only used while the list still holds it.
  auto& managers = Managers();
  if (std::none_of(managers.begin(), managers.end(),
                   [&](const auto& p) { return p.get() == manager; }))
    return;
  if (!manager->Unused()) return;
  if (manager->StoreMode == TStoreMode::smFolder ||
      (manager->StoreMode == TStoreMode::smSingleFile && !manager->InMemory))
    TPFSManager::Instance().ReleasePFSHandle(manager->Key, static_cast<int>(manager->StoreMode));
  auto& list = Managers();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& p) { return p.get() == manager; }),
             list.end());
}

// Attach calls add a pointer only once, and detach removes it, so repeated calls do no harm.
void TTarnDatabaseManager::AttachDatabase(TTarnDatabase* db) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  if (std::find(Databases.begin(), Databases.end(), db) == Databases.end()) Databases.push_back(db);
}

void TTarnDatabaseManager::DetachDatabase(TTarnDatabase* db) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  Databases.erase(std::remove(Databases.begin(), Databases.end(), db), Databases.end());
}

void TTarnDatabaseManager::AttachDataSet(TTarnDataset* ds) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  if (std::find(DataSets.begin(), DataSets.end(), ds) == DataSets.end()) DataSets.push_back(ds);
}

void TTarnDatabaseManager::DetachDataSet(TTarnDataset* ds) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  DataSets.erase(std::remove(DataSets.begin(), DataSets.end(), ds), DataSets.end());
}

void TTarnDatabaseManager::AttachUser(const void* user) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  if (std::find(Users.begin(), Users.end(), user) == Users.end()) Users.push_back(user);
}

void TTarnDatabaseManager::DetachUser(const void* user) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  Users.erase(std::remove(Users.begin(), Users.end(), user), Users.end());
}

std::recursive_mutex& TTarnDataManagers::ListLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

TTarnDataManager* TTarnDataManagers::Find(TTarnDatabaseManager& db, const std::string& table) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  DataManagerEntry* e = FindEntry(db, table);
  return e ? e->dm.get() : nullptr;
}

// The other database is the file-backed source when db is a memory copy, or the memory copy when
// db keeps files; true when that one has the table open by at least one dataset.
bool TTarnDataManagers::OpenInOtherMode(TTarnDatabaseManager& db, const std::string& table) {
  // Both ways need a memory copy database: without any, nothing is open in another mode.
  if (!TTarnMemoryCopies::AnyCopies()) return false;
  // The other database's manager is looked up too: its list's lock comes first.
  std::lock_guard<std::recursive_mutex> managers(TTarnDatabaseManager::ListLock());
  std::lock_guard<std::recursive_mutex> g(ListLock());
  TTarnDatabaseManager* other = nullptr;
  std::string key;
  TStoreMode mode;
  if (TTarnMemoryCopies::Source(db.Key, key, mode)) {
    other = TTarnDatabaseManager::Find(key, mode);
    if (other && !other->KeepsFiles()) other = nullptr;  // the same file held in memory instead
  } else if (db.KeepsFiles()) {
    std::string name = TTarnMemoryCopies::FindDatabaseName(db.Key, db.StoreMode);
    if (!name.empty()) other = TTarnDatabaseManager::Find(name, TStoreMode::smMemory);
  }
  if (!other) return false;
  DataManagerEntry* e = FindEntry(*other, table);
  return e && e->dm->DatasetCount() > 0;
}

TTarnDataManager* TTarnDataManagers::Acquire(TTarnDatabaseManager& db, const std::string& table,
                                             const TTarnDataset* dataset,
                                             const TOpenOptions& options, TOpenResult& result) {
  return Acquire(db, table, dataset, IsTemporaryDataset(dataset), IsExclusiveDataset(dataset),
                 options, result);
}

TTarnDataManager* TTarnDataManagers::AcquireForUser(TTarnDatabaseManager& db,
                                                    const std::string& table, const void* user,
                                                    const TOpenOptions& options,
                                                    TOpenResult& result) {
  return Acquire(db, table, user, false, false, options, result);
}

// Checks an existing entry before any open. Example: dataset A opened the table exclusively, so
// B's open raises "opened exclusively"; A may open again. A dataset asking for exclusivity raises
// "busy" unless it already holds it.
TTarnDataManager* TTarnDataManagers::Acquire(TTarnDatabaseManager& db, const std::string& table,
                                             const void* dataset, bool temporary, bool exclusive,
                                             const TOpenOptions& options, TOpenResult& result) {
  std::lock_guard<std::recursive_mutex> managers(TTarnDatabaseManager::ListLock());
  std::lock_guard<std::recursive_mutex> g(ListLock());
  // result is cleared first; only a new open fills it.
  result = TOpenResult{};
  if (OpenInOtherMode(db, table)) throw Exception(kBothInMemoryModes);
  if (DataManagerEntry* e = FindEntry(db, table)) {
    // An entry always has a dataset: the last one leaving frees it.
    TTarnDataManager* dm = e->dm.get();
    if (e->temporary != temporary) throw Exception(kBothTemporaryModes);
    if (e->exclusive && e->exclusive != dataset)
      throw Exception("TTarnDataSet.InternalOpen - Table is opened exclusively, table " + table);
    if (exclusive && e->exclusive != dataset)
      throw Exception("TTarnDataSet.InternalOpen - Table is busy, cannot open it exclusively, "
                      "table " + table);
    dm->ConnectDataset(dataset);
    if (exclusive) e->exclusive = dataset;
    return dm;
  }
  auto dm = std::make_unique<TTarnDataManager>(*db.FileSystem, table);
  // An exception from OpenTable is turned into an orOther result, so every failure returns null
  // with the reason in result and registers nothing.
  try {
    result = dm->OpenTable(options);
  } catch (const Exception& e) {
    result.code = TOpenResultCode::orOther;
    result.message = e.what();
  }
  if (!result.Ok()) return nullptr;
  dm->ConnectDataset(dataset);
  // The change counter at open becomes the copy's baseline when the table belongs to a fresh
  // memory copy.
  TTarnMemoryCopies::Opened(db.Key, table, dm->ChangeCounter());
  DataManagerList().push_back(
      DataManagerEntry{&db, Lower(table), std::move(dm), temporary, exclusive ? dataset : nullptr});
  return DataManagerList().back().dm.get();
}

void TTarnDataManagers::Release(TTarnDatabaseManager& db, TTarnDataManager* dm,
                                const TTarnDataset* dataset) {
  ReleaseUser(db, dm, dataset);
}

// Takes only the data manager list lock. An unknown data manager is ignored; an exclusive hold
// ends when its holder leaves.
void TTarnDataManagers::ReleaseUser(TTarnDatabaseManager& db, TTarnDataManager* dm,
                                    const void* dataset) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  auto& list = DataManagerList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->dm.get() != dm) continue;
    dm->DisconnectDataset(dataset);
    if (it->exclusive == dataset) it->exclusive = nullptr;
    if (dm->DatasetCount() == 0) {
      // The final counter is reported before the table closes, so the copy state learns whether
      // the table changed.
      TTarnMemoryCopies::Closed(db.Key, dm->TableName(), dm->ChangeCounter());
      std::unique_ptr<TTarnDataManager> owned = std::move(it->dm);
      list.erase(it);
      owned->CloseTable();  // errors propagate after the entry is gone
    }
    return;
  }
}

// Maps an open result to the user message; codes without a case get the generic text.
std::string OpenFailureText(const TOpenResult& r, const std::string& table) {
  switch (r.code) {
    case TOpenResultCode::orTableMissing:
      return "TTarnDataset.OpenTable - table \"" + table + "\" does not exist.";
    case TOpenResultCode::orNoPassword:
      return "TTarnDataset.OpenTable - no password specified.";
    case TOpenResultCode::orInvalidPassword:
      return "TTarnDataset.OpenTable - invalid password.";
    case TOpenResultCode::orFilesMissing:
      return "TTarnDataset.OpenTable - table \"" + table +
             "\" does not exist or some files of table are missed or locked.";
    case TOpenResultCode::orCorruptedBlobHeaders:
      return "TTarnDataset.OpenTable - table \"" + table + "\" has a corrupted blob headers.";
    default:
      return "TTarnDataset.OpenTable - error.";
  }
}

}  // namespace ll
