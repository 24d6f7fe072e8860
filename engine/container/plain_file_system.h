// The small file-system interface every table file goes through.
//
// A plain file system holds named files (".dat", ".idx", ".bif", ".bdf" of each table) in one
// place: a folder on disk, a temporary folder, memory, or a container file. One object exists per
// database key and store mode; `TPFSManager` hands them out. File names are compared without
// regard to letter case.
//
// Ownership: `OpenFile` returns a file object owned by the file system; `CloseFile` closes and
// frees it. Destroying a file system closes every file still open in it.
//
// Errors are raised as `ll::Exception` with fixed texts:
//  - a file already open in a folder store: "TDiskPlainFileSystem.OpenFile - File \"<name>\" is
//    already open." (container: "TTarnFSPlainFileSystem.OpenFile - ...", memory:
//    "TMemoryPlainFileSystem.OpenFile - ...");
//  - opening a memory file that does not exist: "TMemoryFile.Open - File cannot be open, only
//    creation is available.";
//  - short reads and writes through ReadBuffer/WriteBuffer: "TAbstractFile.ReadBuffer - Stream
//    read error" and "TAbstractFile.WriteBuffer - Stream write error";
//  - a disk file that cannot be created or opened: "Cannot create file \"<name>" or "Cannot open
//    file \"<name>" followed by the system error text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ll {

// The store modes; their numbers appear in messages and select the file-system kind.
enum class TStoreMode : int {
  smFolder = 1,      // files of a folder on disk
  smSingleFile = 2,  // internal files of one container file
  smMemory = 3,      // memory streams, never written to disk
  smTemporary = 4,   // files of a temporary folder, deleted when the file system goes
};

enum class TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

inline constexpr const char* kReadBufferError = "TAbstractFile.ReadBuffer - Stream read error";
inline constexpr const char* kWriteBufferError = "TAbstractFile.WriteBuffer - Stream write error";

// One open file. Positions and sizes are in bytes; reading past the end yields fewer bytes.
class TAbstractFile {
 public:
  explicit TAbstractFile(std::string name) : name_(std::move(name)) {}
  virtual ~TAbstractFile() = default;
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  // The name the file was opened under.
  const std::string& FileName() const { return name_; }

  // Reads up to `count` bytes at the position and advances it; returns the bytes read.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes `count` bytes at the position (growing the file) and advances it; returns the bytes
  // written, fewer (usually 0) when the file cannot take them (read-only, device error).
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position. A position past the end is allowed; a write
  // there fills the gap with zeros. A negative result raises an error.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;
  // Truncates or extends (with zeros) the file; the position is kept.
  virtual void SetSize(int64_t newSize) = 0;
  // Pushes buffered bytes to the store.
  virtual void Flush() {}
  // A hint that the file is about to grow to `size` bytes: a file held in memory makes its room
  // at once instead of growing piece by piece. Changes nothing that can be read.
  virtual void Reserve(int64_t size) { (void)size; }
  // The block size of the store beneath: a write covering only part of such a block may make
  // the store read the rest first (a disk file whose system copy has left memory). 0 when
  // partial writes cost nothing extra (memory, a container's own pages).
  virtual int64_t BlockSize() const { return 0; }

  // Reads exactly `count` bytes or raises kReadBufferError.
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly `count` bytes or raises kWriteBufferError.
  void WriteBuffer(const void* buffer, int64_t count);
  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

 private:
  std::string name_;
};

class TAbstractPlainFileSystem {
 public:
  virtual ~TAbstractPlainFileSystem() = default;
  TAbstractPlainFileSystem() = default;
  TAbstractPlainFileSystem(const TAbstractPlainFileSystem&) = delete;
  TAbstractPlainFileSystem& operator=(const TAbstractPlainFileSystem&) = delete;

  // Opens the named file, or with `create` creates it (replacing an existing one with an empty
  // file). `exclusive` denies other processes access where the store supports it; `readOnly`
  // opens without write access (writes then fail). Raises the texts listed above.
  virtual TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                                  bool readOnly) = 0;
  // Closes and frees a file object returned by OpenFile; nullptr is ignored.
  virtual void CloseFile(TAbstractFile* file) = 0;
  // These return false when the file does not exist or the store refuses the change (a
  // target name that exists already, a file still open).
  virtual bool DeleteFile(const std::string& name) = 0;
  virtual bool RenameFile(const std::string& oldName, const std::string& newName) = 0;
  virtual bool FileExists(const std::string& name) = 0;
  // Appends to `list` the names, without extension and each once, of the files in the root that
  // match `mask` ("*" any run, "?" any one character, "*.*" everything), ignoring case. Names
  // already in `list` are not added again.
  virtual void FindFiles(const std::string& mask, std::vector<std::string>& list) = 0;
};

}  // namespace ll
