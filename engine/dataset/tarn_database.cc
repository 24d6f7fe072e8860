/*
 * Holds the connection settings of one database component and turns them into a connection to a
 * shared database manager. Settings that pick the store may change only while closed, and while
 * the component is loading, Connected is remembered and applied in Loaded. DoOpen takes the
 * session, borrows another component's manager under HandleShared, or else picks a store mode and
 * key from the names, gets a file-system handle from the PFS manager and attaches to the manager
 * for that key and mode. DoClose detaches and lets the manager go once nothing uses it. Each
 * component stays listed in the session named by SessionName.
 */
#include "engine/dataset/tarn_database.h"

#include <algorithm>
#include <filesystem>

#include "engine/container/pfs_manager.h"
#include "engine/container/single_file_system.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_dataset.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_tbl_exception.h"
#include "framework/core/file_names.h"
#include "framework/db/field_defs.h"

namespace ll {

// manager is non-null exactly while connected; shared marks a manager borrowed from another
// component through HandleShared; registeredIn is the session that currently lists this component.
struct TTarnDatabase::Impl {
  TTarnDatabaseManager* manager = nullptr;
  bool shared = false;
  TTarnSession* registeredIn = nullptr;
};

namespace {

// Any ':', '\' or '/' makes the name a folder path, e.g. "C:data" or "db/main".
bool IsPath(const std::string& name) {
  return name.find(':') != std::string::npos || name.find('\\') != std::string::npos ||
         name.find('/') != std::string::npos;
}

std::string ParentFolder(const std::string& file) {
  std::filesystem::path p(NormalizeSeparators(file));
  std::string parent = p.parent_path().string();
  // A bare file name such as "a.db" has an empty parent, so "." is returned instead.
  return parent.empty() ? "." : parent;
}

// Moves the component's registration from the session it is listed in to the one SessionName now
// finds; with no such session it is only removed from the old one.
void Register(TTarnDatabase* db, TTarnSession*& registeredIn) {
  TTarnSession* s = TTarnSession::Find(db->SessionName());
  if (s == registeredIn) return;
  if (registeredIn) registeredIn->RemoveDatabase(db);
  registeredIn = s;
  if (s) s->AddDatabase(db);
}

}  // namespace

TTarnDatabase::TTarnDatabase(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>()) {
  Register(this, impl_->registeredIn);
}

TTarnDatabase::~TTarnDatabase() {
  try {
    DoClose();
  } catch (...) {
    // Changes were written as they were posted; a destructor has nobody left to tell.
  }
  // Unregistering comes after the close, so the session still lists the component while its
  // datasets are being closed.
  if (impl_->registeredIn) impl_->registeredIn->RemoveDatabase(this);
}

bool TTarnDatabase::Connected() const { return impl_->manager != nullptr; }

void TTarnDatabase::SetConnected(bool value) {
  // While loading, only the wish is stored; Loaded applies it once all properties are set, so the
  // store settings are complete before opening.
  if (IsLoading()) {
    wantConnected_ = value;
    return;
  }
  if (value == Connected()) return;
  if (value) DoOpen();
  else DoClose();
}

void TTarnDatabase::Loaded() {
  if (wantConnected_) {
    wantConnected_ = false;
    SetConnected(true);
  }
}

// The setters compare first, so assigning an unchanged value while connected does not raise.
static void CheckClosed(const TTarnDatabase* db) {
  if (db->Connected())
    throw TarnTblException(tarn_native::kDatabaseOpen, tarn_native::Text(tarn_native::kDatabaseOpen),
                           db);
}

void TTarnDatabase::SetDatabaseFileName(const std::string& name) {
  if (name == databaseFileName_) return;
  CheckClosed(this);
  databaseFileName_ = name;
}

void TTarnDatabase::SetDatabaseName(const std::string& name) {
  if (name == databaseName_) return;
  CheckClosed(this);
  databaseName_ = name;
}

void TTarnDatabase::SetInMemory(bool value) {
  if (value == inMemory_) return;
  CheckClosed(this);
  inMemory_ = value;
}

void TTarnDatabase::SetSessionName(const std::string& name) {
  if (name == sessionName_) return;
  CheckClosed(this);
  sessionName_ = name;
  Register(this, impl_->registeredIn);
}

TTarnSession* TTarnDatabase::Session() const { return TTarnSession::Find(sessionName_); }
TTarnDatabaseManager* TTarnDatabase::Manager() const { return impl_->manager; }
bool TTarnDatabase::IsSharedHandle() const { return impl_->shared; }

// The session is created if needed and locked for the whole open, so the search for a component to
// share and the attach happen under one lock.
void TTarnDatabase::DoOpen() {
  if (databaseName_.empty() && !temporary_)
    throw TarnTblException(tarn_native::kDatabaseNameMissing,
                           tarn_native::Text(tarn_native::kDatabaseNameMissing), this);
  TTarnSession* session = TTarnSession::Get(sessionName_, true);
  Register(this, impl_->registeredIn);
  TTarnSessionLock sessionLock(session);

  // With HandleShared, the first other connected component of the same session with the same
  // DatabaseName (any case) lends its manager; no file-system handle is taken and ReadOnly is not
  // adjusted.
  if (handleShared_) {
    for (int i = 0; i < session->DatabaseCount(); ++i) {
      TTarnDatabase* other = session->Databases(i);
      if (other != this && other->Connected() && SameText(other->DatabaseName(), databaseName_)) {
        impl_->manager = other->Manager();
        impl_->shared = true;
        impl_->manager->AttachDatabase(this);
        return;
      }
    }
  }

  TStoreMode mode;
  std::string key;
  TAbstractPlainFileSystem* fs = nullptr;
  TPFSManager& pfs = TPFSManager::Instance();
  // The checks run in order: a path name, then a file name, then memory, then a folder named by
  // DatabaseName. So "MEMORY" with DatabaseFileName "x.db" opens the container file, and a plain
  // name "Sales" without a file must be an existing folder.
  if (IsPath(databaseName_)) {
    mode = TStoreMode::smFolder;
    key = ResolveFileName(databaseName_);
    std::error_code ec;
    if (!std::filesystem::is_directory(key, ec))
      throw Exception("TTarnDatabase.Open - Directory \"" + databaseName_ + "\" doesn't exist.");
  } else if (!databaseFileName_.empty()) {
    mode = TStoreMode::smSingleFile;
    key = ResolveFileName(databaseFileName_);
  } else if (SameText(databaseName_, "MEMORY") || inMemory_ || temporary_) {
    mode = TStoreMode::smMemory;
    key = databaseName_.empty() ? "MEMORY" : databaseName_;
  } else {
    mode = TStoreMode::smFolder;
    key = ResolveFileName(databaseName_);
    std::error_code ec;
    if (!std::filesystem::is_directory(key, ec))
      throw Exception("TTarnDatabase.Open - Directory \"" + databaseName_ + "\" doesn't exist.");
  }

  // The list lock covers everything from the lookup to the attach, so no other thread can make a
  // second manager for the same key and mode in between.
  std::lock_guard<std::recursive_mutex> listLock(TTarnDatabaseManager::ListLock());
  TTarnDatabaseManager* existing = TTarnDatabaseManager::Find(key, mode);
  // A container held in memory and the same file on disk are different databases; one process
  // may not use both at once.
  if (existing && !existing->Unused() && mode == TStoreMode::smSingleFile &&
      existing->InMemory != inMemory_)
    throw Exception(
        "TTarnDatabaseManager.ConnectDatabase - database is already open with other in-memory "
        "mode value.");
  // A manager that already has a handle lends it, so the container is not opened a second time.
  if (existing && existing->FileSystem) {
    fs = existing->FileSystem;
  } else if (mode == TStoreMode::smSingleFile) {
    // A missing container on disk is created in an existing folder; in memory nothing is written,
    // and the handle call supplies the store.
    if (!inMemory_ && !FileExistsIgnoringCase(key)) {
      std::string folder = ParentFolder(key);
      std::error_code ec;
      if (!std::filesystem::is_directory(folder, ec))
        throw Exception("TTarnDatabaseManager.CreateDatabase - Cannot create database file \"" +
                        databaseFileName_ + "\" as the directory \"" + folder +
                        "\" does not exist");
      pfs.CreateContainer(key, databaseFileMode_, password_, false);
    }
    // An exception and a null handle end in the same message, since a wrong password and a damaged
    // file cannot be told apart here.
    try {
      fs = pfs.GetPFSHandle(key, mode, password_, inMemory_);
    } catch (const Exception&) {
      fs = nullptr;
    }
    if (!fs) throw Exception("TTarnDatabase.Open - Invalid password or corrupted database file.");
  } else {
    fs = pfs.GetPFSHandle(key, mode);
  }

  TTarnDatabaseManager* manager = TTarnDatabaseManager::Acquire(key, mode);
  // Only the first attach sets the manager's settings; a later component joining a read-only
  // manager becomes read-only itself, while its own other settings are ignored.
  if (manager->Databases.empty() && manager->DataSets.empty()) {
    manager->ReadOnly = readOnly_;
    manager->InMemory = inMemory_ || mode == TStoreMode::smMemory;
    manager->FileMode = databaseFileMode_;
    manager->Password = password_;
    manager->Session = session;
  } else if (manager->ReadOnly) {
    readOnly_ = true;
  }
  // The handle is stored on every open, including the one that reused the manager's own handle.
  manager->FileSystem = fs;
  manager->AttachDatabase(this);
  impl_->manager = manager;
  impl_->shared = false;
}

// Datasets are closed only when no other component, shared or not, stays attached; a shared
// component never closes them.
void TTarnDatabase::DoClose() {
  TTarnDatabaseManager* manager = impl_->manager;
  if (!manager) return;
  if (!impl_->shared) {
    // Closing the last component of a database closes its datasets.
    int others = 0;
    for (TTarnDatabase* db : manager->Databases)
      if (db != this) ++others;
    if (others == 0) CloseDataSets();
  }
  manager->DetachDatabase(this);
  impl_->manager = nullptr;
  impl_->shared = false;
  // The manager may be freed here, so impl_ is cleared before this call.
  TTarnDatabaseManager::ReleaseIfUnused(manager);
}

void TTarnDatabase::CloseDataSets() {
  TTarnDatabaseManager* manager = impl_->manager;
  if (!manager) return;
  // The list is copied because each Close detaches its dataset from the manager's list while the
  // loop runs.
  std::vector<TTarnDataset*> sets = manager->DataSets;
  // Tables of this database opened in memory work in the store of its memory copies; they are
  // this database's datasets as well.
  if (manager->KeepsFiles()) {
    std::string copies = TTarnMemoryCopies::FindDatabaseName(manager->Key, manager->StoreMode);
    if (!copies.empty())
      if (TTarnDatabaseManager* m = TTarnDatabaseManager::Find(copies, TStoreMode::smMemory))
        sets.insert(sets.end(), m->DataSets.begin(), m->DataSets.end());
  }
  // Reverse order closes the last attached dataset first.
  for (auto it = sets.rbegin(); it != sets.rend(); ++it) (*it)->Close();
}

int TTarnDatabase::DataSetCount() const {
  return impl_->manager ? static_cast<int>(impl_->manager->DataSets.size()) : 0;
}

// at() raises for an index outside the attached datasets.
TTarnDataset* TTarnDatabase::DataSets(int index) const { return impl_->manager->DataSets.at(index); }

void TTarnDatabase::CreateDatabase(const std::string& fileName) {
  databaseFileName_ = fileName;
  CreateDatabase();
}

// A container file is refused while datasets of that file are attached. On disk the folder must
// exist and the new handle is released right away, so the next open reads the fresh file; in
// memory the handle is kept, which holds the new store.
void TTarnDatabase::CreateDatabase() {
  if (databaseFileName_.empty()) throw Exception("DatabaseFileName property is blank.");
  if (Connected()) throw Exception("CreateDatabase error. Database is connected.");
  std::string key = ResolveFileName(databaseFileName_);
  if (TTarnDatabaseManager* m = TTarnDatabaseManager::Find(key, TStoreMode::smSingleFile))
    if (!m->DataSets.empty())
      throw Exception("TTarnDatabaseManager.CreateDatabase - Some datasets are connected.");
  if (!inMemory_) {
    std::string folder = ParentFolder(key);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
      throw Exception("TTarnDatabaseManager.CreateDatabase - Cannot create database file \"" +
                      databaseFileName_ + "\" as the directory \"" + folder + "\" does not exist");
  }
  TPFSManager::Instance().CreateContainer(key, databaseFileMode_, password_, inMemory_);
  if (!inMemory_) TPFSManager::Instance().ReleasePFSHandle(key, static_cast<int>(TStoreMode::smSingleFile));
}

// The PFS manager's handle is released first and a separate container object does the rewrite, so
// every attached dataset must be closed beforehand.
bool TTarnDatabase::CompactDatabase(std::string& log) {
  if (databaseFileName_.empty())
    throw Exception("TTarnDatabase.CompactDatabase - DatabaseFileName property is blank.");
  if (Connected()) throw Exception("TTarnDatabase.CompactDatabase -  Database is connected.");
  std::string key = ResolveFileName(databaseFileName_);
  if (TTarnDatabaseManager* m = TTarnDatabaseManager::Find(key, TStoreMode::smSingleFile))
    if (!m->DataSets.empty())
      throw Exception("TTarnDatabase.CompactDatabase - Some datasets are connected.");
  if (!FileExistsIgnoringCase(key)) throw Exception("TTarnDatabase.CompactDatabase - PFSHandle = nil.");
  // A container kept open by the file-system manager is let go first, so the rewrite owns it.
  TPFSManager::Instance().ReleasePFSHandle(key, static_cast<int>(TStoreMode::smSingleFile));
  TTarnSingleFileSystem container;
  try {
    container.Open(key, password_);
  } catch (const Exception&) {
    throw Exception("TTarnDatabase.CompactDatabase - Invalid password.");
  }
  bool cancelled = false;
  // cancelled stays true once any progress call sets cancel, even if a later call clears it.
  TTarnFSProgress progress = [&](double percent, bool& cancel) {
    if (OnProgress) OnProgress(this, percent, ppCompact, cancel);
    cancelled = cancelled || cancel;
  };
  bool done = container.Compact(false, "", progress, log);
  container.Close();
  // A cancelled compaction that did not finish returns false with a note added to the log.
  if (!done && cancelled) {
    log += "\r\nCompactDatabase cancelled. Original database file restored.";
    return false;
  }
  return done;
}

// Closed: an open without a password that raises is taken as encrypted; otherwise the container
// itself reports whether it has a password block.
bool TTarnDatabase::Encrypted() const {
  if (Connected()) return !impl_->manager->Password.empty();
  if (databaseFileName_.empty() || !FileExistsIgnoringCase(databaseFileName_)) return false;
  // Opening without the password succeeds only for a container without a password block.
  TTarnSingleFileSystem container;
  try {
    container.Open(ResolveFileName(databaseFileName_), "", true);
  } catch (const Exception&) {
    return true;
  }
  bool encrypted = container.Encrypted();
  container.Close();
  return encrypted;
}

// Follows DoOpen's order of store choices; a memory database exists only while the PFS manager
// still holds a handle under its name.
bool TTarnDatabase::Exists() const {
  if (Connected()) return true;
  if (IsPath(databaseName_)) {
    std::error_code ec;
    return std::filesystem::is_directory(ResolveFileName(databaseName_), ec);
  }
  if (!databaseFileName_.empty()) return FileExistsIgnoringCase(databaseFileName_);
  if (SameText(databaseName_, "MEMORY") || inMemory_)
    return TPFSManager::Instance().FindPFSHandle(databaseName_, static_cast<int>(TStoreMode::smMemory)) != nullptr;
  return false;
}

}  // namespace ll
