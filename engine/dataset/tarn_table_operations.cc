/*
 * Each operation reaches its database through a TTarnTableScope, which lives for that operation:
 * it finds the session's database component or makes one of its own, connects it if needed and
 * disconnects it afterwards when only it connected it. Create, Delete, Rename and Restructure
 * refuse a busy table, change the files, then drop any memory copy so the next in-memory open
 * copies again. PrepareMemoryCopy decides whether an in-memory open reuses, refreshes or removes
 * the copy. TTarnTableUse does that step under the session lock before it shares a data manager,
 * and undoes its steps in reverse order on failure or Close.
 */
#include "engine/dataset/tarn_table_operations.h"

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/table/table_errors.h"

namespace ll {

// ---- the database of an operation

TTarnTableScope::TTarnTableScope(const TTarnTableAddress& where) {
  TTarnSession* session = TTarnSession::Get(where.sessionName, true);
  db_ = session->FindDatabase(where.databaseName);
  if (!db_) {
    own_ = std::make_unique<TTarnDatabase>(nullptr);
    own_->SetSessionName(where.sessionName);
    // An unnamed address becomes "MEMORY" when it is in memory or names no container file; an
    // unnamed address that has a container file keeps the empty name and is reached through that
    // file.
    own_->SetDatabaseName(where.databaseName.empty() &&
                                  (where.inMemory || where.databaseFileName.empty())
                              ? "MEMORY"
                              : where.databaseName);
    own_->SetDatabaseFileName(where.databaseFileName);
    own_->SetInMemory(where.inMemory);
    own_->SetTemporary(true);
    db_ = own_.get();
  }
  // openedHere_ records that this scope made the connection, so the destructor disconnects only
  // what it connected itself.
  if (!db_->Connected()) {
    db_->Open();
    openedHere_ = true;
  }
}

TTarnTableScope::~TTarnTableScope() {
  if (own_) {
    try {
      own_->Close();
    } catch (...) {
      // A database component of this operation alone; its tables were closed by then.
    }
  } else if (openedHere_ && db_->DataSetCount() == 0 && !db_->KeepConnection()) {
    try {
      db_->Close();
    } catch (...) {
      // Connected here only for this operation, with no dataset open in it.
    }
  }
}

TTarnDatabaseManager& TTarnTableScope::Manager() { return *db_->Manager(); }

TAbstractPlainFileSystem& TTarnTableScope::Fs() { return *db_->Manager()->FileSystem; }

bool TTarnTableScope::Busy(const std::string& table) {
  TTarnDataManager* dm = TTarnDataManagers::Find(Manager(), table);
  // Busy when the table's data manager has datasets, or when TTarnDataManagers::OpenInOtherMode
  // reports it, even with no data manager here.
  return (dm && dm->DatasetCount() > 0) || TTarnDataManagers::OpenInOtherMode(Manager(), table);
}

void TTarnTableScope::DropCopy(const std::string& table) {
  // Only databases that keep files have memory copies. The copy's files are deleted only when its
  // memory file system is loaded, but its bookkeeping is always forgotten.
  if (!Manager().KeepsFiles()) return;
  std::string copy = TTarnMemoryCopies::FindDatabaseName(Manager().Key, Manager().StoreMode);
  if (copy.empty()) return;
  if (TAbstractPlainFileSystem* memory =
          TPFSManager::Instance().FindPFSHandle(copy, static_cast<int>(TStoreMode::smMemory)))
    TTarnDataManager::DeleteTable(*memory, table);
  TTarnMemoryCopies::Forget(copy, table);
}

// ---- table files

bool TTarnTables::Exists(const TTarnTableAddress& where) {
  try {
    TTarnTableScope scope(where);
    return TTarnDataManager::TableExists(scope.Fs(), where.tableName);
  } catch (const Exception&) {
    return false;
  }
}

void TTarnTables::Create(const TTarnTableAddress& where, const TCreateTableParams& params) {
  TTarnTableScope scope(where);
  // Busy is checked before the block size, so a busy table reports busy even when its block size
  // is also invalid.
  if (scope.Busy(where.tableName))
    throw Exception("TTarnDataSet.InternalCreateTable - Table is busy, table " + where.tableName);
  if (params.options.blobBlockSize < 1)
    throw Exception("TTarnDataSet.InternalCreateTable - BlobBlockSize must be > 0");
  TTarnDataManager::CreateTable(scope.Fs(), where.tableName, params);
  // The copy is dropped only after the files changed; when CreateTable throws, the copy stays.
  scope.DropCopy(where.tableName);
}

void TTarnTables::Delete(const TTarnTableAddress& where) {
  TTarnTableScope scope(where);
  if (scope.Busy(where.tableName))
    throw Exception("TTarnDataSet.InternalDeleteTable - Table is busy, table " + where.tableName);
  TTarnDataManager::DeleteTable(scope.Fs(), where.tableName);
  scope.DropCopy(where.tableName);
}

void TTarnTables::Rename(const TTarnTableAddress& where, const std::string& newName) {
  TTarnTableScope scope(where);
  if (scope.Busy(where.tableName))
    throw Exception("TTarnDataSet.InternalRenameTable - Table is busy, table " + where.tableName);
  TTarnDataManager::RenameTable(scope.Fs(), where.tableName, newName);
  scope.DropCopy(where.tableName);
  // A copy kept under the new name would no longer match the renamed files, so it goes as well.
  scope.DropCopy(newName);
}

void TTarnTables::Restructure(const TTarnTableAddress& where, const TRestructureParams& params) {
  TTarnTableScope scope(where);
  if (scope.Busy(where.tableName))
    throw Exception("TTarnDataSet.InternalRestructureTable - Table is busy, table " +
                    where.tableName);
  RestructureTable(scope.Fs(), where.tableName, params);  // reports 100 % at the end
  scope.DropCopy(where.tableName);
}

std::string TTarnTables::PrepareMemoryCopy(const TTarnTableAddress& where) {
  const std::string& table = where.tableName;
  // With the session lock held, checking for an open copy and making the copy count as one step
  // for the session's users.
  TTarnSessionLock lock(TTarnSession::Get(where.sessionName, true));
  TTarnTableScope scope(where);
  TTarnDatabaseManager& source = scope.Manager();
  if (!source.KeepsFiles()) return {};  // a memory database holds the table in memory already
  std::string copy = TTarnMemoryCopies::DatabaseName(source.Key, source.StoreMode);
  TAbstractPlainFileSystem* memory = TPFSManager::Instance().GetPFSHandle(copy, TStoreMode::smMemory);
  if (TTarnDatabaseManager* copyDb = TTarnDatabaseManager::Find(copy, TStoreMode::smMemory)) {
    // When another user already has the copy open, it is returned unrefreshed, whatever the disk
    // holds.
    if (TTarnDataManagers::Find(*copyDb, table)) return copy;  // shares the copy others have open
  }
  // The table is open from its files and not from the copy, so an open in memory would mix both
  // modes.
  if (TTarnDataManagers::Find(source, table)) throw Exception(kBothInMemoryModes);
  bool haveCopy = TTarnDataManager::TableExists(*memory, table);
  // No copy: copy from disk if the table exists there. A copy with nothing unsaved: copy again
  // from disk, or delete it when the disk table is gone. A copy with unsaved edits: kept as is,
  // even when the disk changed.
  if (!haveCopy || !TTarnMemoryCopies::Unsaved(copy, table)) {
    if (TTarnDataManager::TableExists(scope.Fs(), table)) {
      try {
        TTableStorage::CopyTableFiles(scope.Fs(), table, *memory, table);
      } catch (...) {
        try {
          TTarnDataManager::DeleteTable(*memory, table);
        } catch (...) {
          // A partial copy in memory, forgotten just below; the table on disk is untouched.
        }
        TTarnMemoryCopies::Forget(copy, table);
        throw;
      }
      // The fresh copy is recorded as matching the disk, so it counts as unsaved only after later
      // edits.
      TTarnMemoryCopies::Copied(copy, table);
    } else if (haveCopy) {
      // The table left its database and its copy holds nothing unsaved: it is gone.
      TTarnDataManager::DeleteTable(*memory, table);
      TTarnMemoryCopies::Forget(copy, table);
    }
  }
  return copy;
}

// ---- a table opened for one operation

TTarnTableUse::TTarnTableUse(const TTarnTableAddress& where, const std::string& password,
                             bool cacheEnabled)
    : session_(TTarnSession::Get(where.sessionName, true)) {
  TTarnSessionLock lock(session_);
  try {
    TTarnTableAddress open = where;
    if (where.inMemory) {
      std::string copy = TTarnTables::PrepareMemoryCopy(where);
      // The open is redirected to the copy's memory database by name, with no file name and
      // inMemory set; the table name stays the same.
      if (!copy.empty()) open = {where.sessionName, copy, "", true, where.tableName};
    }
    scope_ = std::make_unique<TTarnTableScope>(open);
    manager_ = &scope_->Manager();
    // The user is attached before the data manager is acquired, so the manager stays while the
    // table is held, even when the database component closes.
    manager_->AttachUser(this);
    TOpenOptions options;
    // The table is read-only when either the database component or its manager is read-only.
    options.readOnly = scope_->Database().ReadOnly() || manager_->ReadOnly;
    options.password = password;
    options.cacheEnabled = cacheEnabled;
    TOpenResult result;
    dm_ = TTarnDataManagers::AcquireForUser(*manager_, where.tableName, this, options, result);
    if (!dm_) throw Exception(OpenFailureText(result, where.tableName));
    readOnly_ = options.readOnly;
  } catch (...) {
    if (manager_) manager_->DetachUser(this);
    scope_.reset();
    TTarnDatabaseManager::ReleaseIfUnused(manager_);
    manager_ = nullptr;
    throw;
  }
}

void TTarnTableUse::Close() {
  // A second Close, or a Close after a failed open, does nothing.
  if (!scope_) return;
  TTarnSessionLock lock(session_);
  std::string error;
  if (dm_) {
    try {
      TTarnDataManagers::ReleaseUser(*manager_, dm_, this);
    } catch (const Exception& e) {
      error = e.what();
    }
    dm_ = nullptr;
  }
  manager_->DetachUser(this);
  scope_.reset();
  // The database may have been closed meanwhile, leaving the manager to this user alone.
  TTarnDatabaseManager::ReleaseIfUnused(manager_);
  manager_ = nullptr;
  if (!error.empty()) throw Exception(error);
}

TTarnTableUse::~TTarnTableUse() {
  try {
    // Only std::exception is swallowed here; any other exception type would leave the destructor.
    Close();
  } catch (const std::exception&) {
    // Closed early by an error on its way out, or by a reader that had nothing to write; a
    // stale index file is rebuilt from the records by the next open.
  }
}

}  // namespace ll
