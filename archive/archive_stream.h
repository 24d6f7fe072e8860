// The byte streams the archive component reads and writes: an abstract stream, a buffered
// POSIX file stream and a memory stream (for ":STREAM" archives and the file list).
//
// Failures raise EStreamError; the component turns them into its error codes. Memory held by a
// stream is bounded by its fixed buffer (file streams) or by what was written into it (memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/exceptions.h"

namespace ll::archive {

class EStreamError : public ll::Exception {
 public:
  using ll::Exception::Exception;
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to `count` bytes; returns how many were read, 0 only at the end of the data.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all `count` bytes or raises.
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
  virtual void Seek(int64_t position) = 0;

  // Reads exactly `count` bytes or raises (a short read means the data ended early).
  void ReadExact(void* buffer, size_t count);
  int32_t ReadInt32();
  void WriteInt32(int32_t value);
};

// A file opened through its real path. Reads and writes go through one 64 KiB buffer; large
// transfers bypass it.
class TFileStream : public TStream {
 public:
  enum class Mode { Read, Create, CreateNew, Append };
  // Opens `path` (used as given). Create replaces an existing file, CreateNew fails when one
  // exists. Raises EStreamError when the file cannot be opened.
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Position() override;
  int64_t Size() override;
  void Seek(int64_t position) override;

  // Writes out buffered bytes.
  void Flush();
  // Sets the file's modification time (and access time) to a packed file date.
  void SetFileDate(int32_t packedDate);
  // Flushes and closes; raises when the pending bytes cannot be written.
  void Close();
  const std::string& Path() const { return path_; }
  int Handle() const { return fd_; }

 private:
  void DropReadBuffer();
  std::string path_;
  int fd_ = -1;
  int64_t filePos_ = 0;            // the descriptor's position
  std::vector<unsigned char> buf_;
  size_t bufLen_ = 0;              // bytes in buf_
  size_t bufPos_ = 0;              // read position in buf_ (read mode)
  bool writing_ = false;           // buf_ holds pending writes
};

// A growable in-memory stream.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<unsigned char> data) : data_(std::move(data)) {}
  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Position() override { return static_cast<int64_t>(pos_); }
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void Seek(int64_t position) override;
  const std::vector<unsigned char>& Data() const { return data_; }
  void Clear() { data_.clear(); pos_ = 0; }

 private:
  std::vector<unsigned char> data_;
  size_t pos_ = 0;
};

}  // namespace ll::archive
