/*
 * Gives file access on the local disk through POSIX calls. TDiskFile wraps one descriptor and
 * keeps its own position, reading and writing at it with pread and pwrite. TDiskPlainFileSystem
 * maps names to paths under one folder and owns each file it opens in open_. It refuses to open,
 * delete or rename a path that is already open, with paths compared through SameText.
 * TTemporaryPlainFileSystem works in a fresh temporary folder that it removes when destroyed. It
 * keeps files open after CloseFile and hands the same handle back when the path is opened again.
 */
#include "engine/container/disk_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/container/wildcard.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"

namespace ll {
namespace fs = std::filesystem;

TDiskFile::TDiskFile(const std::string& name, const std::string& path, bool create,
                     bool exclusive, bool readOnly)
    : TAbstractFile(name), path_(path) {
  // With create, the file is opened read-write whatever readOnly says; readOnly matters only when
  // opening an existing file.
  int flags = O_CLOEXEC | (create ? O_RDWR | O_CREAT : readOnly ? O_RDONLY : O_RDWR);
  fd_ = ::open(path.c_str(), flags, 0644);
  // Lock first, then cut: a file another process holds exclusively is left alone.
  if (fd_ >= 0 && ((exclusive && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ||
                   (create && ::ftruncate(fd_, 0) != 0))) {
    // errno is saved around close so the message reports the lock or truncate failure.
    int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
  }
  if (fd_ < 0) {
    std::string text = std::strerror(errno);
    throw Exception((create ? "Cannot create file \"" : "Cannot open file \"") + path + "\". " +
                    text);
  }
}

TDiskFile::~TDiskFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The loop retries interrupted calls and stops at end of file or on an error. It returns how many
// bytes were read, which may be fewer than asked, and advances the position by that much.
int64_t TDiskFile::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                        position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  position_ += done;
  return done;
}

// The most one system write call takes. The system's cache keeps a file in pieces ("folios") as
// large as the write that brought them in, and every later small write into a piece walks all of
// its blocks: a record rewritten inside a piece that a 1 MB bulk write made costs about twice
// what it costs in a 64 KB one. Sequential reads and writes gain little from larger pieces.
constexpr int64_t kLargestWrite = 64 * 1024;

// Writes go out in chunks of at most kLargestWrite: 150 KB goes as 64, 64 and 22 KB. A failed or
// zero write ends the loop early.
int64_t TDiskFile::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done,
                         static_cast<size_t>(std::min(count - done, kLargestWrite)),
                         position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  position_ += done;
  return done;
}

int64_t TDiskFile::Seek(int64_t offset, TSeekOrigin origin) {
  // An end-relative seek takes Size() as its base, which is 0 if fstat fails.
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : Size();
  // Only negative positions are refused; seeking past the end is allowed.
  if (base + offset < 0) throw Exception("TDiskFile.Seek - Invalid position.");
  position_ = base + offset;
  return position_;
}

int64_t TDiskFile::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void TDiskFile::SetSize(int64_t newSize) {
  if (newSize < 0 || ::ftruncate(fd_, newSize) != 0) throw Exception(kWriteBufferError);
}

void TDiskFile::Flush() { ::fsync(fd_); }

