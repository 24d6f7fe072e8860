// TTarnDatabase: names and opens one physical database.
//
// Where the files live follows the store mode: a DatabaseName with ":" or "\" (or "/") is a
// folder of table files; a non-empty DatabaseFileName is one container file; the name "MEMORY"
// (any case), or InMemory without a file, keeps everything in memory until the program ends.
// Connecting to a container file that does not exist creates an empty one protected by
// Password, so a first start finds an empty database. With InMemory and a DatabaseFileName the
// container is read into memory on the first open (an empty one when the file is missing) and
// nothing is ever written back; it stays until the program ends, shared by later in-memory
// opens, while a later open of the file on disk reads the file itself. One process does not use
// a file both ways at once ("TTarnDatabaseManager.ConnectDatabase - database is already open with
// other in-memory mode value.").
#pragma once

#include <memory>
#include <string>

#include "engine/dataset/tarn_types.h"
#include "framework/db/component.h"

namespace ll {

class TTarnSession;
class TTarnDataset;
class TTarnDatabaseManager;

class TTarnDatabase : public TComponent {
 public:
  explicit TTarnDatabase(TComponent* owner = nullptr);
  ~TTarnDatabase() override;

  // Published properties, in order.
  bool Connected() const;  // default false
  void SetConnected(bool value);
  TDatabaseFileMode DatabaseFileMode() const { return databaseFileMode_; }  // default dfmNormal
  void SetDatabaseFileMode(TDatabaseFileMode m) { databaseFileMode_ = m; }
  const std::string& DatabaseFileName() const { return databaseFileName_; }
  void SetDatabaseFileName(const std::string& name);  // 1080 while connected
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& name);  // 1080 while connected
  // Connected: whether the open container carries a password block; closed: whether the file
  // named by DatabaseFileName exists and is password protected.
  bool Encrypted() const;
  bool InMemory() const { return inMemory_; }
  void SetInMemory(bool value);  // 1080 while connected
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& p) { password_ = p; }
  bool ReadOnly() const { return readOnly_; }  // default false
  void SetReadOnly(bool value) { readOnly_ = value; }
  TProgressEvent OnProgress;
  bool HandleShared() const { return handleShared_; }  // default false
  void SetHandleShared(bool value) { handleShared_ = value; }
  bool KeepConnection() const { return keepConnection_; }  // default true
  void SetKeepConnection(bool value) { keepConnection_ = value; }
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);  // 1080 while connected

  // Operations.
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  // Writes a new empty container (or memory store) in place of any existing one.
  // "DatabaseFileName property is blank.", "CreateDatabase error. Database is connected."
  void CreateDatabase();
  void CreateDatabase(const std::string& fileName);
  // Rewrites the container without free space; false (Log extended) when cancelled.
  bool CompactDatabase(std::string& log);
  bool Exists() const;
  // Closes every dataset of this database, last first.
  void CloseDataSets();
  int DataSetCount() const;
  TTarnDataset* DataSets(int index) const;
  TTarnSession* Session() const;
  // True when this component shares another's database manager (HandleShared).
  bool IsSharedHandle() const;
  // Marks a component the engine made for a dataset that names no database component.
  void SetTemporary(bool v) { temporary_ = v; }
  bool Temporary() const { return temporary_; }

  // Used by datasets.
  TTarnDatabaseManager* Manager() const;

 protected:
  void Loaded() override;

 private:
  void DoOpen();
  void DoClose();

  TDatabaseFileMode databaseFileMode_ = TDatabaseFileMode::dfmNormal;
  std::string databaseFileName_;
  std::string databaseName_;
  bool inMemory_ = false;
  std::string password_;
  bool readOnly_ = false;
  bool handleShared_ = false;
  bool keepConnection_ = true;
  std::string sessionName_;
  bool temporary_ = false;
  bool wantConnected_ = false;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ll
