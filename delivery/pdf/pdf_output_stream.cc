/*
 * Implements the two save targets. A memory stream grows a string and can overwrite in place after
 * a seek. A file stream gathers small writes in a 64 KiB buffer, records the file offset where
 * that buffer starts, and flushes before any seek, truncate or close, so the file and the position
 * agree. Failing C file calls become ll::Exception carrying the file name and the errno text.
 */
#include "delivery/pdf/pdf_output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/core/exceptions.h"

namespace ll::pdf {

namespace {
constexpr size_t kFileBufferSize = 1 << 16;
}  // namespace

void TPdfMemoryStream::Write(const char* data, size_t size) {
  // Appending at the end is the usual case. After SetPosition moves back, bytes are overwritten,
  // and the string grows only when a write runs past its end.
  if (position_ == data_.size()) {
    data_.append(data, size);
  } else {
    if (position_ + size > data_.size()) data_.resize(position_ + size);
    std::memcpy(&data_[position_], data, size);
  }
  position_ += size;
}

void TPdfMemoryStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  // Seeking past the end pads the string with zero bytes.
  if (static_cast<size_t>(position) > data_.size()) data_.resize(static_cast<size_t>(position));
  position_ = static_cast<size_t>(position);
}

TPdfFileStream::TPdfFileStream(const std::string& fileName) : fileName_(fileName) {
  file_ = std::fopen(fileName.c_str(), "wb+");
  if (file_ == nullptr) Fail("Cannot create file");
  buffer_.reserve(kFileBufferSize);
}

TPdfFileStream::~TPdfFileStream() {
  if (file_ != nullptr) {
    try {
      Flush();
    } catch (...) {
      // Only a stream left without Close() gets here: the document writer closes its stream
      // and reports a failing write there, so a destructor's flush only follows another failure
      // whose error is already on its way.
    }
    std::fclose(file_);
  }
}

void TPdfFileStream::Fail(const char* what) const {
  throw ll::Exception(std::string(what) + " \"" + fileName_ + "\". " + std::strerror(errno));
}

void TPdfFileStream::Write(const char* data, size_t size) {
  // A write that fits is only buffered. Otherwise the buffer is flushed first, which keeps the
  // bytes in order. A write of 64 KiB or more then goes straight to the file, while a smaller one
  // starts the emptied buffer: 60000 buffered plus 10000 new exceeds 65536, so 60000 are written
  // and 10000 buffered.
  if (buffer_.size() + size > kFileBufferSize) {
    Flush();
    if (size >= kFileBufferSize) {
      if (std::fwrite(data, 1, size, file_) != size) Fail("Cannot write file");
      position_ += static_cast<int64_t>(size);
      return;
    }
  }
  buffer_.append(data, size);
}

void TPdfFileStream::Flush() {
  if (file_ == nullptr) return;
  if (!buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      Fail("Cannot write file");
    }
    position_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }
  // Flushing the C library's own buffer makes a failing write show up here rather than later at
  // close.
  if (std::fflush(file_) != 0) Fail("Cannot write file");
}

void TPdfFileStream::SetPosition(int64_t position) {
  Flush();
  if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) Fail("Cannot seek in file");
  position_ = position;
}

void TPdfFileStream::Truncate() {
  Flush();
  // After Flush the buffer is empty, so position_ equals Position() and the file is cut at the
  // logical position.
  if (::ftruncate(fileno(file_), static_cast<off_t>(position_)) != 0) Fail("Cannot write file");
}

void TPdfFileStream::Close() {
  if (file_ == nullptr) return;
  Flush();
  // file_ is cleared before fclose, so the destructor cannot close the file a second time even
  // when fclose fails and this throws.
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail("Cannot write file");
}

}  // namespace ll::pdf
