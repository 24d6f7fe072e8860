/*
 * Resolves a statement's table locations to the engine's sessions, databases and data managers,
 * and carries out definition statements on them. The constructor and EnsureDatabase open database
 * components that the default session lacks; they live in databases_ and are closed newest first
 * on destruction. OpenTable first tries a direct attachment (OpenDirectTableSource, which calls
 * AcquireDirect). Hold then adds the catalog as a second user of any table seen before, so the
 * table stays open until ReleaseTables; otherwise OpenTable falls back to OpenUse. Each
 * definition-changing method calls ReleaseTables before touching files, so no held user is left on
 * a table being changed.
 */
#include "engine/sql/tarn_catalog.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_table_operations.h"
#include "engine/index/data_manager.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/tarn_table_source.h"
#include "framework/db/field_defs.h"
#include "framework/db/database_error.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

// Converts by integer value, so it relies on both enums giving each kind the same number.
ll::TFieldType ToEngine(FT t) { return static_cast<ll::TFieldType>(static_cast<int>(t)); }
FT FromEngine(ll::TFieldType t) { return static_cast<FT>(static_cast<int>(t)); }

// Joins with ';'. With `pick`, only names whose flag is set are kept, and names beyond the end of
// `pick` are dropped. For example, names {A,B,C} with pick {false,true} give "B". If nothing is
// picked, the result is "".
std::string JoinNames(const std::vector<std::string>& names, const std::vector<bool>* pick) {
  std::string out;
  for (size_t k = 0; k < names.size(); ++k) {
    if (pick && (k >= pick->size() || !(*pick)[k])) continue;
    out += (out.empty() ? "" : ";") + names[k];
  }
  return out;
}

// A statement's field and index definitions in the table layer's form.
ll::TFieldDef EngineField(const TFieldDef& f) {
  ll::TFieldDef e;
  e.name = f.name;
  e.type = ToEngine(f.type);
  e.size = f.size;
  e.required = f.required;
  return e;
}

// Primary implies unique. For example, primary=true and unique=false still give
// ixPrimary|ixUnique. The descending and case-insensitive flags become name lists parallel to
// `fields`.
ll::TIndexDef EngineIndex(const TIndexDef& idx) {
  ll::TIndexOptions options = 0;
  if (idx.primary) options |= ll::ixPrimary;
  if (idx.unique || idx.primary) options |= ll::ixUnique;
  ll::TIndexDef e;
  e.name = idx.name;
  e.fields = JoinNames(idx.fields, nullptr);
  e.options = static_cast<uint8_t>(options);
  e.descFields = JoinNames(idx.fields, &idx.descending);
  e.caseInsFields = JoinNames(idx.fields, &idx.caseInsensitive);
  return e;
}

// Splits on ';' and drops empty parts, so "A;;B;" gives {A,B} and "" gives {}. The loop runs while
// start <= size so that the part after the last separator is read. It stops once start passes size
// + 1.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}

}  // namespace

// The place's own database is opened only when named. An unnamed place relies on each statement
// naming its database.
TTarnCatalog::TTarnCatalog(TTarnPlace place, std::shared_ptr<const TSqlFormatSettings> formats)
    : ICatalog(std::move(formats)), place_(std::move(place)) {
  if (!place_.databaseName.empty())
    EnsureDatabase(place_.databaseName, place_.databaseFileName, place_.inMemory);
}

// Held tables are let go before the databases close, so no data manager still has the catalog as a
// user when its files go. Each step swallows its own errors so that all later steps still run.
TTarnCatalog::~TTarnCatalog() {
  try {
    ReleaseTables();
  } catch (const std::exception&) {
    // A failed close leaves the index file stale; the next open rebuilds it from the records.
  }
  for (auto it = databases_.rbegin(); it != databases_.rend(); ++it) {
    try {
      (*it)->Close();
    } catch (...) {
      // Statements write through their table sources, which flush when they let go of a
      // table; what a database's close adds is letting go of the files.
    }
  }
}

