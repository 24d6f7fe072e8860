// The byte layout of a container file (docs/formats/container.md has the tables). All integers
// are little-endian.
//
//   part header (280 bytes) | page 0 (container header) | page 1 | page 2 | ...
//
// Page N lies at logical offset N * P, the logical container starting right after the part
// header. Every page but page 0 is a 32-byte page header followed by D = P - 32 data bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/crypt/password_block.h"

namespace ll {

namespace part_header {
inline constexpr char kSignature[8] = {'Z', 'Q', 'M', 'V', 'H', 'F', 'S', 'S'};
inline constexpr size_t kSize = 280;
inline constexpr size_t kMaxPartSizeOffset = 8;
inline constexpr size_t kNextNameOffset = 16;
inline constexpr size_t kNextNameSize = 261;
inline constexpr int64_t kMinPartSize = 380;
// One part suffices here; its limit is the largest file size any file system allows.
inline constexpr int64_t kDefaultMaxPartSize = 9223372036854775806LL;
}  // namespace part_header

namespace container_header {
inline constexpr char kSignature[8] = {'Z', 'Q', 'S', 'F', 'S', 'S', 'G', 'N'};
inline constexpr size_t kSize = 256;
inline constexpr size_t kChecksumOffset = 8;
inline constexpr size_t kVersionOffset = 12;
inline constexpr size_t kPageSizeOffset = 16;
inline constexpr size_t kExtentSizeOffset = 20;
inline constexpr size_t kFirstMappedPageOffset = 24;
inline constexpr size_t kGamPageCountOffset = 28;
inline constexpr size_t kPfsPageCountOffset = 32;
inline constexpr size_t kDirPageCountOffset = 36;
inline constexpr size_t kFirstDirPageOffset = 40;
inline constexpr size_t kDirEntryCountOffset = 44;
inline constexpr size_t kTotalPageCountOffset = 48;
inline constexpr size_t kPasswordBlockOffset = 52;
inline constexpr size_t kCipherOffset = 224;
inline constexpr uint8_t kVersionBytes[4] = {0xEC, 0x51, 0x08, 0x40};  // float 2.13
}  // namespace container_header

namespace page_header {
inline constexpr size_t kSize = 32;
inline constexpr size_t kNextOffset = 0;
inline constexpr size_t kChecksumOffset = 4;
inline constexpr size_t kKindOffset = 8;
inline constexpr size_t kCipherOffset = 9;
inline constexpr size_t kChecksumKindOffset = 10;
}  // namespace page_header

namespace dir_entry {
inline constexpr size_t kSize = 512;
inline constexpr size_t kFirstMapPageOffset = 0;
inline constexpr size_t kFileSizeOffset = 4;
inline constexpr size_t kCreationTimeOffset = 12;
inline constexpr size_t kWriteTimeOffset = 20;
inline constexpr size_t kAccessTimeOffset = 28;
inline constexpr size_t kAttributesOffset = 36;
inline constexpr size_t kParentOffset = 40;
inline constexpr size_t kPasswordBlockOffset = 48;
inline constexpr size_t kIsDirectoryOffset = 220;
inline constexpr size_t kDeletedOffset = 221;
inline constexpr size_t kHasPasswordOffset = 222;
inline constexpr size_t kNameOffset = 224;
inline constexpr size_t kNameSize = 288;
inline constexpr size_t kLongestName = 260;     // longer names are cut ...
inline constexpr size_t kCutNameLength = 259;   // ... to this many characters
inline constexpr uint32_t kDirectoryAttribute = 16;
}  // namespace dir_entry

enum class TPageKind : uint8_t {
  kDirectory = 1,
  kGam = 2,
  kSgam = 3,
  kPfs = 4,
  kFileMap = 5,
  kFileData = 6,
};

enum class TPageCipher : uint8_t { kNone = 0, kRijndael = 1 };
enum class TChecksumKind : uint8_t { kXorWords = 0, kCrc16 = 1 };

// Page-level error numbers recorded by the page layer.
enum TPageError : int {
  kErrNone = 0,
  kErrHeaderRead = -7,
  kErrHeaderWrite = -8,
  kErrDataRead = -9,
  kErrDataWrite = -10,
  kErrChecksum = -11,
  kErrDecrypt = -12,
  kErrEncrypt = -13,
  kErrNoSpaceForCompaction = -14,
  kErrCompactionRename = -15,
  kErrDirPageAllocation = -17,
};

inline constexpr int32_t kNoPage = -1;
inline constexpr uint32_t kMinPageSize = 2048;
inline constexpr uint32_t kMaxPageSize = 65536;

inline uint32_t GetU32(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
inline int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }
inline int64_t GetI64(const uint8_t* at) {
  int64_t v;
  std::memcpy(&v, at, 8);
  return v;
}
inline void PutU32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
inline void PutI32(uint8_t* at, int32_t v) { std::memcpy(at, &v, 4); }
inline void PutI64(uint8_t* at, int64_t v) { std::memcpy(at, &v, 8); }

// The container header (page 0's first 256 bytes) as values.
struct TContainerHeader {
  uint32_t pageSize = 4096;
  uint32_t extentSize = 8;
  uint32_t firstMappedPage = 1;
  uint32_t gamPageCount = 0;
  uint32_t pfsPageCount = 0;
  uint32_t dirPageCount = 0;
  int32_t firstDirPage = kNoPage;
  uint32_t dirEntryCount = 0;
  uint32_t totalPageCount = 1;
  TPasswordBlock passwordBlock{};
  uint8_t cipher = 0;

  // Writes the 256 bytes with signature, version and checksum.
  void Encode(uint8_t* bytes) const;
  // Reads the fields; false when the signature or checksum does not match.
  bool Decode(const uint8_t* bytes);
};

// XOR of the 61 words at offsets 12..255.
uint32_t HeaderChecksum(const uint8_t* bytes);

// One directory entry as values.
struct TDirEntry {
  int32_t firstMapPage = kNoPage;
  int64_t fileSize = 0;
  int64_t creationTime = 0;
  int64_t writeTime = 0;
  int64_t accessTime = 0;
  uint32_t attributes = 0;
  int32_t parent = -1;
  TPasswordBlock passwordBlock{};
  bool isDirectory = false;
  bool deleted = false;
  bool hasPassword = false;
  std::string name;

  void Encode(uint8_t* bytes) const;
  // False when a flag byte is not 0/1 or the name is not terminated.
  bool Decode(const uint8_t* bytes);
};

// The stored form of a name: longer than 260 characters is cut to 259.
std::string StoredName(const std::string& name);

}  // namespace ll
