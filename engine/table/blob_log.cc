/*
 * Turns blob index change-log entries into bytes and back, and wraps the index copy that a rewrite
 * leaves at the file end. Both encoders share EncodeEntry, which reads the changed headers through
 * an accessor so that a TBlobMap can be written without first copying it into a TBlobLogEntry.
 * DecodeBlobLogEntry checks the framing first (tag, base Adler-32, sequence, length and CRC) and
 * only then parses the payload with Reader. Any framing mismatch therefore ends the log, while a
 * bad payload inside good framing is reported as damage.
 */
#include "engine/table/blob_log.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/crypt/checksums.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_format.h"

namespace ll {

using namespace bytes;

TBlobLogLimits& BlobLogLimits() {
  // One instance per process, created on the first call; every caller reads and changes the same
  // limits.
  static TBlobLogLimits limits;
  return limits;
}

uint32_t BaseAdler(const uint8_t* streamEnd) {
  // Reads the 4 bytes just before streamEnd, most significant first, so the caller must have at
  // least 4 bytes there.
  const uint8_t* p = streamEnd - 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

namespace {

// Reads from a payload, remembering when it ran past the end.
struct Reader {
  const uint8_t* p;
  size_t left;
  // Once false it stays false: later reads return 0 or fail, so the caller can check ok once after
  // a run of reads.
  bool ok = true;
  uint32_t U32() {
    if (left < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = GetU32(p);
    p += 4;
    left -= 4;
    return v;
  }
  bool Runs(uint32_t count, std::vector<TBlobRun>& out) {
    // The product is taken in 64 bits so that a huge count cannot wrap; a count that does not fit
    // clears ok and returns before resize allocates.
    if (uint64_t(count) * kBlobRunSize > left) return ok = false;
    out.resize(count);
    for (auto& r : out) {
      r.first = GetU32(p);
      r.count = GetU32(p + 4);
      p += kBlobRunSize;
      left -= kBlobRunSize;
    }
    return true;
  }
};

}  // namespace

namespace {

// One entry's bytes from its parts: `changeCount` changed headers, the k-th given by
// `change(k)` as (header number, header).
template <typename ChangeAt>
std::vector<uint8_t> EncodeEntry(uint32_t baseAdler, uint32_t sequence, uint32_t records,
                                 const std::vector<TBlobRun>& freeRuns, size_t changeCount,
                                 ChangeAt change) {
  // 12 bytes cover the record count, the free run count and the change count. Each change adds 8
  // for its number and run count, its runs, 8 for the two lengths, and the check. One free run and
  // one change with two runs gives 12 + 8 + 8 + 16 + 8 + kBlobCheckSize.
  size_t payload = 12 + freeRuns.size() * kBlobRunSize;
  for (size_t k = 0; k < changeCount; ++k)
    payload += 8 + change(k).second.runs.size() * kBlobRunSize + 8 + kBlobCheckSize;
  std::vector<uint8_t> out(kBlobLogHeadSize + payload + kBlobLogCrcSize);
  uint8_t* p = out.data();
  auto put = [&p](uint32_t v) {
    PutU32(p, v);
    p += 4;
  };
  std::memcpy(p, kBlobLogTag, 4);
  p += 4;
  put(baseAdler);
  put(sequence);
  put(uint32_t(payload));
  put(records);
  put(uint32_t(freeRuns.size()));
  for (const auto& r : freeRuns) {
    put(r.first);
    put(r.count);
  }
  put(uint32_t(changeCount));
  for (size_t k = 0; k < changeCount; ++k) {
    const auto [index, header] = change(k);
    put(index);
    put(uint32_t(header.runs.size()));
    for (const auto& r : header.runs) {
      put(r.first);
      put(r.count);
    }
    put(header.storedLength);
    put(header.originalLength);
    PutShortString(p, kBlobCheckSize, header.check);
    p += kBlobCheckSize;
  }
  // The CRC covers the head and the payload, which is exactly what has been written so far.
  put(Crc32(out.data(), size_t(p - out.data())));
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeBlobLogEntry(const TBlobLogEntry& entry, uint32_t baseAdler,
                                        uint32_t sequence) {
  return EncodeEntry(baseAdler, sequence, entry.records, entry.freeRuns, entry.changes.size(),
                     [&](size_t k) -> std::pair<uint32_t, const TBlobHeader&> {
                       return {entry.changes[k].index, entry.changes[k].header};
                     });
}

std::vector<uint8_t> EncodePendingBlobChanges(const TBlobMap& map, uint32_t baseAdler,
                                              uint32_t sequence) {
  std::vector<uint32_t> order;
  order.reserve(map.ChangedHeaders().size());
  // Numbers at or past HeaderCount are left out and the rest are sorted ascending, as
  // PendingChanges does, so both encoders give the same bytes.
  for (uint32_t i : map.ChangedHeaders())
    if (i < map.HeaderCount()) order.push_back(i);
  std::sort(order.begin(), order.end());
  return EncodeEntry(baseAdler, sequence, uint32_t(map.RecordCount()), map.FreeRuns(),
                     order.size(), [&](size_t k) -> std::pair<uint32_t, const TBlobHeader&> {
                       return {order[k], map.HeaderAt(order[k])};
                     });
}

TBlobLogRead DecodeBlobLogEntry(const uint8_t* p, size_t left, uint32_t baseAdler,
                                uint32_t sequence, TBlobLogEntry& out, size_t& entrySize,
                                std::string& error) {
  // Too few bytes for even an empty entry means the log ends here, not that it is damaged.
  if (left < kBlobLogHeadSize + kBlobLogCrcSize) return TBlobLogRead::brEnd;
  if (std::memcmp(p, kBlobLogTag, 4) != 0 || GetU32(p + 4) != baseAdler ||
      GetU32(p + 8) != sequence)
    return TBlobLogRead::brEnd;
  uint64_t payload = GetU32(p + 12);
  // left is at least 20 here, so the subtraction cannot wrap.
  if (payload > left - kBlobLogHeadSize - kBlobLogCrcSize) return TBlobLogRead::brEnd;
  size_t crcAt = kBlobLogHeadSize + size_t(payload);
  if (Crc32(p, crcAt) != GetU32(p + crcAt)) return TBlobLogRead::brEnd;
  // Set as soon as the framing holds, before the payload is parsed.
  entrySize = crcAt + kBlobLogCrcSize;

  TBlobLogEntry e;
  Reader r{p + kBlobLogHeadSize, size_t(payload)};
  e.records = r.U32();
  uint32_t freeCount = r.U32();
  if (r.ok) r.Runs(freeCount, e.freeRuns);
  uint32_t changes = r.U32();
  // Each change takes at least 32 bytes: a count beyond that is damage, not a size to reserve.
  if (r.ok && uint64_t(changes) * 32 > r.left) r.ok = false;
  if (r.ok) e.changes.resize(changes);
  for (uint32_t i = 0; r.ok && i < changes; ++i) {
    TBlobLogChange& c = e.changes[i];
    c.index = r.U32();
    uint32_t runs = r.U32();
    if (!r.ok || !r.Runs(runs, c.header.runs)) break;
    c.header.storedLength = r.U32();
    c.header.originalLength = r.U32();
    if (r.ok && r.left < size_t(kBlobCheckSize)) r.ok = false;
    if (!r.ok) break;
    c.header.check = GetShortString(r.p, kBlobCheckSize);
    r.p += kBlobCheckSize;
    r.left -= kBlobCheckSize;
  }
  // Leftover bytes after all the counted fields have been read also make the entry malformed.
  if (!r.ok || r.left != 0) {
    error = "blob change log entry " + std::to_string(sequence) + " is malformed";
    return TBlobLogRead::brDamaged;
  }
  // out is written only for a well-formed entry.
  out = std::move(e);
  return TBlobLogRead::brEntry;
}

std::vector<uint8_t> BlobIndexCopy(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(bytes.size() + kBlobCopyTrailerSize);
  if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  uint8_t* t = out.data() + bytes.size();
  // An empty input still gets a trailer, with length 0, which FindBlobIndexCopy does not accept as
  // a copy.
  PutU32(t, uint32_t(bytes.size()));
  PutU32(t + 4, Crc32(bytes.data(), bytes.size()));
  std::memcpy(t + 8, kBlobCopyTag, 8);
  return out;
}

bool FindBlobIndexCopy(const std::vector<uint8_t>& file, size_t& at, size_t& size) {
  if (file.size() < kBlobCopyTrailerSize) return false;
  const uint8_t* t = file.data() + file.size() - kBlobCopyTrailerSize;
  if (std::memcmp(t + 8, kBlobCopyTag, 8) != 0) return false;
  size = GetU32(t);
  // The length must be non-zero and fit before the trailer, so at cannot underflow.
  if (size == 0 || size > file.size() - kBlobCopyTrailerSize) return false;
  at = file.size() - kBlobCopyTrailerSize - size;
  // A copy counts only when its CRC matches, so a copy cut off part way is not used.
  return Crc32(file.data() + at, size) == GetU32(t + 4);
}

}  // namespace ll
