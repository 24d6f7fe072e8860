#include "engine/container/pfs_manager.h"

#include "engine/container/disk_file_system.h"
#include "engine/container/memory_file_system.h"
#include "framework/core/exceptions.h"

namespace ll {

TPFSManager::TPFSManager() = default;
TPFSManager::~TPFSManager() = default;

TPFSManager& TPFSManager::Instance() {
  static TPFSManager manager;
  return manager;
}

TPFSManager::Handle* TPFSManager::Find(const std::string& lowerKey, int storeMode) {
  for (Handle& handle : handles_) {
    if (handle.storeMode == storeMode && handle.key == lowerKey) return &handle;
  }
  return nullptr;
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& key, int storeMode,
                                                    const std::string& password, bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string lowerKey = LowerName(key);
  if (Handle* handle = Find(lowerKey, storeMode)) return handle->fileSystem.get();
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
      throw Exception("TPFSManager.GetPFSHandle - container files are not available yet.");
    default:
      throw Exception(kUnsupportedStoreMode);
  }
  handles_.push_back(Handle{lowerKey, storeMode, std::move(created)});
  return handles_.back().fileSystem.get();
}

TAbstractPlainFileSystem* TPFSManager::FindPFSHandle(const std::string& key, int storeMode) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Handle* handle = Find(LowerName(key), storeMode);
  return handle ? handle->fileSystem.get() : nullptr;
}

bool TPFSManager::ReleasePFSHandle(const std::string& key, int storeMode) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string lowerKey = LowerName(key);
  for (auto it = handles_.begin(); it != handles_.end(); ++it) {
    if (it->storeMode == storeMode && it->key == lowerKey) {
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
  throw Exception("TPFSManager.CreateContainer - container files are not available yet.");
}

}  // namespace ll
