/*
 * Implements the archive's byte streams: little-endian integer helpers shared by every stream, a
 * POSIX file stream that routes reads and writes through one buffer, and a growable memory stream.
 * The file stream's buffer holds either pending writes (writing_) or read-ahead bytes (bufLen_,
 * bufPos_). Each switch between the two first flushes the buffer or rewinds the descriptor, so
 * filePos_ keeps tracking the descriptor's real offset. Position derives the logical offset from
 * filePos_ and the buffer state.
 */
#include "archive/archive_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/dos_date.h"

namespace ll::archive {

namespace {
constexpr size_t kFileBufferSize = 64 * 1024;
// Reads at least this large go straight to the caller: a file being stored is read chunk by
// chunk as it is at that moment, with no copy through the buffer.
constexpr size_t kDirectReadSize = 16 * 1024;
}

void TStream::ReadExact(void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  // Read may return fewer bytes than asked, so this loops. A return of 0 means the data ended, and
  // that raises rather than looping forever.
  while (count > 0) {
    size_t got = Read(out, count);
    if (got == 0) throw EStreamError("Stream read error");
    out += got;
    count -= got;
  }
}

int32_t TStream::ReadInt32() {
  unsigned char b[4];
  ReadExact(b, 4);
  // The bytes are assembled low byte first: 01 02 00 00 gives 0x0201 = 513. The cast back to
  // signed keeps negative values, such as stored-chunk sizes, in two's complement.
  uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return static_cast<int32_t>(v);
}

void TStream::WriteInt32(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  Write(b, 4);
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& path, Mode mode) : path_(path) {
  // O_CLOEXEC keeps the descriptor out of child processes started later.
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case Mode::Append: flags |= O_WRONLY; break;
  }
  // The open is retried when a signal interrupts it.
  do {
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw EStreamError("Cannot open file " + path + ": " + std::strerror(errno));
  struct stat st;
  // A directory can be opened read-only, so it is rejected here through fstat.
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EStreamError("Cannot open file " + path);
  }
  // Append opens without O_APPEND. The offset is moved to the end once, and filePos_ takes that
  // offset so Position reports it.
  if (mode == Mode::Append) {
    filePos_ = ::lseek(fd_, 0, SEEK_END);
    if (filePos_ < 0) {
      ::close(fd_);
      fd_ = -1;
      throw EStreamError("Cannot open file " + path);
    }
  }
  buf_.resize(kFileBufferSize);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) {
    try {
      Flush();
    } catch (...) {
      // Writers call Close(), which reports a failing write; a stream destroyed without it is
      // being abandoned after another failure, whose error is the one that reaches the user.
    }
    ::close(fd_);
  }
}

