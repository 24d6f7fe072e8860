// The catalog of the engine's own tables a statement runs against, in the session and database
// the statement runs in (tarn_table_source.h), so reads, writes, key violations, required fields
// and id values behave exactly as through any dataset.
//
// A table of a connected database is attached straight to the database's data manager for the
// table; the catalog keeps it open from one statement to the next until ReleaseTables (the end of
// a script) or a statement that changes a table's definition, so a script of many statements
// opens each table once instead of once per statement. Anything else (a memory copy of a file
// database, a result table filled once, a database the session lacks) is opened for the
// statement alone (OpenUse). Definition statements work on the database's files and data
// managers (engine/dataset/tarn_table_operations.h); no table component is made.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/table_source.h"

namespace ll {
class TTarnDatabase;
class TTarnDatabaseManager;
class TTarnDataManager;
class TTarnSession;
class TTarnTableUse;
struct TTarnTableAddress;
}

namespace ll::sql {

// Where a statement's tables live.
struct TTarnPlace {
  std::string sessionName;
  std::string databaseName;      // alias or folder path; "MEMORY" for the memory database
  std::string databaseFileName;  // container file (single-file store)
  bool inMemory = false;
};

class TTarnCatalog : public ICatalog {
 public:
  // Tables store values with `formats` (ICatalog::Formats; null: the dialect's defaults).
  explicit TTarnCatalog(TTarnPlace place,
                        std::shared_ptr<const TSqlFormatSettings> formats = nullptr);
  ~TTarnCatalog() override;

  std::shared_ptr<ITableSource> OpenTable(const TTableLocation& where) override;
  bool TableExists(const TTableLocation& where) override;
  void CreateTable(const TTableLocation& where, const TTableDef& def) override;
  void DropTable(const TTableLocation& where) override;
  void RestructureTable(const TTableLocation& where, const TTableDef& def,
                        const std::vector<int>& sourceField) override;
  TTableDef Describe(const TTableLocation& where) override;
  void AddIndex(const TTableLocation& where, const TIndexDef& index) override;
  void DeleteIndex(const TTableLocation& where, const std::string& name) override;
  std::vector<std::string> TableNames() override;
  int64_t LastAutoInc(const TTableLocation& where) override;
  void ReleaseTables() override;

  // Keeps a connected database component for the database `where` names (MEMORY or another),
  // when it names one and the session lacks it, while the catalog lives.
  void EnsureDatabaseOf(const TTableLocation& where) const;

  // Where the table `where` lives, as a table component would name it.
  ll::TTarnTableAddress AddressOf(const TTableLocation& where) const;
  // The table `where` opened for a statement that cannot attach to it directly (below): a memory
  // copy of a file database's table, a result table read once (its records not cached), a
  // table of a database the session lacks. Raises a dataset's open errors.
  std::unique_ptr<ll::TTarnTableUse> OpenUse(const TTableLocation& where) const;

  // A table of a connected database of the session (the statement's own, another it names, or
  // MEMORY), attached for `user` straight to the database's data managers (open already when
  // the application holds it open), without a table component, whose open builds a record view
  // and field objects a statement never uses. `user` only tells the statement apart from the
  // table's other users (ll::TTarnDataManagers::AcquireForUser). `dm` is null for anything else
  // (a memory copy of a file database, a result table filled once, a database the session
  // lacks, a table that cannot be opened): open it with OpenUse, which also gives the errors
  // their texts. The caller releases an acquired table (ReleaseUser) under the session
  // lock.
  struct TDirectTable {
    ll::TTarnDatabaseManager* manager = nullptr;
    ll::TTarnDataManager* dm = nullptr;
    ll::TTarnSession* session = nullptr;
    bool readOnly = false;
  };
  TDirectTable AcquireDirect(const TTableLocation& where, const void* user) const;

  // For a table AcquireDirect would attach to: true, with `open` set to its data manager when
  // the table is open now and to null when it is not; nothing is acquired. False for anything
  // else.
  bool FindDirect(const TTableLocation& where, ll::TTarnDataManager*& open) const;

 private:
  // Whether `where` is a table that may be attached directly.
  bool IsDirect(const TTableLocation& where) const;
  // The database holding `where` in `session` when connected with a file system, else null.
  ll::TTarnDatabase* DirectDatabase(ll::TTarnSession* session, const TTableLocation& where) const;
  // Sets the id counter of a table just created or restructured.
  static void SetLastAutoInc(const ll::TTarnTableAddress& address, const std::string& password,
                             int64_t value);
  // Keeps the table `direct` attached to open until ReleaseTables.
  void Hold(const TTableLocation& where, const TDirectTable& direct);

  // A table kept open between statements, known to its data manager by the catalog itself
  // (which holds each table once).
  struct THeld {
    ll::TTarnDatabaseManager* manager = nullptr;
    ll::TTarnDataManager* dm = nullptr;
    ll::TTarnSession* session = nullptr;
  };
  std::vector<THeld> held_;
  std::vector<std::pair<std::string, std::string>> seen_;  // tables opened once: database, name
  // Keeps a connected database component for `name` while the catalog lives, unless the session
  // already has one: tables then share one connection instead of each making its own.
  void EnsureDatabase(const std::string& name, const std::string& fileName, bool inMemory);

  TTarnPlace place_;
  std::vector<std::unique_ptr<ll::TTarnDatabase>> databases_;
};

}  // namespace ll::sql
