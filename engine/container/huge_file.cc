/*
 * Maps a logical container onto one physical part file: a part header of kPartHeader bytes sits at
 * start_, and logical offset o lives at file offset start_ + kPartHeader + o. Create writes a
 * fresh header at offset 0, while Open searches the file for the header, which may sit after
 * leading bytes. Open then refuses a header that names a next part or records a maximum part size
 * smaller than the file. Every positioned call is bounded by Room(), so no logical access reaches
 * past the recorded maximum part size.
 */
#include "engine/container/huge_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/container/container_format.h"
#include "framework/core/exceptions.h"

namespace ll {

void TTarnFSHugeFile::Create(const std::string& path, int64_t maxPartSize, bool exclusive) {
  // The size is checked before anything is opened, so a refused size leaves no file behind.
  if (maxPartSize < part_header::kMinPartSize)
    throw Exception("File part size is too small. Minimal part size is " +
                    std::to_string(part_header::kMinPartSize));
  std::string error;
  file_ = volume_.Open(path, exclusive ? TPhysicalOpenMode::kCreateNew : TPhysicalOpenMode::kCreate,
                       error);
  if (!file_) throw Exception("Cannot create file \"" + path + "\". " + error);
  // The header is zero apart from the signature and the maximum part size; its zero tail is what
  // Open reads as "no next part".
  uint8_t header[kPartHeader] = {};
  std::memcpy(header, part_header::kSignature, 8);
  PutI64(header + part_header::kMaxPartSizeOffset, maxPartSize);
  start_ = 0;
  maxPartSize_ = maxPartSize;
  if (file_->WriteAt(0, header, kPartHeader) != static_cast<int64_t>(kPartHeader)) {
    // Dropping the file makes IsOpen() false after the throw, so a half-written part is not used.
    file_.reset();
    throw Exception("TTarnFSHugeFile.WriteBuffer - Stream write error");
  }
}

void TTarnFSHugeFile::Open(const std::string& path, bool& readOnly) {
  if (file_) throw Exception("TTarnFSHugeFile.InternalOpen - File is already open.");
  if (!volume_.Exists(path)) throw Exception("File '" + path + "' not found");
  std::string error;
  // Read-write is tried only when the caller did not ask for read-only and the volume reports the
  // path writable; any failure falls back to a read-only open and is reported back through
  // readOnly.
  if (!readOnly && !volume_.IsReadOnly(path))
    file_ = volume_.Open(path, TPhysicalOpenMode::kReadWrite, error);
  if (!file_) {
    readOnly = true;
    file_ = volume_.Open(path, TPhysicalOpenMode::kReadOnly, error);
    if (!file_) throw Exception("Cannot open file \"" + path + "\". " + error);
  }
  const std::string corrupted = "File " + path + " has corrupted header.";
  // Look for the part signature followed, after the part header, by the container signature.
  int64_t size = file_->Size();
  constexpr int64_t kChunk = 1 << 20;
  std::vector<uint8_t> buffer;
  int64_t found = -1;
  // Each pass reads kChunk + kPartHeader + 8 bytes but tests starts only below kChunk, so
  // consecutive reads overlap. A signature pair that begins near a chunk's end is still read
  // whole, and no start is tested twice.
  for (int64_t base = 0; found < 0 && base + static_cast<int64_t>(kPartHeader) + 8 <= size;
       base += kChunk) {
    int64_t want = std::min<int64_t>(kChunk + kPartHeader + 8, size - base);
    buffer.resize(static_cast<size_t>(want));
    if (file_->ReadAt(base, buffer.data(), want) != want) break;
    // Example: a 500-byte file gives one read of 500 bytes, and starts 0 to 212 are tested (212 +
    // 280 + 8 = 500).
    for (int64_t i = 0; i < kChunk && i + static_cast<int64_t>(kPartHeader) + 8 <= want; ++i) {
      const uint8_t* at = buffer.data() + i;
      // The single-byte test rejects most offsets before the two memcmp calls.
      if (at[0] == 'Z' && std::memcmp(at, part_header::kSignature, 8) == 0 &&
          std::memcmp(at + kPartHeader, container_header::kSignature, 8) == 0) {
        found = base + i;
        break;
      }
    }
  }
  if (found < 0) {
    file_.reset();
    throw Exception(corrupted);
  }
  uint8_t header[kPartHeader];
  file_->ReadAt(found, header, kPartHeader);
  int64_t maxPart = GetI64(header + part_header::kMaxPartSizeOffset);
  bool nextPart = std::any_of(header + part_header::kNextNameOffset, header + kPartHeader,
                              [](uint8_t b) { return b != 0; });
  // The whole physical file must fit within the recorded maximum part size, or Room() would be
  // wrong for it.
  if (maxPart < part_header::kMinPartSize || maxPart < size) {
    file_.reset();
    throw Exception(corrupted);
  }
  if (nextPart) {
    file_.reset();
    throw Exception("File " + path +
                    " continues in further part files, which this program does not read.");
  }
  start_ = found;
  maxPartSize_ = maxPart;
}

void TTarnFSHugeFile::Close() { file_.reset(); }

bool TTarnFSHugeFile::Read(int64_t offset, void* buffer, int64_t count) {
  // Writing the test as offset > Room() - count instead of offset + count > Room() keeps it from
  // overflowing for large counts.
  if (!file_ || offset < 0 || count < 0 || offset > Room() - count) return false;
  return file_->ReadAt(start_ + kPartHeader + offset, buffer, count) == count;
}

int64_t TTarnFSHugeFile::ReadSome(int64_t offset, void* buffer, int64_t count) {
  if (!file_ || offset < 0 || count < 0 || offset > Room() - count) return 0;
  // A failed read reports -1 from the file; it is clamped so callers see 0 bytes.
  return std::max<int64_t>(0, file_->ReadAt(start_ + kPartHeader + offset, buffer, count));
}

bool TTarnFSHugeFile::Write(int64_t offset, const void* buffer, int64_t count) {
  if (!file_ || offset < 0 || count < 0 || offset > Room() - count) return false;
  return file_->WriteAt(start_ + kPartHeader + offset, buffer, count) == count;
}

int64_t TTarnFSHugeFile::Size() {
  if (!file_) return 0;
  // A file cut shorter than start_ plus the header reports an empty container rather than a
  // negative size.
  return std::max<int64_t>(0, file_->Size() - start_ - static_cast<int64_t>(kPartHeader));
}

bool TTarnFSHugeFile::SetSize(int64_t size) {
  if (!file_ || size < 0 || size > Room()) return false;
  return file_->Truncate(start_ + kPartHeader + size);
}

bool TTarnFSHugeFile::Flush() { return file_ && file_->Flush(); }

int64_t TTarnFSHugeFile::PhysicalSize() { return file_ ? file_->Size() : 0; }

}  // namespace ll