void TTarnCatalog::EnsureDatabase(const std::string& name, const std::string& fileName,
                                  bool inMemory) {
  // Only the default session (named "Default" in any case, or unnamed) gets databases from the
  // catalog. For any other session this returns without opening anything.
  if (!place_.sessionName.empty() && CompareTextIgnoringCase(place_.sessionName, "Default") != 0) return;
  ll::TTarnSession* session = ll::TTarnSession::DefaultSession();
  // An existing database of that name is reused, so repeated calls never open a second component
  // for it.
  if (!session || session->FindDatabase(name)) return;
  auto db = std::make_unique<ll::TTarnDatabase>();
  db->SetDatabaseName(name);
  db->SetDatabaseFileName(fileName);
  db->SetInMemory(inMemory);
  db->Open();
  databases_.push_back(std::move(db));
}

void TTarnCatalog::EnsureDatabaseOf(const TTableLocation& where) const {
  // The method is const but may add to databases_, hence the casts. MEMORY wins over a database
  // name. A location with neither opens nothing, since the place's database was handled by the
  // constructor.
  if (where.memory || CompareTextIgnoringCase(where.database, "MEMORY") == 0)
    const_cast<TTarnCatalog*>(this)->EnsureDatabase("MEMORY", "", false);
  else if (!where.database.empty())
    const_cast<TTarnCatalog*>(this)->EnsureDatabase(where.database, "", false);
}

// Database choice, in order: MEMORY, the named database, then the place's own. Only the last case
// copies the file name and in-memory flag, because the other databases are found by name alone.
ll::TTarnTableAddress TTarnCatalog::AddressOf(const TTableLocation& where) const {
  EnsureDatabaseOf(where);
  ll::TTarnTableAddress address;
  address.sessionName = place_.sessionName;
  if (where.memory || CompareTextIgnoringCase(where.database, "MEMORY") == 0) {
    address.databaseName = "MEMORY";
  } else if (!where.database.empty()) {
    address.databaseName = where.database;
  } else {
    address.databaseName = place_.databaseName;
    address.databaseFileName = place_.databaseFileName;
    address.inMemory = place_.inMemory;
  }
  address.tableName = where.name;
  return address;
}

std::unique_ptr<ll::TTarnTableUse> TTarnCatalog::OpenUse(const TTableLocation& where) const {
  // Passes the negation of filledOnce as the third argument, the same value Describe, AddIndex,
  // DeleteIndex and LastAutoInc pass.
  return std::make_unique<ll::TTarnTableUse>(AddressOf(where), where.password, !where.filledOnce);
}

bool TTarnCatalog::IsDirect(const TTableLocation& where) const {
  // Memory copies of file databases and result tables read once keep the component's open.
  if (where.filledOnce) return false;
  // MEMORY or a named database is direct. The place's own database is direct only when named and
  // not in memory. For example, a place with inMemory=true and a location without a database gives
  // false, and the table goes through OpenUse.
  bool memory = where.memory || ll::SameText(where.database, "MEMORY");
  if (memory || !where.database.empty()) return true;
  return !place_.inMemory && !place_.databaseName.empty();
}

ll::TTarnDatabase* TTarnCatalog::DirectDatabase(ll::TTarnSession* session,
                                                const TTableLocation& where) const {
  // The view points into place_, `where` or a literal. All of these outlive the lookup below.
  std::string_view name = place_.databaseName;  // looked up in place: a path is long
  if (where.memory || ll::SameText(where.database, "MEMORY"))
    name = "MEMORY";
  else if (!where.database.empty())
    name = where.database;
  ll::TTarnDatabase* db = session ? session->FindDatabase(name) : nullptr;
  // The result is null when the session is null, the database is unknown or not connected, or its
  // manager has no file system.
  ll::TTarnDatabaseManager* manager = db && db->Connected() ? db->Manager() : nullptr;
  return manager && manager->FileSystem ? db : nullptr;
}

