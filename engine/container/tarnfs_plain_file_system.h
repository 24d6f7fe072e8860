// A container seen as a plain file system (`TTarnFSPlainFileSystem`), each internal file as a
// file object (`TTarnFSFile`). A container kept in memory owns the memory volume it lives on.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/physical_file.h"
#include "engine/container/plain_file_system.h"
#include "engine/container/single_file_system.h"

namespace ll {

class TTarnFSFile : public TAbstractFile {
 public:
  TTarnFSFile(std::string name, TTarnSingleFileSystem& container, int handle, bool readOnly);
  ~TTarnFSFile() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;
  void Flush() override;

 private:
  TTarnSingleFileSystem& container_;
  int handle_;
  bool readOnly_;
};

class TTarnFSPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  // Takes an open container (and, for a container in memory, the volume holding it).
  TTarnFSPlainFileSystem(std::unique_ptr<TTarnSingleFileSystem> container,
                         std::unique_ptr<TContainerVolume> ownedVolume = nullptr);
  ~TTarnFSPlainFileSystem() override;

  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                          bool readOnly) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  bool FileExists(const std::string& name) override;
  void FindFiles(const std::string& mask, std::vector<std::string>& list) override;

  TTarnSingleFileSystem& Container() { return *container_; }
  bool HasOpenFiles() const { return !open_.empty(); }

 private:
  std::unique_ptr<TContainerVolume> ownedVolume_;  // declared first: destroyed last
  std::unique_ptr<TTarnSingleFileSystem> container_;
  std::map<TAbstractFile*, std::unique_ptr<TTarnFSFile>> open_;
};

}  // namespace ll
