// The folder store: each file is an ordinary disk file in one folder, found ignoring case.
//
// `TTemporaryPlainFileSystem` keeps its files in a private temporary folder; its files stay open
// until deleted (closing is ignored, opening again returns the same object at position 0), and
// the folder with everything in it is removed when the file system goes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"

namespace ll {

// An ordinary disk file opened through POSIX calls.
class TDiskFile : public TAbstractFile {
 public:
  // Opens or creates `path`; raises "Cannot create file \"<path>" / "Cannot open file \"<path>"
  // followed by the system error text. `exclusive` takes an exclusive advisory lock.
  TDiskFile(const std::string& name, const std::string& path, bool create, bool exclusive,
            bool readOnly);
  ~TDiskFile() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;
  void Flush() override;
  // The system's page: its cache keeps files in pages of this size.
  int64_t BlockSize() const override { return 4096; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  int64_t position_ = 0;
};

class TDiskPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  explicit TDiskPlainFileSystem(std::string folder);
  ~TDiskPlainFileSystem() override;

  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                          bool readOnly) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  bool FileExists(const std::string& name) override;
  void FindFiles(const std::string& mask, std::vector<std::string>& list) override;

  const std::string& Folder() const { return folder_; }

 protected:
  // The real path of `name` in the folder, resolved ignoring case.
  std::string PathOf(const std::string& name) const;
  TDiskFile* FindOpen(const std::string& path) const;

  std::string folder_;
  std::map<TAbstractFile*, std::unique_ptr<TDiskFile>> open_;
};

class TTemporaryPlainFileSystem : public TDiskPlainFileSystem {
 public:
  TTemporaryPlainFileSystem();  // makes a new private folder under the system's temporary folder
  ~TTemporaryPlainFileSystem() override;

  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                          bool readOnly) override;
  void CloseFile(TAbstractFile* file) override;  // ignored: files stay open until deleted
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
};

}  // namespace ll
