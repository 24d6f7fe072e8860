// The physical layer of a container (`TTarnFSHugeFile`): the part header in front of the logical
// container, and the mapping of logical offsets to the file.
//
// Only one part file is used. Its header stores a fixed large maximum part size; a container
// that would grow past it fails with a clear error instead of adding a second part, and a file
// whose header names a next part is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/container/physical_file.h"

namespace ll {

class TTarnFSHugeFile {
 public:
  explicit TTarnFSHugeFile(TContainerVolume& volume) : volume_(volume) {}

  // Creates (replacing) the file with its part header. Raises "File part size is too small.
  // Minimal part size is 380" for a smaller maximum part size and the system's text when the
  // file cannot be created.
  // With `exclusive` the file must not exist yet and is never made through a symbolic link.
  void Create(const std::string& path, int64_t maxPartSize, bool exclusive = false);
  // Opens an existing container file: "File '<path>' not found" when missing, "File <path> has
  // corrupted header." when no part header followed by a container signature is found.
  // `readOnly` is set to true when the file can only be read.
  void Open(const std::string& path, bool& readOnly);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Positioned access to the logical container; they return false on a short transfer.
  bool Read(int64_t offset, void* buffer, int64_t count);
  // Reads up to `count` bytes; returns the bytes read (0 on failure).
  int64_t ReadSome(int64_t offset, void* buffer, int64_t count);
  bool Write(int64_t offset, const void* buffer, int64_t count);
  // Bytes of the logical container present in the file.
  int64_t Size();
  // Cuts or extends the logical container.
  bool SetSize(int64_t size);
  bool Flush();
  // The largest logical size the part can hold.
  int64_t Room() const { return maxPartSize_ - start_ - static_cast<int64_t>(kPartHeader); }
  int64_t MaxPartSize() const { return maxPartSize_; }
  // Physical bytes of the file.
  int64_t PhysicalSize();

 private:
  static constexpr size_t kPartHeader = 280;
  TContainerVolume& volume_;
  std::unique_ptr<TPhysicalFile> file_;
  int64_t start_ = 0;  // offset of the part signature in the file
  int64_t maxPartSize_ = 0;
};

}  // namespace ll
