// The container (`TTarnSingleFileSystem`): one file holding a whole database as internal files
// and directories, with its own page allocation, directory, per-file page maps, checksums and
// optional encryption (docs/formats/container.md).
//
// Internal file names are paths separated by "\" or "/", compared ignoring case; a name longer
// than 260 characters is stored (and looked up) as its first 259. Maps and directory pages are
// written as soon as they change, so the file is consistent after every completed operation.
// Errors are raised as ll::Exception with the engine's texts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/container_format.h"
#include "engine/container/dir_manager.h"
#include "engine/container/file_map_manager.h"
#include "engine/container/free_space_manager.h"
#include "engine/container/page_file_manager.h"
#include "engine/container/physical_file.h"
#include "engine/container/plain_file_system.h"
#include "engine/container/pfs_manager.h"

namespace ll {

struct TTarnFSSearchRec {
  std::string name;  // without path
  int64_t size = 0;
  uint32_t attributes = 0;
  bool isDirectory = false;
  int64_t creationTime = 0, writeTime = 0, accessTime = 0;
};

// Percent done (0..100) and a flag the handler sets to cancel.
using TTarnFSProgress = std::function<void(double percentDone, bool& cancel)>;

// Asked for the password of an internal file with its own password when none or a wrong one
// was given; returns false to give up (the open then fails).
using TTarnFSPasswordHandler = std::function<bool(const std::string& fileName, std::string& password)>;

// Page and extent size of a database file mode.
void PageGeometry(TDatabaseFileMode mode, uint32_t& pageSize, uint32_t& extentSize);

class TTarnSingleFileSystem {
 public:
  explicit TTarnSingleFileSystem(TContainerVolume& volume = DefaultVolume());
  ~TTarnSingleFileSystem();
  TTarnSingleFileSystem(const TTarnSingleFileSystem&) = delete;
  TTarnSingleFileSystem& operator=(const TTarnSingleFileSystem&) = delete;

  // Creates a new empty container (replacing any file of that name, unless `exclusive`: then the
  // file must not exist and is never made through a symbolic link) and leaves it open.
  void Create(const std::string& fileName, uint32_t pageSize, uint32_t extentSize,
              const std::string& password,
              int64_t maxPartSize = part_header::kDefaultMaxPartSize, bool exclusive = false);
  void Create(const std::string& fileName, TDatabaseFileMode mode, const std::string& password);
  // Opens an existing container; read-only when asked or when the file cannot be written.
  void Open(const std::string& fileName, const std::string& password, bool readOnly = false);
  // Closes the container and every internal file still open in it.
  void Close();

  bool IsOpen() const { return open_; }
  bool ReadOnly() const { return pages_.ReadOnly(); }
  bool Encrypted() const { return pages_.Encrypted(); }
  const std::string& FileName() const { return fileName_; }
  uint32_t PageSize() const { return pages_.PageSize(); }
  uint32_t ExtentSize() const { return pages_.ExtentSize(); }
  TContainerVolume& Volume() { return volume_; }

  // Internal files, by handle. FileCreate replaces an existing file; with `password` the file
  // gets its own password and data key. FileOpen raises for a missing file or a wrong password.
  int FileCreate(const std::string& path, const std::string& password = {});
  int FileOpen(const std::string& path, const std::string& password = {});
  // Installs the handler FileOpen asks, again and again, until a file's own password fits.
  void SetPasswordHandler(TTarnFSPasswordHandler handler) { passwordHandler_ = std::move(handler); }
  void FileClose(int handle);
  int64_t FileRead(int handle, void* buffer, int64_t count);
  int64_t FileWrite(int handle, const void* buffer, int64_t count);
  int64_t FileSeek(int handle, int64_t offset, TSeekOrigin origin);
  int64_t FileSize(int handle);
  void FileSetSize(int handle, int64_t size);
  bool IsFileOpen(const std::string& path);

