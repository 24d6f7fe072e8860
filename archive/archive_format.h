// The backup archive's byte layout: the names of its offsets, markers and limits.
//
// Every integer is 32-bit signed little-endian; every string is raw 8-bit text preceded by its
// length. An archive is a header (title, total size, file count), one entry per stored file
// (name, packed file date, member data), and an end marker (a name length of 0). Member data is
// the signature "EC2\0", chunks (a size s and |s| bytes: s > 0 one zlib stream, s < 0 stored
// bytes) and a size of 0. The byte table lives in docs/formats/archive.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ll::archive {

// Member signature: "EC2" and a zero byte.
inline constexpr unsigned char kMemberSignature[4] = {0x45, 0x43, 0x32, 0x00};

// Input bytes covered by one chunk, and the largest payload any chunk may carry.
inline constexpr int32_t kChunkSize = 16384;

// A member stops filling a volume once the volume reaches MaxSize - kVolumeReserve, which
// leaves room for one more chunk, the closing size and the volume-change pseudo-entry.
inline constexpr int32_t kVolumeReserve = 16484;

// Highest volume number: volume numbers are written as three digits.
inline constexpr int kMaxVolume = 999;

// Entry name of the file list member (always the first entry when present).
inline constexpr std::string_view kFileListName = "FILE:LIST";

// Prefix of the volume-change pseudo-entry; three digits follow ("NEXT:DISK002").
inline constexpr std::string_view kNextDiskPrefix = "NEXT:DISK";

// Longest entry name or title accepted when reading; anything longer is damage, not a path.
inline constexpr int32_t kMaxNameLength = 32768;

// Largest file list member that GetArchiveInfo keeps in memory.
inline constexpr size_t kMaxFileListBytes = 64u << 20;

// Version text of the component.
inline constexpr std::string_view kArchiveVersion = "5.00";

// Error codes reported through OnError and their texts.
enum class TArchiveError : int32_t {
  None = 0,
  CannotReadFile = 1,
  OverwritingFailed = 2,
  CannotReadArchive = 3,
  CannotWriteArchive = 4,
  InvalidArchiveType = 5,
  CompressionError = 6,
  CannotCreateTempFile = 7,
  // Not among the classic codes: a stored name that would land outside the target folder.
  UnsafeEntryName = 8,
};

// The fixed text of an error code ("" for None or an unknown code).
std::string_view ArchiveErrorText(int32_t code);

}  // namespace ll::archive
