// The byte streams a document is saved to. Saving needs to read the position (for the
// cross-reference offsets) and to start again at position 0; afterwards the stream is cut at the
// end of what was written, so a file that held a longer document before carries nothing stale.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ll::pdf {

class TPdfOutputStream {
 public:
  virtual ~TPdfOutputStream() = default;
  virtual void Write(const char* data, size_t size) = 0;
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  // Drops everything after the current position.
  virtual void Truncate() = 0;
  // Pushes buffered bytes to their destination; failures raise ll::Exception.
  virtual void Flush() {}
};

// A stream in memory; Data() is the written file.
class TPdfMemoryStream : public TPdfOutputStream {
 public:
  using TPdfOutputStream::Write;
  void Write(const char* data, size_t size) override;
  int64_t Position() const override { return static_cast<int64_t>(position_); }
  void SetPosition(int64_t position) override;
  void Truncate() override { data_.resize(position_); }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  size_t position_ = 0;
};

// A file opened for writing (created or emptied). Write errors raise ll::Exception with the file
// name, so a full disk never passes as a successful save.
class TPdfFileStream : public TPdfOutputStream {
 public:
  explicit TPdfFileStream(const std::string& fileName);
  ~TPdfFileStream() override;
  TPdfFileStream(const TPdfFileStream&) = delete;
  TPdfFileStream& operator=(const TPdfFileStream&) = delete;

  using TPdfOutputStream::Write;
  void Write(const char* data, size_t size) override;
  int64_t Position() const override { return position_ + static_cast<int64_t>(buffer_.size()); }
  void SetPosition(int64_t position) override;
  void Truncate() override;
  void Flush() override;
  // Flushes and closes; reports a failure that the destructor would have to swallow.
  void Close();

 private:
  void Fail(const char* what) const;

  std::string fileName_;
  std::FILE* file_ = nullptr;
  int64_t position_ = 0;  // file position where buffer_ starts
  std::string buffer_;
};

}  // namespace ll::pdf