// Runs under the session lock. It can return true with `open` null when the table is attachable
// but not open now. Nothing is acquired either way.
bool TTarnCatalog::FindDirect(const TTableLocation& where, ll::TTarnDataManager*& open) const {
  open = nullptr;
  if (!IsDirect(where)) return false;
  ll::TTarnSession* session = ll::TTarnSession::Find(place_.sessionName);
  ll::TTarnSessionLock lock(session);
  ll::TTarnDatabase* db = DirectDatabase(session, where);
  if (!db) return false;
  open = ll::TTarnDataManagers::Find(*db->Manager(), where.name);
  return true;
}

// The table opens read-only when the database or its manager is. If acquisition fails, `direct` is
// returned with every member at its default, and the open result is not examined.
TTarnCatalog::TDirectTable TTarnCatalog::AcquireDirect(const TTableLocation& where,
                                                      const void* user) const {
  TDirectTable direct;
  if (!IsDirect(where)) return direct;
  ll::TTarnSession* session = ll::TTarnSession::Find(place_.sessionName);
  ll::TTarnSessionLock lock(session);
  ll::TTarnDatabase* db = DirectDatabase(session, where);
  if (!db) return direct;
  ll::TTarnDatabaseManager* manager = db->Manager();
  ll::TOpenOptions options;
  options.readOnly = db->ReadOnly() || manager->ReadOnly;
  options.password = where.password;
  ll::TOpenResult result;
  direct.dm = ll::TTarnDataManagers::AcquireForUser(*manager, where.name, user, options, result);
  if (direct.dm) {
    direct.manager = manager;
    direct.session = session;
    direct.readOnly = options.readOnly;
  }
  return direct;
}

// A table already held is skipped by data manager. Otherwise, the first time a (database, name)
// pair is seen (compared case-insensitively) it is only recorded. For example, a SELECT on T
// records T, a following UPDATE on T adds the catalog as a user, and a third statement finds it
// already in held_.
void TTarnCatalog::Hold(const TTableLocation& where, const TDirectTable& direct) {
  for (const THeld& h : held_)
    if (h.dm == direct.dm) return;
  // A table is kept from its second statement on: a single statement (the usual ExecSQL)
  // pays nothing for it.
  bool seen = std::any_of(seen_.begin(), seen_.end(), [&](const auto& s) {
    return ll::SameText(s.first, where.database) && ll::SameText(s.second, where.name);
  });
  if (!seen) {
    seen_.emplace_back(where.database, where.name);
    return;
  }
  THeld h;
  ll::TOpenOptions options;
  options.readOnly = direct.readOnly;
  options.password = where.password;
  ll::TOpenResult result;
  ll::TTarnSessionLock lock(direct.session);
  // The table is open (the statement holds it), so this only adds a user.
  h.dm = ll::TTarnDataManagers::AcquireForUser(*direct.manager, where.name, this, options, result);
  // If the catalog's own acquisition returns a different data manager or none, that user is let go
  // and nothing is held. held_ only keeps the manager the statement itself got.
  if (h.dm != direct.dm) {
    if (h.dm) ll::TTarnDataManagers::ReleaseUser(*direct.manager, h.dm, this);
    return;
  }
  h.manager = direct.manager;
  h.session = direct.session;
  held_.push_back(std::move(h));
}

