/*
 * Implements the volume interfaces twice: disk files reached through POSIX calls with names
 * resolved ignoring case, and an in-memory map of shared byte vectors. TPosixVolume::Open turns
 * the open mode into flags, takes an exclusive non-blocking flock for every writable mode before
 * it truncates anything, and wraps the descriptor in TPosixFile, whose reads and writes loop until
 * the whole count has moved. TMemoryVolume keys files by lower-cased, separator-normalised path;
 * every handle shares its vector with the map, so writes show up in later opens and in Bytes.
 * Times are converted to Windows file time.
 */
#include "engine/container/physical_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/container/memory_file_system.h"
#include "framework/core/file_names.h"

namespace ll {

namespace {

// The file-time count of 1970-01-01 (seconds between 1601 and 1970, in 100 ns units).
constexpr int64_t kUnixEpochFileTime = 116444736000000000LL;

class TPosixFile : public TPhysicalFile {
 public:
  // Owns the descriptor; the destructor closes it.
  explicit TPosixFile(int fd) : fd_(fd) {}
  ~TPosixFile() override { ::close(fd_); }

  // Example: asking for 4096 bytes with 1000 left before end of file returns 1000. An error after
  // some bytes have moved returns that partial count, and -1 comes back only when nothing moved.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override {
    int64_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done,
                          static_cast<size_t>(count - done), offset + done);
      // A signal interrupting the call is retried rather than reported.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done > 0 ? done : -1;
      if (n == 0) break;
      done += n;
    }
    return done;
  }
  int64_t WriteAt(int64_t offset, const void* buffer, int64_t count) override {
    int64_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done,
                           static_cast<size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as failure, so the loop cannot spin forever.
      if (n <= 0) return done > 0 ? done : -1;
      done += n;
    }
    return done;
  }
  int64_t Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }
  bool Truncate(int64_t size) override { return ::ftruncate(fd_, size) == 0; }
  // fdatasync pushes the data, and any metadata needed to read them back, to the device.
  bool Flush() override { return ::fdatasync(fd_) == 0; }

 private:
  int fd_;
};

class TMemoryPhysicalFile : public TPhysicalFile {
 public:
  TMemoryPhysicalFile(std::shared_ptr<std::vector<uint8_t>> bytes, bool readOnly)
      : bytes_(std::move(bytes)), readOnly_(readOnly) {}
  // Example: with 100 bytes, offset 90 and count 20 copy 10 bytes; offset 100 returns 0 like end
  // of file.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override {
    int64_t size = static_cast<int64_t>(bytes_->size());
    if (offset < 0 || count < 0) return -1;
    if (offset >= size) return 0;
    int64_t n = std::min(count, size - offset);
    std::memcpy(buffer, bytes_->data() + offset, static_cast<size_t>(n));
    return n;
  }
  int64_t WriteAt(int64_t offset, const void* buffer, int64_t count) override {
    // The end offset is capped at 2^40 bytes. Writing past the end grows the vector with zeros, so
    // with 10 bytes stored, 5 bytes written at 20 give size 25 and zeros in bytes 10 to 19.
    if (readOnly_ || offset < 0 || count < 0 || offset + count > (int64_t{1} << 40)) return -1;
    if (offset + count > static_cast<int64_t>(bytes_->size()))
      bytes_->resize(static_cast<size_t>(offset + count));
    std::memcpy(bytes_->data() + offset, buffer, static_cast<size_t>(count));
    return count;
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_->size()); }
  bool Truncate(int64_t size) override {
    if (readOnly_ || size < 0 || size > (int64_t{1} << 40)) return false;
    bytes_->resize(static_cast<size_t>(size));
    return true;
  }
  bool Flush() override { return true; }

 private:
  std::shared_ptr<std::vector<uint8_t>> bytes_;
  bool readOnly_;
};

}  // namespace

int64_t FileTimeFromUnixNanoseconds(int64_t nanoseconds) {
  // Example: 0 ns gives 116444736000000000, and one second adds 10000000. The division truncates
  // toward zero, dropping anything under 100 ns.
  return kUnixEpochFileTime + nanoseconds / 100;
}

