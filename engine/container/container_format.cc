/*
 * Turns the container header and directory entries into their fixed byte layouts and back, working
 * on caller-owned buffers of container_header::kSize and dir_entry::kSize bytes. The header
 * carries an XOR checksum over its bytes from offset 12, which Encode writes last and Decode
 * verifies before reading any field. Directory entries carry no checksum. Instead, Decode rejects
 * flag bytes other than 0 or 1, unterminated names and negative sizes, and names are cut through
 * StoredName before being stored.
 */
#include "engine/container/container_format.h"

#include <algorithm>

namespace ll {

uint32_t HeaderChecksum(const uint8_t* bytes) {
  uint32_t sum = 0;
  // The sum starts at 12, leaving out the signature and the checksum field itself. This lets the
  // checksum be stored after it is computed without changing it.
  for (size_t offset = 12; offset < container_header::kSize; offset += 4) sum ^= GetU32(bytes + offset);
  return sum;
}

void TContainerHeader::Encode(uint8_t* bytes) const {
  using namespace container_header;
  // Zeroing first makes reserved bytes zero, so they add nothing unpredictable to the checksum.
  std::memset(bytes, 0, kSize);
  std::memcpy(bytes, kSignature, 8);
  std::memcpy(bytes + kVersionOffset, kVersionBytes, 4);
  PutU32(bytes + kPageSizeOffset, pageSize);
  PutU32(bytes + kExtentSizeOffset, extentSize);
  PutU32(bytes + kFirstMappedPageOffset, firstMappedPage);
  PutU32(bytes + kGamPageCountOffset, gamPageCount);
  PutU32(bytes + kPfsPageCountOffset, pfsPageCount);
  PutU32(bytes + kDirPageCountOffset, dirPageCount);
  PutI32(bytes + kFirstDirPageOffset, firstDirPage);
  PutU32(bytes + kDirEntryCountOffset, dirEntryCount);
  PutU32(bytes + kTotalPageCountOffset, totalPageCount);
  std::memcpy(bytes + kPasswordBlockOffset, passwordBlock.data(), kPasswordBlockSize);
  bytes[kCipherOffset] = cipher;
  // This must come last, once every field it covers is in place.
  PutU32(bytes + kChecksumOffset, HeaderChecksum(bytes));
}

bool TContainerHeader::Decode(const uint8_t* bytes) {
  using namespace container_header;
  // On a failed check Decode returns before assigning anything, so the object keeps its earlier
  // values. The version bytes are not compared.
  if (std::memcmp(bytes, kSignature, 8) != 0) return false;
  if (GetU32(bytes + kChecksumOffset) != HeaderChecksum(bytes)) return false;
  pageSize = GetU32(bytes + kPageSizeOffset);
  extentSize = GetU32(bytes + kExtentSizeOffset);
  firstMappedPage = GetU32(bytes + kFirstMappedPageOffset);
  gamPageCount = GetU32(bytes + kGamPageCountOffset);
  pfsPageCount = GetU32(bytes + kPfsPageCountOffset);
  dirPageCount = GetU32(bytes + kDirPageCountOffset);
  firstDirPage = GetI32(bytes + kFirstDirPageOffset);
  dirEntryCount = GetU32(bytes + kDirEntryCountOffset);
  totalPageCount = GetU32(bytes + kTotalPageCountOffset);
  std::memcpy(passwordBlock.data(), bytes + kPasswordBlockOffset, kPasswordBlockSize);
  cipher = bytes[kCipherOffset];
  return true;
}

void TDirEntry::Encode(uint8_t* bytes) const {
  using namespace dir_entry;
  std::memset(bytes, 0, kSize);
  PutI32(bytes + kFirstMapPageOffset, firstMapPage);
  PutI64(bytes + kFileSizeOffset, fileSize);
  PutI64(bytes + kCreationTimeOffset, creationTime);
  PutI64(bytes + kWriteTimeOffset, writeTime);
  PutI64(bytes + kAccessTimeOffset, accessTime);
  PutU32(bytes + kAttributesOffset, attributes);
  PutI32(bytes + kParentOffset, parent);
  // Without a password the block stays zero from the memset, but Decode copies it whatever the
  // flag says.
  if (hasPassword) std::memcpy(bytes + kPasswordBlockOffset, passwordBlock.data(), kPasswordBlockSize);
  bytes[kIsDirectoryOffset] = isDirectory ? 1 : 0;
  bytes[kDeletedOffset] = deleted ? 1 : 0;
  bytes[kHasPasswordOffset] = hasPassword ? 1 : 0;
  std::string stored = StoredName(name);
  // At most kNameSize - 1 bytes are copied, so at least one zero byte remains to terminate the
  // name.
  std::memcpy(bytes + kNameOffset, stored.data(), std::min(stored.size(), kNameSize - 1));
}

bool TDirEntry::Decode(const uint8_t* bytes) {
  using namespace dir_entry;
  firstMapPage = GetI32(bytes + kFirstMapPageOffset);
  fileSize = GetI64(bytes + kFileSizeOffset);
  creationTime = GetI64(bytes + kCreationTimeOffset);
  writeTime = GetI64(bytes + kWriteTimeOffset);
  accessTime = GetI64(bytes + kAccessTimeOffset);
  attributes = GetU32(bytes + kAttributesOffset);
  parent = GetI32(bytes + kParentOffset);
  std::memcpy(passwordBlock.data(), bytes + kPasswordBlockOffset, kPasswordBlockSize);
  uint8_t dir = bytes[kIsDirectoryOffset], del = bytes[kDeletedOffset],
          pw = bytes[kHasPasswordOffset];
  // Any flag byte other than 0 or 1 rejects the entry before the flags are set, although the
  // numeric fields above are already assigned.
  if (dir > 1 || del > 1 || pw > 1) return false;
  isDirectory = dir == 1;
  deleted = del == 1;
  hasPassword = pw == 1;
  const char* text = reinterpret_cast<const char*>(bytes + kNameOffset);
  size_t length = std::find(text, text + kNameSize, '\0') - text;
  // A name with no zero byte in its kNameSize bytes cannot be told apart from what follows, so the
  // entry is refused.
  if (length == kNameSize) return false;
  name.assign(text, length);
  return fileSize >= 0;
}

std::string StoredName(const std::string& name) {
  // A 261-character name becomes 259 characters, while a 260-character one is kept whole.
  return name.size() > dir_entry::kLongestName ? name.substr(0, dir_entry::kCutNameLength) : name;
}

}  // namespace ll
