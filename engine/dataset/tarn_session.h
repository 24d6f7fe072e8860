// TTarnSession: a named group of databases, and the holder of the engine-wide lock.
//
// The process keeps a list of sessions; one named "Default" exists from start-up and serves
// every component whose SessionName is empty or "Default". Components find their session by
// name (creating nothing); a lookup that wants the session active activates it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/dataset/tarn_types.h"
#include "framework/db/component.h"

namespace ll {

class TTarnDatabase;

class TTarnSession : public TComponent {
 public:
  explicit TTarnSession(TComponent* owner = nullptr);
  ~TTarnSession() override;

  // Published properties.
  bool Active() const { return active_; }
  // Activating needs a unique, non-empty SessionName (native errors 1076, 1075).
  void SetActive(bool value);
  bool AutoSessionName() const { return autoSessionName_; }  // default false
  void SetAutoSessionName(bool value);
  bool KeepConnections() const { return keepConnections_; }  // default true
  void SetKeepConnections(bool value) { keepConnections_ = value; }
  const std::string& SessionName() const { return sessionName_; }
  // Raises 1073 on an active session and 1074 while AutoSessionName is set.
  void SetSessionName(const std::string& name);
  TTarnTblPasswordEvent OnPassword;
  TNotifyEvent OnStartup;

  // Databases that name this session.
  int DatabaseCount() const;
  TTarnDatabase* Databases(int index) const;
  // The database component of that DatabaseName (ignoring case), or nullptr.
  TTarnDatabase* FindDatabase(std::string_view databaseName) const;
  void CloseDatabases();

  // The engine-wide lock, counted so that nested entry from events does not deadlock.
  void Lock();
  void Unlock();
  int LockCount() const { return lockCount_; }

  // The session list. Empty or "Default" names the default session.
  static TTarnSession* DefaultSession();
  static TTarnSession* Find(std::string_view name);
  // As Find; raises native error 1072 when there is none; activates it when `activate`.
  static TTarnSession* Get(std::string_view name, bool activate);

  // Used by TTarnDatabase.
  void AddDatabase(TTarnDatabase* db);
  void RemoveDatabase(TTarnDatabase* db);

 protected:
  void Loaded() override;

 private:
  bool active_ = false;
  bool wantActive_ = false;
  bool autoSessionName_ = false;
  bool keepConnections_ = true;
  std::string sessionName_;
  int lockCount_ = 0;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a session's lock for a scope.
class TTarnSessionLock {
 public:
  explicit TTarnSessionLock(TTarnSession* s) : s_(s) { if (s_) s_->Lock(); }
  ~TTarnSessionLock() { if (s_) s_->Unlock(); }
  TTarnSessionLock(const TTarnSessionLock&) = delete;
  TTarnSessionLock& operator=(const TTarnSessionLock&) = delete;

 private:
  TTarnSession* s_;
};

}  // namespace ll
