/*
 * Keeps a table's blob index in memory. It holds K headers per record, numbered record × K + slot,
 * each listing the block runs that hold one blob, plus a free list of runs and the first block
 * past all runs. Record operations edit headers and move runs between headers and the free list.
 * Changed header numbers are kept both as a list and as per-header flags; PendingChanges and
 * EncodePendingBlobChanges turn them into a log entry, and ClearChanges resets them. Image and
 * FileBytes write the whole index as a base, and FromFileBytes reads a base back and replays the
 * log entries after it through ApplyLogEntry. With K of 0 there are no headers and recordCount_
 * alone counts records.
 */
#include "engine/table/blob_map.h"

#include <algorithm>
#include <optional>

#include <zlib.h>

#include "engine/crypt/compression.h"
#include "engine/table/blob_log.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_format.h"
#include "framework/core/exceptions.h"

namespace ll {

using namespace bytes;

void TBlobMap::DropHeadersFrom(size_t count) {
  // Drops headers without freeing their runs; MoveLastInto and Resize free them first.
  if (count >= headers_.size()) return;
  bool listed = false;
  // Only the dropped range's flags are scanned, so the changed list is filtered only when one of
  // the dropped headers is on it.
  for (size_t i = count; i < changedFlag_.size(); ++i) listed = listed || changedFlag_[i];
  if (listed)
    changed_.erase(std::remove_if(changed_.begin(), changed_.end(),
                                  [count](uint32_t i) { return i >= count; }),
                   changed_.end());
  headers_.resize(count);
  // The flag vector may be shorter than the headers, so it is cut only when it reaches past count.
  if (changedFlag_.size() > count) changedFlag_.resize(count);
}

void TBlobMap::AddEmptyHeaders(size_t count) {
  size_t from = headers_.size();
  headers_.resize(from + count);
  // Every new header goes through MarkChanged, so the next log entry carries it; ApplyLogEntry
  // relies on this when a record count grows.
  for (size_t i = from; i < headers_.size(); ++i) MarkChanged(i);
}

void TBlobMap::AppendRecord() {
  if (k_ == 0) {
    ++recordCount_;
    return;
  }
  AddEmptyHeaders(size_t(k_));
}

void TBlobMap::MoveLastInto(int record) {
  if (k_ == 0) {
    --recordCount_;
    return;
  }
  int last = RecordCount() - 1;
  // With K = 2 and five records, removing record 1 frees headers 2 and 3, moves headers 8 and 9
  // into them and drops from 8; when record is the last one, its headers are only freed and
  // dropped.
  for (int s = 0; s < k_; ++s) {
    Free(Header(record, s).runs);
    if (record != last) EditHeader(record, s) = std::move(headers_[size_t(last) * k_ + s]);
  }
  DropHeadersFrom(size_t(last) * k_);
}

void TBlobMap::Resize(int count) {
  if (k_ == 0) {
    recordCount_ = count;
    return;
  }
  size_t target = size_t(count) * k_;
  // Runs of the dropped headers return to the free list before the headers go, so no block leaves
  // the map.
  for (size_t i = target; i < headers_.size(); ++i) Free(headers_[i].runs);
  if (target < headers_.size()) DropHeadersFrom(target);
  else AddEmptyHeaders(target - headers_.size());
}

std::vector<TBlobRun> TBlobMap::Allocate(uint32_t blocks) {
  std::vector<TBlobRun> runs;
  // Takes runs from the back of the free list and splits a larger run at its front. With free runs
  // {10,3},{20,5} and 7 blocks, {20,5} is used whole and {10,2} is split off, leaving {12,1}.
  // Whatever the list cannot cover extends endBlock_.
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
  // Runs are appended as they are, with no merging of neighbours; empty runs are skipped.
  for (const auto& r : runs)
    if (r.count > 0) free_.push_back(r);
}

size_t TBlobMap::HeadersSize() const {
  // Counts the fixed file header, the fixed part of each header and the free list, but not the
  // headers' run lists.
  return size_t(kBlobFileHeaderSize) + size_t(kBlobHeaderSize) * headers_.size() +
         sizeof(uint32_t) * 2 * free_.size();
}

std::vector<uint8_t> TBlobMap::Image() const {
  size_t runTotal = 0;
  for (const auto& h : headers_) runTotal += h.runs.size();
  size_t headerEnd = kBlobFileHeaderSize + headers_.size() * kBlobHeaderSize;
  // Layout: the file header, the fixed-size headers, then each header's runs in header order, then
  // the free runs last, which is where FromFileBytes looks for them.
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
    // The run list's byte offset within the image; 0 marks a header with no runs.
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

std::vector<uint8_t> TBlobMap::FileBytes(bool compress) const {
  std::vector<uint8_t> img = Image();
  std::vector<uint8_t> packed;
  if (compress) {
    packed = CompressBuffer(img, TCompressionLevel::clFastest);
  } else {
    // The uncompressed choice still writes a zlib stream, in stored blocks, so the reader inflates
    // both kinds the same way and the stream ends in the Adler-32 trailer that log entries refer
    // to.
    uLongf size = compressBound(uLong(img.size()));
    packed.resize(size_t(size));
    if (compress2(packed.data(), &size, img.data(), uLong(img.size()), Z_NO_COMPRESSION) != Z_OK)
      throw Exception("Cannot store the blob index");
    packed.resize(size_t(size));
  }
  std::vector<uint8_t> out(4);
  // The 4-byte prefix is the image length, which FromFileBytes checks and inflates to exactly.
  PutU32(out.data(), uint32_t(img.size()));
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

TBlobLogEntry TBlobMap::PendingChanges() const {
  TBlobLogEntry e;
  e.records = uint32_t(RecordCount());
  // Copies the whole free list, because replaying an entry replaces the free list as a whole.
  e.freeRuns = free_;
  std::vector<uint32_t> order = changed_;
  std::sort(order.begin(), order.end());
  e.changes.reserve(order.size());
  for (uint32_t i : order)
    if (i < headers_.size()) e.changes.push_back({i, headers_[i]});
  return e;
}

void TBlobMap::ClearChanges() {
  // Only the listed flags are set: clearing them costs the changes, not the headers.
  for (uint32_t i : changed_)
    if (i < changedFlag_.size()) changedFlag_[i] = 0;
  changed_.clear();
}

namespace {

// Counts the blocks of `runs` and raises `end` to the first block past them.
bool RunsFit(const std::vector<TBlobRun>& runs, uint64_t& blocks, uint64_t& end) {
  // blocks restarts at each call while end keeps its maximum across calls, since the caller passes
  // one running end.
  blocks = 0;
  for (const auto& r : runs) {
    // A run reaching past block 0xFFFFFFFF cannot be held in 32-bit block numbers.
    if (uint64_t(r.first) + r.count > 0xFFFFFFFFull) return false;
    blocks += r.count;
    end = std::max(end, uint64_t(r.first) + r.count);
  }
  return true;
}

}  // namespace

bool TBlobMap::ApplyLogEntry(const TBlobLogEntry& entry, std::string& error) {
  if (k_ == 0) {
    error = "blob change log for a table without blob fields";
    return false;
  }
  uint64_t newHeaders = uint64_t(entry.records) * uint64_t(k_);
  // Headers are only ever added empty and counted as changed, so every header past the current
  // ones is in the entry.
  if (entry.records > 0x7FFFFFFFu || newHeaders > headers_.size() + entry.changes.size()) {
    error = "blob change log record count out of range";
    return false;
  }
  // end starts at the current endBlock_, so replaying never lowers it.
  uint64_t blocks = 0, end = endBlock_;
  if (!RunsFit(entry.freeRuns, blocks, end)) {
    error = "free run out of range";
    return false;
  }
  for (const auto& c : entry.changes) {
    if (c.index >= newHeaders) {
      error = "blob change log header number out of range";
      return false;
    }
    if (!RunsFit(c.header.runs, blocks, end)) {
      error = "blob run out of range";
      return false;
    }
    // blocks holds only this header's runs, since RunsFit restarted it.
    if (uint64_t(c.header.storedLength) > blocks * uint64_t(blockSize_)) {
      error = "blob length exceeds its blocks";
      return false;
    }
  }
  // Every check runs before this point, so a rejected entry leaves the map as it was.
  headers_.resize(size_t(newHeaders));
  // Headers past the previous count start empty (they may have been dropped and added again).
  for (const auto& c : entry.changes) headers_[c.index] = c.header;
  free_ = entry.freeRuns;
  // The replayed state is already on disk, so nothing stays pending.
  ClearChanges();
  // Blocks never leave the map (a dropped blob's runs join the free list), so the largest end of
  // every run seen is the end of the runs held now.
  endBlock_ = uint32_t(end);
  return true;
}

namespace {

// Inflates the zlib stream at `data` into exactly `length` bytes. Returns the stream's length
// in bytes (the input it consumed), 0 when it does not decompress to exactly that.
size_t InflateBase(const uint8_t* data, size_t size, size_t length, std::vector<uint8_t>& out) {
  out.assign(length + 1, 0);  // one spare byte tells a longer stream
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return 0;
  stream.next_in = const_cast<Bytef*>(data);
  size_t inLeft = size;
  size_t produced = 0;
  int code = Z_OK;
  while (code == Z_OK) {
    // avail_in and avail_out are uInt, so both sides are fed in chunks of at most 1 GiB.
    uInt inChunk = inLeft > (1u << 30) ? (1u << 30) : uInt(inLeft);
    size_t outLeft = out.size() - produced;
    uInt outChunk = outLeft > (1u << 30) ? (1u << 30) : uInt(outLeft);
    stream.avail_in = inChunk;
    stream.next_out = out.data() + produced;
    stream.avail_out = outChunk;
    code = inflate(&stream, Z_NO_FLUSH);
    size_t used = inChunk - stream.avail_in, made = outChunk - stream.avail_out;
    inLeft -= used;
    produced += made;
    // A call that neither reads nor writes would loop forever; treating it as a buffer error ends
    // the loop, which is also how a truncated stream stops.
    if (code == Z_OK && used == 0 && made == 0) code = Z_BUF_ERROR;
    // Output past length lands in the spare byte, meaning the stream inflates to more than
    // claimed.
    if (produced > length) code = Z_DATA_ERROR;
  }
  size_t consumed = size - inLeft;
  inflateEnd(&stream);
  // A zlib stream holds at least a 2-byte header and a 4-byte Adler-32 trailer, so fewer than 6
  // consumed bytes cannot be a whole stream, and a return of 0 always means failure.
  if (code != Z_STREAM_END || produced != length || consumed < 6) return 0;
  out.resize(length);
  return consumed;
}

}  // namespace

bool TBlobMap::FromFileBytes(const std::vector<uint8_t>& file, TBlobMap& map, std::string& error,
                             bool& decompressFailed, TBlobFileLayout* layout) {
  // decompressFailed separates a base that could not be unpacked from an image that unpacked but
  // holds bad counts or runs.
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
  std::vector<uint8_t> image;
  size_t streamSize = InflateBase(file.data() + 4, file.size() - 4, length, image);
  if (streamSize == 0) {
    decompressFailed = true;
    error = "blob headers cannot be decompressed";
    return false;
  }
  const std::vector<uint8_t>* img = &image;
  const uint8_t* p = img->data();
  size_t size = img->size();
  int32_t blockSize = GetI32(p);
  uint32_t freeCount = GetU32(p + 4);
  int32_t k = GetI32(p + 8);
  int32_t records = GetI32(p + 12);
  // K above 100000 is rejected as damage.
  if (blockSize < 1 || k < 0 || records < 0 || k > 100000) {
    error = "invalid blob file header";
    return false;
  }
  // Computed in 64 bits so that a large K times records cannot wrap past the check.
  uint64_t headerEnd = kBlobFileHeaderSize + uint64_t(k) * uint64_t(records) * kBlobHeaderSize;
  if (headerEnd > size || uint64_t(freeCount) * kBlobRunSize > size - headerEnd) {
    error = "blob header counts exceed the blob index";
    return false;
  }
  TBlobMap m(blockSize, k);
  // recordCount_ is kept only when K is 0; with K > 0 the K × records headers are what is stored.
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
    // A run list must start after the fixed headers and end inside the image.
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
    // The stored length may not exceed the header's blocks times the block size; for example, 3
    // blocks of 512 bytes hold at most 1536.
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
  // end is the largest run end seen, already limited to 32 bits by readRun's check.
  m.endBlock_ = uint32_t(std::min<uint64_t>(end, 0xFFFFFFFFull));

  // The change log after the base: entries in order while they are intact.
  TBlobFileLayout where;
  where.baseEnd = 4 + streamSize;
  where.baseAdler = BaseAdler(file.data() + where.baseEnd);
  where.logEnd = where.baseEnd;
  // The expected sequence is the number of entries applied so far, starting at 0, so an entry out
  // of order ends the log.
  for (;;) {
    TBlobLogEntry entry;
    size_t entrySize = 0;
    TBlobLogRead read = DecodeBlobLogEntry(file.data() + where.logEnd, file.size() - where.logEnd,
                                           where.baseAdler, where.entries, entry, entrySize, error);
    if (read == TBlobLogRead::brEnd) break;
    // Good framing with a bad payload fails the whole load, with the decoder's message in error.
    if (read == TBlobLogRead::brDamaged) return false;
    if (!m.ApplyLogEntry(entry, error)) {
      error += " (blob change log entry " + std::to_string(where.entries) + ")";
      return false;
    }
    ++where.entries;
    where.logEnd += entrySize;
  }
  // The loaded map matches the file, so it starts with nothing pending.
  m.ClearChanges();
  if (layout) *layout = where;
  // map is replaced only after the base and every entry have been accepted; any earlier return
  // leaves it untouched.
  map = std::move(m);
  return true;
}

}  // namespace ll