// Releases newest first. Each entry is popped before its release, so a failure cannot leave it in
// held_. Every entry is tried, and only the first failure is rethrown afterwards.
void TTarnCatalog::ReleaseTables() {
  std::exception_ptr failure;
  while (!held_.empty()) {
    THeld h = std::move(held_.back());
    held_.pop_back();
    try {
      ll::TTarnSessionLock lock(h.session);
      ll::TTarnDataManagers::ReleaseUser(*h.manager, h.dm, this);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// The database is ensured first so that the direct path can find it in the session.
std::shared_ptr<ITableSource> TTarnCatalog::OpenTable(const TTableLocation& where) {
  EnsureDatabaseOf(where);
  TDirectTable direct;
  if (std::shared_ptr<ITableSource> source =
          OpenDirectTableSource(*this, where, SharedFormats(), direct)) {
    Hold(where, direct);
    return source;
  }
  return MakeTableSource(where.name, OpenUse(where), SharedFormats());
}

// AddressOf may open a database component as a side effect.
bool TTarnCatalog::TableExists(const TTableLocation& where) {
  return ll::TTarnTables::Exists(AddressOf(where));
}

// The value is narrowed to 32 bits. The lock is scoped so it is released before Close.
void TTarnCatalog::SetLastAutoInc(const ll::TTarnTableAddress& address,
                                  const std::string& password, int64_t value) {
  ll::TTarnTableUse use(address, password);
  {
    ll::TTarnSessionLock lock(use.Session());
    use.Dm().SetLastId(static_cast<int32_t>(value));
  }
  use.Close();
}

// ReleaseTables runs first so that no held user remains on a table being created over.
void TTarnCatalog::CreateTable(const TTableLocation& where, const TTableDef& def) {
  ReleaseTables();
  ll::TTarnTableAddress address = AddressOf(where);
  // The new table is opened afterwards (LASTAUTOINC) with its own password, else the statement's.
  const std::string& password = def.password.empty() ? where.password : def.password;
  ll::TCreateTableParams params;
  for (const auto& f : def.fields) params.fields.push_back(EngineField(f));
  for (const auto& idx : def.indexes) params.indexes.push_back(EngineIndex(idx));
  params.autoIndexes = def.autoIndexes;
  params.options.blobBlockSize = def.blobBlockSize;
  params.options.blobCompression = static_cast<ll::TCompressionLevel>(def.blobCompression);
  // Encryption follows only the definition's own password. The statement's password is used just
  // to reopen the table for LASTAUTOINC.
  params.options.encrypted = !def.password.empty();
  params.options.password = password;
  // Table errors and aborts pass through unchanged. Any other engine exception becomes native
  // error 2014 naming the table.
  try {
    ll::TTarnTables::Create(address, params);
  } catch (const TarnTblException&) {
    throw;
  } catch (const ll::EAbort&) {
    throw;
  } catch (const ll::Exception&) {
    RaiseNative(2014, {where.name});
  }
  // A negative lastAutoInc means the statement set none.
  if (def.lastAutoInc >= 0) SetLastAutoInc(address, password, def.lastAutoInc);
}

void TTarnCatalog::DropTable(const TTableLocation& where) {
  ReleaseTables();
  ll::TTarnTableAddress address = AddressOf(where);
  try {
    // Any engine exception here becomes native error 2033 naming the table.
    ll::TTarnTables::Delete(address);
  } catch (const ll::Exception&) {
    RaiseNative(2033, {where.name});
  }
}

// The old table is read with the statement's password. The new settings come from `def`, which
// Describe filled from the table's own settings.
void TTarnCatalog::RestructureTable(const TTableLocation& where, const TTableDef& def,
                                    const std::vector<int>& sourceField) {
  ReleaseTables();
  ll::TTarnTableAddress address = AddressOf(where);
  ll::TRestructureParams params;
  for (const auto& f : def.fields) params.fields.push_back(EngineField(f));
  // The statement's index list: indexes on dropped fields have already left it.
  for (const auto& idx : def.indexes) params.indexes.push_back(EngineIndex(idx));
  params.keepAutomaticIndexes = true;
  params.options.encrypted = !def.password.empty();
  params.options.password = def.password;
  params.options.blobCompression = static_cast<ll::TCompressionLevel>(def.blobCompression);
  params.options.blobBlockSize = def.blobBlockSize;
  params.sourcePassword = where.password;
  ll::TTarnTables::Restructure(address, params);
  if (def.lastAutoInc >= 0)
    SetLastAutoInc(address, def.password.empty() ? where.password : def.password, def.lastAutoInc);
}

// The lock sits in an optional so it can be dropped before Close, which must run outside it.
TTableDef TTarnCatalog::Describe(const TTableLocation& where) {
  ll::TTarnTableUse use(AddressOf(where), where.password, !where.filledOnce);
  ll::TTarnDataManager& dm = use.Dm();
  std::optional<ll::TTarnSessionLock> lock(std::in_place, use.Session());
  TTableDef def;
  def.name = where.name;
  for (const ll::TFieldDef& d : dm.FieldDefs())
    def.fields.push_back({d.name, FromEngine(d.type), d.size, d.required});
  for (const ll::TIndexDef& d : dm.IndexDefs()) {
    // Index names starting with '@' or '$' are left out of the description.
    if (!d.name.empty() && (d.name[0] == '@' || d.name[0] == '$')) continue;
    TIndexDef idx;
    idx.name = d.name;
    idx.fields = SplitNames(d.fields);
    auto desc = SplitNames(d.descFields), nocase = SplitNames(d.caseInsFields);
    for (const auto& f : idx.fields) {
      // Each field's flags are looked up case-insensitively in the stored lists. For example,
      // fields "A;B" with descFields "b" give descending {false,true}.
      idx.descending.push_back(std::any_of(desc.begin(), desc.end(), [&](const std::string& x) {
        return CompareTextIgnoringCase(x, f) == 0;
      }));
      idx.caseInsensitive.push_back(std::any_of(nocase.begin(), nocase.end(), [&](const std::string& x) {
        return CompareTextIgnoringCase(x, f) == 0;
      }));
    }
    idx.primary = (d.options & ll::ixPrimary) != 0;
    idx.unique = (d.options & ll::ixUnique) != 0;
    def.indexes.push_back(idx);
  }
  def.lastAutoInc = dm.LastId();
  // The table's own settings, so a restructure that does not change them keeps them.
  const ll::TTableStorage& storage = dm.Storage();
  // A password is reported only for an encrypted table, so a restructure keeps that table
  // encrypted.
  if (storage.Encrypted()) def.password = where.password;
  def.blobCompression = static_cast<int>(storage.BlobCompression());
  def.blobBlockSize = storage.BlobBlockSize();
  lock.reset();
  use.Close();
  return def;
}

// Held tables are let go first, because adding an index changes the table's definition.
void TTarnCatalog::AddIndex(const TTableLocation& where, const TIndexDef& index) {
  ReleaseTables();
  ll::TTarnTableUse use(AddressOf(where), where.password, !where.filledOnce);
  {
    ll::TTarnSessionLock lock(use.Session());
    use.Dm().AddIndex(EngineIndex(index));
  }
  use.Close();
}

// Held tables are let go first, as in AddIndex.
void TTarnCatalog::DeleteIndex(const TTableLocation& where, const std::string& name) {
  ReleaseTables();
  ll::TTarnTableUse use(AddressOf(where), where.password, !where.filledOnce);
  {
    ll::TTarnSessionLock lock(use.Session());
    use.Dm().DeleteIndex(name);
  }
  use.Close();
}

// A temporary shared-handle database lists the tables. An unnamed place uses the name "$tarnsql".
std::vector<std::string> TTarnCatalog::TableNames() {
  std::vector<std::string> names;
  ll::TTarnDatabase probe;
  probe.SetSessionName(place_.sessionName);
  probe.SetDatabaseName(place_.databaseName.empty() ? "$tarnsql" : place_.databaseName);
  probe.SetDatabaseFileName(place_.databaseFileName);
  probe.SetInMemory(place_.inMemory);
  probe.SetHandleShared(true);
  probe.Open();
  if (auto* m = probe.Manager(); m && m->FileSystem) {
    std::vector<std::string> files;
    m->FileSystem->FindFiles("*.dat", files);
    // The file systems list names without their extension already.
    for (auto& f : files)
      if (!f.empty() && f[0] != '@') names.push_back(f);
  }
  probe.Close();
  // Names are sorted case-insensitively.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareTextIgnoringCase(a, b) < 0; });
  return names;
}

int64_t TTarnCatalog::LastAutoInc(const TTableLocation& where) {
  // Opened just to read the id counter, then closed.
  ll::TTarnTableUse use(AddressOf(where), where.password, !where.filledOnce);
  int64_t v = use.Dm().LastId();
  use.Close();
  return v;
}

}  // namespace ll::sql