  bool FileExists(const std::string& path);
  bool DirectoryExists(const std::string& path);
  // Sizes by name, -1 when missing.
  int64_t FileSizeByName(const std::string& path);
  // False when the file is missing or open.
  bool DeleteFile(const std::string& path);
  // False when the source is missing or open, or the target exists. Moves between directories.
  bool RenameFile(const std::string& oldPath, const std::string& newPath);
  // Creates one directory (its parent must exist); false when it exists or cannot be made.
  bool CreateDir(const std::string& path);
  // Removes an empty directory.
  bool RemoveDir(const std::string& path);
  // Creates the directory and every missing parent; raises
  // "TDIRManager.ForceDirectories - ForceDirectories error!" when that fails.
  void ForceDirectories(const std::string& path);

  // Wildcard search ("*", "?", "*.*" everything) over one directory, e.g. "Tables\*.dat".
  // FindFirst returns a search handle (>= 0) and fills `rec`, or -1 when nothing matches.
  int FindFirst(const std::string& pattern, TTarnFSSearchRec& rec);
  bool FindNext(int search, TTarnFSSearchRec& rec);
  void FindClose(int search);

  // Every live file (not directory) with its full path ("\"-separated) and size, in entry order.
  std::vector<std::pair<std::string, int64_t>> ListFiles();

  // Free bytes on the volume holding the container (-1 unknown) and bytes the container uses.
  int64_t FreeDiskSpace();
  int64_t UsedSize();

  // Rewrites the container without free space; with `changePassword` under `newPassword`
  // (empty: no password). Returns false, with the reason appended to `log`, when it did not
  // happen (not enough space, cancelled, failed); the original is then unchanged.
  bool Compact(bool changePassword, const std::string& newPassword, const TTarnFSProgress& progress,
               std::string& log);

  // Layers, for checks and tools.
  TPageFileManager& Pages() { return pages_; }
  TFreeSpaceManager& Space() { return space_; }
  TDIRManager& Directory() { return dir_; }
  TUserFilePageMapManager& Maps() { return maps_; }
  // The full path of entry `index`.
  std::string EntryPath(int index);
  // The key of the data pages of entry `index` when it is readable without asking (container
  // key or none); nullptr for a file with its own password or an unencrypted container.
  const TTarnKey* EntryKey(int index) const;

 private:
  struct OpenFile {
    int entry = -1;
    int64_t position = 0;
    std::shared_ptr<const TTarnKey> key;  // data page key, nullptr when plain
    std::string path;
  };
  struct Search {
    std::vector<TTarnFSSearchRec> found;
    size_t next = 0;
  };

  void CheckOpen() const;
  void CheckWritable() const;
  void LoadStructures();
  // Resolves a path to (parent entry, last name); false when a directory on the way is missing.
  bool SplitPath(const std::string& path, int& parent, std::string& name);
  int FindEntry(const std::string& path);
  OpenFile& Handle(int handle);
  void WriteRange(OpenFile& file, int64_t position, const uint8_t* data, int64_t count);
  void ReadDataPage(uint32_t pageNo, const TTarnKey* key, uint8_t* page);
  void Truncate(OpenFile& file, int64_t size);
  bool CopyInto(TTarnSingleFileSystem& target, const std::string& newKeyText, int index,
                std::vector<int>& newIndex, std::string& log);

  TContainerVolume& volume_;
  TPageFileManager pages_;
  TFreeSpaceManager space_;
  TDIRManager dir_;
  TUserFilePageMapManager maps_;
  std::string fileName_;
  std::string password_;  // to reopen after compaction
  TTarnFSPasswordHandler passwordHandler_;
  bool open_ = false;
  int nextHandle_ = 1;
  std::map<int, OpenFile> files_;
  std::map<int, Search> searches_;
  std::vector<uint8_t> scratch_;  // one page
  // Runs of consecutive pages move in one transfer of up to this many pages.
  static constexpr uint32_t kBatchPages = 256;
  std::vector<uint8_t> batch_;
};

}  // namespace ll