std::unique_ptr<TPhysicalFile> TPosixVolume::Open(const std::string& path, TPhysicalOpenMode mode,
                                                  std::string& error) {
  std::string real = ResolveFileName(path);
  int flags = O_CLOEXEC;
  switch (mode) {
    // O_CREAT without O_TRUNC: truncation waits until the lock below is held.
    case TPhysicalOpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
    case TPhysicalOpenMode::kReadWrite: flags |= O_RDWR; break;
    case TPhysicalOpenMode::kReadOnly: flags |= O_RDONLY; break;
    case TPhysicalOpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  // Permissions apply only when the file is created, and the process umask still reduces them.
  int fd = ::open(real.c_str(), flags, mode == TPhysicalOpenMode::kCreateNew ? 0600 : 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The lock comes before any change, so a file held by another writer is never cut.
  if (mode != TPhysicalOpenMode::kReadOnly && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = "The file is locked by another writer.";
    ::close(fd);
    return nullptr;
  }
  if (mode == TPhysicalOpenMode::kCreate && ::ftruncate(fd, 0) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TPosixFile>(fd);
}

bool TPosixVolume::CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(ResolveFileName(from).c_str(), &st) != 0) return false;
  // Copies the permission bits including setuid, setgid and sticky.
  return ::chmod(ResolveFileName(to).c_str(), st.st_mode & 07777) == 0;
}

bool TPosixVolume::RemoveStale(const std::string& path) {
  std::string real = ResolveFileName(path);
  struct stat st {};
  // lstat does not follow links, so a symbolic link fails the regular-file check; any lstat error
  // other than a missing file reports false.
  if (::lstat(real.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  // A writer holds its file locked; a file that can be locked has nobody writing it.
  int fd = ::open(real.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool unused = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // The unlink happens while this descriptor holds the lock; closing it then releases the lock.
  bool removed = unused && ::unlink(real.c_str()) == 0;
  ::close(fd);
  return removed;
}

bool TPosixVolume::Exists(const std::string& path) {
  std::error_code ec;
  // Errors land in `ec` and report false instead of throwing.
  return std::filesystem::is_regular_file(ResolveFileName(path), ec);
}

bool TPosixVolume::Remove(const std::string& path) {
  return ::unlink(ResolveFileName(path).c_str()) == 0;
}

bool TPosixVolume::Rename(const std::string& from, const std::string& to) {
  std::string realTo = ResolveFileName(to);
  std::error_code ec;
  // POSIX rename would silently replace an existing target, so that case is refused first.
  if (std::filesystem::exists(realTo, ec)) return false;
  return ::rename(ResolveFileName(from).c_str(), realTo.c_str()) == 0;
}

int64_t TPosixVolume::FreeSpace(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(ResolveFileName(path)).parent_path();
  // A bare file name has no folder, so the current directory is measured.
  if (folder.empty()) folder = ".";
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return -1;
  // f_bavail counts blocks free to unprivileged users; f_frsize is their size.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

bool TPosixVolume::IsReadOnly(const std::string& path) {
  // A missing file also reports read-only, since access fails.
  return ::access(ResolveFileName(path).c_str(), W_OK) != 0;
}

int64_t TPosixVolume::NowFileTime() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return FileTimeFromUnixNanoseconds(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

TContainerVolume& DefaultVolume() {
  // One process-wide disk volume.
  static TPosixVolume volume;
  return volume;
}

std::unique_ptr<TPhysicalFile> TMemoryVolume::Open(const std::string& path,
                                                   TPhysicalOpenMode mode, std::string& error) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string key = LowerName(NormalizeSeparators(path));
  auto found = files_.find(key);
  if (mode == TPhysicalOpenMode::kCreateNew && found != files_.end()) {
    error = "File exists";
    return nullptr;
  }
  // Both create modes put a new empty vector in the map; handles opened earlier keep the old one.
  if (mode == TPhysicalOpenMode::kCreate || mode == TPhysicalOpenMode::kCreateNew) {
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    files_[key] = bytes;
    return std::make_unique<TMemoryPhysicalFile>(bytes, false);
  }
  if (found == files_.end()) {
    error = "No such file or directory";
    return nullptr;
  }
  // Read-write and read-only opens share the stored vector, so their writes reach every handle.
  return std::make_unique<TMemoryPhysicalFile>(found->second,
                                               mode == TPhysicalOpenMode::kReadOnly);
}

bool TMemoryVolume::Exists(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return files_.count(LowerName(NormalizeSeparators(path))) > 0;
}

bool TMemoryVolume::Remove(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return files_.erase(LowerName(NormalizeSeparators(path))) > 0;
}

bool TMemoryVolume::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string fromKey = LowerName(NormalizeSeparators(from));
  std::string toKey = LowerName(NormalizeSeparators(to));
  auto found = files_.find(fromKey);
  if (found == files_.end() || files_.count(toKey)) return false;
  // The same shared vector moves to the new name, so open handles keep seeing it.
  auto bytes = found->second;
  files_.erase(found);
  files_[toKey] = bytes;
  return true;
}

// The clock is read from the disk volume.
int64_t TMemoryVolume::NowFileTime() { return DefaultVolume().NowFileTime(); }

std::shared_ptr<std::vector<uint8_t>> TMemoryVolume::Bytes(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = files_.find(LowerName(NormalizeSeparators(path)));
  // The shared vector is returned itself, so changes made through it reach open handles.
  return found == files_.end() ? nullptr : found->second;
}

void TMemoryVolume::Put(const std::string& path, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  // A new vector replaces the entry; handles already open keep the old bytes.
  files_[LowerName(NormalizeSeparators(path))] =
      std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

}  // namespace ll
