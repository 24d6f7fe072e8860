// The process-wide registries behind the database and dataset components.
//
// A database manager stands for one physical database, keyed by its database key (the folder
// path, the container file name, or the memory database's name) and store mode; every database
// component and every dataset of that database attaches to it, and it is freed when the last of
// them leaves. A data manager stands for one open table of one database and is shared by every
// dataset that opens it; it is freed (closing the table) when its last dataset leaves.
//
// Each list has its own lock; callers hold the session lock first, then the database-manager
// list lock, then the data-manager list lock (the plain-file-system manager's lock and the
// memory copies' lock come last and are held only briefly).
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
  // Users that are no dataset holding a table of this database open (TTarnTableUse): the
  // manager stays while they do, though closing the database closes only its datasets.
  std::vector<const void*> Users;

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
  void AttachUser(const void* user);
  void DetachUser(const void* user);
  bool Unused() const { return Databases.empty() && DataSets.empty() && Users.empty(); }
  // Whether the tables live in files (a folder, or a container not held in memory): a table
  // opened with InMemory then works on a memory copy of its files.
  bool KeepsFiles() const {
    return StoreMode == TStoreMode::smFolder || (StoreMode == TStoreMode::smSingleFile && !InMemory);
  }
};

// The shared data managers of open tables.
//
// One table is open in one way at a time: its database's files, or the memory copy of them
// (TTarnMemoryCopies); a temporary result table only by temporary datasets; and a table opened
// with Exclusive only by that one dataset. Acquire refuses the others:
//   "TTarnDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes."
//   "TTarnDataManager.ConnectDataset - Cannot open dataset in both Temporary and other modes."
//   "TTarnDataSet.InternalOpen - Table is opened exclusively, table <name>"
//   "TTarnDataSet.InternalOpen - Table is busy, cannot open it exclusively, table <name>"
class TTarnDataManagers {
 public:
  // The data manager of `table` in `db`, opening the table when it is not open yet. The dataset
  // is connected to it. Refusals (above) raise; a table that cannot be opened gives nullptr with
  // `result` telling why.
  static TTarnDataManager* Acquire(TTarnDatabaseManager& db, const std::string& table,
                                   const TTarnDataset* dataset, const TOpenOptions& options,
                                   TOpenResult& result);
  // Disconnects the dataset; closes and frees the data manager when it was the last.
  static void Release(TTarnDatabaseManager& db, TTarnDataManager* dm, const TTarnDataset* dataset);
  // The same for a user that is no dataset (an SQL statement reading and writing the table):
  // `user` only tells it apart from the table's other users, and it never opens a table
  // temporary or exclusively.
  static TTarnDataManager* AcquireForUser(TTarnDatabaseManager& db, const std::string& table,
                                          const void* user, const TOpenOptions& options,
                                          TOpenResult& result);
  static void ReleaseUser(TTarnDatabaseManager& db, TTarnDataManager* dm, const void* user);
  // The open data manager of `table` in `db`, or nullptr.
  static TTarnDataManager* Find(TTarnDatabaseManager& db, const std::string& table);
  static std::recursive_mutex& ListLock();
  // Whether a dataset of `table` is open in the memory copy of `db` (a folder or container
  // database), or, for a memory copy database, in the database it copies.
  static bool OpenInOtherMode(TTarnDatabaseManager& db, const std::string& table);

 private:
  static TTarnDataManager* Acquire(TTarnDatabaseManager& db, const std::string& table,
                                   const void* user, bool temporary, bool exclusive,
                                   const TOpenOptions& options, TOpenResult& result);
};

// The text a dataset raises when `table` cannot be opened for the reason `result` gives, e.g.
// "TTarnDataset.OpenTable - table \"<name>\" does not exist.".
std::string OpenFailureText(const TOpenResult& result, const std::string& table);

inline constexpr const char* kBothInMemoryModes =
    "TTarnDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes.";
inline constexpr const char* kBothTemporaryModes =
    "TTarnDataManager.ConnectDataset - Cannot open dataset in both Temporary and other modes.";

// Memory copies of the tables of file databases.
//
// A table opened with InMemory in a folder or container database works on copies of its files
// in a memory store: one store per source database, reached as the memory database named
// DatabaseName(key, mode). A copy is made from the database's files when the table is opened and
// no copy is open; an existing copy with changes that were never saved is kept instead, so
// closing and reopening an in-memory table loses nothing. The stores live until the program
// ends; SaveTable writes a copy back to its database.
class TTarnMemoryCopies {
 public:
  // The memory database name for copies of tables of the database (key, mode); made on first use.
  static std::string DatabaseName(const std::string& key, TStoreMode mode);
  // Whether any memory copy database was made yet (they are never removed).
  static bool AnyCopies();
  // The name already made for (key, mode), or empty.
  static std::string FindDatabaseName(const std::string& key, TStoreMode mode);
  // The source database of a copy database name; false when `name` is not one.
  static bool Source(const std::string& name, std::string& key, TStoreMode& mode);
  // Whether the copy of `table` in copy database `name` was changed since it was made or saved.
  static bool Unsaved(const std::string& name, const std::string& table);
  // The copy was just made from the database's files: its first open takes its state as saved.
  static void Copied(const std::string& name, const std::string& table);
  // The copy was written to its database with the table at change counter `counter`.
  static void Saved(const std::string& name, const std::string& table, uint32_t counter);
  // The copy is gone (the table was deleted, renamed or created anew in its database).
  static void Forget(const std::string& name, const std::string& table);

  // Used by the data-manager list: a copy's data manager opened or was freed.
  static void Opened(const std::string& name, const std::string& table, uint32_t counter);
  static void Closed(const std::string& name, const std::string& table, uint32_t counter);
};

}  // namespace ll
