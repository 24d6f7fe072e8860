/*
 * Keeps one plain file system per lower-cased key and store mode, with a memory flag that only
 * containers use, in a vector of handles guarded by one recursive lock. GetPFSHandle returns a
 * matching handle or builds the file system for the mode, sending containers to OpenContainer.
 * CreateContainer first drops any handle of the same key and kind, then records a new container.
 * Erasing a handle destroys the file system it owns. The lock is recursive because CreateContainer
 * calls ReleasePFSHandle while already holding it.
 */
#include "engine/container/pfs_manager.h"

#include "engine/container/disk_file_system.h"
#include "engine/container/memory_file_system.h"
#include "engine/container/tarnfs_plain_file_system.h"
#include "framework/core/exceptions.h"

namespace ll {

TPFSManager::TPFSManager() = default;
TPFSManager::~TPFSManager() = default;

TPFSManager& TPFSManager::Instance() {
  // A function-local static is built on the first call, and C++ makes that first construction
  // thread-safe.
  static TPFSManager manager;
  return manager;
}

namespace {
// Only containers come in two kinds; every other store ignores the flag.
bool MemoryKind(int storeMode, bool inMemory) {
  // Example: smFolder with inMemory true gives false, so that call finds and stores the same
  // handle as one made with false.
  return storeMode == static_cast<int>(TStoreMode::smSingleFile) && inMemory;
}
}  // namespace

TPFSManager::Handle* TPFSManager::Find(const std::string& lowerKey, int storeMode, bool inMemory) {
  // The flag is normalised before comparing, so lookups match the value stored by GetPFSHandle.
  inMemory = MemoryKind(storeMode, inMemory);
  for (Handle& handle : handles_) {
    if (handle.storeMode == storeMode && handle.key == lowerKey && handle.inMemory == inMemory)
      return &handle;
  }
  return nullptr;
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& key, int storeMode,
                                                    const std::string& password, bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Only the lookup key is lower-cased; the file systems below are built from `key` as given.
  std::string lowerKey = LowerName(key);
  if (Handle* handle = Find(lowerKey, storeMode, inMemory)) return handle->fileSystem.get();
  std::unique_ptr<TAbstractPlainFileSystem> created;
  switch (storeMode) {
    case static_cast<int>(TStoreMode::smFolder):
      created = std::make_unique<TDiskPlainFileSystem>(key);
      break;
    case static_cast<int>(TStoreMode::smMemory):
      created = std::make_unique<TMemoryPlainFileSystem>();
      break;
    case static_cast<int>(TStoreMode::smTemporary):
      created = std::make_unique<TTemporaryPlainFileSystem>();
      break;
    case static_cast<int>(TStoreMode::smSingleFile):
      created = OpenContainer(key, password, inMemory);
      // A missing container file records nothing, so a later call tries again; errors from opening
      // come back as exceptions.
      if (!created) return nullptr;
      break;
    default:
      throw Exception(kUnsupportedStoreMode);
  }
  // The pointer handed out points to the heap object owned by the unique_ptr, so it stays valid
  // when the vector grows, until the handle is released.
  handles_.push_back(Handle{lowerKey, storeMode, MemoryKind(storeMode, inMemory), std::move(created)});
  return handles_.back().fileSystem.get();
}

TAbstractPlainFileSystem* TPFSManager::FindPFSHandle(const std::string& key, int storeMode,
                                                     bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Handle* handle = Find(LowerName(key), storeMode, inMemory);
  return handle ? handle->fileSystem.get() : nullptr;
}

bool TPFSManager::ReleasePFSHandle(const std::string& key, int storeMode, bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string lowerKey = LowerName(key);
  inMemory = MemoryKind(storeMode, inMemory);
  for (auto it = handles_.begin(); it != handles_.end(); ++it) {
    if (it->storeMode == storeMode && it->key == lowerKey && it->inMemory == inMemory) {
      handles_.erase(it);
      return true;
    }
  }
  return false;
}

TAbstractPlainFileSystem* TPFSManager::CreateContainer(const std::string& fileName,
                                                       TDatabaseFileMode mode,
                                                       const std::string& password,
                                                       bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Dropping the open handle first means only one file system of this key and kind exists
  // afterwards.
  ReleasePFSHandle(fileName, static_cast<int>(TStoreMode::smSingleFile), inMemory);
  std::unique_ptr<TContainerVolume> memory;
  // The memory volume is handed to the plain file system together with the container that refers
  // to it.
  if (inMemory) memory = std::make_unique<TMemoryVolume>();
  auto container = std::make_unique<TTarnSingleFileSystem>(memory ? *memory : DefaultVolume());
  container->Create(fileName, mode, password);
  handles_.push_back(Handle{LowerName(fileName), static_cast<int>(TStoreMode::smSingleFile),
                            inMemory, std::make_unique<TTarnFSPlainFileSystem>(std::move(container),
                                                                     std::move(memory))});
  return handles_.back().fileSystem.get();
}

bool TPFSManager::CompactContainer(const std::string& fileName, bool changePassword,
                                   const std::string& newPassword,
                                   const std::function<void(double, bool&)>& progress,
                                   std::string& log) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Only the disk copy is looked up, so a container held in memory is never compacted here.
  Handle* handle = Find(LowerName(fileName), static_cast<int>(TStoreMode::smSingleFile), false);
  if (!handle) {
    log += "The container \"" + fileName + "\" is not open.";
    return false;
  }
  // Every single-file handle is made by CreateContainer or OpenContainer as a
  // TTarnFSPlainFileSystem, which is what this cast relies on.
  auto* container = static_cast<TTarnFSPlainFileSystem*>(handle->fileSystem.get());
  if (container->HasOpenFiles()) {
    log += "Close all files of the container before compacting it.";
    return false;
  }
  return container->Container().Compact(changePassword, newPassword, progress, log);
}

std::unique_ptr<TAbstractPlainFileSystem> TPFSManager::OpenContainer(const std::string& fileName,
                                                                     const std::string& password,
                                                                     bool inMemory) {
  TContainerVolume& disk = DefaultVolume();
  if (!inMemory) {
    // On disk, nullptr means only that the file does not exist; Open raises its own errors.
    if (!disk.Exists(fileName)) return nullptr;
    auto container = std::make_unique<TTarnSingleFileSystem>(disk);
    container->Open(fileName, password);
    return std::make_unique<TTarnFSPlainFileSystem>(std::move(container));
  }
  // In memory: the file's bytes are read once; nothing is written back.
  auto memory = std::make_unique<TMemoryVolume>();
  auto container = std::make_unique<TTarnSingleFileSystem>(*memory);
  std::string error;
  std::unique_ptr<TPhysicalFile> source =
      disk.Exists(fileName) ? disk.Open(fileName, TPhysicalOpenMode::kReadOnly, error) : nullptr;
  if (source) {
    int64_t size = source->Size();
    // The whole file is copied into one buffer; a size of -1 gives an empty one.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (source->ReadAt(0, bytes.data(), size) != size)
      throw Exception("Cannot open file \"" + fileName + "\". Read error.");
    memory->Put(fileName, std::move(bytes));
    container->Open(fileName, password);
  } else {
    // With no readable file on disk, a new container is made in memory in normal mode (4096-byte
    // pages).
    container->Create(fileName, TDatabaseFileMode::dfmNormal, password);
  }
  return std::make_unique<TTarnFSPlainFileSystem>(std::move(container), std::move(memory));
}

}  // namespace ll
