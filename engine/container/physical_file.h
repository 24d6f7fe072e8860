// The operating-system services a container needs, behind small interfaces so tests can put a
// memory-backed or fault-injecting layer underneath: positioned reads and writes of one file, and
// the volume operations (open, exists, rename, remove, free space, clock) around it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ll {

class TPhysicalFile {
 public:
  virtual ~TPhysicalFile() = default;
  // Read or write up to `count` bytes at `offset`; return the bytes transferred (short at end of
  // file or on failure; -1 on an error).
  virtual int64_t ReadAt(int64_t offset, void* buffer, int64_t count) = 0;
  virtual int64_t WriteAt(int64_t offset, const void* buffer, int64_t count) = 0;
  virtual int64_t Size() = 0;
  virtual bool Truncate(int64_t size) = 0;
  virtual bool Flush() = 0;
};

// kCreateNew makes a file that must not exist yet (never through a symbolic link), readable and
// writable by its owner only.
enum class TPhysicalOpenMode { kCreate, kReadWrite, kReadOnly, kCreateNew };

class TContainerVolume {
 public:
  virtual ~TContainerVolume() = default;
  // Opens a file; nullptr with `error` holding the system's text on failure. kReadWrite denies
  // other writers: a file already held for writing fails with a "locked" text.
  virtual std::unique_ptr<TPhysicalFile> Open(const std::string& path, TPhysicalOpenMode mode,
                                              std::string& error) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Fails when `to` exists.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Bytes free on the volume holding `path`; -1 when unknown.
  virtual int64_t FreeSpace(const std::string& path) = 0;
  // True when the file carries the read-only attribute (no write permission).
  virtual bool IsReadOnly(const std::string& path) = 0;
  // The current time as a Windows file time (100 ns units since 1601-01-01 UTC).
  virtual int64_t NowFileTime() = 0;
  // True when files of this volume live in memory only.
  virtual bool InMemory() const { return false; }
  // True when containers on this volume keep a page journal (see page_file_manager.h): files
  // that outlive the process. A memory volume loses everything with the process anyway.
  virtual bool KeepsPageJournal() const { return !InMemory(); }
  // Gives `to` the permissions of `from` (nothing to do where files have none).
  virtual bool CopyPermissions(const std::string& from, const std::string& to) { return true; }
  // Removes a file left behind by a writer that is gone. True when nothing is left at `path`;
  // false when something is there that is not a plain file, or a file still held by a writer.
  virtual bool RemoveStale(const std::string& path) { return !Exists(path) || Remove(path); }
};

// Disk files through POSIX calls; names are resolved ignoring case.
class TPosixVolume : public TContainerVolume {
 public:
  std::unique_ptr<TPhysicalFile> Open(const std::string& path, TPhysicalOpenMode mode,
                                      std::string& error) override;
  bool Exists(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  int64_t FreeSpace(const std::string& path) override;
  bool IsReadOnly(const std::string& path) override;
  int64_t NowFileTime() override;
  bool CopyPermissions(const std::string& from, const std::string& to) override;
  bool RemoveStale(const std::string& path) override;
};

TContainerVolume& DefaultVolume();

// Files kept as byte vectors, keyed by lower-cased name. Nothing reaches the disk.
class TMemoryVolume : public TContainerVolume {
 public:
  std::unique_ptr<TPhysicalFile> Open(const std::string& path, TPhysicalOpenMode mode,
                                      std::string& error) override;
  bool Exists(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  int64_t FreeSpace(const std::string& path) override { return -1; }
  bool IsReadOnly(const std::string& path) override { return false; }
  int64_t NowFileTime() override;
  bool InMemory() const override { return true; }

  // Direct access to a file's bytes (tests damage them; images are loaded into them).
  std::shared_ptr<std::vector<uint8_t>> Bytes(const std::string& path);
  void Put(const std::string& path, std::vector<uint8_t> bytes);

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files_;
};

// Windows file time of a Unix time in nanoseconds.
int64_t FileTimeFromUnixNanoseconds(int64_t nanoseconds);

}  // namespace ll
