/*
 * Presents one open container as a plain file system. OpenFile turns a name into a container
 * handle wrapped in a TTarnFSFile, and each read, write, seek and size call on that file is passed
 * to the container together with the handle. The file system owns every file object it hands out,
 * in a map keyed by the raw pointer, so CloseFile destroys the object and its destructor closes
 * the handle. Files hold a reference to the container, so they must be destroyed before the
 * container is; the destructor clears the map first.
 */
#include "engine/container/tarnfs_plain_file_system.h"

#include <algorithm>

#include "engine/container/wildcard.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"

namespace ll {

TTarnFSFile::TTarnFSFile(std::string name, TTarnSingleFileSystem& container, int handle,
                         bool readOnly)
    : TAbstractFile(std::move(name)), container_(container), handle_(handle), readOnly_(readOnly) {}

TTarnFSFile::~TTarnFSFile() {
  // The handle is closed only while the container is still open.
  if (container_.IsOpen()) container_.FileClose(handle_);
}

int64_t TTarnFSFile::Read(void* buffer, int64_t count) {
  return container_.FileRead(handle_, buffer, count);
}

int64_t TTarnFSFile::Write(const void* buffer, int64_t count) {
  // A write to a read-only file or container is not an error: it reports 0 bytes written. SetSize
  // throws instead.
  if (readOnly_ || container_.ReadOnly()) return 0;
  return container_.FileWrite(handle_, buffer, count);
}

int64_t TTarnFSFile::Seek(int64_t offset, TSeekOrigin origin) {
  return container_.FileSeek(handle_, offset, origin);
}

int64_t TTarnFSFile::Size() { return container_.FileSize(handle_); }

void TTarnFSFile::SetSize(int64_t newSize) {
  if (readOnly_ || container_.ReadOnly()) throw Exception(kWriteBufferError);
  container_.FileSetSize(handle_, newSize);
}

// Empty because the file keeps no buffer of its own; Write passes the bytes to the container at
// once.
void TTarnFSFile::Flush() {}

TTarnFSPlainFileSystem::TTarnFSPlainFileSystem(std::unique_ptr<TTarnSingleFileSystem> container,
                                               std::unique_ptr<TContainerVolume> ownedVolume)
    : ownedVolume_(std::move(ownedVolume)), container_(std::move(container)) {}

TTarnFSPlainFileSystem::~TTarnFSPlainFileSystem() {
  // Files go before the container because each one holds a reference to it and closes its handle
  // in its destructor.
  open_.clear();
  container_.reset();
}

TAbstractFile* TTarnFSPlainFileSystem::OpenFile(const std::string& name, bool create,
                                                bool exclusive, bool readOnly) {
  // A name may be open only once. Names are compared case-insensitively after separators are
  // normalized, so two spellings of one path that differ in case or separator collide.
  for (const auto& [raw, file] : open_) {
    if (SameText(NormalizeSeparators(file->FileName()), NormalizeSeparators(name)))
      throw Exception("TTarnFSPlainFileSystem.OpenFile - File \"" + name + "\" is already open.");
  }
  int handle;
  if (create) {
    if (container_->ReadOnly())
      throw Exception("Cannot create file \"" + name + "\". The container is open read-only.");
    handle = container_->FileCreate(name);
  } else {
    if (!container_->FileExists(name))
      throw Exception("Cannot open file \"" + name + "\". The file does not exist.");
    handle = container_->FileOpen(name);
  }
  // A newly created file is always writable; readOnly applies only when an existing file is
  // opened.
  auto file = std::make_unique<TTarnFSFile>(name, *container_, handle, readOnly && !create);
  TAbstractFile* raw = file.get();
  // The map owns the file, and the raw pointer returned is the key CloseFile needs.
  open_.emplace(raw, std::move(file));
  return raw;
}

// Erasing destroys the file, which closes its handle; a pointer not in the map is ignored.
void TTarnFSPlainFileSystem::CloseFile(TAbstractFile* file) { open_.erase(file); }

bool TTarnFSPlainFileSystem::DeleteFile(const std::string& name) {
  if (container_->ReadOnly()) return false;
  return container_->DeleteFile(name);
}

bool TTarnFSPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  // Directories cannot be renamed here, and nothing changes on a read-only container.
  if (container_->ReadOnly() || container_->DirectoryExists(oldName)) return false;
  return container_->RenameFile(oldName, newName);
}

bool TTarnFSPlainFileSystem::FileExists(const std::string& name) {
  return container_->FileExists(name);
}

// Appends the base names (extension removed) of matching files. It skips directories and any name
// already in the list, compared case-insensitively, including entries the caller put there; for
// example, Customers.dat and Customers.idx give one Customers.
void TTarnFSPlainFileSystem::FindFiles(const std::string& mask, std::vector<std::string>& list) {
  TTarnFSSearchRec rec;
  int search = container_->FindFirst(mask, rec);
  // A negative search handle means nothing matched, so there is no search to close.
  if (search < 0) return;
  do {
    // A continue inside a do-while still evaluates the condition, so FindNext advances past
    // directories.
    if (rec.isDirectory) continue;
    std::string base = NameWithoutExtension(rec.name);
    bool present = std::any_of(list.begin(), list.end(),
                               [&](const std::string& s) { return SameText(s, base); });
    if (!present) list.push_back(base);
  } while (container_->FindNext(search, rec));
  container_->FindClose(search);
}

}  // namespace ll
