/*
 * Keeps a process-wide list of sessions and, for each session, the databases that name it and a
 * recursive lock. Building a session adds it to the list. Destroying one closes its databases,
 * drops them and takes it off the list. Activating a session checks its name against the other
 * active sessions while holding the list's lock. Find matches names ignoring case, and sends an
 * empty name or "Default" to a default session that is made on first use and never freed; Get
 * raises for an unknown name and can also activate the session it finds.
 */
#include "engine/dataset/tarn_session.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_tbl_exception.h"
#include "framework/db/field_defs.h"

namespace ll {

// The databases registered through AddDatabase, in registration order, and the recursive mutex
// that Lock and Unlock take.
struct TTarnSession::Impl {
  std::vector<TTarnDatabase*> databases;
  std::recursive_mutex lock;
};

namespace {

// The session list. The default session is made on first use and lives until the program ends.
struct SessionList {
  std::recursive_mutex lock;
  std::vector<TTarnSession*> sessions;
};

// A function-local static is initialised once even when several threads call at the same time, so
// the first session built from any thread creates the list.
SessionList& Sessions() {
  static SessionList* list = new SessionList();  // never freed: sessions may outlive statics
  return *list;
}

// SameText ignores case, so "default" and "DEFAULT" also name the default session.
bool IsDefaultName(std::string_view name) { return name.empty() || SameText(name, "Default"); }

}  // namespace

TTarnSession::TTarnSession(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>()) {
  std::lock_guard<std::recursive_mutex> g(Sessions().lock);
  Sessions().sessions.push_back(this);
}

TTarnSession::~TTarnSession() {
  try {
    CloseDatabases();
  } catch (...) {
    // Changes were written as they were posted; a destructor has nobody left to tell.
  }
  // Copied first, because RemoveDatabase erases from impl_->databases and would break a loop over
  // that same vector.
  std::vector<TTarnDatabase*> dbs = impl_->databases;
  for (TTarnDatabase* db : dbs) RemoveDatabase(db);
  std::lock_guard<std::recursive_mutex> g(Sessions().lock);
  auto& list = Sessions().sessions;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TTarnSession::SetActive(bool value) {
  // While loading, the requested state is only stored; Loaded applies it once every property,
  // SessionName included, has been set.
  if (IsLoading()) {
    wantActive_ = value;
    return;
  }
  if (value == active_) return;
  if (value) {
    if (sessionName_.empty())
      throw TarnTblException(tarn_native::kSessionNameMissing,
                             tarn_native::Text(tarn_native::kSessionNameMissing), this);
    std::lock_guard<std::recursive_mutex> g(Sessions().lock);
    // Only other active sessions count. Two sessions named "Reports" and "reports" can both exist,
    // but the second to activate raises while the first is active.
    for (TTarnSession* s : Sessions().sessions)
      if (s != this && s->active_ && SameText(s->sessionName_, sessionName_))
        throw TarnTblException(tarn_native::kDuplicateSessionName,
                               tarn_native::Text(tarn_native::kDuplicateSessionName, sessionName_),
                               this);
    // OnStartup runs after the flag is set, so a handler already sees Active() as true.
    active_ = true;
    if (OnStartup) OnStartup(this);
  } else {
    // Databases are closed before the flag drops; if a Close throws, the session stays active.
    CloseDatabases();
    active_ = false;
  }
}

void TTarnSession::Loaded() {
  if (wantActive_) {
    wantActive_ = false;
    SetActive(true);
  }
}

void TTarnSession::SetAutoSessionName(bool value) { autoSessionName_ = value; }

void TTarnSession::SetSessionName(const std::string& name) {
  // This check comes before the active check, so an active session with AutoSessionName set raises
  // the AutoSessionName error.
  if (autoSessionName_)
    throw TarnTblException(tarn_native::kAutoSessionNameSet,
                           tarn_native::Text(tarn_native::kAutoSessionNameSet), this);
  if (active_)
    throw TarnTblException(tarn_native::kSessionActive,
                           tarn_native::Text(tarn_native::kSessionActive), this);
  sessionName_ = name;
}

int TTarnSession::DatabaseCount() const { return static_cast<int>(impl_->databases.size()); }
TTarnDatabase* TTarnSession::Databases(int index) const { return impl_->databases.at(index); }

TTarnDatabase* TTarnSession::FindDatabase(std::string_view databaseName) const {
  // An empty name matches nothing, and temporary databases are never returned.
  if (databaseName.empty()) return nullptr;
  for (TTarnDatabase* db : impl_->databases)
    if (!db->Temporary() && SameText(db->DatabaseName(), databaseName)) return db;
  return nullptr;
}

void TTarnSession::CloseDatabases() {
  std::vector<TTarnDatabase*> dbs = impl_->databases;
  // Closes in reverse order of registration, walking a copy so that changes to the list during a
  // Close do not disturb the walk.
  for (auto it = dbs.rbegin(); it != dbs.rend(); ++it) (*it)->Close();
}

void TTarnSession::Lock() {
  // The mutex is recursive, so the same thread can nest Lock calls: two nested calls leave
  // lockCount_ at 2. The count changes only while the mutex is held.
  impl_->lock.lock();
  ++lockCount_;
}

void TTarnSession::Unlock() {
  --lockCount_;
  impl_->lock.unlock();
}

void TTarnSession::AddDatabase(TTarnDatabase* db) {
  // A database that is already registered is not added again, so registering twice is harmless.
  if (std::find(impl_->databases.begin(), impl_->databases.end(), db) == impl_->databases.end())
    impl_->databases.push_back(db);
}

void TTarnSession::RemoveDatabase(TTarnDatabase* db) {
  auto& v = impl_->databases;
  // Erase-remove drops every occurrence; a database that is not registered changes nothing.
  v.erase(std::remove(v.begin(), v.end(), db), v.end());
}

TTarnSession* TTarnSession::DefaultSession() {
  // Set up directly rather than through SetActive: no duplicate-name check runs and OnStartup
  // never fires for it. Its constructor also puts it on the session list.
  static TTarnSession* session = [] {
    auto* s = new TTarnSession(nullptr);  // lives until the program ends
    s->sessionName_ = "Default";
    s->active_ = true;
    return s;
  }();
  return session;
}

TTarnSession* TTarnSession::Find(std::string_view name) {
  if (IsDefaultName(name)) return DefaultSession();
  std::lock_guard<std::recursive_mutex> g(Sessions().lock);
  // The first session in list order with that name wins, whether it is active or not.
  for (TTarnSession* s : Sessions().sessions)
    if (SameText(s->sessionName_, name)) return s;
  return nullptr;
}

TTarnSession* TTarnSession::Get(std::string_view name, bool activate) {
  TTarnSession* s = Find(name);
  if (!s)
    throw TarnTblException(tarn_native::kInvalidSessionName,
                           tarn_native::Text(tarn_native::kInvalidSessionName, std::string(name)));
  // Activation goes through SetActive, so it can raise the missing-name or duplicate-name error.
  if (activate && !s->Active()) s->SetActive(true);
  return s;
}

}  // namespace ll
