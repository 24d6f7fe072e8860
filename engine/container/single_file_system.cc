/*
 * Implements the container's file system over four layers built in a chain: the page file,
 * free-space manager, directory and per-file page maps, which Create and Open load through
 * LoadStructures. Paths are split into names and resolved entry by entry from the root (parent -1)
 * through the directory. Open files and searches are tracked by integers from one shared counter;
 * an open file keeps its entry, position and data key, while its size lives only in the directory
 * entry. Reads and writes turn byte positions into data-page indexes through the file's map and
 * move physically consecutive pages in batches. Growing writes store the new size only after the
 * data pages, while truncation and deletion store the smaller entry before any page is freed.
 */
#include "engine/container/single_file_system.h"

#include <algorithm>
#include <cstring>

#include "engine/container/memory_file_system.h"
#include "engine/container/wildcard.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"

namespace ll {

namespace {

// Splits on '/' after NormalizeSeparators and drops empty and "." parts, so "a//./b/" gives ["a",
// "b"]; ".." is kept as an ordinary name. The loop runs while start <= size so the last part,
// which has no slash after it, is still taken.
std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string normalized = NormalizeSeparators(path);
  size_t start = 0;
  while (start <= normalized.size()) {
    size_t slash = normalized.find('/', start);
    if (slash == std::string::npos) slash = normalized.size();
    std::string part = normalized.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// Every mode other than compact and large falls to the default of 4096-byte pages and extent size
// 8.
void PageGeometry(TDatabaseFileMode mode, uint32_t& pageSize, uint32_t& extentSize) {
  switch (mode) {
    case TDatabaseFileMode::dfmCompact: pageSize = 2048; extentSize = 2; break;
    case TDatabaseFileMode::dfmLarge: pageSize = 8192; extentSize = 16; break;
    default: pageSize = 4096; extentSize = 8; break;
  }
}

// Members are built in declaration order, each over the ones before it; reordering the fields in
// the class would hand a layer one not yet built.
TTarnSingleFileSystem::TTarnSingleFileSystem(TContainerVolume& volume)
    : volume_(volume), pages_(volume), space_(pages_), dir_(pages_, space_), maps_(pages_, space_) {}

TTarnSingleFileSystem::~TTarnSingleFileSystem() { Close(); }

void TTarnSingleFileSystem::CheckOpen() const {
  if (!open_) throw Exception("TTarnSingleFileSystem - the container is not open.");
}

void TTarnSingleFileSystem::CheckWritable() const {
  CheckOpen();
  if (pages_.ReadOnly()) throw Exception("The container is open read-only.");
}

// Free space, then the directory, then the map owners of every directory entry are loaded, since
// the maps are read from the entries the directory has just loaded. Any failure closes the page
// file and rethrows with open_ still false, so the checked calls keep refusing.
void TTarnSingleFileSystem::LoadStructures() {
  scratch_.assign(pages_.PageSize(), 0);
  try {
    space_.Load();
    dir_.Load();
    maps_.Clear();
    std::vector<const TDirEntry*> entries;
    for (int i = 0; i < dir_.Count(); ++i) entries.push_back(&dir_.Item(i));
    maps_.LoadOwners(entries);
  } catch (...) {
    pages_.Close();
    throw;
  }
  open_ = true;
}

// Close runs first, so a container already open in this object is flushed and its handles dropped
// before the new file takes its place.
void TTarnSingleFileSystem::Create(const std::string& fileName, uint32_t pageSize,
                                   uint32_t extentSize, const std::string& password,
                                   int64_t maxPartSize, bool exclusive) {
  Close();
  pages_.Create(fileName, pageSize, extentSize, password, maxPartSize, exclusive);
  fileName_ = fileName;
  password_ = password;
  LoadStructures();
}

// Uses the mode's page geometry with the default part size and no exclusive creation.
void TTarnSingleFileSystem::Create(const std::string& fileName, TDatabaseFileMode mode,
                                   const std::string& password) {
  uint32_t pageSize, extentSize;
  PageGeometry(mode, pageSize, extentSize);
  Create(fileName, pageSize, extentSize, password);
}

void TTarnSingleFileSystem::Open(const std::string& fileName, const std::string& password,
                                 bool readOnly) {
  Close();
  pages_.Open(fileName, password, readOnly);
  // A compaction killed before its end leaves its new container beside this one.
  if (!pages_.ReadOnly()) {
    volume_.RemoveStale(fileName + "_new");
    volume_.RemoveStale(TPageFileManager::JournalPath(fileName + "_new"));
  }
  fileName_ = fileName;
  // An unencrypted container stores an empty password.
  password_ = pages_.Encrypted() ? password : std::string();
  LoadStructures();
}

// Handles are dropped without per-file flushing, because every write already went to pages. The
// page file is flushed only when fully open but closed in every case, which also cleans up a
// half-finished open. nextHandle_ is not reset, so old handles are never reused.
void TTarnSingleFileSystem::Close() {
  files_.clear();
  searches_.clear();
  maps_.Clear();
  if (open_) pages_.File().Flush();
  pages_.Close();
  open_ = false;
}

// Every name but the last must be an existing directory, walked from the root (-1); the last name
// is returned unresolved and may not exist yet. "Tables\x.dat" gives the index of "Tables" as
// parent and "x.dat" as name. An empty path gives false.
bool TTarnSingleFileSystem::SplitPath(const std::string& path, int& parent, std::string& name) {
  std::vector<std::string> parts = SplitComponents(path);
  if (parts.empty()) return false;
  parent = -1;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    int index = dir_.Find(parent, parts[i]);
    if (index < 0 || !dir_.Item(index).isDirectory) return false;
    parent = index;
  }
  name = parts.back();
  return true;
}

int TTarnSingleFileSystem::FindEntry(const std::string& path) {
  int parent;
  std::string name;
  if (!SplitPath(path, parent, name)) return -1;
  return dir_.Find(parent, name);
}

// Builds the path from the leaf upward, prefixing each parent's name and a backslash: "x.dat"
// under "Tables" gives "Tables\x.dat". The Count()+1 step limit ends the walk if damaged parent
// links form a loop.
std::string TTarnSingleFileSystem::EntryPath(int index) {
  std::string path;
  for (int steps = 0; index >= 0 && steps <= dir_.Count(); ++steps) {
    const TDirEntry& e = dir_.Item(index);
    path = path.empty() ? e.name : e.name + "\\" + path;
    index = e.parent;
  }
  return path;
}

const TTarnKey* TTarnSingleFileSystem::EntryKey(int index) const {
  const TDirEntry& e = dir_.Item(index);
  return e.hasPassword ? nullptr : pages_.ContainerKey();
}

// Every handle-based file call passes through here, so a closed container or an unknown handle
// raises before any state is touched.
TTarnSingleFileSystem::OpenFile& TTarnSingleFileSystem::Handle(int handle) {
  CheckOpen();
  auto found = files_.find(handle);
  if (found == files_.end())
    throw Exception("TTarnSingleFileSystem - invalid file handle " + std::to_string(handle) + ".");
  return found->second;
}

// Compares entry indexes rather than path texts, so one file opened through differently written
// paths, such as "/" against "\", still counts as open.
bool TTarnSingleFileSystem::IsFileOpen(const std::string& path) {
  int index = FindEntry(path);
  if (index < 0) return false;
  return std::any_of(files_.begin(), files_.end(),
                     [&](const auto& f) { return f.second.entry == index; });
}

// An existing directory or open file of that name raises; an existing closed file is deleted,
// freeing its pages, before a new empty entry is added. With a password the entry gets its own
// password block, checked at once for the key text of its data pages; otherwise the container key
// is used when there is one.
int TTarnSingleFileSystem::FileCreate(const std::string& path, const std::string& password) {
  CheckWritable();
  int parent;
  std::string name;
  if (!SplitPath(path, parent, name))
    throw Exception("TTarnSingleFileSystem.FileCreate - Path of file \"" + path + "\" not found.");
  int existing = dir_.Find(parent, name);
  if (existing >= 0) {
    if (dir_.Item(existing).isDirectory || IsFileOpen(path))
      throw Exception("TTarnSingleFileSystem.FileCreate - File \"" + path + "\" cannot be created.");
    if (!DeleteFile(path))
      throw Exception("TTarnSingleFileSystem.FileCreate - File \"" + path + "\" cannot be created.");
  }
  TDirEntry entry;
  entry.name = name;
  entry.parent = parent;
  entry.creationTime = entry.writeTime = entry.accessTime = volume_.NowFileTime();
  std::string keyText;
  if (!password.empty()) {
    entry.passwordBlock = MakePasswordBlock(password);
    entry.hasPassword = true;
    keyText = *CheckPassword(entry.passwordBlock, password);
  }
  int index = dir_.AddItem(entry);
  OpenFile file;
  file.entry = index;
  file.path = path;
  if (!keyText.empty())
    file.key = KeyForText(keyText);
  else if (pages_.ContainerKey())
    file.key = KeyForText(pages_.ContainerKeyText());
  // File and search handles share this counter, so no two live handles of either kind are equal.
  int handle = nextHandle_++;
  files_.emplace(handle, std::move(file));
  return handle;
}

// The given password is tried first; while it fails, an installed handler may write another into
// `asked` and return true to retry, or return false to end with the invalid-password error. A file
// without its own password takes the container key, if any, with no check.
int TTarnSingleFileSystem::FileOpen(const std::string& path, const std::string& password) {
  CheckOpen();
  int index = FindEntry(path);
  if (index < 0 || dir_.Item(index).isDirectory)
    throw Exception("TTarnSingleFileSystem.FileOpen - File \"" + path + "\" not found.");
  const TDirEntry& entry = dir_.Item(index);
  OpenFile file;
  file.entry = index;
  file.path = path;
  if (entry.hasPassword) {
    auto keyText = CheckPassword(entry.passwordBlock, password);
    std::string asked = password;
    while (!keyText && passwordHandler_ && passwordHandler_(path, asked))
      keyText = CheckPassword(entry.passwordBlock, asked);
    if (!keyText)
      throw Exception("TTarnSingleFileSystem.FileOpen - invalid password specified, file name = \"" +
                      path + "\"");
    file.key = KeyForText(*keyText);
  } else if (pages_.ContainerKey()) {
    file.key = KeyForText(pages_.ContainerKeyText());
  }
  int handle = nextHandle_++;
  files_.emplace(handle, std::move(file));
  return handle;
}

// Unknown handles are ignored; nothing needs writing here.
void TTarnSingleFileSystem::FileClose(int handle) { files_.erase(handle); }

void TTarnSingleFileSystem::ReadDataPage(uint32_t pageNo, const TTarnKey* key, uint8_t* page) {
  // Data pages are not chained: a next-page number other than -1 means damage.
  if (!pages_.ReadPage(pageNo, TPageKind::kFileData, page, key, false) ||
      GetI32(page + page_header::kNextOffset) != kNoPage)
    throw Exception("TTarnSingleFileSystem.FileRead - can not read page, pageNo = " +
                    std::to_string(pageNo) + ", error = " + std::to_string(pages_.LastError()));
}

// Reading at or past the end returns 0; otherwise the count is clamped to the bytes left and page
// bodies after the header are copied out. The position advances only after the whole read
// succeeds, so a raised error leaves it unchanged.
int64_t TTarnSingleFileSystem::FileRead(int handle, void* buffer, int64_t count) {
  OpenFile& file = Handle(handle);
  const TDirEntry& entry = dir_.Item(file.entry);
  if (count <= 0 || file.position >= entry.fileSize) return 0;
  int64_t n = std::min(count, entry.fileSize - file.position);
  const int64_t dataSize = pages_.DataSize();
  const TFileMap& map = maps_.GetMaps(file.entry, entry);
  // The map must hold ceil((position + n) / dataSize) pages: with a data size of 4000, position
  // 3900 and n 200, that is 2 pages.
  if (static_cast<int64_t>(map.dataPages.size()) < (file.position + n + dataSize - 1) / dataSize)
    throw Exception("TTarnSingleFileSystem.FileRead - no pages were found by UFM.");
  auto* out = static_cast<uint8_t*>(buffer);
  const int64_t pageSize = pages_.PageSize();
  int64_t done = 0;
  while (done < n) {
    int64_t pos = file.position + done;
    int64_t index = pos / dataSize;
    int64_t offset = pos % dataSize;
    int64_t lastIndex = (file.position + n - 1) / dataSize;
    // The run of pages that follow each other in the file and on disk.
    uint32_t run = 1;
    // A run grows while the next map entry is the next page number on disk, up to kBatchPages and
    // never past the last page this read needs.
    while (run < kBatchPages && index + run <= lastIndex &&
           map.dataPages[index + run] == map.dataPages[index] + run)
      ++run;
    if (run == 1) {
      ReadDataPage(map.dataPages[index], file.key.get(), scratch_.data());
      int64_t chunk = std::min(n - done, dataSize - offset);
      std::memcpy(out + done, scratch_.data() + page_header::kSize + offset, chunk);
      done += chunk;
      continue;
    }
    // batch_ is grown once to kBatchPages whole pages and shared by reads and writes.
    if (batch_.size() < static_cast<size_t>(kBatchPages * pageSize)) batch_.resize(kBatchPages * pageSize);
    if (!pages_.ReadPages(map.dataPages[index], run, TPageKind::kFileData, batch_.data(),
                          file.key.get()))
      throw Exception("TTarnSingleFileSystem.FileRead - can not read page, pageNo = " +
                      std::to_string(map.dataPages[index]) + ", error = " +
                      std::to_string(pages_.LastError()));
    // Only the first page of the run starts at `offset`; later ones start at 0.
    for (uint32_t i = 0; i < run && done < n; ++i) {
      const uint8_t* page = batch_.data() + i * pageSize;
      if (GetI32(page + page_header::kNextOffset) != kNoPage)
        throw Exception("TTarnSingleFileSystem.FileRead - can not read page, pageNo = " +
                        std::to_string(map.dataPages[index] + i) + ", error = -11");
      int64_t chunk = std::min(n - done, dataSize - offset);
      std::memcpy(out + done, page + page_header::kSize + offset, chunk);
      done += chunk;
      offset = 0;
    }
  }
  file.position += n;
  return n;
}

// Writes `count` bytes of `data` at `position`, or zeros when data is nullptr, working on a copy
// of the entry. Pages between the old end and `position` are written too, as zeros. The new size
// is max(old size, position + count).
void TTarnSingleFileSystem::WriteRange(OpenFile& file, int64_t position, const uint8_t* data,
                                       int64_t count) {
  CheckWritable();
  TDirEntry entry = dir_.Item(file.entry);
  const int64_t dataSize = pages_.DataSize();
  const int64_t oldSize = entry.fileSize;
  const int64_t end = position + count;
  // The end's page index must also stay below 0x7FFFFFFF; failures raise the WriteBuffer error
  // text.
  if (position < 0 || count < 0 || end < position ||
      end / dataSize >= static_cast<int64_t>(0x7FFFFFFF))
    throw Exception("TAbstractFile.WriteBuffer - Stream write error");
  // Only a zero-length write inside the file does nothing; one beyond the end still extends the
  // file with zeros up to `position`.
  if (count == 0 && position <= oldSize) return;
  const int64_t needPages = (end + dataSize - 1) / dataSize;
  int64_t havePages = static_cast<int64_t>(maps_.GetMaps(file.entry, entry).dataPages.size());
  // The map can hold more pages than the old size covers, such as pages appended by a write that
  // failed before its size was stored; those count as past the old end.
  const int64_t oldPages = std::min(havePages, (oldSize + dataSize - 1) / dataSize);
  if (needPages > havePages)
    maps_.AppendPages(file.entry, entry, static_cast<uint32_t>(needPages - havePages));
  // The new first map page must reach the directory even when a page write below fails.
  if (entry.firstMapPage != dir_.Item(file.entry).firstMapPage) dir_.WriteItem(file.entry, entry);
  const TFileMap& map = maps_.GetMaps(file.entry, entry);
  const int64_t from = std::min(position, oldSize);
  const int64_t pageSize = pages_.PageSize();
  if (batch_.size() < static_cast<size_t>(kBatchPages * pageSize)) batch_.resize(kBatchPages * pageSize);
  uint32_t batchFirst = 0, inBatch = 0;
  // Pages past the old end hold nothing read yet: until the entry below takes the new size, a
  // cut write of them loses nothing, so they skip the page journal. A batch is all one or other.
  bool batchFresh = false;
  auto flush = [&] {
    if (inBatch == 0) return;
    if (!pages_.WritePages(batchFirst, inBatch, TPageKind::kFileData, batch_.data(), file.key.get(),
                           batchFresh))
      throw Exception("TTarnSingleFileSystem.FileWrite - can not write page, pageNo = " +
                      std::to_string(batchFirst) + ", error = " + std::to_string(pages_.LastError()));
    inBatch = 0;
  };
  for (int64_t index = from / dataSize; index * dataSize < end; ++index) {
    const uint32_t pageNo = map.dataPages[index];
    const bool fresh = index >= oldPages;
    // A batch is written out when the page is not physically next, the batch is full, or its
    // freshness differs from the batch's.
    if (inBatch > 0 && (pageNo != batchFirst + inBatch || inBatch == kBatchPages || fresh != batchFresh))
      flush();
    if (inBatch == 0) {
      batchFirst = pageNo;
      batchFresh = fresh;
    }
    uint8_t* page = batch_.data() + inBatch * pageSize;
    uint8_t* body = page + page_header::kSize;
    const int64_t pageStart = index * dataSize;
    // These bound the bytes of this page's body that the write covers: position 3900, count 200
    // and data size 4000 give 3900..4000 on page 0 and 0..100 on page 1, copied from data + 100. A
    // gap page before `position` gets dataLo >= dataHi and only zeros.
    const int64_t dataLo = std::max(position, pageStart) - pageStart;
    const int64_t dataHi = std::min(end, pageStart + dataSize) - pageStart;
    // A fully covered page with real data needs no old contents; a zero fill (data nullptr) never
    // counts as whole.
    bool whole = dataLo == 0 && dataHi == dataSize && data;
    if (!whole && index < oldPages) {
      ReadDataPage(pageNo, file.key.get(), page);
      // Bytes past the old end are stale: they read as zeros once the file grows over them.
      int64_t keep = std::clamp<int64_t>(oldSize - pageStart, 0, dataSize);
      std::memset(body + keep, 0, static_cast<size_t>(dataSize - keep));
    } else if (!whole) {
      std::memset(body, 0, static_cast<size_t>(dataSize));
    }
    if (dataHi > dataLo) {
      if (data)
        std::memcpy(body + dataLo, data + (pageStart + dataLo - position), dataHi - dataLo);
      else
        std::memset(body + dataLo, 0, static_cast<size_t>(dataHi - dataLo));
    }
    ++inBatch;
  }
  // The size is stored only after every data page is written, so a failure part way leaves the old
  // size; bytes past it are zeroed again by the next growing write.
  flush();
  entry.fileSize = std::max(oldSize, end);
  entry.writeTime = volume_.NowFileTime();
  dir_.WriteItem(file.entry, entry);
}

// A null buffer raises instead of reaching WriteRange, where null data means a zero fill. The
// position moves only after WriteRange succeeds.
int64_t TTarnSingleFileSystem::FileWrite(int handle, const void* buffer, int64_t count) {
  OpenFile& file = Handle(handle);
  if (count <= 0) return 0;
  if (!buffer) throw Exception("TAbstractFile.WriteBuffer - Stream write error");
  WriteRange(file, file.position, static_cast<const uint8_t*>(buffer), count);
  file.position += count;
  return count;
}

// A position past the end is kept and changes nothing until a write there; a negative target
// raises and leaves the position unchanged.
int64_t TTarnSingleFileSystem::FileSeek(int handle, int64_t offset, TSeekOrigin origin) {
  OpenFile& file = Handle(handle);
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? file.position
                                                    : dir_.Item(file.entry).fileSize;
  if (base + offset < 0) throw Exception("TTarnSingleFileSystem.FileSeek - Invalid position.");
  file.position = base + offset;
  return file.position;
}

// Taken from the directory entry, so every handle on the same file sees each change of size at
// once.
int64_t TTarnSingleFileSystem::FileSize(int handle) {
  return dir_.Item(Handle(handle).entry).fileSize;
}

void TTarnSingleFileSystem::Truncate(OpenFile& file, int64_t size) {
  TDirEntry entry = dir_.Item(file.entry);
  const int64_t dataSize = pages_.DataSize();
  // The whole map is read while the entry still covers it. The entry takes the new size first,
  // then the map lets go of the pages, then they are freed: a stop between any two steps leaves
  // pages marked used that nothing reads, never a file that names freed pages.
  maps_.GetMaps(file.entry, entry);
  entry.fileSize = size;
  entry.writeTime = volume_.NowFileTime();
  // An empty file keeps no map, so the entry drops its first map page before the pages are freed.
  if (size == 0) entry.firstMapPage = kNoPage;
  dir_.WriteItem(file.entry, entry);
  // Keeps ceil(size / dataSize) pages: size 4001 with data size 4000 keeps 2. Stale bytes past the
  // new size in the last kept page stay until WriteRange zeroes them on growth.
  maps_.DeletePagesFromEOF(file.entry, entry, static_cast<uint32_t>((size + dataSize - 1) / dataSize));
  if (entry.firstMapPage != dir_.Item(file.entry).firstMapPage) dir_.WriteItem(file.entry, entry);
}

// Shrinking truncates, growing writes zeros from the old end through WriteRange, and an equal size
// does nothing; the position is never moved.
void TTarnSingleFileSystem::FileSetSize(int handle, int64_t size) {
  OpenFile& file = Handle(handle);
  CheckWritable();
  if (size < 0) throw Exception("TAbstractFile.WriteBuffer - Stream write error");
  int64_t oldSize = dir_.Item(file.entry).fileSize;
  if (size < oldSize)
    Truncate(file, size);
  else if (size > oldSize)
    WriteRange(file, oldSize, nullptr, size - oldSize);
}

bool TTarnSingleFileSystem::FileExists(const std::string& path) {
  CheckOpen();
  int index = FindEntry(path);
  return index >= 0 && !dir_.Item(index).isDirectory;
}

bool TTarnSingleFileSystem::DirectoryExists(const std::string& path) {
  CheckOpen();
  int index = FindEntry(path);
  return index >= 0 && dir_.Item(index).isDirectory;
}

// A directory also gives -1.
int64_t TTarnSingleFileSystem::FileSizeByName(const std::string& path) {
  CheckOpen();
  int index = FindEntry(path);
  return index >= 0 && !dir_.Item(index).isDirectory ? dir_.Item(index).fileSize : -1;
}

// A missing, directory or open target gives false, but a closed or read-only container raises
// through CheckWritable. The entry stays as a deleted slot with no pages, which is why the
// directory loops skip deleted entries.
bool TTarnSingleFileSystem::DeleteFile(const std::string& path) {
  CheckWritable();
  int index = FindEntry(path);
  if (index < 0 || dir_.Item(index).isDirectory || IsFileOpen(path)) return false;
  TDirEntry entry = dir_.Item(index);
  // The entry goes first, so a stop before the pages are freed leaves them unused, not named.
  maps_.GetMaps(index, entry);
  TDirEntry gone = entry;
  gone.firstMapPage = kNoPage;
  gone.fileSize = 0;
  gone.deleted = true;
  dir_.WriteItem(index, gone);
  // Frees every page through the copy that still names the map, then drops the loaded map of the
  // entry.
  maps_.DeletePagesFromEOF(index, entry, 0);
  maps_.Forget(index);
  return true;
}

// Directories move too, since FindEntry does not look at the kind of entry. A target resolving to
// the entry itself is allowed, so a name can be rewritten in place.
bool TTarnSingleFileSystem::RenameFile(const std::string& oldPath, const std::string& newPath) {
  CheckWritable();
  int index = FindEntry(oldPath);
  int parent;
  std::string name;
  if (index < 0 || IsFileOpen(oldPath) || !SplitPath(newPath, parent, name)) return false;
  int existing = dir_.Find(parent, name);
  if (existing >= 0 && existing != index) return false;
  // A directory cannot move into itself.
  for (int p = parent, steps = 0; p >= 0 && steps <= dir_.Count(); p = dir_.Item(p).parent, ++steps)
    if (p == index) return false;
  TDirEntry entry = dir_.Item(index);
  entry.name = name;
  entry.parent = parent;
  entry.deleted = false;
  entry.writeTime = volume_.NowFileTime();
  dir_.WriteItem(index, entry);
  return true;
}

bool TTarnSingleFileSystem::CreateDir(const std::string& path) {
  CheckWritable();
  int parent;
  std::string name;
  if (!SplitPath(path, parent, name) || dir_.Find(parent, name) >= 0) return false;
  TDirEntry entry;
  entry.name = name;
  entry.parent = parent;
  entry.isDirectory = true;
  entry.attributes = dir_entry::kDirectoryAttribute;
  entry.creationTime = entry.writeTime = entry.accessTime = volume_.NowFileTime();
  dir_.AddItem(entry);
  return true;
}

// Only live children block removal. The directory entry is only marked deleted.
bool TTarnSingleFileSystem::RemoveDir(const std::string& path) {
  CheckWritable();
  int index = FindEntry(path);
  if (index < 0 || !dir_.Item(index).isDirectory) return false;
  for (int i = 0; i < dir_.Count(); ++i) {
    const TDirEntry& e = dir_.Item(i);
    if (!e.deleted && e.parent == index) return false;
  }
  TDirEntry entry = dir_.Item(index);
  entry.deleted = true;
  dir_.WriteItem(index, entry);
  return true;
}

// Each prefix is checked in turn, joined with backslashes: "a/b/c" checks "a", "a\b" and "a\b\c",
// creating the missing ones. A prefix naming a file, or a CreateDir that fails or raises, ends in
// the one ForceDirectories error; an empty path does nothing.
void TTarnSingleFileSystem::ForceDirectories(const std::string& path) {
  CheckWritable();
  std::vector<std::string> parts = SplitComponents(path);
  std::string sofar;
  for (const std::string& part : parts) {
    sofar = sofar.empty() ? part : sofar + "\\" + part;
    int index = FindEntry(sofar);
    if (index >= 0 && dir_.Item(index).isDirectory) continue;
    bool made = false;
    if (index < 0) {
      try {
        made = CreateDir(sofar);
      } catch (const Exception&) {
        made = false;
      }
    }
    if (!made) throw Exception("TDIRManager.ForceDirectories - ForceDirectories error!");
  }
}

// The last name is the mask. The matching live entries of one directory are copied here, so later
// changes are not seen by FindNext; a missing directory on the way or no match gives -1 and stores
// no search.
int TTarnSingleFileSystem::FindFirst(const std::string& pattern, TTarnFSSearchRec& rec) {
  CheckOpen();
  std::vector<std::string> parts = SplitComponents(pattern);
  if (parts.empty()) return -1;
  std::string mask = parts.back();
  int parent = -1;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    parent = dir_.Find(parent, parts[i]);
    if (parent < 0 || !dir_.Item(parent).isDirectory) return -1;
  }
  Search search;
  for (int i = 0; i < dir_.Count(); ++i) {
    const TDirEntry& e = dir_.Item(i);
    if (e.deleted || e.parent != parent || !MatchesMask(e.name, mask)) continue;
    TTarnFSSearchRec found;
    found.name = e.name;
    found.size = e.fileSize;
    found.attributes = e.attributes;
    found.isDirectory = e.isDirectory;
    found.creationTime = e.creationTime;
    found.writeTime = e.writeTime;
    found.accessTime = e.accessTime;
    search.found.push_back(std::move(found));
  }
  if (search.found.empty()) return -1;
  rec = search.found[0];
  search.next = 1;
  int handle = nextHandle_++;
  searches_.emplace(handle, std::move(search));
  return handle;
}

// The search stays registered after it is used up, until FindClose or Close.
bool TTarnSingleFileSystem::FindNext(int search, TTarnFSSearchRec& rec) {
  auto found = searches_.find(search);
  if (found == searches_.end() || found->second.next >= found->second.found.size()) return false;
  rec = found->second.found[found->second.next++];
  return true;
}

void TTarnSingleFileSystem::FindClose(int search) { searches_.erase(search); }

std::vector<std::pair<std::string, int64_t>> TTarnSingleFileSystem::ListFiles() {
  CheckOpen();
  std::vector<std::pair<std::string, int64_t>> list;
  for (int i = 0; i < dir_.Count(); ++i) {
    const TDirEntry& e = dir_.Item(i);
    if (!e.deleted && !e.isDirectory) list.emplace_back(EntryPath(i), e.fileSize);
  }
  return list;
}

int64_t TTarnSingleFileSystem::FreeDiskSpace() {
  CheckOpen();
  return volume_.FreeSpace(fileName_);
}

// The physical size of the page file, free pages included.
int64_t TTarnSingleFileSystem::UsedSize() {
  CheckOpen();
  return pages_.File().PhysicalSize();
}

}  // namespace ll
