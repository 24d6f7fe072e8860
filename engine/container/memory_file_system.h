// The memory store: named memory streams that never reach the disk.
//
// A memory file that does not exist cannot be opened, only created ("TMemoryFile.Open - File
// cannot be open, only creation is available."). Deleting a file removes its stream; an object
// still open on it keeps its bytes until closed. The streams live as long as the file system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"

namespace ll {

inline constexpr const char* kMemoryOpenError =
    "TMemoryFile.Open - File cannot be open, only creation is available.";

// The bytes of one memory file, shared by the file system and the open file object.
struct TMemoryStream {
  std::vector<uint8_t> bytes;
};

class TMemoryFile : public TAbstractFile {
 public:
  TMemoryFile(std::string name, std::shared_ptr<TMemoryStream> stream, bool readOnly);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;
  void Reserve(int64_t size) override;

 private:
  std::shared_ptr<TMemoryStream> stream_;
  bool readOnly_;
  int64_t position_ = 0;
};

class TMemoryPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  TMemoryPlainFileSystem() = default;
  ~TMemoryPlainFileSystem() override;

  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive,
                          bool readOnly) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  bool FileExists(const std::string& name) override;
  void FindFiles(const std::string& mask, std::vector<std::string>& list) override;

 private:
  struct Entry {
    std::string name;  // as created
    std::shared_ptr<TMemoryStream> stream;
  };
  std::map<std::string, Entry> files_;  // by lower-cased name
  std::map<TAbstractFile*, std::unique_ptr<TAbstractFile>> open_;
};

// Lower-cases ASCII letters; file names are keyed this way.
std::string LowerName(const std::string& name);

}  // namespace ll
