// Operations on one table of a database that need no table component: whether it exists,
// creating, deleting, renaming and restructuring its files, the memory copy an in-memory open
// works on, and opening it for one operation by a user that is no dataset.
//
// TTarnTable's table operations and the SQL catalog's definition statements both come here, so
// each rule (which table is busy, which memory copy goes stale, which texts a refusal carries)
// has one home.
#pragma once

#include <memory>
#include <string>

#include "engine/index/data_manager.h"
#include "engine/index/restructure.h"

namespace ll {

class TTarnDatabase;
class TTarnDatabaseManager;
class TTarnSession;

// Where a table lives, named as a dataset names it.
struct TTarnTableAddress {
  std::string sessionName;       // "" or "Default": the default session
  std::string databaseName;      // a database component's name, a folder path, or "MEMORY"
  std::string databaseFileName;  // container file, when the session has no component of that name
  bool inMemory = false;         // the dataset's InMemory switch
  std::string tableName;
};

// The database a table operation works in: the session's database component of that name
// (connected for the operation when it is not, and disconnected afterwards when nothing else
// keeps it), or a component of the operation alone when the session has none.
class TTarnTableScope {
 public:
  explicit TTarnTableScope(const TTarnTableAddress& where);
  ~TTarnTableScope();
  TTarnTableScope(const TTarnTableScope&) = delete;
  TTarnTableScope& operator=(const TTarnTableScope&) = delete;

  TTarnDatabase& Database() { return *db_; }
  TTarnDatabaseManager& Manager();
  TAbstractPlainFileSystem& Fs();
  // Open by some dataset or other user, in the database or as its memory copy.
  bool Busy(const std::string& table);
  // Drops the memory copy of a table whose files in the database were replaced or removed.
  void DropCopy(const std::string& table);

 private:
  TTarnDatabase* db_ = nullptr;
  std::unique_ptr<TTarnDatabase> own_;
  bool openedHere_ = false;
};

class TTarnTables {
 public:
  // Whether the table's data file exists; false also when its database cannot be reached.
  static bool Exists(const TTarnTableAddress& where);
  // Creates the table, replacing one of that name. Refused while the table is open anywhere
  // ("TTarnDataSet.InternalCreateTable - Table is busy, table <name>") and for a blob block size
  // below 1 ("TTarnDataSet.InternalCreateTable - BlobBlockSize must be > 0").
  static void Create(const TTarnTableAddress& where, const TCreateTableParams& params);
  // "TTarnDataSet.InternalDeleteTable - Table is busy, table <name>"
  static void Delete(const TTarnTableAddress& where);
  // "TTarnDataSet.InternalRenameTable - Table is busy, table <name>"
  static void Rename(const TTarnTableAddress& where, const std::string& newName);
  // ll::RestructureTable over the closed table.
  // "TTarnDataSet.InternalRestructureTable - Table is busy, table <name>"
  static void Restructure(const TTarnTableAddress& where, const TRestructureParams& params);
  // Before an open in memory: when the database keeps files, the memory database the table is
  // to be opened in, making the copy from the database's files when no copy is open and the last
  // one holds nothing unsaved; "" when the database holds its tables in memory already.
  // Refused while the table is open from the database's files (kBothInMemoryModes).
  static std::string PrepareMemoryCopy(const TTarnTableAddress& where);
};

// A table opened by a user that is no dataset (a definition statement reading its definitions
// or changing its indexes, a statement reading a table no database component connects). It
// shares the data manager of every dataset that holds the table open and closes the table at
// the end unless others hold it. Opening is refused as a dataset's open is (the table held
// exclusively, open in the other in-memory mode, a temporary table) and fails with a dataset's
// texts (OpenFailureText). An in-memory address opens the table's memory copy. The session lock
// is held while opening and closing; the user holds it (Session) around what it does between.
// The database manager stays while the table is open, also when the database component it was
// opened through closes first (closing a database closes its datasets, not these users).
class TTarnTableUse {
 public:
  TTarnTableUse(const TTarnTableAddress& where, const std::string& password,
                bool cacheEnabled = true);
  ~TTarnTableUse();
  TTarnTableUse(const TTarnTableUse&) = delete;
  TTarnTableUse& operator=(const TTarnTableUse&) = delete;

  TTarnDataManager& Dm() { return *dm_; }
  TTarnSession* Session() const { return session_; }
  TTarnDatabaseManager* Manager() const { return manager_; }
  bool ReadOnly() const { return readOnly_; }  // the database's read-only setting
  // Lets go of the table now; raises what closing it raised (the index file could not be
  // written). The destructor lets go of a table not closed so, silently: an error is on its way.
  void Close();

 private:
  TTarnSession* session_ = nullptr;
  std::unique_ptr<TTarnTableScope> scope_;
  TTarnDatabaseManager* manager_ = nullptr;
  TTarnDataManager* dm_ = nullptr;
  bool readOnly_ = false;
};

}  // namespace ll
