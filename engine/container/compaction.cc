// Compaction of a container: every live directory and file is copied, in entry order, into a
// new container named after the old one with "_new", which then takes the old one's place.
#include <functional>

#include "engine/container/single_file_system.h"
#include "framework/core/exceptions.h"

namespace ll {

namespace {
const char* const kLineBreak = "\r\n";
}  // namespace

bool TTarnSingleFileSystem::CopyInto(TTarnSingleFileSystem& target, const std::string& newKeyText,
                                     int index, std::vector<int>& newIndex, std::string& log) {
  const TDirEntry source = dir_.Item(index);
  int parent = source.parent;
  if (parent >= 0) {
    if (newIndex[parent] == -1) CopyInto(target, newKeyText, parent, newIndex, log);
    if (newIndex[parent] < 0) {
      newIndex[index] = -2;
      log += (source.isDirectory ? "Directory \"" : "File \"") + source.name + "\" deleted. " + kLineBreak;
      return false;
    }
    parent = newIndex[parent];
  }
  TDirEntry entry = source;
  entry.parent = parent;
  entry.firstMapPage = kNoPage;
  entry.fileSize = 0;
  if (source.isDirectory) {
    try {
      newIndex[index] = target.dir_.AddItem(entry);
      return true;
    } catch (const Exception&) {
      newIndex[index] = -2;
      log += "Directory \"" + source.name + "\" deleted. " + kLineBreak;
      return false;
    }
  }
  int copy = target.dir_.AddItem(entry);
  newIndex[index] = copy;
  try {
    const uint32_t dataSize = pages_.DataSize();
    uint32_t count = static_cast<uint32_t>((source.fileSize + dataSize - 1) / dataSize);
    if (count > 0) {
      std::vector<uint32_t> sourcePages = maps_.GetMaps(index, source).dataPages;
      if (sourcePages.size() < count) throw Exception("no pages were found by UFM.");
      target.maps_.AppendPages(copy, entry, count);
      std::vector<uint32_t> targetPages = target.maps_.GetMaps(copy, entry).dataPages;
      // Pages of a file with its own password, and all pages when the key stays, are copied as
      // stored; otherwise they move from the old container key to the new one.
      const TTarnKey* oldKey = source.hasPassword ? nullptr : pages_.ContainerKey();
      std::shared_ptr<const TTarnKey> newKey;
      if (!source.hasPassword && !newKeyText.empty()) newKey = KeyForText(newKeyText);
      bool recrypt = !source.hasPassword && oldKey != newKey.get();
      bool storedEncrypted = source.hasPassword || pages_.Encrypted();
      std::vector<uint8_t> page(pages_.PageSize());
      for (uint32_t k = 0; k < count; ++k) {
        if (!pages_.ReadRawPage(sourcePages[k], TPageKind::kFileData, page.data(), storedEncrypted))
          throw Exception("can not read page");
        bool encrypted = storedEncrypted;
        if (recrypt) {
          if (oldKey) oldKey->Decrypt(page.data() + page_header::kSize, dataSize);
          if (newKey) newKey->Encrypt(page.data() + page_header::kSize, dataSize);
          encrypted = newKey != nullptr;
        }
        if (!target.pages_.WriteRawPage(targetPages[k], TPageKind::kFileData, kNoPage, page.data(),
                                        encrypted))
          throw Exception("can not write page");
      }
    }
    entry.fileSize = source.fileSize;
    target.dir_.WriteItem(copy, entry);
    return true;
  } catch (const Exception&) {
    log += "File \"" + source.name + "\" deleted. " + kLineBreak;
    try {
      TDirEntry dropped = target.dir_.Item(copy);
      target.maps_.DeletePagesFromEOF(copy, dropped, 0);
      target.maps_.Forget(copy);
      dropped.firstMapPage = kNoPage;
      dropped.fileSize = 0;
      dropped.deleted = true;
      target.dir_.WriteItem(copy, dropped);
    } catch (const Exception&) {
      // Tidying the half copy failed: it is left out of the new directory all the same (below),
      // and the log already names the dropped file.
    }
    newIndex[index] = -2;
    return false;
  }
}

bool TTarnSingleFileSystem::Compact(bool changePassword, const std::string& newPassword,
                                    const TTarnFSProgress& progress, std::string& log) {
  CheckWritable();
  if (!files_.empty()) {
    log += "Close all files of the container before compacting it.";
    return false;
  }
  if (!volume_.InMemory()) {
    int64_t free = FreeDiskSpace();
    if (free >= 0 && free < UsedSize()) {
      log += "Not enough space.";
      return false;
    }
  }
  const std::string original = fileName_;
  const std::string newName = original + "_new";
  const std::string targetPassword = changePassword ? newPassword : password_;
  TTarnSingleFileSystem target(volume_);
  const TContainerHeader& header = pages_.Header();
  // The new container is made where nothing is: a file left by a compaction that was killed is
  // removed first, but nothing else at that name (a link, a file in use) is followed or replaced.
  if (!volume_.RemoveStale(newName)) {
    log += "Compaction failed: \"" + newName +
           "\" exists and is not a file left by an earlier compaction; remove it first.";
    return false;
  }
  try {
    if (changePassword) {
      target.Create(newName, header.pageSize, header.extentSize, newPassword,
                    pages_.File().MaxPartSize(), true);
    } else {
      target.pages_.CreateWithBlock(newName, header.pageSize, header.extentSize,
                                    header.passwordBlock, header.cipher, pages_.ContainerKeyText(),
                                    pages_.File().MaxPartSize(), true);
      target.fileName_ = newName;
      target.password_ = password_;
      target.LoadStructures();
    }
  } catch (const Exception& e) {
    log += std::string("Compaction failed: ") + e.what();
    return false;
  }
  auto discard = [&] {
    target.Close();
    volume_.Remove(newName);
  };
  try {
    const int count = dir_.Count();
    std::vector<int> newIndex(count, -1);
    const std::string newKeyText = target.pages_.ContainerKeyText();
    for (int i = 0; i < count; ++i) {
      bool cancel = false;
      if (progress) progress(count ? i * 100.0 / count : 100.0, cancel);
      if (cancel) {
        discard();
        log += "RepairFile cancelled. Original file restored.";
        return false;
      }
      if (dir_.Item(i).deleted || newIndex[i] != -1) continue;
      CopyInto(target, newKeyText, i, newIndex, log);
    }
    if (progress) {
      bool ignored = false;
      progress(100.0, ignored);
    }
  } catch (const Exception& e) {
    discard();
    log += std::string("Critical error occured. Original file restored.") + kLineBreak + e.what();
    return false;
  }
  target.Close();
  Close();
  volume_.CopyPermissions(original, newName);
  // Old file aside, new file into its place, then the old one goes.
  std::string aside;
  for (int n = 0; n < 1000 && aside.empty(); ++n) {
    std::string candidate = original + std::to_string(n);
    if (!volume_.Exists(candidate) && volume_.Rename(original, candidate)) aside = candidate;
  }
  bool moved = !aside.empty() && volume_.Rename(newName, original);
  if (!moved) {
    if (!aside.empty()) volume_.Rename(aside, original);
    volume_.Remove(newName);
    Open(original, password_);
    log += "Compaction failed: the new file could not take the name \"" + original + "\".";
    return false;
  }
  volume_.Remove(aside);
  Open(original, targetPassword);
  return true;
}

}  // namespace ll
