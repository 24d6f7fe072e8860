#include "engine/table/blob_map.h"

#include <algorithm>
#include <optional>

#include "engine/crypt/compression.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_format.h"

namespace ll {

using namespace bytes;

void TBlobMap::AppendRecord() {
  if (k_ == 0) {
    ++recordCount_;
    return;
  }
  headers_.resize(headers_.size() + k_);
}

void TBlobMap::MoveLastInto(int record) {
  if (k_ == 0) {
    --recordCount_;
    return;
  }
  int last = RecordCount() - 1;
  for (int s = 0; s < k_; ++s) {
    Free(Header(record, s).runs);
    if (record != last) Header(record, s) = std::move(Header(last, s));
  }
  headers_.resize(size_t(last) * k_);
}

void TBlobMap::Resize(int count) {
  if (k_ == 0) {
    recordCount_ = count;
    return;
  }
  for (size_t i = size_t(count) * k_; i < headers_.size(); ++i) Free(headers_[i].runs);
  headers_.resize(size_t(count) * k_);
}

std::vector<TBlobRun> TBlobMap::Allocate(uint32_t blocks) {
  std::vector<TBlobRun> runs;
  while (blocks > 0 && !free_.empty()) {
    TBlobRun& last = free_.back();
    if (last.count > blocks) {
      runs.push_back({last.first, blocks});
      last.first += blocks;
      last.count -= blocks;
      blocks = 0;
    } else {
      runs.push_back(last);
      blocks -= last.count;
      free_.pop_back();
    }
  }
  if (blocks > 0) {
    runs.push_back({endBlock_, blocks});
    endBlock_ += blocks;
  }
  return runs;
}

void TBlobMap::Free(const std::vector<TBlobRun>& runs) {
  for (const auto& r : runs)
    if (r.count > 0) free_.push_back(r);
}

std::vector<uint8_t> TBlobMap::Image() const {
  size_t runTotal = 0;
  for (const auto& h : headers_) runTotal += h.runs.size();
  size_t headerEnd = kBlobFileHeaderSize + headers_.size() * kBlobHeaderSize;
  std::vector<uint8_t> img(headerEnd + (runTotal + free_.size()) * kBlobRunSize, 0);
  uint8_t* p = img.data();
  PutI32(p, blockSize_);
  PutU32(p + 4, uint32_t(free_.size()));
  PutI32(p + 8, k_);
  PutI32(p + 12, RecordCount());
  PutF64(p + 16, kTableFormatVersion);
  size_t runPos = headerEnd;
  for (size_t i = 0; i < headers_.size(); ++i) {
    const TBlobHeader& h = headers_[i];
    uint8_t* hp = p + kBlobFileHeaderSize + i * kBlobHeaderSize;
    PutU32(hp, uint32_t(h.runs.size()));
    PutU32(hp + 4, h.runs.empty() ? 0 : uint32_t(runPos));
    PutU32(hp + 8, h.storedLength);
    PutU32(hp + 12, h.originalLength);
    PutShortString(hp + 16, kBlobCheckSize, h.check);
    for (const auto& r : h.runs) {
      PutU32(p + runPos, r.first);
      PutU32(p + runPos + 4, r.count);
      runPos += kBlobRunSize;
    }
  }
  for (const auto& r : free_) {
    PutU32(p + runPos, r.first);
    PutU32(p + runPos + 4, r.count);
    runPos += kBlobRunSize;
  }
  return img;
}

std::vector<uint8_t> TBlobMap::FileBytes() const {
  std::vector<uint8_t> img = Image();
  std::vector<uint8_t> packed = CompressBuffer(img, TCompressionLevel::clFastest);
  std::vector<uint8_t> out(4);
  PutU32(out.data(), uint32_t(img.size()));
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

bool TBlobMap::FromFileBytes(const std::vector<uint8_t>& file, TBlobMap& map, std::string& error,
                             bool& decompressFailed) {
  decompressFailed = false;
  if (file.size() < 4) {
    decompressFailed = true;
    error = "blob index file too short";
    return false;
  }
  uint32_t length = GetU32(file.data());
  // Deflate expands at most about 1032 times; a larger claim is damage, not data.
  if (length < kBlobFileHeaderSize || length / 1032 > file.size()) {
    decompressFailed = true;
    error = "blob index length out of range";
    return false;
  }
  std::optional<std::vector<uint8_t>> img;
  try {
    img = DecompressBuffer(file.data() + 4, file.size() - 4, TCompressionLevel::clFastest, length);
  } catch (const std::exception&) {
  }
  if (!img || img->size() != length) {
    decompressFailed = true;
    error = "blob headers cannot be decompressed";
    return false;
  }
  const uint8_t* p = img->data();
  size_t size = img->size();
  int32_t blockSize = GetI32(p);
  uint32_t freeCount = GetU32(p + 4);
  int32_t k = GetI32(p + 8);
  int32_t records = GetI32(p + 12);
  if (blockSize < 1 || k < 0 || records < 0 || k > 100000) {
    error = "invalid blob file header";
    return false;
  }
  uint64_t headerEnd = kBlobFileHeaderSize + uint64_t(k) * uint64_t(records) * kBlobHeaderSize;
  if (headerEnd > size || uint64_t(freeCount) * kBlobRunSize > size - headerEnd) {
    error = "blob header counts exceed the blob index";
    return false;
  }
  TBlobMap m(blockSize, k);
  m.recordCount_ = k == 0 ? records : 0;
  m.headers_.resize(size_t(k) * size_t(records));
  uint64_t end = 0;
  auto readRun = [&](uint64_t at, TBlobRun& r) {
    r.first = GetU32(p + at);
    r.count = GetU32(p + at + 4);
    uint64_t runEnd = uint64_t(r.first) + r.count;
    end = std::max(end, runEnd);
    return runEnd <= 0xFFFFFFFFull;
  };
  for (size_t i = 0; i < m.headers_.size(); ++i) {
    const uint8_t* hp = p + kBlobFileHeaderSize + i * kBlobHeaderSize;
    TBlobHeader& h = m.headers_[i];
    uint32_t runCount = GetU32(hp);
    uint32_t at = GetU32(hp + 4);
    h.storedLength = GetU32(hp + 8);
    h.originalLength = GetU32(hp + 12);
    h.check = GetShortString(hp + 16, kBlobCheckSize);
    if (runCount > 0 && (at < headerEnd || uint64_t(at) + uint64_t(runCount) * kBlobRunSize > size)) {
      error = "blob run list out of range";
      return false;
    }
    h.runs.resize(runCount);
    uint64_t blocks = 0;
    for (uint32_t r = 0; r < runCount; ++r) {
      if (!readRun(at + uint64_t(r) * kBlobRunSize, h.runs[r])) {
        error = "blob run out of range";
        return false;
      }
      blocks += h.runs[r].count;
    }
    if (uint64_t(h.storedLength) > blocks * uint64_t(blockSize)) {
      error = "blob length exceeds its blocks";
      return false;
    }
  }
  // The free runs close the image.
  uint64_t freeAt = size - uint64_t(freeCount) * kBlobRunSize;
  m.free_.resize(freeCount);
  for (uint32_t r = 0; r < freeCount; ++r) {
    if (!readRun(freeAt + uint64_t(r) * kBlobRunSize, m.free_[r])) {
      error = "free run out of range";
      return false;
    }
  }
  m.endBlock_ = uint32_t(std::min<uint64_t>(end, 0xFFFFFFFFull));
  map = std::move(m);
  return true;
}

}  // namespace ll
