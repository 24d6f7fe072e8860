#include "engine/dataset/tarn_database_manager.h"

#include <algorithm>

#include "engine/container/pfs_manager.h"
#include "engine/dataset/tarn_database.h"
#include "framework/core/exceptions.h"
#include "framework/db/field_defs.h"

namespace ll {
namespace {

std::vector<std::unique_ptr<TTarnDatabaseManager>>& Managers() {
  static auto* list = new std::vector<std::unique_ptr<TTarnDatabaseManager>>();
  return *list;
}

struct DataManagerEntry {
  TTarnDatabaseManager* db;
  std::string table;  // lower-cased
  std::unique_ptr<TTarnDataManager> dm;
};

std::vector<DataManagerEntry>& DataManagerList() {
  static auto* list = new std::vector<DataManagerEntry>();
  return *list;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::recursive_mutex& TTarnDatabaseManager::ListLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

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

TTarnDatabaseManager* TTarnDatabaseManager::Acquire(const std::string& key, TStoreMode mode) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  if (TTarnDatabaseManager* m = Find(key, mode)) return m;
  auto m = std::make_unique<TTarnDatabaseManager>();
  m->Key = key;
  m->StoreMode = mode;
  Managers().push_back(std::move(m));
  return Managers().back().get();
}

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

std::recursive_mutex& TTarnDataManagers::ListLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

TTarnDataManager* TTarnDataManagers::Find(TTarnDatabaseManager& db, const std::string& table) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  std::string lower = Lower(table);
  for (auto& e : DataManagerList())
    if (e.db == &db && e.table == lower) return e.dm.get();
  return nullptr;
}

TTarnDataManager* TTarnDataManagers::Acquire(TTarnDatabaseManager& db, const std::string& table,
                                             const void* dataset, const TOpenOptions& options,
                                             TOpenResult& result) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  result = TOpenResult{};
  if (TTarnDataManager* dm = Find(db, table)) {
    dm->ConnectDataset(dataset);
    return dm;
  }
  auto dm = std::make_unique<TTarnDataManager>(*db.FileSystem, table);
  try {
    result = dm->OpenTable(options);
  } catch (const Exception& e) {
    result.code = TOpenResultCode::orOther;
    result.message = e.what();
  }
  if (!result.Ok()) return nullptr;
  dm->ConnectDataset(dataset);
  DataManagerList().push_back(DataManagerEntry{&db, Lower(table), std::move(dm)});
  return DataManagerList().back().dm.get();
}

void TTarnDataManagers::Release(TTarnDatabaseManager& db, TTarnDataManager* dm,
                                const void* dataset) {
  std::lock_guard<std::recursive_mutex> g(ListLock());
  auto& list = DataManagerList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->dm.get() != dm) continue;
    dm->DisconnectDataset(dataset);
    if (dm->DatasetCount() == 0) {
      std::unique_ptr<TTarnDataManager> owned = std::move(it->dm);
      list.erase(it);
      owned->CloseTable();  // errors propagate after the entry is gone
    }
    return;
  }
}

}  // namespace ll