// Called before switching from reading to writing. Without it, a write would land after the
// read-ahead bytes that were never consumed. For example, with 100 bytes buffered, 40 of them
// consumed and filePos_ at 1100, the descriptor is moved back to 1040.
void TFileStream::DropReadBuffer() {
  if (!writing_ && bufPos_ < bufLen_) {
    // The descriptor is ahead of the logical position by the unread bytes.
    filePos_ = ::lseek(fd_, filePos_ - static_cast<int64_t>(bufLen_ - bufPos_), SEEK_SET);
  }
  if (!writing_) bufLen_ = bufPos_ = 0;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  if (fd_ < 0) throw EStreamError("Stream read error");
  // Pending writes are flushed first, so this read sees them and the buffer can be reused for
  // read-ahead.
  if (writing_) {
    Flush();
  }
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  if (bufPos_ < bufLen_) {
    size_t n = std::min(count, bufLen_ - bufPos_);
    std::memcpy(out, buf_.data() + bufPos_, n);
    bufPos_ += n;
    done = n;
    if (done == count) return done;
  }
  bufLen_ = bufPos_ = 0;
  size_t want = count - done;
  // Requests of 16 KiB or more are read straight into the caller's memory. Smaller ones fill the
  // 64 KiB buffer and hand out part of it.
  bool direct = want >= kDirectReadSize;
  unsigned char* target = direct ? out + done : buf_.data();
  size_t cap = direct ? want : buf_.size();
  ssize_t got;
  do {
    // This is one read call, so the caller may get fewer bytes than asked. A got of 0 returns
    // done, which is 0 only at end of file.
    got = ::read(fd_, target, cap);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw EStreamError("Stream read error");
  filePos_ += got;
  if (target == buf_.data()) {
    bufLen_ = static_cast<size_t>(got);
    size_t n = std::min(want, bufLen_);
    std::memcpy(out + done, buf_.data(), n);
    bufPos_ = n;
    return done + n;
  }
  return done + static_cast<size_t>(got);
}

void TFileStream::Write(const void* buffer, size_t count) {
  if (fd_ < 0) throw EStreamError("Stream write error");
  // Leaving read mode rewinds the descriptor over any unread read-ahead before the buffer starts
  // taking write data.
  if (!writing_) {
    DropReadBuffer();
    writing_ = true;
    bufLen_ = 0;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  // Small writes that still fit accumulate in the buffer.
  if (bufLen_ + count <= buf_.size()) {
    std::memcpy(buf_.data() + bufLen_, in, count);
    bufLen_ += count;
    return;
  }
  Flush();
  // Flush cleared writing_. It is set again because the buffer is about to hold write data, or
  // because a direct write follows.
  writing_ = true;
  // A write of at least the buffer's size goes straight to the descriptor after the flush. A
  // smaller one starts a fresh buffer.
  if (count >= buf_.size()) {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::write(fd_, in + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      // A write that reports 0 bytes counts as a failure, so the loop cannot spin forever.
      if (n <= 0) throw EStreamError("Stream write error");
      done += static_cast<size_t>(n);
      filePos_ += n;
    }
    return;
  }
  std::memcpy(buf_.data(), in, count);
  bufLen_ = count;
}

void TFileStream::Flush() {
  if (fd_ < 0 || !writing_) return;
  size_t done = 0;
  while (done < bufLen_) {
    ssize_t n = ::write(fd_, buf_.data() + done, bufLen_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Keep the unwritten tail so a later Flush does not write bytes twice.
      std::memmove(buf_.data(), buf_.data() + done, bufLen_ - done);
      bufLen_ -= done;
      throw EStreamError("Stream write error");
    }
    done += static_cast<size_t>(n);
    filePos_ += n;
  }
  bufLen_ = 0;
  writing_ = false;
}

// While writing, the logical position is ahead of the descriptor by the pending bytes. While
// reading, it is behind it by the unread bytes: with filePos_ 1100, bufLen_ 100 and bufPos_ 40,
// the result is 1040.
int64_t TFileStream::Position() {
  if (writing_) return filePos_ + static_cast<int64_t>(bufLen_);
  return filePos_ - static_cast<int64_t>(bufLen_ - bufPos_);
}

int64_t TFileStream::Size() {
  // The flush lets fstat count the pending writes in the size.
  Flush();
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) throw EStreamError("Stream read error");
  return st.st_size;
}

void TFileStream::Seek(int64_t position) {
  if (fd_ < 0 || position < 0) throw EStreamError("Stream seek error");
  Flush();
  // After Flush, only read-ahead can remain. Its bytes cover filePos_ - bufLen_ up to filePos_, so
  // a target inside that range only moves bufPos_.
  if (!writing_ && bufLen_ > 0) {
    // A seek inside the read buffer keeps it.
    int64_t bufStart = filePos_ - static_cast<int64_t>(bufLen_);
    if (position >= bufStart && position <= filePos_) {
      bufPos_ = static_cast<size_t>(position - bufStart);
      return;
    }
  }
  bufLen_ = bufPos_ = 0;
  off_t r = ::lseek(fd_, position, SEEK_SET);
  if (r < 0) throw EStreamError("Stream seek error");
  filePos_ = r;
}

void TFileStream::SetFileDate(int32_t packedDate) {
  Flush();
  time_t t;
  // A closed stream, or a date that DosDateToTime rejects, leaves the file times unchanged. The
  // result of futimens is ignored.
  if (fd_ < 0 || !DosDateToTime(packedDate, &t)) return;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = t;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::futimens(fd_, times);
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  // If the flush fails, the descriptor is still closed and fd_ is reset, so the destructor does
  // not retry, and then the error propagates.
  try {
    Flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  // close itself can report a deferred write failure, which is raised as a write error.
  int r = ::close(fd_);
  fd_ = -1;
  if (r != 0) throw EStreamError("Stream write error");
}

// ---- TMemoryStream ----

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // Reading at or past the end returns 0, the end-of-data signal.
  if (pos_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  // Writing past the end grows the data. After a seek beyond the end, the gap that resize creates
  // is zero-filled.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
}

void TMemoryStream::Seek(int64_t position) {
  if (position < 0) throw EStreamError("Stream seek error");
  // Any non-negative position is accepted, even one past the end; Read then returns 0.
  pos_ = static_cast<size_t>(position);
}

}  // namespace ll::archive
