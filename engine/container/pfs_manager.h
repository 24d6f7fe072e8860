// The process-wide keeper of plain file systems: one per database key and store mode.
//
// Keys are compared lower-cased: a folder path (folder mode), a container file name (single-file
// mode) or a database name such as "MEMORY" (memory mode). The manager owns every file system it
// hands out; they live until released or until the manager goes. All operations are serialised
// by the manager's own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"

namespace ll {

// Page and extent size of a newly created container: compact 2048 bytes / 2 pages per extent,
// normal 4096 / 8, large 8192 / 16.
enum class TDatabaseFileMode : int { dfmCompact = 0, dfmNormal = 1, dfmLarge = 2 };

inline constexpr const char* kUnsupportedStoreMode =
    "TPFSManager.GetPFSHandle - Unsuuported file store mode.";

class TPFSManager {
 public:
  TPFSManager();
  ~TPFSManager();
  TPFSManager(const TPFSManager&) = delete;
  TPFSManager& operator=(const TPFSManager&) = delete;

  // The one manager of the process.
  static TPFSManager& Instance();

  // Finds the file system of `key` and `storeMode` or creates it:
  //  1 (folder): a folder file system on the folder `key`;
  //  2 (single file): the container file `key`, only when the file exists (nullptr otherwise),
  //    opened with `password`; read-only when the file cannot be opened for writing. With
  //    `inMemory` the container is read into memory on first use and never written back
  //    (a missing file then gives an empty container in memory);
  //  3 (memory): a memory file system;
  //  4 (temporary): a temporary file system.
  // Any other mode raises kUnsupportedStoreMode. Opening a container raises its own messages
  // (corrupted header, invalid password, ...). A container held in memory and the same file
  // opened on disk are two separate file systems: a later disk open never gets the memory copy.
  TAbstractPlainFileSystem* GetPFSHandle(const std::string& key, int storeMode,
                                         const std::string& password = {}, bool inMemory = false);
  TAbstractPlainFileSystem* GetPFSHandle(const std::string& key, TStoreMode storeMode,
                                         const std::string& password = {}, bool inMemory = false) {
    return GetPFSHandle(key, static_cast<int>(storeMode), password, inMemory);
  }

  // The open file system of `key` and `storeMode` (for containers: the one in memory when
  // `inMemory`, else the one on disk), or nullptr.
  TAbstractPlainFileSystem* FindPFSHandle(const std::string& key, int storeMode,
                                          bool inMemory = false);

  // Closes and frees the file system of `key` and `storeMode` (and every file still open in
  // it); returns false when there was none. `inMemory` picks a container's memory copy.
  bool ReleasePFSHandle(const std::string& key, int storeMode, bool inMemory = false);

  // Writes a new empty container in the place of any existing one (first dropping an open file
  // system of that key and kind) and returns its file system. With `inMemory` nothing reaches
  // the disk.
  TAbstractPlainFileSystem* CreateContainer(const std::string& fileName, TDatabaseFileMode mode,
                                            const std::string& password, bool inMemory = false);

  // Compacts the open container `fileName` (optionally under a new password; empty removes it).
  // Progress gets percent done and may set its flag to cancel. Returns false, with the reason
  // appended to `log`, when nothing changed (no such container, files still open, not enough
  // space, cancelled, failed).
  bool CompactContainer(const std::string& fileName, bool changePassword,
                        const std::string& newPassword,
                        const std::function<void(double percentDone, bool& cancel)>& progress,
                        std::string& log);

 private:
  struct Handle {
    std::string key;  // lower-cased
    int storeMode;
    bool inMemory;  // a container read into memory
    std::unique_ptr<TAbstractPlainFileSystem> fileSystem;
  };
  Handle* Find(const std::string& lowerKey, int storeMode, bool inMemory);
  std::unique_ptr<TAbstractPlainFileSystem> OpenContainer(const std::string& fileName,
                                                          const std::string& password,
                                                          bool inMemory);

  std::recursive_mutex lock_;
  std::vector<Handle> handles_;
};

}  // namespace ll
