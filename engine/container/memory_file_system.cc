/*
 * Keeps files as shared byte vectors in memory, keyed by a separator-normalized, case-folded name,
 * with the spelling given at creation kept for listing. OpenFile hands out a TMemoryFile that
 * shares its entry's stream and is owned by open_ until CloseFile destroys it. Because the stream
 * is shared, deleting or renaming an entry leaves an open object reading and writing the same
 * bytes. Only one open object per name is allowed at a time.
 */
#include "engine/container/memory_file_system.h"
#include "framework/core/text_match.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/container/wildcard.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"

namespace ll {

// Keys are built with FoldedText, so names differing only in letter case map to one entry.
std::string LowerName(const std::string& name) { return FoldedText(name); }

// A memory file never grows beyond this; larger requests fail like a full device.
static constexpr int64_t kMaxMemoryFileSize = int64_t{1} << 40;

TMemoryFile::TMemoryFile(std::string name, std::shared_ptr<TMemoryStream> stream, bool readOnly)
    : TAbstractFile(std::move(name)), stream_(std::move(stream)), readOnly_(readOnly) {}

int64_t TMemoryFile::Read(void* buffer, int64_t count) {
  int64_t size = static_cast<int64_t>(stream_->bytes.size());
  // Position may lie past the end after a Seek, so reading there returns 0 rather than failing.
  if (count <= 0 || position_ >= size) return 0;
  int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, stream_->bytes.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryFile::Write(const void* buffer, int64_t count) {
  if (readOnly_ || count <= 0) return 0;
  // Writes that would end past 2^40 bytes return 0, which callers see as a short write, like a
  // full device.
  if (position_ + count > kMaxMemoryFileSize) return 0;
  if (position_ + count > static_cast<int64_t>(stream_->bytes.size()))
    stream_->bytes.resize(static_cast<size_t>(position_ + count));
  std::memcpy(stream_->bytes.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TMemoryFile::Seek(int64_t offset, TSeekOrigin origin) {
  // Example: with 10 bytes stored, Seek(-4, end) gives 6, Seek(5, end) gives 15, which is allowed,
  // and Seek(-11, end) throws.
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : static_cast<int64_t>(stream_->bytes.size());
  if (base + offset < 0) throw Exception("TMemoryFile.Seek - Invalid position.");
  position_ = base + offset;
  return position_;
}

int64_t TMemoryFile::Size() { return static_cast<int64_t>(stream_->bytes.size()); }

void TMemoryFile::SetSize(int64_t newSize) {
  if (readOnly_ || newSize < 0 || newSize > kMaxMemoryFileSize) throw Exception(kWriteBufferError);
  stream_->bytes.resize(static_cast<size_t>(newSize));
}

void TMemoryFile::Reserve(int64_t size) {
  // A refused or read-only reserve is ignored silently, unlike SetSize, which throws.
  if (readOnly_ || size <= 0 || size > kMaxMemoryFileSize) return;
  stream_->bytes.reserve(static_cast<size_t>(size));
}

TMemoryPlainFileSystem::~TMemoryPlainFileSystem() = default;

TAbstractFile* TMemoryPlainFileSystem::OpenFile(const std::string& name, bool create,
                                                bool exclusive, bool readOnly) {
  std::string key = LowerName(NormalizeSeparators(name));
  // Any open object with the same key blocks a second open, whatever modes either uses.
  for (const auto& [file, owned] : open_) {
    if (LowerName(NormalizeSeparators(file->FileName())) == key)
      throw Exception("TMemoryPlainFileSystem.OpenFile - File \"" + name + "\" is already open.");
  }
  auto found = files_.find(key);
  if (create) {
    if (found == files_.end()) {
      found = files_.emplace(key, Entry{name, std::make_shared<TMemoryStream>()}).first;
    } else {
      // Creating over an existing name empties its shared stream in place rather than replacing
      // it.
      found->second.stream->bytes.clear();
    }
  } else if (found == files_.end()) {
    throw Exception(kMemoryOpenError);
  }
  // A created file is always writable; readOnly is honored only when opening an existing file.
  auto file = std::make_unique<TMemoryFile>(name, found->second.stream, readOnly && !create);
  TAbstractFile* raw = file.get();
  open_.emplace(raw, std::move(file));
  return raw;
}

// Erasing destroys the object, so the pointer is invalid afterward; the stream survives while its
// entry exists.
void TMemoryPlainFileSystem::CloseFile(TAbstractFile* file) { open_.erase(file); }

bool TMemoryPlainFileSystem::DeleteFile(const std::string& name) {
  return files_.erase(LowerName(NormalizeSeparators(name))) > 0;
}

bool TMemoryPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  std::string oldKey = LowerName(NormalizeSeparators(oldName));
  std::string newKey = LowerName(NormalizeSeparators(newName));
  auto found = files_.find(oldKey);
  if (found == files_.end()) return false;
  // A rename to the same key, such as a change of letter case only, is allowed and updates the
  // stored spelling; an existing different target makes it fail.
  if (oldKey != newKey && files_.count(newKey)) return false;
  // The entry is copied before the erase, which would otherwise destroy found->second.
  Entry entry = found->second;
  entry.name = newName;
  files_.erase(found);
  files_[newKey] = std::move(entry);
  return true;
}

bool TMemoryPlainFileSystem::FileExists(const std::string& name) {
  return files_.count(LowerName(NormalizeSeparators(name))) > 0;
}

void TMemoryPlainFileSystem::FindFiles(const std::string& mask, std::vector<std::string>& list) {
  for (const auto& [key, entry] : files_) {
    // Only root-level names are listed; names holding either separator are skipped.
    if (entry.name.find('/') != std::string::npos || entry.name.find('\\') != std::string::npos)
      continue;  // only the root
    if (!MatchesMask(entry.name, mask)) continue;
    std::string base = NameWithoutExtension(entry.name);
    // The base name is added only if no entry already in list, including ones present before the
    // call, matches it case-insensitively. So "A.dat" and "a.idx" give one entry.
    bool present = std::any_of(list.begin(), list.end(),
                               [&](const std::string& s) { return SameText(s, base); });
    if (!present) list.push_back(base);
  }
}

}  // namespace ll
