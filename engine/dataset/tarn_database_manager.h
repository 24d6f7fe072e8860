// The process-wide registries behind the database and dataset components.
//
// A database manager stands for one physical database, keyed by its database key (the folder
// path, the container file name, or the memory database's name) and store mode; every database
// component and every dataset of that database attaches to it, and it is freed when the last of
// them leaves. A data manager stands for one open table of one database and is shared by every
// dataset that opens it; it is freed (closing the table) when its last dataset leaves.
//
// Each list has its own lock; callers hold the session lock first, then the database-manager
// list lock, then the data-manager list lock (the plain-file-system manager's lock comes last).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dataset/tarn_types.h"
#include "engine/index/data_manager.h"

namespace ll {

class TTarnDatabase;
class TTarnDataset;
class TTarnSession;

class TTarnDatabaseManager {
 public:
  std::string Key;  // as given (compared ignoring case)
  TStoreMode StoreMode = TStoreMode::smMemory;
  bool ReadOnly = false;
  bool InMemory = false;
  bool InMemoryDecided = false;  // a memory-mode choice was made by the first dataset
  TDatabaseFileMode FileMode = TDatabaseFileMode::dfmNormal;
  std::string Password;
  TTarnSession* Session = nullptr;
  TAbstractPlainFileSystem* FileSystem = nullptr;
  std::vector<TTarnDatabase*> Databases;
  std::vector<TTarnDataset*> DataSets;

  // The manager of `key` and `mode` (also matched against the DatabaseName of its components),
  // or nullptr. Takes the list lock.
  static TTarnDatabaseManager* Find(const std::string& key, TStoreMode mode,
                                    const std::string& databaseName = {});
  // Finds or creates the manager; the first caller's settings stay.
  static TTarnDatabaseManager* Acquire(const std::string& key, TStoreMode mode);
  // Frees the manager when no component and no dataset is attached; releases its file system
  // for folder and container stores (memory stores live until the program ends).
  static void ReleaseIfUnused(TTarnDatabaseManager* manager);
  static std::recursive_mutex& ListLock();

  void AttachDatabase(TTarnDatabase* db);
  void DetachDatabase(TTarnDatabase* db);
  void AttachDataSet(TTarnDataset* ds);
  void DetachDataSet(TTarnDataset* ds);
  bool Unused() const { return Databases.empty() && DataSets.empty(); }
};

// The shared data managers of open tables.
class TTarnDataManagers {
 public:
  // The data manager of `table` in `db`, opening the table when it is not open yet. The dataset
  // is connected to it. On failure returns nullptr with `result` telling why.
  static TTarnDataManager* Acquire(TTarnDatabaseManager& db, const std::string& table,
                                   const void* dataset, const TOpenOptions& options,
                                   TOpenResult& result);
  // Disconnects the dataset; closes and frees the data manager when it was the last.
  static void Release(TTarnDatabaseManager& db, TTarnDataManager* dm, const void* dataset);
  // The open data manager of `table` in `db`, or nullptr.
  static TTarnDataManager* Find(TTarnDatabaseManager& db, const std::string& table);
  static std::recursive_mutex& ListLock();
};

}  // namespace ll