TDiskPlainFileSystem::TDiskPlainFileSystem(std::string folder) : folder_(std::move(folder)) {
  // Trailing slashes are removed, but a lone "/" is kept.
  folder_ = NormalizeSeparators(folder_);
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

TDiskPlainFileSystem::~TDiskPlainFileSystem() = default;

std::string TDiskPlainFileSystem::PathOf(const std::string& name) const {
  return ResolveFileName(folder_ + "/" + NormalizeSeparators(name));
}

TDiskFile* TDiskPlainFileSystem::FindOpen(const std::string& path) const {
  // This is a linear scan of the open files, comparing paths through SameText.
  for (const auto& [raw, file] : open_) {
    if (SameText(file->Path(), path)) return file.get();
  }
  return nullptr;
}

TAbstractFile* TDiskPlainFileSystem::OpenFile(const std::string& name, bool create,
                                              bool exclusive, bool readOnly) {
  std::string path = PathOf(name);
  if (FindOpen(path))
    throw Exception("TDiskPlainFileSystem.OpenFile - File \"" + name + "\" is already open.");
  auto file = std::make_unique<TDiskFile>(name, path, create, exclusive, readOnly);
  TAbstractFile* raw = file.get();
  // open_ owns the file, so erasing it in CloseFile destroys the object and closes its descriptor.
  open_.emplace(raw, std::move(file));
  return raw;
}

void TDiskPlainFileSystem::CloseFile(TAbstractFile* file) { open_.erase(file); }

bool TDiskPlainFileSystem::DeleteFile(const std::string& name) {
  std::string path = PathOf(name);
  // An open file is not deleted; the call just returns false.
  if (FindOpen(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool TDiskPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  std::string from = PathOf(oldName);
  std::string to = PathOf(newName);
  std::error_code ec;
  // The source must be an existing regular file that is not open.
  if (!fs::is_regular_file(from, ec) || FindOpen(from)) return false;
  // An existing target blocks the rename, unless it is the same path under SameText, so a rename
  // that only changes case goes through.
  if (!SameText(from, to) && fs::exists(to, ec)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TDiskPlainFileSystem::FileExists(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(PathOf(name), ec);
}

void TDiskPlainFileSystem::FindFiles(const std::string& mask, std::vector<std::string>& list) {
  std::error_code ec;
  std::vector<std::string> names;
  // A listing error ends the scan quietly, with what was found so far.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  // Names are sorted for a steady order. Each is then added without its extension, unless the list
  // already has it under SameText, so entries the caller passed in are kept and not repeated.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!MatchesMask(name, mask)) continue;
    std::string base = NameWithoutExtension(name);
    bool present = std::any_of(list.begin(), list.end(),
                               [&](const std::string& s) { return SameText(s, base); });
    if (!present) list.push_back(base);
  }
}

namespace {

std::string MakeTemporaryFolder() {
  std::error_code ec;
  std::string base = fs::temp_directory_path(ec).string();
  if (base.empty()) base = "/tmp";
  std::string pattern = base + "/ll_temp_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp fills in the XXXXXX part of the buffer and creates the folder.
  if (!::mkdtemp(buffer.data()))
    throw Exception("Cannot create file \"" + pattern + "\". " + std::strerror(errno));
  return buffer.data();
}

}  // namespace

TTemporaryPlainFileSystem::TTemporaryPlainFileSystem()
    : TDiskPlainFileSystem(MakeTemporaryFolder()) {}

TTemporaryPlainFileSystem::~TTemporaryPlainFileSystem() {
  // Every held file is closed before the folder and its contents are removed.
  open_.clear();
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

TAbstractFile* TTemporaryPlainFileSystem::OpenFile(const std::string& name, bool create,
                                                   bool exclusive, bool readOnly) {
  std::string path = PathOf(name);
  // A held file is handed back instead of being refused: create empties it, and its position is
  // reset either way.
  if (TDiskFile* held = FindOpen(path)) {
    if (create) held->SetSize(0);
    held->SetPosition(0);
    return held;
  }
  return TDiskPlainFileSystem::OpenFile(name, create, exclusive, readOnly);
}

// Files stay open until they are deleted or renamed, or the folder is destroyed.
void TTemporaryPlainFileSystem::CloseFile(TAbstractFile*) {}

bool TTemporaryPlainFileSystem::DeleteFile(const std::string& name) {
  std::string path = PathOf(name);
  // The held handle is closed before the unlink.
  if (TDiskFile* held = FindOpen(path)) open_.erase(held);
  return ::unlink(path.c_str()) == 0;
}

bool TTemporaryPlainFileSystem::RenameFile(const std::string& oldName,
                                           const std::string& newName) {
  std::string from = PathOf(oldName);
  // Closing the held handle first lets the base RenameFile pass its open-file check.
  if (TDiskFile* held = FindOpen(from)) open_.erase(held);
  return TDiskPlainFileSystem::RenameFile(oldName, newName);
}

}  // namespace ll
