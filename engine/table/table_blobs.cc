// The table's blobs: storing, reading and the blob index file.
#include <algorithm>

#include "engine/crypt/checksums.h"
#include "engine/crypt/compression.h"
#include "engine/table/blob_log.h"
#include "engine/table/byte_io.h"
#include "engine/table/storage_io.h"
#include "engine/table/table_errors.h"
#include "engine/table/table_messages.h"
#include "engine/table/table_storage.h"

namespace ll {

using namespace bytes;

namespace {

// The framework's graphic stream header: count word 1, type word 0x0100, size of the rest.
bool HasGraphicHeader(std::string_view b) {
  if (b.size() < kGraphicHeaderSize) return false;
  auto* p = reinterpret_cast<const uint8_t*>(b.data());
  return GetU16(p) == 1 && GetU16(p + 2) == 0x0100 && GetU32(p + 4) == b.size() - 8;
}

}  // namespace

void TTableStorage::StoreBlob(int n, int field, std::string_view bytes) {
  if (field < 0 || field >= layout_.FieldCount() || layout_.Field(field).blobSlot < 0)
    throw ETarnError("Error in TTarnDataManager - field " + std::to_string(field) +
                     " is not a blob field.");
  TBlobHeader& h = blobs_.EditHeader(n, layout_.Field(field).blobSlot);
  // The old blocks are freed only after the new ones are taken, so the new bytes never overwrite
  // the old blob before the blob index points away from it.
  // On failure the header keeps the old blob.
  std::vector<TBlobRun> oldRuns = h.runs;
  if (layout_.Field(field).type == TFieldType::ftGraphic && HasGraphicHeader(bytes))
    bytes.remove_prefix(kGraphicHeaderSize);
  if (bytes.empty()) {
    blobs_.Free(oldRuns);
    h = TBlobHeader{};
    return;
  }
  if (bytes.size() > 0x7FFFFFFFu) throw ETarnError(msg::CompressError(int(compression_), -1, -1));
  auto data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string check = RecordCheck(data, bytes.size());
  if (compression_ == TCompressionLevel::clDefault || compression_ == TCompressionLevel::clMax)
    throw ETarnError(msg::CompressError(int(compression_), int64_t(bytes.size()), 0));
  std::optional<std::vector<uint8_t>> packed;
  try {
    packed = CompressBuffer(data, bytes.size(), compression_);
  } catch (const std::exception&) {
    throw ETarnError(msg::CompressError(int(compression_), int64_t(bytes.size()), 0));
  }
  if (encrypted_) {
    if (!cipher_) throw ETarnError(msg::kBlobNoPassword);
    cipher_->Encrypt(packed->data(), packed->size());
  }
  int64_t blockSize = blobs_.BlockSize();
  size_t storedLength = packed->size();
  uint32_t blocks = uint32_t((int64_t(packed->size()) + blockSize - 1) / blockSize);
  packed->resize(size_t(blocks) * blockSize, 0);
  std::vector<TBlobRun> runs = blobs_.Allocate(blocks);
  size_t pos = 0;
  for (const auto& r : runs) {
    size_t len = size_t(r.count) * blockSize;
    try {
      WriteAt(bdf_, int64_t(r.first) * blockSize, packed->data() + pos, len);
    } catch (const std::exception&) {
      blobs_.Free(runs);
      throw ETarnError(msg::BlobFlushError(int64_t(r.first), int64_t(r.count)));
    }
    pos += len;
  }
  h.runs = std::move(runs);
  blobs_.Free(oldRuns);
  h.storedLength = uint32_t(storedLength);
  h.originalLength = uint32_t(bytes.size());
  h.check = std::move(check);
}

void TTableStorage::WriteBlob(int n, int field, std::string_view bytes) {
  CheckWritable();
  CheckRecordNo(n);
  if (!HasBlobs()) throw ETarnError("Error in TTarnDataManager - table has no blob fields.");
  BeforeWrite();
  ++changeCounter_;
  StoreBlob(n, field, bytes);
  WriteBlobIndex();
  WriteHeader();
}

uint32_t TTableStorage::BlobLength(int n, int field) const {
  CheckRecordNo(n);
  if (field < 0 || field >= layout_.FieldCount() || layout_.Field(field).blobSlot < 0) return 0;
  return blobs_.Header(n, layout_.Field(field).blobSlot).originalLength;
}

std::vector<uint8_t> TTableStorage::ReadBlob(int n, int field) {
  CheckRecordNo(n);
  if (field < 0 || field >= layout_.FieldCount() || layout_.Field(field).blobSlot < 0)
    throw ETarnError("Error in TTarnDataManager - field " + std::to_string(field) +
                     " is not a blob field.");
  const TBlobHeader& h = blobs_.Header(n, layout_.Field(field).blobSlot);
  if (h.Empty() || h.originalLength == 0) return {};
  int64_t blockSize = blobs_.BlockSize();
  std::vector<uint8_t> stored(h.storedLength);
  size_t pos = 0;
  for (size_t k = 0; k < h.runs.size() && pos < stored.size(); ++k) {
    size_t len = std::min(size_t(h.runs[k].count) * size_t(blockSize), stored.size() - pos);
    bdf_->SetPosition(int64_t(h.runs[k].first) * blockSize);
    if (bdf_->Read(stored.data() + pos, int64_t(len)) != int64_t(len))
      throw ETarnError(msg::DecompressError(int(compression_), int64_t(k), h.storedLength, 0));
    pos += len;
  }
  if (encrypted_) {
    if (!cipher_) throw ETarnError(msg::kCryptBufferNil);
    cipher_->Decrypt(stored.data(), stored.size());
  }
  if (compression_ == TCompressionLevel::clDefault || compression_ == TCompressionLevel::clMax)
    throw ETarnError(msg::UnsupportedCompression(int(compression_)));
  if (h.originalLength > uint64_t(h.storedLength) * 1032 + 64)
    throw ETarnError(msg::DecompressError(int(compression_), 0, h.storedLength, 0));
  std::optional<std::vector<uint8_t>> plain;
  try {
    if (compression_ == TCompressionLevel::clNone) {
      if (stored.size() >= h.originalLength)
        plain.emplace(stored.begin(), stored.begin() + h.originalLength);
    } else {
      plain = DecompressBuffer(stored.data(), stored.size(), compression_, h.originalLength);
      if (plain->size() != h.originalLength) plain.reset();
    }
  } catch (const std::exception&) {
    // A blob that does not decompress is reported just below as damaged.
  }
  if (!plain)
    throw ETarnError(msg::DecompressError(int(compression_), int64_t(h.runs.size()),
                                          h.storedLength, 0));
  if (RecordCheck(plain->data(), plain->size()) != h.check) throw ETarnError(msg::kBlobCrcError);
  return std::move(*plain);
}

// ---- the blob index file ----------------------------------------------------------------------

void TTableStorage::WriteBlobIndex() {
  if (bulkLoad_) {
    blobsDirty_ = true;
    return;
  }
  // Usually one log entry at the end of the file; the whole file when the log has grown to the
  // size of the base and of the blob headers, or the entry is as large as the base (blob_log.h).
  // The file ends where the last entry ended: anything after it was cut when the file was opened
  // for writing, and a write that failed part way leaves bifRewrite_ set.
  if (!bifRewrite_) {
    std::vector<uint8_t> entry = EncodePendingBlobChanges(blobs_, bifAdler_, bifEntries_);
    const TBlobLogLimits& limits = BlobLogLimits();
    size_t logBytes = size_t(bifLogEnd_ - bifBaseEnd_) + entry.size();
    size_t base = size_t(bifBaseEnd_);
    if (logBytes <= std::max({limits.minLogBytes, base, blobs_.HeadersSize()}) &&
        entry.size() <= std::max(limits.minEntryBytes, base)) {
      bifRewrite_ = true;  // until the entry is known to be written whole
      WriteAt(bif_, bifLogEnd_, entry.data(), entry.size());
      bifLogEnd_ += int64_t(entry.size());
      ++bifEntries_;
      bifRewrite_ = false;
      blobs_.ClearChanges();
      blobsDirty_ = false;
      return;
    }
  }
  RewriteBlobIndex(false);
}

void TTableStorage::RewriteBlobIndex(bool compress) {
  bifRewrite_ = true;
  std::vector<uint8_t> bytes = blobs_.FileBytes(compress);
  // The new base goes over the old file in place, which is not one step: first a copy of it
  // where that write cannot reach, so a stop at any point leaves one whole index (blob_log.h).
  const int64_t old = bif_->Size();
  if (old > 0) {
    std::vector<uint8_t> copy = BlobIndexCopy(bytes);
    WriteAt(bif_, std::max(old, int64_t(bytes.size())), copy.data(), copy.size());
  }
  WriteAt(bif_, 0, bytes.data(), bytes.size());
  if (bif_->Size() != int64_t(bytes.size())) bif_->SetSize(int64_t(bytes.size()));
  bifBaseEnd_ = bifLogEnd_ = int64_t(bytes.size());
  bifAdler_ = BaseAdler(bytes.data() + bytes.size());
  bifEntries_ = 0;
  bifRewrite_ = false;
  bifStored_ = !compress;
  blobs_.ClearChanges();
  blobsDirty_ = false;
}

void TTableStorage::CompactBlobIndex() {
  if (bif_ && (blobsDirty_ || bifRewrite_ || bifStored_ || bifLogEnd_ != bifBaseEnd_))
    RewriteBlobIndex();
}

TBlobIndexFileState TTableStorage::BlobIndexFileState() const {
  if (!bif_) return {};
  return {bifBaseEnd_, bifLogEnd_ - bifBaseEnd_, bifEntries_};
}

}  // namespace ll
